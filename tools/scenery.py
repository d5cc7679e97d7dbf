"""The country beyond the fields, part of every sector so that it travels along the chain with it:
past each hedge a post-and-rail fence, woods with rocks at their edges, now and then a farm, and
farmland out to the horizon. Everything is drawn in one material (the scenery shader, lit by the
vertex colours and fading into the haze like the horizon meadow), so the copies of a shape across
the visible sectors go in one instanced draw: the woods, the fences, the farms and the farmland
cost four draws however many sectors show. Imported by make_scene_assets.py.

A sector's field covers x 0..44 (with its path), z 0..40; its hedges stand at z -1.2 and 41.2.
"""

from scene_objects import obj

MATERIAL = "materials/scenery.json"

# Per sector: where its woods stand on the near side (z < 0) and on the far side (z > 40), as
# (x, z, turn) with the turn about y in degrees, and on which side a farm stands, if any.
LAYOUTS = {
    "sector_a": {"near": [(6, -14, 0), (30, -18, 70)], "far": [(12, 54, 200), (36, 50, 20)], "farm": ("far", 24, 66)},
    "sector_b": {"near": [(16, -16, 140), (40, -13, 20)], "far": [(4, 50, 90), (26, 56, 300)], "farm": ("near", 30, -24)},
    "sector_c": {"near": [(4, -12, 260), (24, -17, 40)], "far": [(18, 52, 160), (40, 58, 250)], "farm": None},
    "sector_d": {"near": [(12, -15, 320), (34, -19, 110)], "far": [(8, 56, 30), (30, 51, 180)], "farm": ("far", 40, 68)},
}


def _shape(name, position, shape, rotation=(0, 0, 0)):
    return obj(name, position, rotation=rotation, components=[
        {"type": "MeshFilter", "fields": {"Shape": shape}},
        {"type": "MeshDrawer", "fields": {"_material": MATERIAL, "CastShadows": False}}])


def _rock(name, position, turn):
    """A grey rock beside the woods, off the fields: nothing walks or mows there."""
    return obj(name, position, rotation=(0, turn, 0), template="templates/rock.json")


def sector_scenery(sector_key):
    layout = LAYOUTS[sector_key]
    children = [
        _shape("FenceNear", (0, 0, -4), "farm_fence"),
        _shape("FenceFar", (0, 0, 44.5), "farm_fence"),
        # farmland from just past the fences, 60 deep; the near side's turned round so that it runs
        # away from the field
        _shape("FarmlandNear", (44, -0.03, -6), "patchwork", rotation=(0, 180, 0)),
        _shape("FarmlandFar", (0, -0.03, 46.5), "patchwork"),
    ]
    for side in ("near", "far"):
        for i, (x, z, turn) in enumerate(layout[side]):
            children.append(_shape(f"Wood{side.title()}{i}", (x, 0, z), "grove", rotation=(0, turn, 0)))
            edge = 6 if side == "far" else -6
            children.append(_rock(f"Rock{side.title()}{i}", (x + 5, 0, z - edge), turn))
    if layout["farm"]:
        side, x, z = layout["farm"]
        children.append(_shape("Farm", (x, 0, z), "farm", rotation=(0, 90 if side == "far" else 270, 0)))
    return obj("Scenery", children=children)


def material(make_material, haze):
    return make_material("scenery", colors=[("_Color", [1, 1, 1, 1]), ("_FogColor", haze)],
                         floats=[("_FogStart", 40.0), ("_FogEnd", 170.0)])


def behind_the_start():
    """The country behind the first field of the chain (x < 0), which no sector covers: farmland
    along the whole width, a fence and woods along the entry side, and a farm."""
    children = [_shape("Fence", (-3, 0, 42), "farm_fence", rotation=(0, 90, 0))]
    children += [_shape(f"Farmland{i}", (-49, -0.03, z), "patchwork") for i, z in enumerate((-66, -6, 54))]
    for i, (z, turn) in enumerate(((-8, 30), (10, 200), (30, 110), (50, 300))):
        children.append(_shape(f"Wood{i}", (-17, 0, z), "grove", rotation=(0, turn, 0)))
        children.append(_rock(f"Rock{i}", (-11, 0, z + 4), turn))
    children.append(_shape("Farm", (-30, 0, 20), "farm", rotation=(0, 0, 0)))
    return obj("CountryBehind", children=children)
