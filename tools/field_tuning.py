"""Designer values and small pieces of scene wiring that make the mowing effects show in play:
scraps removal on every field, saws that grow over a field, push bending ahead of the cutter, fences
that fly when cut, a grass volume over all of the grass and a closed start area. Imported by
make_scene_assets.py.
"""

from game_constants import DOOR_SHIFT

# Saws: the growth per frame is the drop of the grass fraction times this times the frame time, so
# over a whole field at 60 frames a second the saw grows by about 48 / 60 = 0.8 (1 -> 1.8); the
# character caps it at 2 and each obstacle hit takes 0.1 off.
SAW_SCALE_SPEED = 48

# The saw on foot at scale 1: its disc, its cut (the box the mower tests) and its clippings edge are
# one size, and all three follow the saw scale because they share the scaled object.
SAW_DIAMETER = 2.0

# Scraps removal: islands of fewer blades than this, once off screen, are cut quietly.
SCRAPS_COUNT = 30
SCRAPS_SCREEN_OFFSET = [80, 80]

# A cut fence panel (mass 2) leaves at about 8 units a second upwards, a little spread and spin: it
# flies about 3 units high and lands a few units away.
FENCE_KNOCK = {"_force": 16.0, "posValue": 0.2, "rotValue": 1.2}

# The push sphere leans standing blades ahead of and beside the cutter: its radius is 0.2 plus half
# its x scale, centred in front of the saw's leading edge.
PUSH_SPHERE_POSITION = (0, 0.3, 2.9)
PUSH_SPHERE_SCALE = (3.2, 3.2, 3.2)

# A sector's entry border stands on the path just before its field; while the door is open it stands
# the door shift further back (x = -8.1), and the side hedges reach 0.9 behind that.
ENTRY_BORDER_X = -1
HEDGE_BACK = round(ENTRY_BORDER_X - DOOR_SHIFT - 0.9, 4)


def scraps_remover():
    return {"type": "GrassScrapsRemove", "fields": {"_isScrapsCount": SCRAPS_COUNT,
                                                     "_screenOffset": SCRAPS_SCREEN_OFFSET}}


def grass_volume():
    """The grass mesh of this layout ends where the grass ends: the volume covers all of it."""
    return {"type": "FrustumCulling", "fields": {"_uncoveredStrip": 0}}


def hedge_span(sector_length):
    """Centre x and length of a side hedge from HEDGE_BACK to 4 units past the sector's end."""
    end = sector_length + 4
    return (HEDGE_BACK + end) / 2, end - HEDGE_BACK
