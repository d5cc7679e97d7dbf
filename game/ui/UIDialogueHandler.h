// A dialogue box that fades and bounces in each time its object is switched on, and fades out and
// switches itself off when closed. Once the free booster has been taken it shows its extra lines
// and centres its text.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UICanvasGroup;
class UIRect;
class UIText;

class UIDialogueHandler : public Component {
    MF_TYPE(UIDialogueHandler)
public:
    static constexpr float SMALL_SCALE = 0.8f;
    static constexpr float BIG_SCALE = 1.2f;

    // Closes the dialogue (the close button's response).
    void Diasable();

    void OnCreate() override;
    void OnEnable() override;

private:
    Routine FadeOut();
    Routine PopUp();
    Routine FadeIn();
    void SetAlpha(float alpha);
    void SetBoxScale(float scale);

    float _fadeTime = 0.2f;
    std::vector<Ref<UIRect>> _firstTimeInactive;
    Ref<UIText> _text;
    Ref<UICanvasGroup> _canvasGroup;
    Ref<UIRect> _rect;
};

}  // namespace mf
