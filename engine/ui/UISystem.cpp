#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UIRect.h"

namespace mf {

namespace {

// Where the walk stands: the rectangle children lay out in, how it maps to pixels, and what the
// canvas groups above say.
struct Node {
    Rect2 rect;
    UIFrame frame;
    float alpha = 1;
    bool blocksPointer = true;
    float canvasScale = 1;
};

Node ScreenNode(const Canvas& canvas) {
    const ScreenSize& screen = canvas.GetScene().Screen();
    Node n;
    n.rect = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    return n;
}

// Depth first through the active part of a canvas's subtree; `visit` sees each object with the
// layout it has.
template <class Visit>
void Walk(const SceneObject& o, const Node& parent, Visit& visit) {
    if (!o.ActiveInHierarchy()) return;
    Node n = parent;
    if (auto* canvas = o.FindComponent<Canvas>()) {
        if (!canvas->Enabled()) return;
        n.rect = canvas->CanvasRect();
        n.frame = canvas->Frame();
        n.canvasScale = canvas->ScaleFactor();
    } else if (auto* rect = o.FindComponent<UIRect>()) {
        n.rect = rect->LayoutIn(parent.rect);
        n.frame = rect->FrameIn(parent.frame, n.rect);
    }
    if (auto* group = o.FindComponent<UICanvasGroup>(); group && group->Enabled()) {
        n.alpha *= Clamp01(group->alpha);
        n.blocksPointer = n.blocksPointer && group->blocksPointer;
    }
    visit(o, n);
    for (int i = 0; i < o.ChildCount(); ++i) Walk(*o.Child(i), n, visit);
}

bool HasCanvasAbove(const Canvas& canvas) {
    for (const SceneObject* o = canvas.GetObject().Parent(); o; o = o->Parent())
        if (o->FindComponent<Canvas>()) return true;
    return false;
}

constexpr int MAX_DEPTH = 64;

// Whether `a` comes before `b` in a depth-first walk of the scene.
bool HierarchyBefore(const SceneObject& a, const SceneObject& b) {
    int pathA[MAX_DEPTH], pathB[MAX_DEPTH];
    auto path = [](const SceneObject& o, int* out) {
        int depth = 0;
        for (const SceneObject* p = &o; p; p = p->Parent()) ++depth;
        int n = std::min(depth, MAX_DEPTH);
        const SceneObject* p = &o;
        for (int i = depth - 1; i >= 0; --i, p = p->Parent())
            if (i < n) out[i] = p->SiblingIndex();
        return n;
    };
    int na = path(a, pathA), nb = path(b, pathB);
    for (int i = 0; i < std::min(na, nb); ++i)
        if (pathA[i] != pathB[i]) return pathA[i] < pathB[i];
    return na < nb;
}

}  // namespace

UISystem& UISystem::For(Scene& scene) {
    if (auto* ui = scene.GetSystem<UISystem>()) return *ui;
    return scene.AddSystem<UISystem>();
}

UISystem::UISystem() {
    _canvases.reserve(16);
    _sorted.reserve(16);
    // Text outlines make several quads a glyph: room for a full HUD and an open menu.
    _drawList.reserve(MAX_QUADS_AHEAD);
    _batcher.Reserve(MAX_QUADS_AHEAD);
}

void UISystem::AddCanvas(Canvas& canvas) {
    if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end()) _canvases.push_back(&canvas);
}

void UISystem::RemoveCanvas(Canvas& canvas) {
    _canvases.erase(std::remove(_canvases.begin(), _canvases.end(), &canvas), _canvases.end());
}

void UISystem::SortCanvases() const {
    _sorted.clear();
    for (Canvas* c : _canvases)
        if (!HasCanvasAbove(*c)) _sorted.push_back(c);
    // Insertion sort: a handful of canvases, mostly in order already, and no scratch memory.
    for (size_t i = 1; i < _sorted.size(); ++i) {
        Canvas* c = _sorted[i];
        size_t j = i;
        for (; j > 0; --j) {
            const Canvas* prev = _sorted[j - 1];
            bool before = c->drawOrder != prev->drawOrder ? c->drawOrder < prev->drawOrder
                                                          : HierarchyBefore(c->GetObject(), prev->GetObject());
            if (!before) break;
            _sorted[j] = _sorted[j - 1];
        }
        _sorted[j] = c;
    }
}

UIGraphic* UISystem::PointerTargetAt(Vec2 screen) const {
    SortCanvases();
    UIGraphic* top = nullptr;
    auto hit = [&](const SceneObject& o, const Node& n) {
        if (!n.blocksPointer) return;
        for (int i = 0; i < o.ComponentCount(); ++i) {
            auto* g = dynamic_cast<UIGraphic*>(o.ComponentAt(i));
            if (!g || !g->Enabled() || !g->catchesPointer) continue;
            Vec2 local;
            if (n.frame.Unapply(screen, local) && n.rect.Contains(local)) top = g;  // later draws on top
        }
    };
    for (const Canvas* c : _sorted) Walk(c->GetObject(), ScreenNode(*c), hit);
    return top;
}

UIButton* UISystem::ButtonAt(Vec2 screen) const {
    UIGraphic* g = PointerTargetAt(screen);
    if (!g) return nullptr;
    // The press goes to the nearest button at or above the graphic it landed on.
    for (const SceneObject* o = &g->GetObject(); o; o = o->Parent())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (auto* b = dynamic_cast<UIButton*>(o->ComponentAt(i)); b && b->Enabled()) return b;
    return nullptr;
}

bool UISystem::PointerPosition(int pointer, Vec2& position) const {
    if (pointer == MOUSE_POINTER) {
        position = Input::MousePosition();
        return true;
    }
    const Touch* t = Input::FindTouch(pointer);
    if (!t) return false;
    position = t->position;
    return true;
}

bool UISystem::IsPointerOverUI(int fingerId) const {
    Vec2 position;
    return PointerPosition(fingerId, position) && PointerTargetAt(position) != nullptr;
}

UISystem::Press* UISystem::FindPress(int pointer) {
    for (Press& p : _presses)
        if (p.down && p.pointer == pointer) return &p;
    return nullptr;
}

void UISystem::PointerDown(int pointer, Vec2 position) {
    Press* press = FindPress(pointer);
    for (Press& p : _presses)
        if (!press && !p.down) press = &p;
    if (!press) return;
    UIButton* b = ButtonAt(position);
    press->pointer = pointer;
    press->down = true;
    press->over = b != nullptr;
    press->button = b && b->IsInteractable() ? b : nullptr;
}

void UISystem::PointerUp(int pointer, Vec2 position, bool click) {
    Press* press = FindPress(pointer);
    if (!press) return;
    UIButton* b = press->button.Get();
    press->down = false;
    press->button.Reset();
    if (click && b && b->IsInteractable() && ButtonAt(position) == b) b->Click();
}

bool UISystem::IsPressed(const UIButton& button) const {
    for (const Press& p : _presses)
        if (p.down && p.over && p.button.Get() == &button) return true;
    return false;
}

void UISystem::Animate() {
    const Vec2 mouse = Input::MousePosition();
    if (Input::GetMouseButtonDown(0)) PointerDown(MOUSE_POINTER, mouse);
    if (Input::GetMouseButtonUp(0)) PointerUp(MOUSE_POINTER, mouse, true);

    for (int i = 0; i < Input::TouchCount(); ++i) {
        const Touch t = Input::GetTouch(i);
        switch (t.phase) {
            case TouchPhase::Began: PointerDown(t.fingerId, t.position); break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                // A tap that went down and up within one frame still presses first.
                if (!FindPress(t.fingerId)) PointerDown(t.fingerId, t.position);
                PointerUp(t.fingerId, t.position, t.phase == TouchPhase::Ended);
                break;
            default: break;
        }
    }

    for (Press& p : _presses) {
        if (!p.down) continue;
        Vec2 position;
        // A pointer that vanished without coming up (input was reset) lets go of its button.
        bool held = p.pointer == MOUSE_POINTER ? Input::GetMouseButton(0) : PointerPosition(p.pointer, position);
        if (!held) {
            p.down = false;
            p.button.Reset();
            continue;
        }
        if (p.pointer == MOUSE_POINTER) position = mouse;
        p.over = p.button && ButtonAt(position) == p.button.Get();
    }
}

void UISystem::Render() {
    SortCanvases();
    _drawList.clear();
    auto draw = [&](const SceneObject& o, const Node& n) {
        for (int i = 0; i < o.ComponentCount(); ++i)
            if (auto* b = dynamic_cast<UIButton*>(o.ComponentAt(i)); b && b->Enabled()) b->ApplyLook(IsPressed(*b));
        const UIDrawContext context{n.rect, n.frame, n.alpha, n.canvasScale};
        for (int i = 0; i < o.ComponentCount(); ++i)
            if (auto* g = dynamic_cast<UIGraphic*>(o.ComponentAt(i)); g && g->Enabled())
                g->AppendQuads(context, _drawList);
    };
    for (const Canvas* c : _sorted) Walk(c->GetObject(), ScreenNode(*c), draw);
    _batcher.Batch(_drawList);
}

}  // namespace mf
