"""The main scene's ad objects: the Ads object (Interstitial and Rewarded side by side, the
interstitial hearing completed fields) and the booster panel on its own canvas at the right edge of
the screen. The panel's pictures come from tools/make_ad_art (assets/ui/booster_*.png). Imported by
make_scene_assets.py."""

from scene_objects import obj


def ads_object(listener):
    """Starts the ad client and shows interstitials on completed levels."""
    return obj("Ads", id="ad_services", components=[
        {"type": "Interstitial"},
        {"type": "Rewarded"},
        listener("FieldCompleted", "ad_services", "Interstitial", "OnLevelCompleted")])


def _rect(size, anchor=(0.5, 0.5), pivot=(0.5, 0.5), position=(0, 0)):
    return {"type": "UIRect", "fields": {"AnchorMin": list(anchor), "AnchorMax": list(anchor),
                                         "Pivot": list(pivot), "SizeOffset": list(size),
                                         "AnchoredPosition": list(position)}}


def booster_canvas(listener):
    """The panel is designed at the anchored origin of the right edge (pivot on its right side), so it
    starts hidden at (200, 0) and slides in to (-10, 0). Child 0 is the outline; the countdown face
    (button 0) shows while a booster runs, the activate button (button 1) while one is offered."""
    outline = {"name": "Outline", "components": [
        _rect((176, 176)),
        {"type": "UIImage", "fields": {"Image": "ui/booster_outline.png", "CatchesPointer": False}}]}
    countdown = {"name": "Countdown", "id": "booster_face", "active": False, "components": [
        _rect((150, 150)),
        {"type": "UIImage", "fields": {"Image": "ui/booster_busy.png"}},
        {"type": "UIButton", "fields": {"Interactable": False}}],
        "children": [{"name": "Label", "id": "booster_label", "components": [
            _rect((150, 80), position=(0, -22)),
            {"type": "UIText", "fields": {"Content": "30", "FontSize": 54, "Style": 1, "HorizontalAlign": 1,
                                          "VerticalAlign": 1, "Wrap": False, "CatchesPointer": False,
                                          "Color": "#FFFFFF"}}]}]}
    activate = {"name": "Activate", "id": "booster_activate", "components": [
        _rect((150, 150)),
        {"type": "UIImage", "fields": {"Image": "ui/booster_button.png"}},
        {"type": "UIButton", "fields": {"OnClick": [
            {"target": "booster_panel", "component": "UIBoosterHandler", "method": "OnBoosterActivate"}]}}]}
    panel = {"name": "BoosterPanel", "id": "booster_panel", "components": [
        _rect((180, 180), anchor=(1, 0.5), pivot=(1, 0.5)),
        {"type": "UIBoosterHandler", "fields": {
            "_duration": 2, "_boostTime": 30, "_boosterEvent": "channels/Booster.json",
            "_buttons": ["booster_face", "booster_activate"], "_text": "booster_label"}},
        listener("FieldCompleted", "booster_panel", "UIBoosterHandler", "OnFieldCompleted")],
        "children": [outline, countdown, activate]}
    return {"name": "BoosterCanvas", "components": [
        {"type": "Canvas", "fields": {"DesignResolution": [1280, 720], "DrawOrder": 11, "ScaleByShortSide": True}}],
        "children": [panel]}
