// The UI's part of the frame loop. After the frame's updates and routines it turns pointer presses
// and releases into button clicks; in the render phase it rebuilds the draw list from the active
// canvases (lower drawOrder first, then hierarchy order), each canvas's subtree depth first, so
// later siblings draw on top. It also answers whether a pointer is over the UI, so that a press on
// a button or a panel does not also steer the player.
//
// The app adds it to the scene; a canvas that finds none creates it.
#pragma once

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/UIDrawList.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIBatcher.h"

namespace mf {

class Canvas;
class SceneObject;
class UIButton;
class UIGraphic;

// One element of the UI as the player sees it: what --dump-ui lists and the layout checks read.
struct UIElementView {
    std::string Path;  // object names from the canvas's object down: "HUD/Gear"
    const char* Kind;  // "button", "slider", "text", "image" or "rect" (any other graphic)
    Rect2 Screen;      // bounding rectangle in screen pixels, origin at the bottom left
    float TextSize;    // a text's em height in pixels; 0 for the other kinds
};

class UISystem : public SceneSystem {
public:
    // The pointer id of the mouse; fingers use their own ids.
    static constexpr int MOUSE_POINTER = -1;
    // Draw-list room made before play.
    static constexpr size_t MAX_QUADS_AHEAD = 4096;

    UISystem();

    // Presses, releases and clicks of this frame's input.
    void Animate() override;
    // Rebuilds the draw list, when something draws it.
    void Render() override;

    // Whether a renderer paints the draw list (on by default). Without a window nothing does, and
    // the list is neither built nor kept up to date; pointer queries work either way.
    void SetDrawListUsed(bool used);

    // The quads of the last Render, back to front, grouped by texture where nothing in between
    // overlaps (see UIBatcher).
    const std::vector<UIQuad>& DrawList() const { return _drawList; }

    // True when the finger with this id (MOUSE_POINTER: the mouse) is on a raycast-target graphic
    // that no canvas group lets the pointer through. A finger that is not down is over nothing.
    bool IsPointerOverUI(int fingerId) const;
    // The top-most graphic that catches the pointer at a screen point, or nullptr.
    UIGraphic* PointerTargetAt(Vec2 screen) const;
    // The button a press at a screen point would go to (it may be non-interactable), or nullptr.
    UIButton* ButtonAt(Vec2 screen) const;

    // Every element that draws something on screen now (or is a button or a slider), in drawing
    // order; elements wholly off screen, faded out or with nothing to draw are left out.
    std::vector<UIElementView> VisibleElements() const;

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

private:
    // A pointer that went down and has not come up yet, and the button it went down on.
    struct Press {
        int Pointer = 0;
        bool Down = false;
        bool Over = false;  // still over its button this frame
        Ref<UIButton> Button;
    };

    void SortCanvases() const;
    bool PointerPosition(int pointer, Vec2& position) const;
    Press* FindPress(int pointer);
    void PointerDown(int pointer, Vec2 position);
    void PointerUp(int pointer, Vec2 position, bool click);
    bool IsPressed(const UIButton& button) const;

    std::vector<Canvas*> _canvases;
    mutable std::vector<Canvas*> _sorted;  // the root canvases in drawing order
    Press _presses[Input::MAX_TOUCHES + 1];
    std::vector<UIQuad> _drawList;
    bool _drawListUsed = true;
    UIBatcher _batcher;
};

// The elements as JSON: {"screen": [w, h], "elements": [{"path": ..., "kind": ..., "rect": [x, y, w, h],
// "text_size": ...}]}, rectangles in pixels from the screen's top left, text_size null for all but texts.
std::string UIElementsJson(const std::vector<UIElementView>& elements, const ScreenSize& screen);

}  // namespace mf
