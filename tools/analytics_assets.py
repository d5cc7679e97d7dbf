"""The main scene's analytics object: the level-events handler and its listener on the field-completed
channel. Imported by make_scene_assets.py."""

from scene_objects import obj


def analytics_events(listener):
    """Reports the level being played at start-up and every completed level."""
    return obj("AnaliticEvents", id="analytics", components=[
        {"type": "AnaliticEventsHandler"},
        listener("FieldCompleted", "analytics", "AnaliticEventsHandler", "OnLevelComplete")])
