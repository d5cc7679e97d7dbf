"""The pause menu, the settings panel, the reset question and the first-start privacy dialogue: a
canvas of their own above the HUD, and the gear button on the HUD that opens them. Imported by
make_scene_assets.py; the sprites come from tools/make_menu_art.cpp."""

from scene_objects import obj
import hud_scene

# On a canvas narrower than the panels (a phone held upright) every control is at least 72 units
# tall, 96 pixels across a 720-pixel-wide phone: the panels grow taller and narrower, their rows
# spread out, and a panel shrinks to a screen too short for it.
ROW = 76
BELOW = 700


def narrow(size, position, fits=False):
    return hud_scene.narrow(size, position, below=BELOW, fits=fits)

ART = "textures/ui/"
MENUS = "menus"
INK = "#24362A"
PANEL = "#F4F1E6"
BUTTON = "#FFFFFF"
STATE = "#CFE7C4"


def rect(size, anchor=(0.5, 0.5), position=(0, 0), pivot=(0.5, 0.5), anchor_max=None):
    return {"type": "UIRect", "fields": {"AnchorMin": list(anchor), "AnchorMax": list(anchor_max or anchor),
                                         "Pivot": list(pivot), "AnchoredPosition": list(position),
                                         "SizeOffset": list(size)}}


def image(sprite, colour, catches=True):
    fields = {"Color": colour, "CatchesPointer": catches}
    if sprite:
        fields["Image"] = ART + sprite
    return {"type": "UIImage", "fields": fields}


def text(value, size, align=1, colour=INK, bold=False):
    fields = {"Content": value, "FontSize": size, "HorizontalAlign": align, "VerticalAlign": 1,
              "Wrap": True, "CatchesPointer": False, "Color": colour}
    if bold:
        fields["Style"] = 1
    return {"type": "UIText", "fields": fields}


def click(method):
    return {"type": "UIButton", "fields": {"OnClick": [{"target": MENUS, "component": "PauseMenu", "method": method}]}}


def button(name, label, method, y, width=360, height=60, ident=None, narrow_at=(0, 0), narrow_width=380):
    keys = {"id": ident} if ident else {}
    return obj(name, components=[rect((width, height), position=(0, y)), narrow((narrow_width, ROW), narrow_at),
                                 image("button.png", BUTTON), click(method)],
               children=[obj("Label", components=[rect((width - 40, height)), narrow((narrow_width - 40, ROW), (0, 0)),
                                                  text(label, 26)])], **keys)


def toggle_row(name, label, method, y, state_id, width=560, narrow_y=0):
    """A row that flips a choice: its label on the left, the state in a pill on the right."""
    return obj(name, components=[rect((width, 54), position=(0, y)), narrow((500, ROW), (0, narrow_y)),
                                 image("button.png", BUTTON), click(method)],
               children=[
        obj("Label", components=[rect((width - 180, 54), position=(-80, 0)), narrow((320, ROW), (-80, 0)),
                                 text(label, 24, align=0)]),
        obj("State", components=[rect((110, 42), position=(width / 2 - 70, 0)), narrow((110, 42), (180, 0)),
                                 image("pill.png", STATE, catches=False)],
            children=[obj("Text", components=[rect((110, 42)), text("Off", 22, bold=True)], id=state_id)])],
        id=name.lower())


def volume_row(y, width=560, narrow_y=0):
    """The volume: minus and plus buttons around a bar, the number beside it."""
    return obj("Volume", components=[rect((width, 54), position=(0, y)), narrow((500, ROW), (0, narrow_y)),
                                     image("button.png", BUTTON), click("VolumeUp")], children=[
        obj("Label", components=[rect((150, 54), position=(-width / 2 + 95, 0)), narrow((130, ROW), (-180, 0)),
                                 text("Volume", 24, align=0)]),
        obj("Minus", components=[rect((44, 44), position=(-85, 0)), narrow((ROW, ROW), (-70, 0)),
                                 image("round.png", STATE), click("VolumeDown")],
            children=[obj("Text", components=[rect((44, 44)), text("-", 28, bold=True)])]),
        obj("Bar", components=[rect((200, 14), position=(50, 0)), narrow((100, 14), (20, 0)),
                               image("pill.png", "#D9D4C4", catches=False),
                    {"type": "UISlider", "fields": {"MinValue": 0, "MaxValue": 100, "CurrentValue": 80,
                                                    "FillRect": "volumefill"}}], children=[
            obj("Fill", components=[rect((0, 0), anchor=(0, 0), anchor_max=(0.8, 1), pivot=(0, 0.5)),
                         image("pill.png", "#5FAF4A", catches=False)], id="volumefill")], id="volumebar"),
        obj("Plus", components=[rect((44, 44), position=(185, 0)), narrow((ROW, ROW), (110, 0)),
                                image("round.png", STATE), click("VolumeUp")],
            children=[obj("Text", components=[rect((44, 44)), text("+", 28, bold=True)])]),
        obj("Value", components=[rect((70, 44), position=(width / 2 - 45, 0)), narrow((70, 44), (200, 0)),
                                 text("80", 24, bold=True)],
            id="volumevalue")],
        id="volume")


def panel(name, size, title, children, ident, narrow_size):
    return obj(name, components=[rect(size), narrow(narrow_size, (0, 0), fits=True), image("panel.png", PANEL)],
               children=[obj("Title", components=[rect((size[0] - 60, 60), position=(0, size[1] / 2 - 44)),
                                                  narrow((narrow_size[0] - 40, 60), (0, narrow_size[1] / 2 - 44)),
                                                  text(title, 34, bold=True)])]
               + children, id=ident, active=False)


def menus():
    """The canvas of the menus, above the HUD (the ads overlay sits above this one)."""
    menu = panel("Menu", (440, 380), "Paused", [
        button("Resume", "Resume", "Resume", 50, ident="resume", narrow_at=(0, 70)),
        button("Settings", "Settings", "OpenSettings", -25, ident="settings", narrow_at=(0, -20)),
        button("Quit", "Quit", "Quit", -100, ident="quit", narrow_at=(0, -110))], "menupanel", (460, 440))
    settings = panel("Settings", (640, 580), "Settings", [
        toggle_row("Sound", "Sound", "ToggleSound", 180, "soundstate", narrow_y=250),
        volume_row(120, narrow_y=160),
        toggle_row("FrameRate", "Show frame rate", "ToggleFps", 60, "fpsstate", narrow_y=70),
        toggle_row("Ads", "Personalised ads", "ToggleAds", 0, "adsstate", narrow_y=-20),
        toggle_row("Stats", "Share anonymous statistics", "ToggleStats", -60, "statsstate", narrow_y=-110),
        button("Reset", "Reset progress", "AskReset", -130, width=560, height=54, ident="reset",
               narrow_at=(0, -200), narrow_width=500),
        button("Back", "Back", "Back", -200, width=560, height=54, ident="back",
               narrow_at=(0, -290), narrow_width=500)], "settingspanel", (520, 780))
    confirm = panel("ConfirmReset", (560, 300), "Reset progress?", [
        obj("Question", components=[rect((480, 90), position=(0, 20)), narrow((460, 120), (0, 40)),
                         text("Your level, stars and vegetables start again from zero. Your settings stay.", 22)]),
        button("Yes", "Reset", "ConfirmReset", -85, width=220, ident="confirmyes", narrow_at=(-120, -110),
               narrow_width=220),
        button("No", "Cancel", "CancelReset", -85, width=220, ident="confirmno", narrow_at=(120, -110),
               narrow_width=220)], "confirmpanel", (500, 360))
    confirm["children"][2]["components"][0]["fields"]["AnchoredPosition"] = [-125, -85]
    confirm["children"][3]["components"][0]["fields"]["AnchoredPosition"] = [125, -85]
    privacy = panel("Privacy", (640, 470), "Your privacy", [
        obj("Question", components=[rect((560, 130), position=(0, 95)), narrow((480, 220), (0, 140)),
                         text("Mowfield can show ads picked for you and share anonymous play statistics that help "
                              "us make the game better. Both stay off unless you turn them on; you can change "
                              "them at any time in Settings.", 22)]),
        toggle_row("PrivacyAds", "Personalised ads", "TogglePrivacyAds", -10, "privacyadsstate", narrow_y=-20),
        toggle_row("PrivacyStats", "Share anonymous statistics", "TogglePrivacyStats", -75, "privacystatsstate",
                   narrow_y=-110),
        button("Continue", "Continue", "AnswerPrivacy", -165, ident="privacyok", narrow_at=(0, -220))],
        "privacypanel", (520, 620))
    overlay = obj("Paused", components=[rect((0, 0), anchor=(0, 0), anchor_max=(1, 1)), image(None, "#00000090")],
                  children=[menu, settings, confirm, privacy], id="paused", active=False)
    fields = {
        "_overlay": "paused", "_menuPanel": "menupanel", "_settingsPanel": "settingspanel",
        "_confirmPanel": "confirmpanel", "_privacyPanel": "privacypanel", "_quitButton": "quit",
        "_menuItems": ["resume", "settings", "quit"],
        "_settingsItems": ["sound", "volume", "framerate", "ads", "stats", "reset", "back"],
        "_confirmItems": ["confirmno", "confirmyes"],
        "_privacyItems": ["privacyads", "privacystats", "privacyok"],
        "_volumeItem": "volume", "_volumeSlider": "volumebar",
        "_soundState": "soundstate", "_volumeState": "volumevalue", "_fpsState": "fpsstate",
        "_adsState": "adsstate", "_statsState": "statsstate",
        "_privacyAdsState": "privacyadsstate", "_privacyStatsState": "privacystatsstate",
        "_settings": MENUS}
    return obj("Menus", components=[
        {"type": "Canvas", "fields": {"DesignResolution": [1280, 720], "DrawOrder": 20, "ScaleByShortSide": True}},
        {"type": "GameSettings"},
        {"type": "PauseMenu", "fields": fields}], children=[overlay], id=MENUS)


def gear_button():
    """The HUD's top-left gear: opens the pause menu."""
    return obj("Gear", components=[rect((76, 76), anchor=(0, 1), pivot=(0, 1), position=(18, -18)),
                        image("round.png", "#00000055"), click("Pause")],
               children=[obj("Icon", components=[rect((58, 58)), image("gear.png", "#FFFFFF", catches=False)])],
               id="gear")
