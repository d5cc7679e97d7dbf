"""The scene object record every scene-data generator builds its hierarchies from."""


def obj(name, position=(0, 0, 0), rotation=None, scale=None, components=(), children=(), **keys):
    o = {"name": name, "position": [round(v, 4) for v in position]}
    if rotation is not None:
        o["rotation"] = list(rotation)
    if scale is not None:
        o["scale"] = list(scale)
    o.update(keys)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o
