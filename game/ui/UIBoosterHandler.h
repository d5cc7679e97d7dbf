// The booster panel at the right edge: it offers the booster (a timed ride on the fast cutting
// vehicle), hands out the first one free on the third field completed in a run and sells every
// later one for a watched rewarded ad. It slides in when a booster can be had, shows the countdown
// while one runs, and slides out again when no rewarded ad is ready. Booster starts and ends go out
// on the booster channel, which the character and the camera rig listen to.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class BoolEvent;
class UIButton;
class UIImage;
class UIRect;
class UIText;
struct AdInfo;
struct AdReward;

class UIBoosterHandler : public Component {
    MF_TYPE(UIBoosterHandler)
public:
    // Anchored x of the hidden panel.
    static constexpr float HIDDEN_X = 200;

    void OnBoosterActivate();
    void OnFieldCompleted(int value);

    void OnStart() override;

    // The countdown label for `remaining` seconds of booster.
    static int CountdownLabel(float remaining);
    // Read by tests and the autoplay bot.
    bool Boosting() const { return _boosting; }
    // The activate button is up and the panel has finished sliding in.
    bool OfferedOnScreen() const;
    UIButton* ActivateButton() const { return Button(1); }

private:
    void OnRewardReady(std::string_view adUnitId, const AdInfo& adInfo);
    void OnRewardReceived(std::string_view adUnitId, const AdReward& reward, const AdInfo& adInfo);
    void SetActive(bool value);
    Routine BoostTimer();
    Routine Unhide();
    Routine Hide();
    UIButton* Button(int index) const;

    float _duration = 2;
    std::shared_ptr<BoolEvent> _boosterEvent;
    float _boostTime = 30;
    std::vector<Ref<UIButton>> _buttons;
    Ref<UIText> _text;
    Ref<UIRect> _rect;
    Ref<UIImage> _outline;
    const Rgba _transparentWhite{1, 1, 1, 0.6f};
    const Vec2 _zeroPosition{-10, 0};
    bool _boosting = false;
};

// Makes the saw-bonus button usable from 25 stars on.
class UIBonusAvailable : public Component {
    MF_TYPE(UIBonusAvailable)
public:
    static constexpr int BONUS_STARS = 25;

    void OnStarCollect(int value);

private:
    Ref<UIButton> _button;
};

}  // namespace mf
