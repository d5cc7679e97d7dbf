#!/usr/bin/env python3
"""Writes the game's scene data: materials, channels, physics settings, the four field sectors, the
small entities placed on fields, and the main scene. Run it after changing the layout:

    python3 tools/make_scene_assets.py

The outputs are committed; the game never runs this script.

Layout of a sector (x along the chain, z across; the sector root sits at the field's near corner):
the grass covers x 0..40, z 0..40; a 4-unit path follows before the next sector's root (the anchor,
child 0, at x = 44). The entry border stands on the path just before the field (x = -1) and is moved
back into the previous field by the door shift once the player is in; the exit border stands on the path
after the field (x = 42). Side hedges close the sector along z.
"""

import json
import math
import os

import field_objects
import scenery
from game_constants import (LAYER_DEFAULT, LAYER_CUTTING, LAYER_OBSTACLE, LAYER_DEBRIS, LAYER_PUSH,
                            LAYER_COLLECTABLES, FIELD_LENGTH)
from scene_objects import obj
import hud_scene
import menu_assets
import sound_assets
import analytics_assets
import field_tuning
import ads_assets

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

SECTOR_LENGTH = 44.0
# Cameras that show the game leave out the push-map layer, which only the field cameras draw, and the
# collectables flying to the HUD, which a camera of their own draws over it.
WORLD_LAYERS = ~((1 << LAYER_PUSH) | (1 << LAYER_COLLECTABLES))
FIELD = FIELD_LENGTH


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def material(shader, textures=(), colors=(), floats=(), vectors=(), transparent=False, render_order=0):
    fields = {"Shader": shader}
    if transparent:
        fields["Transparent"] = True
    if render_order:
        fields["RenderOrder"] = render_order
    if textures:
        fields["_textures"] = [{"Name": n, "Image": t} for n, t in textures]
    if colors:
        fields["_colors"] = [{"Name": n, "Value": v} for n, v in colors]
    if floats:
        fields["_floats"] = [{"Name": n, "Value": v} for n, v in floats]
    if vectors:
        fields["vectors"] = [{"name": n, "value": v} for n, v in vectors]
    return {"type": "Material", "fields": fields}


def mesh(shape, mat, **extra):
    comps = [{"type": "MeshFilter", "fields": {"Shape": shape}},
             {"type": "MeshDrawer", "fields": {"_material": mat}}]
    return comps


def box_collider(size, center=(0, 0, 0), trigger=False):
    return {"type": "BoxCollider", "fields": {"Size": list(size), "Center": list(center), "IsTrigger": trigger}}


def wall(name, position, size, mat="materials/hedge.json"):
    """A solid block: a cube mesh scaled to `size` with a matching collider."""
    return obj(name, position, scale=size, components=mesh("cube", mat) + [box_collider((1, 1, 1))])


# ---- shared assets ---------------------------------------------------------------------------

def write_shared():
    write("materials/grass.json", material("grass", colors=[("_Color", [1, 1, 1, 1])],
                                           floats=[("_ReducedFrom", 28.0), ("_ReducedAt", 34.0)]))
    write("materials/grass_shadow.json", material("grass_shadow", transparent=True,
                                                  colors=[("_Color", [0, 0, 0, 0.35])]))
    write("materials/ground.json", material("ground", colors=[("_GrassColor", [0, 0, 0, 0]),
                                                               ("_Color", [0.55, 0.42, 0.28, 1])]))
    write("materials/blur.json", material("blur", floats=[("_Radius", 1.5)]))
    write("materials/push_fade.json", material("push_fade", floats=[("_FadeSpeed", 0.04)]))
    write("materials/pusher.json", material("pusher"))
    write("materials/hedge.json", material("lit", colors=[("_Color", [0.16, 0.45, 0.18, 1])]))
    write("materials/path.json", material("lit", colors=[("_Color", [0.78, 0.68, 0.5, 1])]))
    write("materials/fence.json", material("vertex_lit", colors=[("_Color", [0.93, 0.9, 0.82, 1])]))
    write("materials/rock.json", material("vertex_lit", colors=[("_Color", [0.55, 0.55, 0.58, 1])]))
    write("materials/bush.json", material("vertex_lit", colors=[("_Color", [0.2, 0.55, 0.22, 1])]))
    write("materials/flowerpot.json", material("vertex_lit", colors=[("_Color", [0.8, 0.35, 0.2, 1])]))
    write("materials/character.json", material("vertex_lit", colors=[("_Color", [0.25, 0.45, 0.85, 1])]))
    write("materials/skin.json", material("vertex_lit", colors=[("_Color", [0.96, 0.78, 0.62, 1])]))
    write("materials/cutter.json", material("vertex_lit", colors=[("_Color", [0.9, 0.2, 0.15, 1])]))
    # The blade's steel, groove and hub are its vertex colours.
    write("materials/saw.json", material("vertex_lit", colors=[("_Color", [1, 1, 1, 1])]))
    write("materials/saw_blur.json", material("unlit", transparent=True, colors=[("_Color", [0.9, 0.93, 1, 1])]))
    write("materials/deck.json", material("vertex_lit", colors=[("_Color", [0.8, 0.82, 0.86, 1])]))

    for name in ["FieldCompleted", "StarCollect", "VegetableCollect"]:
        write(f"channels/{name}.json", {"type": "IntEvent"})
    # Effect channels: obstacles, crates and carrots raise them; the game sounds answer. (Each plate
    # has channels of its own, from field_objects.)
    for name in ["SawShrink", "FenceCut", "WoodCut", "CeramicCut", "CrateCrush", "Slicing", "Assembly"]:
        write(f"channels/{name}.json", {"type": "VoidEvent"})
    write("channels/Booster.json", {"type": "BoolEvent"})

    # Obstacle triggers listen for the cutter only; debris never collides with obstacle triggers.
    ignored = []
    for other in range(32):
        if other != LAYER_CUTTING:
            ignored.append(sorted([LAYER_OBSTACLE, other]))
    ignored.append([LAYER_DEFAULT, LAYER_CUTTING])  # the cutter never blocks the character or walls
    ignored.append([LAYER_CUTTING, LAYER_DEBRIS])
    ignored.append([LAYER_CUTTING, LAYER_CUTTING])
    ignored.append([LAYER_DEBRIS, LAYER_DEBRIS])  # loose boards and carrot slices pass through each other
    for other in range(32):
        ignored.append(sorted([LAYER_PUSH, other]))
    unique = sorted({tuple(p) for p in ignored})
    write("physics.json", {"gravity": [0, -9.81, 0], "fixedStep": 0.02, "queriesHitTriggers": True,
                           "ignoredLayerPairs": [list(p) for p in unique]})

    # Decorations on the grass have no colliders: the cutter mows right through them, so no blade
    # is ever out of reach. Only soft ones stand on the grass (a bush, a flowerpot); the rock, which
    # nothing could mow through, lies beyond the fields with the scenery.
    write("templates/bush.json", {"template": obj("Bush",
        children=[obj("Leaves", (0, 0.6, 0), scale=(1.6, 1.2, 1.6), components=mesh("cylinder", "materials/bush.json"))])})
    write("templates/rock.json", {"template": obj("Rock",
        children=[obj("Stone", (0, 0.4, 0), rotation=(0, 25, 8), scale=(1.4, 0.8, 1.1),
                      components=mesh("cube", "materials/rock.json"))])})
    write("templates/flowerpot.json", {"template": obj("Flowerpot",
        children=[obj("Pot", (0, 0.35, 0), scale=(0.8, 0.7, 0.8), components=mesh("cylinder", "materials/flowerpot.json")),
                  obj("Plant", (0, 0.95, 0), scale=(0.9, 0.5, 0.9), components=mesh("cylinder", "materials/bush.json"))])})


# ---- sectors ---------------------------------------------------------------------------------

def fence(name, position, length, kind="Fence", cut="channels/FenceCut.json"):
    """A cuttable fence segment along z: the trigger on the obstacle, the loose panel below it."""
    return obj(name, position, layer=LAYER_OBSTACLE,
               components=[{"type": "CutInteruction", "fields": {
                   "Type": {"Fence": 0, "Other": 1}[kind], "_sawShrink": "channels/SawShrink.json",
                   "_cut": cut, **field_tuning.FENCE_KNOCK,
                   "_starPrefab": "templates/star.json"}},
                   box_collider((1.4, 1.6, length + 0.4), (0, 0.8, 0), trigger=True)],
               children=[obj("Panel", (0, 0.55, 0), layer=LAYER_DEBRIS,
                             components=[{"type": "PhysicsBody", "fields": {"Kinematic": True, "Mass": 2.0}},
                                         box_collider((0.15, 1.1, length))],
                             # one board a segment: every fence costs a single draw
                             children=[obj("Board", scale=(0.14, 1.0, length),
                                           components=mesh("cube", "materials/fence.json"))])])


def fence_row(name, x, segments):
    """A row of fence segments across the field at world x, given as (z centre, length) pairs. The
    obstacles hang two levels below the row object, which is what hiding a row switches off."""
    return obj(name, (x, 0, 0), children=[obj("Segments", children=[
        fence(f"{name}Fence{i}", (0, 0, z), length) for i, (z, length) in enumerate(segments)])])


def entity_placer(groups, spawn_rate=0.6):
    return obj("Entities", components=[{"type": "EntitiesPlacer", "fields": {
        "_spawnRate": spawn_rate,
        "_prefabs": ["templates/bush.json", "templates/flowerpot.json"]}}],
        children=[obj(f"Group{g}", children=[obj(f"Spot{s}", spot) for s, spot in enumerate(spots)])
                  for g, spots in enumerate(groups)])


def sector(name, rows, groups, key):
    root = name
    grass = obj("Grass", components=[
        {"type": "GrassGenerator", "fields": {
            "Borders": [f"{root}/EntryBorder", f"{root}/ExitBorder"],
            "_grassTextures": ["textures/field_shape.png", "textures/field_flower.png",
                               "textures/field_fish.png", "textures/field_rainbow.png"],
            "_grassMaterial": "materials/grass.json", "_shadowMaterial": "materials/grass_shadow.json",
            "_grassSize": 0.09, "_grassHeight": 0.9, "_heightRandom": 0.15, "_tiltRandom": 0.1,
            "_positionRandom": 0.1, "_thicknessRandom": 0.03}},
        {"type": "MeshFilter"}, {"type": "MeshDrawer"},
        {"type": "GrassGround", "fields": {"_meshRenderer": f"{root}/Ground"}},
        # The grass reads its shadow map at uv x 0.8 + 0.09; this copy undoes that, so the shadow lies
        # under the blades that cast it, and the shadow surface spans the matching 50 units.
        {"type": "ShadowBlit", "fields": {"_blur": "materials/blur.json", "_shadow": f"{root}/Grass/Shadow",
                                          "scale": 1.25, "offset": -0.1125}},
        field_tuning.grass_volume(),
        field_tuning.scraps_remover()],
        children=[
            obj("FieldCamera", (20, 20, 20), rotation=(90, 0, 0), active=False,
                components=[{"type": "Camera", "fields": {"FieldOfView": 90, "NearClip": 1, "FarClip": 40,
                                                           "Clear": "nothing", "Depth": -10}},
                            {"type": "PushBlit", "fields": {"_fadingMaterial": "materials/push_fade.json"}}]),
            obj("Shadow", (20, 0.01, 20), scale=(50, 1, 50),
                components=[{"type": "MeshFilter", "fields": {"Shape": "quad"}},
                            {"type": "MeshDrawer", "enabled": False}]),
        ])
    hedge_x, hedge_length = field_tuning.hedge_span(SECTOR_LENGTH)
    children = [
        obj("Anchor", (SECTOR_LENGTH, 0, 0)),
        grass,
        obj("Ground", (SECTOR_LENGTH / 2, -0.02, FIELD / 2), scale=(SECTOR_LENGTH, 1, FIELD + 4),
            components=mesh("quad", "materials/ground.json") + [box_collider((1, 1, 1), (0, -0.5, 0))]),
        obj("Path", (FIELD + 2, -0.01, FIELD / 2), scale=(4, 1, FIELD + 4),
            components=mesh("quad", "materials/path.json")),
        wall("EntryBorder", (field_tuning.ENTRY_BORDER_X, 0.6, FIELD / 2), (0.6, 1.2, FIELD + 4)),
        wall("ExitBorder", (FIELD + 2, 0.6, FIELD / 2), (0.6, 1.2, FIELD + 4)),
        wall("HedgeNear", (hedge_x, 0.6, -1.2), (hedge_length, 1.2, 1.0)),
        wall("HedgeFar", (hedge_x, 0.6, FIELD + 1.2), (hedge_length, 1.2, 1.0)),
        obj("Fences", children=rows),
        entity_placer(groups),
        scenery.sector_scenery(key),
    ]
    return {"template": obj(root, children=children)}


def spots_ring(cx, cz, r, n=3):
    return [(cx + r * math.cos(2 * math.pi * k / n), 0, cz + r * math.sin(2 * math.pi * k / n)) for k in range(n)]


def write_sectors():
    layouts = {
        "sector_a": [fence_row("RowFirst", 10, [(8, 6), (20, 6), (32, 6)]),
                     fence_row("RowLast", 30, [(12, 8), (28, 8)])],
        "sector_b": [fence_row("RowFirst", 8, [(6, 4), (16, 4), (26, 4), (36, 4)]),
                     fence_row("RowMid", 20, [(20, 10)]),
                     fence_row("RowLast", 32, [(10, 6), (30, 6)])],
        "sector_c": [fence_row("RowFirst", 12, [(10, 12), (30, 12)]),
                     fence_row("RowLast", 28, [(20, 14)])],
        "sector_d": [fence_row("RowFirst", 9, [(14, 5), (26, 5)]),
                     fence_row("RowMid", 18, [(5, 5), (35, 5)]),
                     fence_row("RowLast", 31, [(20, 8)])],
    }
    groups = {
        "sector_a": [spots_ring(20, 8, 2), spots_ring(20, 32, 2), spots_ring(5, 20, 1.5)],
        "sector_b": [spots_ring(14, 20, 2), spots_ring(34, 10, 2), spots_ring(34, 30, 2)],
        "sector_c": [spots_ring(6, 6, 1.5), spots_ring(6, 34, 1.5), spots_ring(20, 20, 2.5)],
        "sector_d": [spots_ring(24, 12, 2), spots_ring(24, 28, 2)],
    }
    for name, rows in layouts.items():
        title = "Sector" + name[-1].upper()
        write(f"templates/{name}.json", field_objects.add_to_sector(sector(title, rows, groups[name], name), name))
    for path, data in (list(field_objects.materials().items()) + list(field_objects.templates().items()) +
                       list(field_objects.channels().items())):
        write(path, data)


# ---- the main scene --------------------------------------------------------------------------

def camera_listener(kind, channel, method):
    return {"type": kind, "fields": {"gameEvent": f"channels/{channel}.json", "eventResponse": [
        {"target": "mainCamera", "component": "CameraPunch", "method": method}]}}


def camera_rig():
    """The rig looks down at 50 degrees from behind the player, turned 45 degrees off the chain (+x)
    towards +z: the steering turns every drag by the same 45 degrees, so a drag up the screen runs
    away from the camera. Its children are the game cameras; it follows the character and pulls back
    as the saws grow."""
    return obj("CameraRig", (-4.5, 16, 10.5), rotation=(50, 45, 0), id="rig",
               components=[{"type": "PlayerInput", "fields": {
                   "_cameraHeight": [[0.5, 0], [2, 6]],
                   "_joyStick": "joystick"}},
                   {"type": "BoolListener", "fields": {
                       "gameEvent": "channels/Booster.json",
                       "eventResponse": [{"target": "rig", "component": "PlayerInput",
                                          "method": "OnMountGrassCutter"}]}}],
               children=[obj("MainCamera", id="mainCamera", components=[
                   {"type": "Camera", "fields": {"IsMain": True, "FieldOfView": 65, "BackgroundColor": HAZE,
                                                 "CullingMask": WORLD_LAYERS}},
                   # a kick at every burst crate and cut fence, none while riding
                   {"type": "CameraPunch", "fields": {"_distance": 0.06, "_duration": 0.1}},
                   camera_listener("VoidListener", "CrateCrush", "Punch"),
                   camera_listener("VoidListener", "FenceCut", "Punch"),
                   camera_listener("BoolListener", "Booster", "OnMountGrassCutter")],
                   children=[obj("CollectCamera", components=[
                       {"type": "Camera", "fields": {"FieldOfView": 65, "Clear": "depth", "OverUI": True,
                                                     "CullingMask": 1 << LAYER_COLLECTABLES, "Depth": 1}}])])])


def hud():
    """The screen-space HUD: the floating joystick, hidden until a press, and the gear that opens the
    pause menu. The joystick's images never catch the pointer, or a press would count as a press on
    the UI."""
    def rect(size, anchor=(0.5, 0.5), **fields):
        return {"type": "UIRect", "fields": {"AnchorMin": list(anchor), "AnchorMax": list(anchor),
                                             "SizeOffset": list(size), **fields}}

    joystick = obj("JoyStick", id="joystick", components=[
        rect((220, 220), anchor=(0, 0)), hud_scene.joystick_image("joystick_base", "#FFFFFFD0"), {"type": "UIJoyStick"}],
        children=[obj("Knob", components=[rect((90, 90)), hud_scene.joystick_image("joystick_knob", "#FFFFFFF0")])])
    return obj("HUD", id="hud", components=[
        {"type": "Canvas", "fields": {"DesignResolution": [1280, 720], "DrawOrder": 10, "ScaleByShortSide": True}}]
        + hud_scene.hud_components(),
        children=[field_objects.bonus_button(), joystick] + hud_scene.hud_widgets() + [menu_assets.gear_button()])


HAZE = [0.72, 0.84, 0.93, 1]
HORIZON_RENDER_ORDER = 100


def horizon():
    """The meadow that reaches the horizon round the chain of fields, just below their own ground."""
    return obj("Horizon", (0, -0.06, 20), scale=(4000, 1, 4000), components=mesh("quad", "materials/horizon.json"))


def write_player_assets():
    """The character's and the vehicle's materials and the clippings emitter that every cutter copies."""
    write("materials/particle.json", material("particle", transparent=True, textures=[("_MainTex", "ui/particle.png")]))
    write("materials/trousers.json", material("vertex_lit", colors=[("_Color", [0.2, 0.24, 0.38, 1])]))
    write("materials/vehicle.json", material("vertex_lit", colors=[("_Color", [0.95, 0.75, 0.12, 1])]))
    write("materials/tyre.json", material("vertex_lit", colors=[("_Color", [0.12, 0.12, 0.13, 1])]))
    particles = lambda **fields: {"type": "ParticleSystem", "fields": {
        "SimulationSpace": SIMULATION_WORLD, "RatePerSecond": 0, **fields}}
    # Clippings hop up off the cutter edge and fall back; the second emitter adds finer, lighter bits.
    write("templates/grass_particles.json", {"template": obj("GrassParticles", components=[
        particles(MaxParticles=400, StartLifetime=0.7, StartSpeed=2.5, StartSize=0.14, GravityModifier=0.6,
                  ColorOverLifetime={"Start": [1, 1, 1, 1], "End": [1, 1, 1, 0]}),
        {"type": "MeshDrawer", "fields": {"_material": "materials/particle.json", "CastShadows": False}}],
        children=[obj("Bits", components=[
            particles(MaxParticles=300, StartLifetime=0.5, StartSpeed=1.5, StartSize=0.07, GravityModifier=0.4,
                      StartColor=[1.2, 1.2, 1.1, 1], ColorOverLifetime={"Start": [1, 1, 1, 1], "End": [1, 1, 1, 0]}),
            {"type": "MeshDrawer", "fields": {"_material": "materials/particle.json", "CastShadows": False}}])])})


SIMULATION_WORLD = 1


def limb(name, position, length, width, mat, children=()):
    """A bone of the character's rig: an unscaled joint with a cube hanging down from it."""
    return obj(name, position, children=[obj(name + "Mesh", (0, -length / 2, 0), scale=(width, length, width),
                                             components=mesh("cube", mat))] + list(children))


def character_rig():
    """Bones named the way the animator looks for them, standing with arms and legs hanging down."""
    body, skin, legs = "materials/character.json", "materials/skin.json", "materials/trousers.json"

    def arm(side, x):
        return obj("UpperArm." + side, (x, 0.55, 0), children=[
            obj("UpperArmMesh", (0, -0.16, 0), scale=(0.14, 0.32, 0.14), components=mesh("cube", body)),
            limb("LowerArm." + side, (0, -0.32, 0), 0.3, 0.12, skin, children=[
                obj("Hand." + side, (0, -0.3, 0), children=[
                    obj("HandMesh", scale=(0.13, 0.13, 0.13), components=mesh("cube", skin))])])])

    def leg(side, x):
        return limb("UpperLeg." + side, (x, -0.05, 0), 0.45, 0.18, legs, children=[
            limb("LowerLeg." + side, (0, -0.45, 0), 0.4, 0.16, legs, children=[
                obj("Foot." + side, (0, -0.4, 0), children=[
                    obj("FootMesh", (0, 0, 0.08), scale=(0.16, 0.1, 0.3), components=mesh("cube", legs))])])])

    return obj("Hips", (0, 0.95, 0), children=[
        obj("Pelvis", scale=(0.5, 0.2, 0.3), components=mesh("cube", legs)),
        obj("Spine", (0, 0.1, 0), children=[
            obj("Body", (0, 0.3, 0), scale=(0.6, 0.6, 0.35), components=mesh("cube", body)),
            obj("Head", (0, 0.65, 0), children=[
                obj("HeadMesh", (0, 0.18, 0), scale=(0.4, 0.4, 0.4), components=mesh("cube", skin))]),
            arm("R", 0.38), arm("L", -0.38)]),
        leg("R", 0.15), leg("L", -0.15)])


def edge_markers(half_width, z, count=9):
    """Markers along a cutter's front edge for its clippings; an odd count ends the strip on a marker."""
    step = 2 * half_width / (count - 1)
    return [obj("Vertex", (-half_width + i * step, 0, z)) for i in range(count)]


def clippings(half_width, z):
    return obj("Markers", components=[{"type": "GrassMowingParticles", "fields": {
        "_normalOffset": 0.05, "_particlesPerTriangle": 20}}], children=edge_markers(half_width, z))


def foot_cutter():
    """The saw carried on foot: a disc with a handle up to a grip bar where the hands hold it."""
    d = field_tuning.SAW_DIAMETER
    # The blade is what the saw scale widens: disc, cut, clippings edge and push-map mark together.
    blade = obj("Blade", (0, 0, 0.2), layer=LAYER_CUTTING, components=[box_collider((d, 0.6, d)), {"type": "GrassMower"}],
                children=[field_objects.saw_blade("Saw", (0, 0.05, 0), d, 720),
                          obj("Pusher", (0, 0, 0), layer=LAYER_PUSH, scale=(d + 0.5, 0.2, d + 0.5),
                              components=mesh("quad", "materials/pusher.json") + [{"type": "GrassPusher"}]),
                          clippings(d / 2, d / 2)])
    return obj("Cutter", (0, 0.15, 1.3), layer=LAYER_CUTTING,
        children=[blade,
                  obj("Handle", (0, 0.55, -0.625), rotation=(-36, 0, 0), scale=(0.07, 1.11, 0.07),
                      components=mesh("cube", "materials/cutter.json")),
                  obj("Grip", (0, 1.0, -0.95), scale=(0.75, 0.07, 0.07), components=mesh("cube", "materials/cutter.json")),
                  obj("HandGoal.R", (0.3, 1.0, -0.95)),
                  obj("HandGoal.L", (-0.3, 1.0, -0.95))])


def vehicle():
    """The cutting vehicle, put away until a booster starts. The rider sits 0.7 higher than a standing
    character's hips (the limb IK lifts the body), so seat, pedals and wheel are placed around that."""
    paint, tyre = "materials/vehicle.json", "materials/tyre.json"

    def wheel(name, position, size):
        return obj(name, position, children=[obj(name + "Tyre", rotation=(0, 0, 90), scale=(size, 0.3, size),
                                                 components=mesh("cylinder", tyre))])

    def emitter(name, position, **fields):
        return obj(name, position, components=[
            {"type": "ParticleSystem", "fields": {"SimulationSpace": SIMULATION_WORLD, "RatePerSecond": 0,
                                                  "ColorOverLifetime": {"Start": [1, 1, 1, 1], "End": [1, 1, 1, 0]},
                                                  **fields}},
            {"type": "MeshDrawer", "fields": {"_material": "materials/particle.json", "CastShadows": False}}])

    spray = dict(MaxParticles=300, StartLifetime=0.8, StartSpeed=3, StartSize=0.16, GravityModifier=0.8)
    dust = dict(MaxParticles=200, StartLifetime=0.6, StartSpeed=0.6, StartSize=0.25, StartColor=[0.7, 0.6, 0.45, 0.6])
    return obj("Vehicle", active=False, components=[{"type": "CarHandler", "fields": {
        "_backwardParticles": ["Player/Vehicle/Spray.R", "Player/Vehicle/Spray.L"],
        "_wheelParticles": ["Player/Vehicle/Dust.R", "Player/Vehicle/Dust.L"],
        "_wheels": ["Player/Vehicle/Wheel.FR", "Player/Vehicle/Wheel.FL"],
        "_steeringWheel": "Player/Vehicle/SteeringColumn/SteeringWheel"}}],
        children=[
            obj("Chassis", (0, 0.6, 0.2), scale=(1.5, 0.5, 2.6), components=mesh("cube", paint)),
            obj("Seat", (0, 1.15, 0.15), scale=(0.8, 0.7, 0.7), components=mesh("cube", paint)),
            obj("Footrest", (0, 0.9, 0.8), scale=(0.9, 0.15, 0.4), components=mesh("cube", paint)),
            obj("Pedal.R", (0.18, 1.0, 0.7), children=[obj("PedalMesh", scale=(0.15, 0.05, 0.25),
                                                            components=mesh("cube", tyre))]),
            obj("Pedal.L", (-0.18, 1.0, 0.7), children=[obj("PedalMesh", scale=(0.15, 0.05, 0.25),
                                                             components=mesh("cube", tyre))]),
            obj("Column", (0, 1.42, 0.78), rotation=(-12, 0, 0), scale=(0.07, 1.18, 0.07),
                components=mesh("cube", tyre)),
            obj("SteeringColumn", (0, 2.0, 0.65), rotation=(-35, 0, 0), children=[
                obj("SteeringWheel", children=[
                    obj("Rim", scale=(0.5, 0.04, 0.5), components=mesh("cylinder", tyre)),
                    obj("WheelGrip.R", (0.22, 0, 0)), obj("WheelGrip.L", (-0.22, 0, 0))])]),
            wheel("Wheel.FR", (0.8, 0.35, 1.0), 0.7), wheel("Wheel.FL", (-0.8, 0.35, 1.0), 0.7),
            wheel("Wheel.RR", (0.8, 0.4, -0.8), 0.8), wheel("Wheel.RL", (-0.8, 0.4, -0.8), 0.8),
            emitter("Spray.R", (0.4, 0.5, -1.3), **spray), emitter("Spray.L", (-0.4, 0.5, -1.3), **spray),
            emitter("Dust.R", (0.8, 0.05, -0.8), **dust), emitter("Dust.L", (-0.8, 0.05, -0.8), **dust),
            obj("CarCutter", (0, 0.15, 2.0), layer=LAYER_CUTTING, components=[
                box_collider((2.6, 0.6, 1.0)), {"type": "GrassMower"}],
                children=[obj("Deck", (0, 0.1, 0), scale=(2.4, 0.15, 0.9), components=mesh("cube", "materials/deck.json")),
                          obj("Pusher", (0, 0, 0), layer=LAYER_PUSH, scale=(3.2, 0.2, 2.0),
                              components=mesh("quad", "materials/pusher.json") + [{"type": "GrassPusher"}]),
                          clippings(1.2, 0.5)]),
        ])


def player(listener):
    goals = lambda side: {"hand": ["Player/Cutter/HandGoal." + side,
                                   "Player/Vehicle/SteeringColumn/SteeringWheel/WheelGrip." + side],
                          "foot": [None, "Player/Vehicle/Pedal." + side]}
    right, left = goals("R"), goals("L")
    return obj("Player", (5, 0, 20), rotation=(0, 90, 0), id="player",
        components=[
            {"type": "CharacterControll", "fields": {
                "_grassCutters": ["Player/Cutter", "Player/Vehicle"],
                "_saws": ["Player/Cutter/Blade"],
                "_movmentParams": {"NormalRotationSpeed": 6, "MowingRotationSpeed": 4,
                                   "NormalSpeedFactor": 7, "MowingSpeedFactor": 5},
                "_stopAcceleration": 3, "_sawScaleSpeed": field_tuning.SAW_SCALE_SPEED,
                "AudioSource": "player"}},
            {"type": "CharacterMover", "fields": {"Radius": 0.45, "Height": 1.8, "Center": [0, 0.9, 0]}},
            {"type": "Animator"},
            {"type": "Locomotion"},
            {"type": "IKSetup", "fields": {"_rightHandGoals": right["hand"], "_leftHandGoals": left["hand"],
                                           "_rightFootGoals": right["foot"], "_leftFootGoals": left["foot"]}},
            listener("SawShrink", "player", "CharacterControll", "OnSawShrink"),
            listener("Booster", "player", "CharacterControll", "OnMountGrassCutter")] +
            sound_assets.character_voice(),
        children=[
            character_rig(),
            obj("PushSphere", field_tuning.PUSH_SPHERE_POSITION, scale=field_tuning.PUSH_SPHERE_SCALE,
                components=[{"type": "GrassPush"}]),
            foot_cutter(),
            vehicle(),
            field_objects.bonus_point(),
            sound_assets.mowing_loop(),
        ])


def write_main_scene():
    field_colours = ["#5FBF3F", "#8CCF3A", "#3FAF6F", "#B7D94A", "#4FA83C", "#7FC86A"]
    listener = lambda channel, target, component, method: {
        "type": "IntListener" if channel in ("FieldCompleted", "StarCollect", "VegetableCollect") else
        ("BoolListener" if channel == "Booster" else "VoidListener"),
        "fields": {"gameEvent": f"channels/{channel}.json",
                   "eventResponse": [{"target": target, "component": component, "method": method}]}}
    scene = {"objects": [
        obj("LevelManager", id="level", components=[{"type": "LevelManager", "fields": {
            "_sectorPrefabsList": [f"templates/sector_{k}.json" for k in "abcd"],
            "_fieldColors": field_colours,
            "_fieldCompleted": "channels/FieldCompleted.json",
            "_starCollect": "channels/StarCollect.json",
            "_vegetableCollect": "channels/VegetableCollect.json",
            "GrassMowingParticle": "templates/grass_particles.json",
            "StarCounterUI": "starCounter", "VegasCounterUI": "vegetableCounter"}}]),
        player(listener),
        camera_rig(),
        horizon(),
        scenery.behind_the_start(),
        hud(),
        menu_assets.menus(),
        sound_assets.level_sounds(listener),
        analytics_assets.analytics_events(listener),
        ads_assets.ads_object(listener),
        ads_assets.booster_canvas(listener),
        obj("Sun", (0, 30, 0), rotation=(50, -30, 0),
            components=[{"type": "Light", "fields": {"Kind": 0, "Color": [1, 0.97, 0.9, 1], "Intensity": 0.8,
                                                      "AmbientColor": [0.55, 0.6, 0.7, 1]}}]),
    ]}
    write("scenes/main.json", scene)


if __name__ == "__main__":
    write_shared()
    hud_scene.write_star(write, material, LAYER_DEBRIS)
    write("materials/scenery.json", scenery.material(material, HAZE))
    write("materials/horizon.json", material("horizon", colors=[
        ("_Color", [0.36, 0.62, 0.26, 1]), ("_StripeColor", [0.40, 0.67, 0.29, 1]), ("_FogColor", HAZE)],
        floats=[("_StripeWidth", 6.0), ("_FogStart", 40.0), ("_FogEnd", 170.0)],
        # after every other opaque surface: the depth test keeps it to the pixels nothing else covers
        render_order=HORIZON_RENDER_ORDER))
    sound_assets.write_sound_sets(write)
    write_player_assets()
    write_sectors()
    write_main_scene()
