/*
 * Lays out the active UI, draws it, and sends pointer input to its buttons. Pointer queries, the
 * element listing and Render all begin by rebuilding the sorted list of root canvases, then walk
 * each one depth first with a Node handed down by value, so what is hit and what is drawn share
 * one layout and one order. Animate turns mouse and touch input into press slots and clicks.
 * Render reads those slots to give buttons their look, gathers the quads of all canvases and
 * batches them at the end.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"

namespace mf {

namespace {

// Where the walk stands: the rectangle children lay out in, how it maps to pixels, and what the
// canvas groups above say.
struct Node {
    Rect2 Rect;
    UIFrame Frame;
    float Alpha = 1;
    bool BlocksPointer = true;
    float CanvasScale = 1;
};

// The node above a root canvas: one unit is one pixel, alpha is 1 and the pointer is blocked. Walk
// then replaces the rectangle and frame with the canvas's own.
Node ScreenNode(const Canvas& canvas) {
    const ScreenSize& screen = canvas.GetScene().Screen();
    Node n;
    n.Rect = {0, 0, static_cast<float>(screen.Width), static_cast<float>(screen.Height)};
    return n;
}

// Depth first through the active part of a canvas's subtree; `visit` sees each object with the
// layout it has.
template <class Visit>
void Walk(const SceneObject& o, const Node& parent, Visit& visit) {
    // Leaving here skips the children too, so an inactive object hides its whole subtree.
    if (!o.ActiveInHierarchy()) return;
    Node n = parent;
    // A canvas takes precedence over a rect on the same object, and a nested canvas starts layout
    // afresh from its own rectangle. Alpha and pointer blocking still come from above. A disabled
    // canvas ends the walk for everything below it.
    if (auto* canvas = o.FindComponent<Canvas>()) {
        if (!canvas->Enabled()) return;
        n.Rect = canvas->CanvasRect();
        n.Frame = canvas->Frame();
        n.CanvasScale = canvas->ScaleFactor();
    } else if (auto* rect = o.FindComponent<UIRect>()) {
        // The rectangle has to be computed first, because FrameIn needs it. An object with neither
        // a canvas nor a rect passes its parent's layout on unchanged.
        n.Rect = rect->LayoutIn(parent.Rect);
        n.Frame = rect->FrameIn(parent.Frame, n.Rect);
    }
    if (auto* group = o.FindComponent<UICanvasGroup>(); group && group->Enabled()) {
        // Groups multiply: 0.5 inside 0.5 gives 0.25. Once a group lets the pointer through, no
        // group further down can block it again.
        n.Alpha *= Clamp01(group->Alpha);
        n.BlocksPointer = n.BlocksPointer && group->BlocksPointer;
    }
    // The parent is visited before its children, and siblings in order. Visitors rely on this: a
    // later visit means drawn on top.
    visit(o, n);
    for (int i = 0; i < o.ChildCount(); ++i) Walk(*o.Child(i), n, visit);
}

// A nested canvas is reached by the walk from the canvas above it, so listing it as a root as well
// would draw it twice. Disabled ancestors count too, which keeps their nested canvases hidden with
// them.
bool HasCanvasAbove(const Canvas& canvas) {
    for (const SceneObject* o = canvas.GetObject().Parent(); o; o = o->Parent())
        if (o->FindComponent<Canvas>()) return true;
    return false;
}

// Paths keep the 64 levels nearest the root; objects that differ only below that compare as equal.
constexpr int MAX_DEPTH = 64;

// Whether `a` comes before `b` in a depth-first walk of the scene.
bool HierarchyBefore(const SceneObject& a, const SceneObject& b) {
    int pathA[MAX_DEPTH], pathB[MAX_DEPTH];
    // Writes sibling indices from the root down, although the parent chain is climbed from the
    // object up. An object at index 2 under a root at index 1 gives {1, 2}.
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
    // The first differing level decides: {1, 2} comes before {1, 3, 0}.
    for (int i = 0; i < std::min(na, nb); ++i)
        if (pathA[i] != pathB[i]) return pathA[i] < pathB[i];
    // With no difference, the shorter path belongs to an ancestor, which the walk visits first.
    // Equal paths give false, so neither comes before the other.
    return na < nb;
}

}  // namespace

UISystem::UISystem() {
    _canvases.reserve(16);
    _sorted.reserve(16);
    // Text outlines make several quads a glyph: room for a full HUD and an open menu.
    _drawList.reserve(MAX_QUADS_AHEAD);
    _batcher.Reserve(MAX_QUADS_AHEAD);
}

// Holds plain pointers without owning them. A canvas must be removed before it is destroyed, since
// sorting dereferences each one. Adding it twice has no effect.
void UISystem::AddCanvas(Canvas& canvas) {
    if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end()) _canvases.push_back(&canvas);
}

void UISystem::RemoveCanvas(Canvas& canvas) {
    // The sorted list may still hold this pointer until the next SortCanvases, which is why its
    // readers sort before they use it.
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
        // Shifts later canvases right until the place for c is found. Orders 0, 5, 2 become 0, 2,
        // 5: the 2 passes the 5 and stops at the 0.
        for (; j > 0; --j) {
            const Canvas* prev = _sorted[j - 1];
            bool before = c->DrawOrder != prev->DrawOrder ? c->DrawOrder < prev->DrawOrder
                                                          : HierarchyBefore(c->GetObject(), prev->GetObject());
            if (!before) break;
            _sorted[j] = _sorted[j - 1];
        }
        _sorted[j] = c;
    }
}

// Keeps the last hit instead of stopping at the first, because the walk goes from back to front.
// Alpha plays no part in the test.
UIGraphic* UISystem::PointerTargetAt(Vec2 screen) const {
    SortCanvases();
    UIGraphic* top = nullptr;
    auto hit = [&](const SceneObject& o, const Node& n) {
        // Skips only this object's graphics; the walk goes on to the children, which inherit the
        // flag.
        if (!n.BlocksPointer) return;
        for (int i = 0; i < o.ComponentCount(); ++i) {
            auto* g = dynamic_cast<UIGraphic*>(o.ComponentAt(i));
            if (!g || !g->Enabled() || !g->CatchesPointer) continue;
            Vec2 local;
            // The point is taken back into layout units, so a rotated or scaled rectangle is
            // tested exactly. A flattened one has no inverse and cannot be hit.
            if (n.Frame.Unapply(screen, local) && n.Rect.Contains(local)) top = g;  // later draws on top
        }
    };
    for (const Canvas* c : _sorted) Walk(c->GetObject(), ScreenNode(*c), hit);
    return top;
}

// Only the top-most graphic is considered, so a panel without a button shields the buttons behind
// it, while a label inside a button passes the press up to it.
UIButton* UISystem::ButtonAt(Vec2 screen) const {
    UIGraphic* g = PointerTargetAt(screen);
    if (!g) return nullptr;
    // The press goes to the nearest button at or above the graphic it landed on.
    for (const SceneObject* o = &g->GetObject(); o; o = o->Parent())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (auto* b = dynamic_cast<UIButton*>(o->ComponentAt(i)); b && b->Enabled()) return b;
    return nullptr;
}

// The mouse has a position at any time, a finger only while input still lists it. On false,
// position is left untouched.
bool UISystem::PointerPosition(int pointer, Vec2& position) const {
    if (pointer == MOUSE_POINTER) {
        position = Input::MousePosition();
        return true;
    }
    const Touch* t = Input::FindTouch(pointer);
    if (!t) return false;
    position = t->Position;
    return true;
}

bool UISystem::IsPointerOverUI(int fingerId) const {
    Vec2 position;
    return PointerPosition(fingerId, position) && PointerTargetAt(position) != nullptr;
}

// Down is tested as well because a released slot keeps its old pointer id.
UISystem::Press* UISystem::FindPress(int pointer) {
    for (Press& p : _presses)
        if (p.Down && p.Pointer == pointer) return &p;
    return nullptr;
}

// Reuses the slot of a pointer that is already down, otherwise takes the first free one.
void UISystem::PointerDown(int pointer, Vec2 position) {
    Press* press = FindPress(pointer);
    for (Press& p : _presses)
        if (!press && !p.Down) press = &p;
    // With every slot taken, the press is ignored.
    if (!press) return;
    UIButton* b = ButtonAt(position);
    press->Pointer = pointer;
    press->Down = true;
    press->Over = b != nullptr;
    // A press on empty space or on a disabled button still takes a slot, with no button, so
    // sliding onto a button later cannot press it.
    press->Button = b && b->IsInteractable() ? b : nullptr;
}

// A click needs the release to land on the button the press began on, and that button to be
// interactable still. The slot is freed before Click runs, so code called from there already finds
// the pointer up.
void UISystem::PointerUp(int pointer, Vec2 position, bool click) {
    Press* press = FindPress(pointer);
    if (!press) return;
    UIButton* b = press->Button.Get();
    press->Down = false;
    press->Button.Reset();
    if (click && b && b->IsInteractable() && ButtonAt(position) == b) b->Click();
}

bool UISystem::IsPressed(const UIButton& button) const {
    for (const Press& p : _presses)
        if (p.Down && p.Over && p.Button.Get() == &button) return true;
    return false;
}

void UISystem::Animate() {
    const Vec2 mouse = Input::MousePosition();
    // Down is handled before up, so a mouse press and release within one frame still clicks.
    if (Input::GetMouseButtonDown(0)) PointerDown(MOUSE_POINTER, mouse);
    if (Input::GetMouseButtonUp(0)) PointerUp(MOUSE_POINTER, mouse, true);

    for (int i = 0; i < Input::TouchCount(); ++i) {
        const Touch t = Input::GetTouch(i);
        switch (t.Phase) {
            case TouchPhase::Began: PointerDown(t.FingerId, t.Position); break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                // A tap that went down and up within one frame still presses first.
                if (!FindPress(t.FingerId)) PointerDown(t.FingerId, t.Position);
                // A cancelled touch frees its slot without clicking.
                PointerUp(t.FingerId, t.Position, t.Phase == TouchPhase::Ended);
                break;
            default: break;
        }
    }

    // Runs after the releases, so only pointers still held are refreshed. Sliding off a button
    // clears Over and sliding back sets it again.
    for (Press& p : _presses) {
        if (!p.Down) continue;
        Vec2 position;
        // A pointer that vanished without coming up (input was reset) lets go of its button.
        bool held = p.Pointer == MOUSE_POINTER ? Input::GetMouseButton(0) : PointerPosition(p.Pointer, position);
        if (!held) {
            p.Down = false;
            p.Button.Reset();
            continue;
        }
        if (p.Pointer == MOUSE_POINTER) position = mouse;
        // Without the test for a button, a press that has none would count as over one wherever
        // ButtonAt finds nothing, since null equals null.
        p.Over = p.Button && ButtonAt(position) == p.Button.Get();
    }
}

std::vector<UIElementView> UISystem::VisibleElements() const {
    SortCanvases();
    std::vector<UIElementView> out;
    UIDrawList quads;
    const Canvas* root = nullptr;
    auto list = [&](const SceneObject& o, const Node& n) {
        // The root canvas's own object is not listed. Returning here leaves out only this object;
        // its children are still visited.
        if (&o == &root->GetObject() || n.Alpha <= 0.001f || !o.FindComponent<UIRect>()) return;
        const char* kind = nullptr;
        float textSize = 0;
        bool drawn = false;
        for (int i = 0; i < o.ComponentCount(); ++i) {
            const Component* c = o.ComponentAt(i);
            if (!c->Enabled()) continue;
            // A button overrides whatever was found before it, a slider counts only if nothing has
            // been named yet, and a text replaces an image or plain graphic on the same object.
            if (dynamic_cast<const UIButton*>(c)) {
                kind = "button";
            } else if (dynamic_cast<const UISlider*>(c)) {
                if (!kind) kind = "slider";
            } else if (auto* g = dynamic_cast<UIGraphic*>(o.ComponentAt(i))) {
                // What it would draw now: nothing for a faded image, an empty label, a burst at rest.
                quads.clear();
                g->AppendQuads({n.Rect, n.Frame, n.Alpha, n.CanvasScale}, quads);
                const bool shows = !quads.empty();
                drawn = drawn || shows;
                if (!shows) continue;
                if (const auto* t = dynamic_cast<const UIText*>(g)) {
                    // Font size times the frame's vertical scale: 20 units at 1.5 pixels per unit
                    // give 30.
                    textSize = t->FontSize * n.Frame.YAxis.Length();
                    if (!kind || std::string_view(kind) == "image" || std::string_view(kind) == "rect") kind = "text";
                } else if (!kind) {
                    kind = dynamic_cast<const UIImage*>(g) ? "image" : "rect";
                }
            }
        }
        const bool control = kind && (std::string_view(kind) == "button" || std::string_view(kind) == "slider");
        if (!kind || !(drawn || control)) return;
        const Rect2& r = n.Rect;
        // All four corners are mapped, since a rotated rectangle's bounds cannot be found from
        // two.
        const Vec2 corners[4] = {n.Frame.Apply({r.x, r.y}), n.Frame.Apply({r.x, r.y + r.Height}),
                                 n.Frame.Apply({r.x + r.Width, r.y + r.Height}), n.Frame.Apply({r.x + r.Width, r.y})};
        Vec2 lo = corners[0], hi = corners[0];
        for (const Vec2& p : corners) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        const ScreenSize& size = o.GetScene().Screen();
        // An element that merely touches the screen's edge from outside counts as off screen.
        if (hi.x <= 0 || hi.y <= 0 || lo.x >= static_cast<float>(size.Width) || lo.y >= static_cast<float>(size.Height))
            return;
        std::string path = o.Name();
        for (const SceneObject* p = o.Parent(); p; p = p->Parent()) {
            path = p->Name() + "/" + path;
            // The path begins at the root canvas's object; names above it are left out.
            if (p == &root->GetObject()) break;
        }
        out.push_back({std::move(path),
                       kind,
                       {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y},
                       std::string_view(kind) == "text" ? textSize : 0});
    };
    for (const Canvas* c : _sorted) {
        root = c;
        Walk(c->GetObject(), ScreenNode(*c), list);
    }
    return out;
}

void UISystem::SetDrawListUsed(bool used) {
    _drawListUsed = used;
    // Emptied at once, so DrawList does not go on returning the quads of an old frame.
    if (!used) _drawList.clear();
}

void UISystem::Render() {
    if (!_drawListUsed) return;
    SortCanvases();
    _drawList.clear();
    auto draw = [&](const SceneObject& o, const Node& n) {
        // A separate loop, because a button may come after its graphic in the component list and
        // its look must be applied before the quads are taken.
        for (int i = 0; i < o.ComponentCount(); ++i)
            if (auto* b = dynamic_cast<UIButton*>(o.ComponentAt(i)); b && b->Enabled()) b->ApplyLook(IsPressed(*b));
        const UIDrawContext context{n.Rect, n.Frame, n.Alpha, n.CanvasScale};
        for (int i = 0; i < o.ComponentCount(); ++i)
            if (auto* g = dynamic_cast<UIGraphic*>(o.ComponentAt(i)); g && g->Enabled())
                g->AppendQuads(context, _drawList);
    };
    for (const Canvas* c : _sorted) Walk(c->GetObject(), ScreenNode(*c), draw);
    _batcher.Batch(_drawList);
}

std::string UIElementsJson(const std::vector<UIElementView>& elements, const ScreenSize& screen) {
    auto quoted = [](const std::string& text) {
        std::string q = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') q += '\\';
            // Control characters are dropped, not escaped. The cast matters where char is signed:
            // UTF-8 bytes would be negative there and be dropped as well.
            if (static_cast<unsigned char>(c) < 0x20) continue;
            q += c;
        }
        return q + "\"";
    };
    auto number = [](float v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(v));
        return std::string(buffer);
    };
    std::string json =
        "{\"screen\": [" + std::to_string(screen.Width) + ", " + std::to_string(screen.Height) + "], \"elements\": [";
    for (size_t i = 0; i < elements.size(); ++i) {
        const UIElementView& e = elements[i];
        // Flips y from a bottom to a top origin: on a 720 pixel screen, y 20 with height 100 gives
        // 720 - 120 = 600.
        const float top = static_cast<float>(screen.Height) - (e.Screen.y + e.Screen.Height);
        json += i ? ",\n  " : "\n  ";
        json += "{\"path\": " + quoted(e.Path) + ", \"kind\": \"" + e.Kind + "\", \"rect\": [" + number(e.Screen.x) +
                ", " + number(top) + ", " + number(e.Screen.Width) + ", " + number(e.Screen.Height) +
                "], \"text_size\": " + (e.TextSize > 0 ? number(e.TextSize) : "null") + "}";
    }
    return json + "\n]}\n";
}

}  // namespace mf
