"""Numbers the game code and its scene data share, read from the game's own headers so that each has
one definition: the layer table (game/core/Layers.h) and the field geometry (game/field/FieldData.h).
A value the generator needs but cannot find stops it with the header and the name."""

import os
import re

_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
_CONSTANT = re.compile(r"static\s+constexpr\s+(?:int|float)\s+(\w+)\s*=\s*(-?[0-9]+(?:\.[0-9]+)?)f?\s*;")


def _read(header, names):
    path = os.path.join(_SOURCE, header)
    with open(path) as f:
        found = {m.group(1): m.group(2) for m in _CONSTANT.finditer(f.read())}
    values = {}
    for name in names:
        if name not in found:
            raise SystemExit(f"{header}: no `static constexpr int|float {name} = <number>;` to read")
        text = found[name]
        values[name] = float(text) if "." in text else int(text)
    return values


_LAYERS = _read("game/core/Layers.h", ["DEFAULT", "CUTTING", "OBSTACLE", "DEBRIS", "PUSH", "COLLECTABLES"])
LAYER_DEFAULT = _LAYERS["DEFAULT"]
LAYER_CUTTING = _LAYERS["CUTTING"]
LAYER_OBSTACLE = _LAYERS["OBSTACLE"]
LAYER_DEBRIS = _LAYERS["DEBRIS"]
LAYER_PUSH = _LAYERS["PUSH"]
LAYER_COLLECTABLES = _LAYERS["COLLECTABLES"]

_FIELD = _read("game/field/FieldData.h", ["MAX_FIELD_LENGTH", "DOOR_SHIFT"])
# The side of a grass field, and how far a field's entry border moves back while its door is open.
FIELD_LENGTH = _FIELD["MAX_FIELD_LENGTH"]
DOOR_SHIFT = _FIELD["DOOR_SHIFT"]
