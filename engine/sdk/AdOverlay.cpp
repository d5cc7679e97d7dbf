/*
 * Turns the client's AdShowing into objects on screen and presses into client calls. Open builds
 * the objects the first time, prepares the creative's picture and calls Update, which works out
 * from the showing's state what is visible, what the countdown says and which animation frame is
 * up. HandleInput goes the other way: it passes on at most one press per call and leaves the
 * change of state to the client. Parts carries what is shared between the calls, including a
 * pointer into the creative's frames, so the creative must stay alive from Open until Close.
 */
#include "engine/sdk/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdClient.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace mf {

namespace {

// Canvas units. The bar's background and the full width of its fill both use it, so a progress of
// 1 fills the bar exactly.
constexpr float BAR_WIDTH = 520;
const Rgba DIM{0.03f, 0.04f, 0.05f, 0.94f};
const Rgba BUTTON{0.1f, 0.1f, 0.12f, 0.85f};
const Rgba GREEN{0.26f, 0.63f, 0.28f, 1};

// Both anchors sit on one point, so `size` is the whole size of the rectangle and `position` is
// measured from that point to the pivot.
UIRect* Place(SceneObject& o, Vec2 anchor, Vec2 size, Vec2 position, Vec2 pivot = {0.5f, 0.5f}) {
    UIRect* r = o.AddComponent<UIRect>();
    r->AnchorMin = r->AnchorMax = anchor;
    r->Pivot = pivot;
    r->SizeOffset = size;
    r->AnchoredPosition = position;
    return r;
}

// `catches` is about the UI's own pointer handling. HandleInput tests rectangles itself and does
// not look at it.
UIImage* Fill(SceneObject& o, Rgba colour, bool catches = true) {
    UIImage* image = o.AddComponent<UIImage>();
    image->Color = colour;
    image->CatchesPointer = catches;
    return image;
}

UIText* Label(Scene& scene, SceneObject& parent, std::string_view text, float size, Vec2 box, bool bold = true) {
    SceneObject* o = scene.CreateObject("Label", &parent);
    Place(*o, {0.5f, 0.5f}, box, {0, 0});
    UIText* t = o->AddComponent<UIText>();
    t->SetText(text);
    t->FontSize = size;
    t->Style = bold ? FontStyle::Bold : FontStyle::Normal;
    t->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    t->Wrap = true;
    t->CatchesPointer = false;
    return t;
}

// Reports one press per call: the left button first, then the first touch that began this frame.
// `where` is left unset when it returns false.
bool PressedAt(Vec2& where) {
    if (Input::GetMouseButtonDown(static_cast<int>(MouseButton::Left))) {
        where = Input::MousePosition();
        return true;
    }
    for (int i = 0; i < Input::TouchCount(); ++i)
        if (Input::GetTouch(i).Phase == TouchPhase::Began) {
            where = Input::GetTouch(i).Position;
            return true;
        }
    return false;
}

// The active check is what makes a hidden button ignore presses: HandleInput tests the rectangles
// without asking whether they are on show.
bool Hit(const Ref<UIRect>& rect, Vec2 where) {
    const UIRect* r = rect.Get();
    return r && r->GetObject().ActiveInHierarchy() && r->ScreenRect().Contains(where);
}

// Acts only on a change, so Update can call it every frame with the same answer. An empty
// reference is ignored.
void SetActive(const Ref<SceneObject>& o, bool active) {
    if (SceneObject* obj = o.Get(); obj && obj->ActiveSelf() != active) obj->SetActive(active);
}

}  // namespace

struct AdOverlay::Parts {
    Ref<SceneObject> Root;
    Ref<Canvas> OverlayCanvas;
    Ref<UIRect> Picture;
    Ref<UIImage> PictureImage;
    Ref<UIRect> Close;
    Ref<SceneObject> CloseObject;
    Ref<SceneObject> Countdown;
    Ref<UIText> CountdownText;
    Ref<UIRect> BarFill;
    Ref<SceneObject> Question;
    Ref<UIRect> QuestionRect;
    Ref<UIRect> CountdownRect;
    Ref<UIRect> Yes;
    Ref<UIRect> No;
    std::shared_ptr<ImageTexture> Texture;
    // Borrowed from the showing's creative, not owned. Null for a video or an empty creative,
    // which makes Update skip the frame copy.
    const std::vector<AdImage>* Frames = nullptr;
    // Index of the frame last handled; -1 matches no index, so the next Update copies one.
    int ShownFrame = -1;
};

AdOverlay::AdOverlay(Scene& scene) : _scene(scene), _parts(std::make_unique<Parts>()) {}
// Defined here because unique_ptr needs the complete Parts to delete it, and the header only
// declares that type.
AdOverlay::~AdOverlay() = default;

SceneObject* AdOverlay::Root() const { return _parts->Root.Get(); }

// Built on first use and kept, hidden, for the next ad.
void AdOverlay::Build() {
    Parts& p = *_parts;
    SceneObject* root = _scene.CreateObject("AdOverlay");
    root->KeepAcrossLoads();
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->DrawOrder = SORTING_ORDER;
    canvas->ScaleByShortSide = true;  // thumb-sized close button on a phone held upright
    p.Root = root;
    p.OverlayCanvas = canvas;

    SceneObject* backdrop = _scene.CreateObject("Backdrop", root);
    // Zero size with the anchors then spread to opposite corners makes the backdrop follow the
    // canvas at any size.
    UIRect* full = Place(*backdrop, {0, 0}, {0, 0}, {0, 0});
    full->AnchorMax = {1, 1};
    Fill(*backdrop, DIM);  // catches every press the ad's own parts do not

    SceneObject* picture = _scene.CreateObject("Picture", root);
    // Starting values only: ShowCreative sets the size and position for each ad.
    p.Picture = Place(*picture, {0.5f, 0.5f}, {960, 540}, {0, 20});
    p.PictureImage = Fill(*picture, {1, 1, 1, 1});

    SceneObject* badge = _scene.CreateObject("AdBadge", root);
    Place(*badge, {0, 1}, {64, 34}, {16, -16}, {0, 1});
    Fill(*badge, {0.98f, 0.8f, 0.2f, 1}, false);
    Label(_scene, *badge, "Ad", 22, {64, 34});

    SceneObject* close = _scene.CreateObject("Close", root);
    // Pivot and anchor are the same corner, so the button covers 16 to 88 units from the top and
    // right edges.
    p.Close = Place(*close, {1, 1}, {72, 72}, {-16, -16}, {1, 1});
    Fill(*close, BUTTON);
    Label(_scene, *close, "X", 36, {72, 72});
    p.CloseObject = close;

    BuildCountdown(*root);
    BuildQuestion(*root);
}

// The rewarded ad's countdown: the seconds left above a filling bar.
void AdOverlay::BuildCountdown(SceneObject& root) {
    Parts& p = *_parts;
    SceneObject* countdown = _scene.CreateObject("Countdown", &root);
    p.CountdownRect = Place(*countdown, {0.5f, 0}, {BAR_WIDTH + 40, 96}, {0, 18}, {0.5f, 0});
    Fill(*countdown, BUTTON, false);
    SceneObject* text = _scene.CreateObject("Text", countdown);
    Place(*text, {0.5f, 1}, {BAR_WIDTH, 48}, {0, -6}, {0.5f, 1});
    UIText* t = text->AddComponent<UIText>();
    t->FontSize = 28;
    t->Style = FontStyle::Bold;
    t->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    t->Wrap = false;
    t->CatchesPointer = false;
    p.CountdownText = t;
    SceneObject* bar = _scene.CreateObject("Bar", countdown);
    Place(*bar, {0.5f, 0}, {BAR_WIDTH, 18}, {0, 16}, {0.5f, 0});
    Fill(*bar, {1, 1, 1, 0.25f}, false);
    SceneObject* fill = _scene.CreateObject("Fill", bar);
    // Anchored and pivoted at the left middle, so the bar grows rightwards as Update widens it
    // from 0.
    p.BarFill = Place(*fill, {0, 0.5f}, {0, 18}, {0, 0}, {0, 0.5f});
    Fill(*fill, GREEN, false);
    p.Countdown = countdown;
}

// "Close the ad and lose the reward?", asked when a rewarded ad is closed early.
void AdOverlay::BuildQuestion(SceneObject& root) {
    Parts& p = *_parts;
    SceneObject* question = _scene.CreateObject("Question", &root);
    Place(*question, {0.5f, 0.5f}, {620, 260}, {0, 0});
    Fill(*question, {0.12f, 0.13f, 0.15f, 0.97f});
    SceneObject* ask = _scene.CreateObject("Ask", question);
    Place(*ask, {0.5f, 1}, {560, 120}, {0, -20}, {0.5f, 1});
    Label(_scene, *ask, "Close the ad and lose the reward?", 30, {560, 120});
    SceneObject* yes = _scene.CreateObject("Yes", question);
    // At 240 wide and 135 off centre, the two buttons cover -255 to -15 and 15 to 255, a gap of 30
    // inside the 620 box.
    p.Yes = Place(*yes, {0.5f, 0}, {240, 70}, {-135, 30}, {0.5f, 0});
    Fill(*yes, {0.55f, 0.2f, 0.18f, 1});
    Label(_scene, *yes, "Close", 28, {240, 70});
    SceneObject* no = _scene.CreateObject("No", question);
    p.No = Place(*no, {0.5f, 0}, {240, 70}, {135, 30}, {0.5f, 0});
    Fill(*no, GREEN);
    Label(_scene, *no, "Keep watching", 26, {240, 70});
    p.Question = question;
    p.QuestionRect = question->FindComponent<UIRect>();
}

// The showing must already have its Creative, and its VideoTexture if it is a video, because
// ShowCreative reads both. Update comes last since it copies the first frame into the texture made
// there.
void AdOverlay::Open(const AdShowing& showing) {
    if (!_parts->Root) Build();
    ShowCreative(showing);
    Parts& p = *_parts;
    SetActive(p.Question, false);
    SetActive(p.CloseObject, false);
    SetActive(p.Root, true);
    Update(showing);
}

void AdOverlay::ShowCreative(const AdShowing& showing) {
    Parts& p = *_parts;
    // The picture in the orientation closer to the screen's, fitted inside it with a margin.
    // A video creative brings its own streaming texture (the client feeds it); pictures are copied
    // into one of ours.
    const Rect2 area = p.OverlayCanvas->CanvasRect();
    const AdCreative& c = *showing.Creative;
    const bool screenPortrait = area.Height > area.Width;
    // A square screen counts as landscape, and a creative without portrait frames uses its
    // landscape ones on an upright screen too.
    const bool usePortrait = screenPortrait && !c.PortraitFrames.empty();
    p.Frames = nullptr;
    p.Texture.reset();
    p.ShownFrame = -1;
    // The shape used when there is neither video nor frames. The rectangle still exists then, so
    // presses on it still count as clicks.
    int width = 16, height = 9;
    if (showing.VideoTexture) {
        width = showing.VideoTexture->Width();
        height = showing.VideoTexture->Height();
        p.PictureImage->Image = showing.VideoTexture;
    } else if (!(usePortrait ? c.PortraitFrames : c.Frames).empty()) {
        p.Frames = usePortrait ? &c.PortraitFrames : &c.Frames;
        width = p.Frames->front().Width;
        height = p.Frames->front().Height;
        // Sized by the first frame; Update copies only frames of this same size.
        p.Texture = std::make_shared<ImageTexture>(width, height);
        p.Texture->Wrap = WrapMode::Clamp;
        p.PictureImage->Image = p.Texture;
    } else {
        p.PictureImage->Image.reset();
    }
    // Keeps the divisions below away from zero.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The tighter limit wins. On a 1920 x 1080 canvas a 960 x 540 picture gets min(1.88, 1.648),
    // so about 1582 x 890. Raised by 40, a picture of full height leaves 55 units above and 135
    // below, clear of the countdown, whose top is at 18 + 96 = 114.
    const float fit = std::min(area.Width * 0.94f / width, (area.Height - 190) / height);
    p.Picture->SizeOffset = {width * fit, height * fit};
    p.Picture->AnchoredPosition = {0, 40};
    // A phone held upright is narrower than the question and the countdown: they shrink to fit.
    for (UIRect* r : {p.QuestionRect.Get(), p.CountdownRect.Get()})
        if (r) r->LayoutScale = std::min(1.0f, (area.Width - 20) / r->SizeOffset.x);
}

void AdOverlay::HandleInput(AdClient& client) {
    Parts& p = *_parts;
    const AdShowing* s = client.Showing();
    Vec2 where;
    if (!s || !p.Root || !PressedAt(where)) return;
    // While the question is up, a press outside its two buttons does nothing.
    if (s->AskingToClose) {
        if (Hit(p.Yes, where))
            client.AnswerCloseQuestion(true);
        else if (Hit(p.No, where))
            client.AnswerCloseQuestion(false);
        return;
    }
    // Tested before the picture because the two can overlap in the corner. While the button is
    // hidden, a press there counts for the picture instead.
    if (Hit(p.Close, where))
        client.PressClose();
    else if (Hit(p.Picture, where))
        client.PressCreative();
}

void AdOverlay::Update(const AdShowing& showing) {
    Parts& p = *_parts;
    if (!p.Root) return;
    // A rewarded ad can be closed at any time (it asks first); an interstitial after its wait.
    SetActive(p.CloseObject,
              showing.Format == AdFormat::Rewarded ? !showing.AskingToClose : showing.CloseButtonShown());
    SetActive(p.Question, showing.AskingToClose);
    // A rewarded ad counts down to its reward; an interstitial to its close button, which replaces it.
    const bool rewarded = showing.Format == AdFormat::Rewarded;
    // A rewarded ad keeps the panel after the reward, to show that it was granted.
    SetActive(p.Countdown, rewarded || !showing.CloseButtonShown());
    UIText* t = p.CountdownText.Get();
    UIRect* fill = p.BarFill.Get();
    // Seconds are rounded up, so 14.2 left reads 15 and the text does not reach 0 while time
    // remains.
    if (rewarded) {
        if (t && showing.RewardGranted)
            t->SetText("Reward granted!");
        else if (t)
            t->SetText("Reward in ", static_cast<long long>(std::ceil(showing.SecondsLeft())));
        if (fill) fill->SizeOffset.x = BAR_WIDTH * showing.Progress();
    } else if (!showing.CloseButtonShown()) {
        const float left = std::max(0.0f, showing.CloseAfter - showing.Elapsed);
        if (t) t->SetText("Close in ", static_cast<long long>(std::ceil(left)));
        // With a 5 second wait and 2 elapsed, 3 are left and the bar is at 1 - 3/5 = 0.4, or 208
        // units.
        if (fill) fill->SizeOffset.x = BAR_WIDTH * (showing.CloseAfter > 0 ? 1 - left / showing.CloseAfter : 1);
    }
    // The frame of an animated picture; a still one is copied once.
    if (p.Frames && p.Texture && !p.Frames->empty()) {
        int index = 0;
        const size_t count = p.Frames->size();
        if (count > 1) {
            float total = 0;
            // Each frame counts for at least 0.01 s, so the total is never 0 for fmod. The walk
            // below must use the same minimum to agree with it.
            for (const AdImage& f : *p.Frames) total += std::max(f.Seconds, 0.01f);
            const bool loop = showing.Creative && showing.Creative->Loop;
            // Without looping, time stops just short of the total, which holds the last frame.
            float t = loop ? std::fmod(showing.Elapsed, total) : std::min(showing.Elapsed, total - 0.001f);
            // Takes whole frames off the time until the rest falls inside one. Looping frames of
            // 0.5, 0.25 and 0.25 s at 1.7 s leave 0.7, then 0.2 after the first, so index 1 shows.
            while (index + 1 < static_cast<int>(count) && t >= std::max((*p.Frames)[index].Seconds, 0.01f)) {
                t -= std::max((*p.Frames)[index].Seconds, 0.01f);
                ++index;
            }
        }
        if (index != p.ShownFrame) {
            const AdImage& f = (*p.Frames)[index];
            std::vector<uint8_t>& bytes = p.Texture->MutableBytes();
            // Keeps the copy within both buffers. A frame that does not match leaves the previous
            // picture up and is still marked as handled, so it is not tried again on each Update.
            if (f.Width == p.Texture->Width() && f.Height == p.Texture->Height() && f.Rgba.size() == bytes.size()) {
                std::memcpy(bytes.data(), f.Rgba.data(), bytes.size());
                p.Texture->Apply();
            }
            p.ShownFrame = index;
        }
    }
}

// Drops the pointer into the creative and both holds on the texture, while the objects stay for
// the next Open. Does nothing harmful before the first Open, since the references are checked.
void AdOverlay::Close() {
    Parts& p = *_parts;
    p.Frames = nullptr;
    SetActive(p.Root, false);
    if (p.PictureImage) p.PictureImage->Image.reset();
    p.Texture.reset();
}

}  // namespace mf
