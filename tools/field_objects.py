"""Scene data of the field objects: crates and their bursts, slicing carrots, pressure plates with
their lamps, turning weathervanes and the flying saws of the saw bonus, and the mix of them that
every sector carries. Imported by make_scene_assets.py, which writes the files.

Crates and carrots destroy themselves in play, so a sector gets them from entity placers that the
field set-up refills at every reset; plates, lamps and weathervanes are part of the sector itself.
Carrots stand at z <= 20: a hopping carrot keeps its world z within 0..22.
"""

import hud_scene
from game_constants import LAYER_CUTTING, LAYER_OBSTACLE, LAYER_DEBRIS
from scene_objects import obj as _obj

OBJECT_MATERIAL = "materials/object.json"  # white: the shapes carry their own colours


def _mesh(shape, mat=OBJECT_MATERIAL, shadows=True):
    renderer = {"_material": mat}
    if not shadows:
        renderer["castShadows"] = False
    return [{"type": "MeshFilter", "fields": {"Shape": shape}}, {"type": "MeshDrawer", "fields": renderer}]


def _box(size, center=(0, 0, 0), trigger=False):
    return {"type": "BoxCollider", "fields": {"Size": list(size), "Center": list(center), "IsTrigger": trigger}}


def _material(colour):
    return {"type": "Material", "fields": {"Shader": "vertex_lit", "_colors": [{"Name": "_Color", "Value": colour}]}}


def materials():
    return {
        "materials/object.json": _material([1, 1, 1, 1]),
        "materials/plate.json": _material([0.95, 0.28, 0.22, 1]),
        "materials/plate_rim.json": _material([0.62, 0.64, 0.68, 1]),
        "materials/vane.json": _material([0.22, 0.24, 0.28, 1]),
        "materials/lamp.json": _material([1.0, 0.93, 0.6, 1]),
    }


def _flash(name, position, channel, target_path, color, light_range=7.0):
    """A light that flashes when `channel` is raised: dark until its first flash, then left lit."""
    return _obj(name, position, components=[
        {"type": "Light", "fields": {"Kind": 1, "Intensity": 0, "Range": light_range}},
        {"type": "LightSplash", "fields": {
            "_curve": [[0, 0], [0.08, 3], [0.5, 1.5], [0.9, 1]], "_color": color}},
        {"type": "VoidListener", "fields": {
            "gameEvent": channel,
            "eventResponse": [{"target": target_path, "component": "LightSplash", "method": "Run"}]}}])


def crate(entity_template=None, entity_count=6):
    """A planked crate; crushed, it bursts into six boards with a warm flash and releases its entities."""
    boards = []
    for i, (pos, scale) in enumerate([((0.46, 0, 0), (0.08, 0.92, 0.92)), ((-0.46, 0, 0), (0.08, 0.92, 0.92)),
                                      ((0, 0, 0.46), (0.92, 0.92, 0.08)), ((0, 0, -0.46), (0.92, 0.92, 0.08)),
                                      ((0, 0.46, 0), (0.92, 0.08, 0.92)), ((0, -0.46, 0), (0.92, 0.08, 0.92))]):
        boards.append(_obj(f"Board{i}", pos, scale=scale, layer=LAYER_DEBRIS,
                           components=_mesh("plank") + [_box((1, 1, 1)),
                                                        {"type": "PhysicsBody", "fields": {"Mass": 1.0, "AngularDrag": 0.5}}]))
    # a crate a little taller than the grass, 1.4 units a side
    fields = {"_crush": "channels/CrateCrush.json", "_sawShrink": "channels/SawShrink.json",
              "_entityCount": entity_count, "_crateExplosion": "Crate/Explosion"}
    if entity_template:
        fields["_entityPrefab"] = entity_template
    return {"template": _obj("Crate", layer=LAYER_OBSTACLE, components=[
        {"type": "CrateInteruction", "fields": fields},
        _box((1.8, 1.8, 1.8), (0, 0.8, 0), trigger=True)],
        children=[
            _obj("Box", (0, 0.7, 0), scale=(1.4, 1.4, 1.4), components=_mesh("crate")),
            _obj("Explosion", (0, 0.7, 0), scale=(1.4, 1.4, 1.4), active=False,
                 components=[{"type": "CrateExplosion", "fields": {"_force": 6.0, "_torqueForce": 2.0}}],
                 children=boards + [_flash("Flash", (0, 0.6, 0), "channels/CrateCrush.json", "Crate/Explosion/Flash",
                                           [1, 0.7, 0.25, 1], light_range=6)]),
        ])}


# The carrot: the tip in the ground and three slices above it, each thicker than the last; the
# leaves sit on the top slice and leave with it.
# A carrot stands well above the grass (0.9 high) so it reads at play distance.
CARROT_SLICES = [("carrot_tip", 0.56), ("carrot_slice", 0.68), ("carrot_slice", 0.76), ("carrot_slice", 0.84)]
SLICE_HEIGHT = 0.45


def carrot():
    n = len(CARROT_SLICES)
    slices = []
    for i, (shape, width) in enumerate(CARROT_SLICES):
        children = []
        if i == n - 1:
            # undo the slice's own scale so the tuft keeps its size
            children.append(_obj("Leaves", (0, 0.5, 0), scale=(1.1 / width, 1.1 / SLICE_HEIGHT, 1.1 / width),
                                 components=_mesh("leaf_tuft")))
        slices.append(_obj(f"Slice{i}", (0, SLICE_HEIGHT * (i + 0.5), 0), scale=(width, SLICE_HEIGHT, width),
                           layer=LAYER_DEBRIS,
                           components=_mesh("carrot_tip" if shape == "carrot_tip" else "carrot_slice") + [
                               _box((1, 1, 1)),
                               {"type": "PhysicsBody", "fields": {"Kinematic": True, "Mass": 0.4, "Drag": 2.0,
                                                                "AngularDrag": 1.5}},
                               {"type": "FlyingCarrotSlice", "fields": {
                                   "_target": f"Carrot/SlicesTarget/Place{i}", "_directionForce": 1.2,
                                   "_torqueForce": 0.03, "_distanceToForce": [[0, 0.6], [3, 1.6]]}}],
                           children=children))
    # The assembled carrot lies along x, tip first, over the carrot's head.
    places = [_obj(f"Place{i}", ((i - (n - 1) / 2) * SLICE_HEIGHT, 0, 0), rotation=(0, 0, 90)) for i in range(n)]
    # orange sparkles follow the carrot into the counter (the trail rides on a place, not beside
    # them: every child of the frame is a place)
    places[0]["children"] = [hud_scene.sparkle_trail([1.6, 0.8, 0.3, 1], 10, 0.3)]
    return {"template": _obj("Carrot", layer=LAYER_OBSTACLE, components=[
        {"type": "SlicingCarrot", "fields": {
            "_slicing": "channels/Slicing.json", "_assembly": "channels/Assembly.json",
            "_sliceCooldown": 0.35, "_slicesTarget": "Carrot/SlicesTarget",
            "_jumpForce": 1.6, "_torqueForce": 0.06}},
        {"type": "RunAway"},
        _box((1.6, 2.0, 1.6), (0, 0.8, 0), trigger=True)],
        children=slices + [_obj("SlicesTarget", (0, 3.0, 0), children=places)])}


def flying_saw():
    """A saw of the bonus: it cuts grass under it and knocks what the character's cutter knocks, on a
    circle of radius 7 / (70 degrees in radians) = 5.7 units, one turn in its lifetime."""
    return {"template": _obj("FlyingSaw", layer=LAYER_CUTTING, components=[
        {"type": "FlyingSaw", "fields": {"_speed": 7, "_angularSpeed": 70, "_lifeTime": 5.2}},
        _box((1.4, 0.6, 1.4), (0, 0.2, 0)),
        {"type": "GrassMower"}],
        children=[saw_blade("Blade", (0, 0.25, 0), 1.5, 900)])}


def saw_blade(name, position, diameter, speed):
    """The steel blade of the saw-bonus button in 3D, turning with the blur of its teeth over it: the
    character's saw and the bonus's saws are this one blade."""
    return _obj(name, position, scale=(diameter, 0.05, diameter),
                components=_mesh("saw", "materials/saw.json") + [{"type": "Spin", "fields": {"_speed": speed}}],
                children=[_obj("Blur", (0, 0.8, 0), components=_mesh("saw_blur", "materials/saw_blur.json"))])


def plate_channel_names(sector_key, index):
    """The names (under channels/) of one plate's own pair of channels. Its lamp answers only these,
    so pressing a plate lights the lamp beside it and no other; the level's sounds answer them all."""
    base = f"plates/{sector_key}_plate{index}"
    return f"{base}_on", f"{base}_off"


def all_plate_channel_names():
    """(on, off) for every plate of every sector."""
    return [plate_channel_names(key, i) for key, mix in MIX.items() for i in range(len(mix["plates"]))]


def channels():
    """The plate channel assets."""
    return {f"channels/{name}.json": {"type": "VoidEvent"} for pair in all_plate_channel_names() for name in pair}


def plate(root, name, position, channel_on, channel_off):
    """A pressure plate in its rim, with a lamp beside it that lights up when this plate is pressed."""
    on, off = f"channels/{channel_on}.json", f"channels/{channel_off}.json"
    return _obj(name, (position[0], 0.06, position[2]), layer=LAYER_OBSTACLE, components=[
        {"type": "PlateSwitch", "fields": {"_switchHeight": 0.08, "_riseTime": 0.5, "_plateOn": on, "_plateOff": off}},
        _box((1.6, 0.6, 1.6), (0, 0.2, 0), trigger=True)],
        children=[
            _obj("Plate", components=[], children=[
                _obj("Disc", scale=(1.4, 0.1, 1.4), components=_mesh("cylinder", "materials/plate.json"))]),
            _obj("Rim", (0, -0.02, 0), scale=(1.8, 0.1, 1.8), components=_mesh("ring", "materials/plate_rim.json")),
            _obj("Lamp", (1.4, 0, 1.4), children=[
                _obj("Pole", (0, 0.9, 0), scale=(0.08, 1.8, 0.08), components=_mesh("cylinder", "materials/vane.json")),
                _obj("Bulb", (0, 1.9, 0), scale=(0.3, 0.3, 0.3), components=_mesh("cylinder", "materials/lamp.json")),
                _flash("Light", (0, 2.1, 0), on, f"{root}/{name}/Lamp/Light", [1, 0.85, 0.4, 1])])])


def weathervane(position):
    """A weathervane whose arrow keeps turning about the vertical."""
    return _obj("Weathervane", position, children=[
        _obj("Pole", (0, 1.5, 0), scale=(0.12, 3.0, 0.12), components=_mesh("cylinder", "materials/vane.json")),
        _obj("Vane", (0, 3.1, 0), components=[{"type": "Spin", "fields": {"_speed": 45}}], children=[
            _obj("Shaft", scale=(0.08, 0.08, 1.6), components=_mesh("cube", "materials/vane.json")),
            _obj("Head", (0, 0, 0.8), rotation=(0, 45, 0), scale=(0.32, 0.08, 0.32),
                 components=_mesh("cube", "materials/plate.json")),
            _obj("Tail", (0, 0.1, -0.7), scale=(0.04, 0.45, 0.45), components=_mesh("cube", "materials/plate.json"))])])


def _placer(name, template, groups):
    """Every group gets one entity of `template`, at one of its spots."""
    return _obj(name, components=[{"type": "EntitiesPlacer", "fields": {"_spawnRate": 1.0, "_prefabs": [template]}}],
                children=[_obj(f"Group{g}", children=[_obj(f"Spot{s}", spot) for s, spot in enumerate(spots)])
                          for g, spots in enumerate(groups)])


# Per sector: crate groups, carrot groups (each a few candidate spots, z <= 20), plates and the vane.
MIX = {
    "sector_a": dict(crates=[[(16, 0, 14), (17, 0, 4)], [(26, 0, 6), (27, 0, 19)], [(36, 0, 15)]],
                     carrots=[[(6, 0, 8), (7, 0, 14)], [(22, 0, 17), (24, 0, 12)], [(34, 0, 6), (35, 0, 12)]],
                     plates=[(12, 0, 34)], vane=(43.5, 0, 3)),
    "sector_b": dict(crates=[[(4, 0, 18), (5, 0, 10)], [(26, 0, 20)], [(38, 0, 12), (38, 0, 6)]],
                     carrots=[[(14, 0, 8), (12, 0, 14)], [(27, 0, 12), (28, 0, 6)], [(36, 0, 18)], [(18, 0, 19)]],
                     plates=[(14, 0, 30), (27, 0, 34)], vane=(43.5, 0, 37)),
    "sector_c": dict(crates=[[(20, 0, 8), (20, 0, 19)], [(34, 0, 14), (33, 0, 5)]],
                     carrots=[[(8, 0, 18), (9, 0, 12)], [(24, 0, 15), (25, 0, 9)]],
                     plates=[(16, 0, 36)], vane=(43.5, 0, 3)),
    "sector_d": dict(crates=[[(6, 0, 18), (6, 0, 10)], [(14, 0, 20)], [(36, 0, 17), (36, 0, 10)]],
                     carrots=[[(16, 0, 6), (13, 0, 12)], [(27, 0, 18), (28, 0, 12)], [(38, 0, 4)]],
                     plates=[(26, 0, 36), (12, 0, 36)], vane=(43.5, 0, 37)),
}


# What a crate holds: five stars, which fly into the star counter (the saw bonus costs 25).
CRATE_ENTITY = ("templates/star.json", 5)
WITH_CRATES = True


def sector_objects(root, sector_key):
    """The objects a sector template gains: its crate and carrot placers, plates and weathervane."""
    mix = MIX[sector_key]
    objects = [_placer("Carrots", "templates/carrot.json", mix["carrots"]),
               weathervane(mix["vane"])]
    if WITH_CRATES:
        objects.append(_placer("Crates", "templates/crate.json", mix["crates"]))
    objects += [plate(root, f"Plate{i}", p, *plate_channel_names(sector_key, i)) for i, p in enumerate(mix["plates"])]
    return objects


def add_to_sector(template, sector_key):
    root = template["template"]["name"]
    template["template"]["children"].extend(sector_objects(root, sector_key))
    return template


def templates():
    return {
        "templates/crate.json": crate(*CRATE_ENTITY),
        "templates/carrot.json": carrot(),
        "templates/flying_saw.json": flying_saw(),
    }


def bonus_point():
    """The point on the character the saw bonus throws its saws from (key N or --debug-bonus start one)."""
    return _obj("BonusPoint", (0, 0.1, 0), id="bonus", components=[
        {"type": "SawBonus", "fields": {"_sawPrefab": "templates/flying_saw.json"}},
        {"type": "DebugSawBonus"}])


def bonus_button():
    """The saw-bonus button, bottom left: usable from 25 stars on; a press throws the saws and costs 25.
    A warm rounded panel (greyed out while it cannot be used) with a saw blade, "SAWS!" and the price
    in stars, all from the HUD atlas."""
    image, rect, text = hud_scene.image, hud_scene.rect, hud_scene.text
    return _obj("SawBonusButton", id="sawBonusButton", components=[
        rect((150, 150), (0, 0), position=(24, 24)),
        image("panel", "#E8642CF0", raycast=True, slice_border=22, slice_fraction=22 / 64),
        {"type": "UIButton", "fields": {
            "Interactable": False,
            "DisabledColor": [0.45, 0.45, 0.45, 0.6],
            "OnClick": [{"target": "bonus", "component": "SawBonus", "method": "Activate"},
                        {"target": "level", "component": "LevelManager", "method": "OnSawBonus", "argument": -25}]}},
        {"type": "UIBonusAvailable"},
        {"type": "IntListener", "fields": {
            "gameEvent": "channels/StarCollect.json",
            "eventResponse": [{"target": "sawBonusButton", "component": "UIBonusAvailable", "method": "OnStarCollect"}]}}],
        children=[
            _obj("Saw", components=[rect((78, 78), position=(0, 26)), image("saw")]),
            _obj("Title", components=[rect((150, 40), position=(0, -26)), text("SAWS!", size=hud_scene.FONT_BODY)]),
            _obj("PriceStar", components=[rect((30, 30), position=(-22, -54)), image("star")]),
            _obj("Price", components=[rect((50, 30), (0.5, 0.5), pivot=(0, 0.5), position=(-4, -54)),
                                      text("25", size=hud_scene.FONT_BODY, align=0)])])
