"""The HUD's scene data: the level counter and the mowed-grass bar at the top centre, the star and
vegetable counters at the top right, the level-complete banner with its beams and flare, the
how-to-play dialogue with its "?" button, the frame-rate label, and the star template that cut
obstacles release. Imported by make_scene_assets.py.

Every sprite comes from the HUD atlas (assets/ui/hud.png, drawn by make_ui_art); its sprite table
gives each sprite's rectangle. The canvas scales by the screen's short side (720 units on landscape
screens, 540 across a portrait phone), so the layout is designed for 1280 x 720 and anchored to the
edges; on a canvas narrower than NARROW units (a phone held upright, a square window) the level
counter and its bar drop below the corner buttons and counters, the dialogue takes a narrower box
and the banner shrinks to fit. Kept free for other parts of the HUD: the top-left corner (the pause
gear), the middle of the right edge (the booster panel) and the bottom-left corner (the saw-bonus
button).
"""

import json
import os
from scene_objects import obj

ATLAS = "ui/hud.png"
_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "ui", "hud_atlas.json")

FONT_BIG = 44      # every large label shares one glyph atlas, so they batch into one draw
FONT_BODY = 28
OUTLINE = {"OutlineColor": "#3A2A10E0", "OutlineWidth": 2.5, "ShadowColor": "#00000070", "ShadowOffset": [0, -4]}


NARROW = 940  # canvas units: below this width the top centre no longer fits between the corners


def narrow(size, position, anchor=(0.5, 0.5), pivot=None, below=NARROW, fits=False):
    """The placement an element takes on a canvas narrower than `below` units; `fits` also shrinks
    it to the canvas."""
    return {"type": "UINarrowLayout", "fields": {
        "NarrowBelow": below, "Fit": fits, "NarrowAnchorMin": list(anchor), "NarrowAnchorMax": list(anchor),
        "NarrowPivot": list(pivot or anchor), "NarrowPosition": list(position), "NarrowSize": list(size)}}


def fit(margin=20):
    """Shrinks an element to the canvas, `margin` units inside its edges."""
    return {"type": "UINarrowLayout", "fields": {"Fit": True, "FitMargin": margin}}


def sprites():
    with open(_TABLE) as f:
        return json.load(f)


def rect(size, anchor=(0.5, 0.5), pivot=None, position=(0, 0), anchor_max=None):
    return {"type": "UIRect", "fields": {"AnchorMin": list(anchor), "AnchorMax": list(anchor_max or anchor),
                                         "Pivot": list(pivot or anchor), "AnchoredPosition": list(position),
                                         "SizeOffset": list(size)}}


def image(sprite, colour="#FFFFFFFF", raycast=False, slice_border=0, slice_fraction=0.5, enabled=True):
    fields = {"Image": ATLAS, "UvRect": sprites()[sprite], "Color": colour, "CatchesPointer": raycast}
    if slice_border:
        fields.update(SliceBorder=slice_border, SliceFraction=slice_fraction)
    c = {"type": "UIImage", "fields": fields}
    if not enabled:
        c["enabled"] = False
    return c


def text(value, size=FONT_BIG, align=1, valign=1, bold=True, colour="#FFFFFFFF", outline=True, wrap=False):
    fields = {"Content": value, "FontSize": size, "Style": 1 if bold else 0, "HorizontalAlign": align,
              "VerticalAlign": valign, "Wrap": wrap, "CatchesPointer": False, "Color": colour}
    if outline:
        fields.update(OUTLINE)
    return {"type": "UIText", "fields": fields}


def burst(sprite, channel, ident, **fields):
    """Bits of `sprite` flung out from the element's middle when `channel` brings a positive value."""
    c = image(sprite)
    c["type"] = "UIBurst"
    c["fields"].update({k if k.startswith("_") else "_" + k: v for k, v in fields.items()})
    return [c, int_listener(channel, ident, "UIBurst", "Play")]


def int_listener(channel, target, component, method):
    return {"type": "IntListener", "fields": {"gameEvent": f"channels/{channel}.json",
                                              "eventResponse": [{"target": target, "component": component,
                                                                 "method": method}]}}


# ---- top centre ------------------------------------------------------------------------------

def level_counter():
    return obj("LevelCounter", id="levelCounter", components=[
        rect((320, 56), anchor=(0.5, 1), position=(0, -12)), narrow((320, 56), (0, -160), anchor=(0.5, 1)),
        text("LEVEL "), {"type": "UICollectableCounter"},
        {"type": "UILevelCounter", "fields": {"_delayDuration": 0.5}},
        int_listener("FieldCompleted", "levelCounter", "UILevelCounter", "OnLevelComplete")])


def grass_bar():
    """The mowed share of the field: a dark pill with a fill that grows from the left."""
    return obj("GrassBar", id="grassBar", components=[
        rect((460, 34), anchor=(0.5, 1), position=(0, -76)), narrow((460, 34), (0, -224), anchor=(0.5, 1)),
        image("pill", "#1E2A1499", slice_border=17),
        {"type": "UISlider", "fields": {"MinValue": 0, "MaxValue": 1, "FillRect": "grassBarFill"}},
        {"type": "UIMowedGrassSlider", "fields": {"_delayDuration": 1.0}},
        int_listener("FieldCompleted", "grassBar", "UIMowedGrassSlider", "OnFieldCompleted")],
        children=[obj("Fill", id="grassBarFill", components=[
            rect((-8, -8), anchor=(0, 0), anchor_max=(0, 1), pivot=(0, 0.5)),
            image("pill", "#9BE33CFF", slice_border=13)])])


# ---- top right -------------------------------------------------------------------------------

def counter(name, ident, icon, channel, y, sparks):
    """The icon, then the number written from its left, so a longer number grows away from the icon
    (room for four digits in the panel); a burst of sparks over the icon when something lands."""
    return obj(name, id=ident, components=[
        rect((220, 60), anchor=(1, 1), position=(-18, y)),
        image("panel", "#00000055", slice_border=22, slice_fraction=22 / 64),
        {"type": "UICollectableCounter"},
        int_listener(channel, ident, "UICollectableCounter", "OnCollected")],
        children=[obj("Icon", components=[rect((56, 56), anchor=(0, 0.5), position=(14, 2)), image(icon)]),
                  obj("Label", components=[rect((134, 56), anchor=(0, 0.5), position=(76, 0)),
                                           text("", align=0)]),
                  obj("Burst", id=ident + "Burst", components=[rect((56, 56), anchor=(0, 0.5), position=(14, 2))] +
                      burst(sparks[0], channel, ident + "Burst", count=12, speed=260, gravity=-300, lifeTime=0.45,
                            size=[20, 20], spin=300, colors=sparks[1]))])


# ---- centre: banner and dialogue ---------------------------------------------------------------

def banner():
    return obj("Banner", id="banner", components=[
        rect((640, 240), position=(0, 110)), fit(),
        {"type": "UICompleteHandler", "fields": {"_duration": 0.75}},
        int_listener("FieldCompleted", "banner", "UICompleteHandler", "OnFieldComplete")],
        children=[
            obj("Beams", components=[rect((440, 440), position=(0, 10)), image("beams", "#FFE27A90"),
                                     {"type": "UIBeamsRotation", "fields": {"_speed": 25}}]),
            obj("Ribbon", id="bannerRibbon", components=[rect((640, 240)), image("ribbon")]),
            obj("Title", components=[rect((500, 110), position=(0, 22)), text("LEVEL COMPLETE!")]),
        ])


def banner_flare():
    """The flare sweeps the whole screen at the banner's height; its group shows it only while the
    banner is in view and the flare over the ribbon."""
    return obj("BannerFlare", components=[
        rect((640, 240), position=(0, 110)), fit(), {"type": "UICanvasGroup", "fields": {"Alpha": 0}},
        {"type": "UIBannerGlow", "fields": {"_banner": "banner", "_ribbon": "bannerRibbon", "_flare": "bannerFlare"}}],
        children=[obj("Flare", id="bannerFlare", components=[rect((200, 200)), image("flare", "#FFF6D0D0"),
                                           {"type": "UIFlareHandler", "fields": {"_speed": 1600, "_coolDown": 0.6}}])])


def confetti():
    """Streamers thrown up over the banner as it settles in place, falling past it."""
    return obj("Confetti", components=[rect((640, 240), position=(0, 110)), fit()] + burst(
        "pill", "FieldCompleted", "confetti", count=48, speed=760, direction=90, spread=150, gravity=-1300,
        lifeTime=1.5, size=[18, 9], spin=520, delay=0.6,
        colors=["#FF5A5AFF", "#FFD54AFF", "#4AB8FFFF", "#7CE05AFF", "#FF8AD8FF", "#FFFFFFFF"]), id="confetti")


def dialogue():
    box = obj("Box", components=[
        rect((660, 360)), narrow((500, 440), (0, 0)), image("panel", "#FFF8E8F4", raycast=True, slice_border=30, slice_fraction=22 / 64)],
        children=[
            obj("Title", components=[rect((600, 60), position=(0, 130)), narrow((460, 60), (0, 170)),
                                     text("How to play", colour="#FFD54AFF")]),
            obj("Text", id="dialogueText", components=[
                rect((580, 150), position=(0, 30)), narrow((460, 200), (0, 50)),
                text("Drag anywhere to steer\nand mow every blade!\nFences give a star,\ncrates give five.",
                     size=FONT_BODY, align=0, bold=False, colour="#3B2A14FF", outline=False, wrap=True)]),
            obj("BoosterLine", id="dialogueBooster", active=False, components=[
                rect((580, 40), position=(0, -52)), narrow((460, 60), (0, -80)),
                text("More boosters: watch a short ad in the panel.", size=22, bold=False,
                     colour="#6B4A1CFF", outline=False, wrap=True)]),
            obj("OkButton", components=[
                rect((320, 72), position=(0, -120)), narrow((320, 84), (0, -165)),
                image("panel", "#4CB83CFF", raycast=True, slice_border=22, slice_fraction=22 / 64),
                {"type": "UIButton", "fields": {"OnClick": [{"target": "dialogue", "component": "UIDialogueHandler",
                                                             "method": "Diasable"}]}}],
                children=[obj("Label", components=[rect((300, 64)), text("Let's mow!")])]),
        ])
    return obj("Dialogue", id="dialogue", active=False, components=[
        rect((0, 0), anchor=(0, 0), anchor_max=(1, 1)), image("dot", "#00000000", raycast=True),
        {"type": "UICanvasGroup", "fields": {"Alpha": 0, "Interactable": False}},
        {"type": "UIDialogueHandler", "fields": {"_fadeTime": 0.2, "_firstTimeInactive": ["dialogueBooster"],
                                                 "_text": "dialogueText"}}],
        children=[box])


def help_button():
    """Opens the dialogue again; it sits right of the pause gear in the top-left corner."""
    return obj("HelpButton", components=[
        rect((64, 64), anchor=(0, 1), pivot=(0, 1), position=(112, -16)),
        narrow((76, 76), (110, -18), anchor=(0, 1), pivot=(0, 1)),
        image("panel", "#00000055", raycast=True, slice_border=22, slice_fraction=22 / 64),
        {"type": "UIButton", "fields": {"OnClick": [{"target": "hud", "component": "UIDialogueOpener",
                                                     "method": "Open"}]}}],
        children=[obj("Label", components=[rect((64, 64)), text("?")])])


def frame_rate():
    """HUD/FrameRate: hidden until F3, --show-fps or the settings switch it on."""
    return obj("FrameRate", id="frameRate", active=False, components=[
        rect((150, 40), anchor=(0, 1), pivot=(0, 1), position=(16, -120)),
        text("", size=FONT_BODY, align=0), {"type": "UIFPSCount"}])


def hud_components():
    """Components on the HUD canvas object itself."""
    return [{"type": "UIDialogueOpener", "fields": {"_dialogue": "dialogue"}},
            {"type": "FrameRateToggle", "fields": {"_label": "frameRate"}}]


def hud_widgets():
    """The HUD's widgets, drawn in this order (later on top)."""
    return [grass_bar(), level_counter(),
            counter("StarCounter", "starCounter", "star", "StarCollect", -14,
                    ("star", ["#FFE65AFF", "#FFF6C0FF", "#FFB81EFF"])),
            counter("VegetableCounter", "vegetableCounter", "carrot", "VegetableCollect", -82,
                    ("dot", ["#FF9A2EFF", "#FFD08AFF", "#7CD33CFF"])),
            help_button(), frame_rate(), banner(), banner_flare(), confetti(), dialogue()]


def joystick_image(sprite, colour):
    """The joystick's round base and knob; hidden until a press, never catching the pointer."""
    return image(sprite, colour, enabled=False)


# ---- the star ----------------------------------------------------------------------------------

def sparkle_trail(colour, rate_per_unit, size):
    """Sparkles a collectable sheds along its way, drawn over the HUD with it."""
    from game_constants import LAYER_COLLECTABLES
    return obj("Trail", layer=LAYER_COLLECTABLES, components=[
        {"type": "ParticleSystem", "fields": {
            "SimulationSpace": 1, "RatePerSecond": 0, "RatePerUnit": rate_per_unit, "MaxParticles": 120,
            "StartLifetime": 0.35, "StartSpeed": 0.4, "StartSize": size, "StartColor": colour,
            "ColorOverLifetime": {"Start": [1, 1, 1, 1], "End": [1, 1, 1, 0]}}},
        {"type": "MeshDrawer", "fields": {"_material": "materials/particle.json", "CastShadows": False}}])


def write_star(write, material, layer_debris):
    """A gold star lying flat and spinning about its up axis, so its face always shows to the camera
    above; unlit, its two golds are its own light. It sheds sparkles on its way to the counter."""
    # Drawn in the blended queue like the saws' blur, whose shader it shares, so play meets no
    # shader state that the start-up did not prepare.
    write("materials/star.json", material("unlit", transparent=True, colors=[("_Color", [1, 1, 1, 1])]))
    write("templates/star.json", {"template": obj(
        "Star", layer=layer_debris,
        components=[
            {"type": "PhysicsBody", "fields": {"Mass": 1.0}},
            {"type": "BoxCollider", "fields": {"Size": [0.5, 0.5, 0.2]}},
            {"type": "FlyingStar", "fields": {"_force": 2.0, "_rotationSpeed": 240}}],
        children=[obj("Visual", (0, 0.6, 0), scale=(1.5, 1.5, 1.5), components=[
            {"type": "MeshFilter", "fields": {"Shape": "star"}},
            {"type": "MeshDrawer", "fields": {"_material": "materials/star.json", "CastShadows": False}}],
            children=[sparkle_trail([1.6, 1.35, 0.5, 1], 9, 0.16)])])})
