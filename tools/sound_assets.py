"""The game's clip sets (assets/sounds/sets/*.json) and the sound objects of the main scene. Imported
by make_scene_assets.py; the WAVs themselves come from tools/make_sounds.cpp."""

import field_objects
from scene_objects import obj

SETS = "sounds/sets/"


def clip_set(clips, volume=1.0, low=0.0, high=0.0, randomly=True):
    return {"type": "AudioClipsData", "fields": {
        "_volume": volume, "_randomMinRange": low, "_randomMaxRange": high, "_randomly": randomly,
        "_audioClips": [f"sounds/{c}.wav" for c in clips]}}


def three(name):
    return [f"{name}_{i}" for i in (1, 2, 3)]


def write_sound_sets(write):
    """Effects heard over and over pick one of three variations at random and wobble in level a little;
    one-off jingles play as recorded."""
    sets = {
        "coin": clip_set(three("coin"), 0.7, -0.1, 0.05),
        "clear": clip_set(["level_clear"], 0.9),
        "slicing": clip_set(three("slice"), 0.8, -0.1, 0.1),
        "assembly": clip_set(["assembly"], 0.8),
        "fence_cut": clip_set(three("fence_cut"), 0.9, -0.1, 0.1),
        "wood_cut": clip_set(three("wood_cut"), 0.9, -0.1, 0.1),
        "ceramic_cut": clip_set(three("ceramic_cut"), 0.9, -0.1, 0.1),
        "crate_crush": clip_set(three("crate_crush"), 0.9, -0.1, 0.1),
        "plate_on": clip_set(["plate_on"], 0.7),
        "plate_off": clip_set(["plate_off"], 0.7),
        "mowing": clip_set(["mowing_loop"], 0.45),
        # steps take turns, so two feet never repeat the same sound
        "grass_steps": clip_set(three("step_grass"), 0.6, -0.15, 0.1, randomly=False),
        "concrete_steps": clip_set(three("step_ground"), 0.6, -0.15, 0.1, randomly=False),
    }
    for name, data in sets.items():
        write(f"{SETS}{name}.json", data)


def level_sounds(listener):
    """The object that plays the level's effect sounds, with one listener per effect channel."""
    fields = {"_distanceToCamera": 2.0}
    for field, name in [("_coin", "coin"), ("_clear", "clear"), ("_slicing", "slicing"), ("_assembly", "assembly"),
                        ("_fenceCut", "fence_cut"), ("_woodCut", "wood_cut"), ("_ceramicCut", "ceramic_cut"),
                        ("_crateCrush", "crate_crush"), ("_plateOn", "plate_on"), ("_plateOff", "plate_off")]:
        fields[field] = f"{SETS}{name}.json"
    wiring = [("SawShrink", "OnSawShrink"), ("FieldCompleted", "OnLevelClear"), ("Slicing", "OnSlice"),
              ("Assembly", "OnAssembly"), ("FenceCut", "OnFenceCut"), ("WoodCut", "OnWoodCut"),
              ("CeramicCut", "OnCeramicCut"), ("CrateCrush", "OnCrateCrush")]
    # every plate has channels of its own (for its lamp); each one's press and release is heard
    for on, off in field_objects.all_plate_channel_names():
        wiring += [(on, "OnPlateOn"), (off, "OnPlateOff")]
    return obj("LevelSounds", id="levelsounds", components=[
        {"type": "LevelSoundsHandler", "fields": fields}] +
        [listener(channel, "levelsounds", "LevelSoundsHandler", method) for channel, method in wiring])


def character_voice():
    """The character's own sound source (steps, the level-clear jingle) and its footstep handler."""
    return [{"type": "AudioSource", "fields": {"PlayWhenEnabled": False}},
            {"type": "StepSoundsHandler", "fields": {"_grassFootSteps": f"{SETS}grass_steps.json",
                                                     "_concreteFootSteps": f"{SETS}concrete_steps.json"}}]


def mowing_loop():
    """The mower's hum, a child of the player so it follows it; loud only while grass is being cut."""
    return obj("MowingSound", components=[
        {"type": "AudioSource", "fields": {"Loop": True, "PlayWhenEnabled": False}},
        {"type": "LoopSoundHandler", "fields": {"_idleSound": f"{SETS}mowing.json", "_volumeSpeedUp": 10}},
        {"type": "MowingSoundHandler"}])
