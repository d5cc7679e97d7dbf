// The full-screen overlay the advertising client shows its ads in, above the game and the HUD: the
// creative's picture fitted to the screen, the close button, a rewarded ad's countdown with its
// progress bar, and the question before a rewarded ad is closed early. It turns presses on itself
// into the client's PressClose / AnswerCloseQuestion / PressCreative, and a full-screen catcher
// keeps every press away from the game below.
#pragma once

#include <memory>

#include "engine/scene/Ref.h"

namespace mf {

class AdClient;
class Scene;
class SceneObject;
struct AdShowing;

class AdOverlay {
public:
    // Drawn after every other canvas.
    static constexpr int SORTING_ORDER = 30000;

    explicit AdOverlay(Scene& scene);
    ~AdOverlay();

    void Open(const AdShowing& showing);
    // Presses of this frame on the overlay's buttons and picture.
    void HandleInput(AdClient& client);
    // Follows the showing's state (close button, countdown, question, the frame of the picture).
    void Update(const AdShowing& showing);
    void Close();

    // The overlay's root object while it exists (tests and screenshots look at it).
    SceneObject* Root() const;

private:
    // The overlay's parts, made on the first Open: the backdrop, picture, badge and close button,
    // then the countdown and the question.
    void Build();
    void BuildCountdown(SceneObject& root);
    void BuildQuestion(SceneObject& root);
    // The picture (or the video's texture) in the screen's orientation, fitted inside it.
    void ShowCreative(const AdShowing& showing);
    struct Parts;
    Scene& _scene;
    std::unique_ptr<Parts> _parts;
};

}  // namespace mf
