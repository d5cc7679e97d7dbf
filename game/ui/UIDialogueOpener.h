// Opens the how-to-play dialogue: by itself when a game starts on its very first field, and from
// the "?" button at any time.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class SceneObject;

class UIDialogueOpener : public Component {
    MF_TYPE(UIDialogueOpener)
public:
    // Switches the dialogue's object on (its handler then fades and bounces it in).
    void Open();

    void OnStart() override;

private:
    Ref<SceneObject> _dialogue;
    bool _openOnFirstField = true;
};

}  // namespace mf
