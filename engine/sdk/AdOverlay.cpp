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

constexpr float BAR_WIDTH = 520;
const Rgba DIM{0.03f, 0.04f, 0.05f, 0.94f};
const Rgba BUTTON{0.1f, 0.1f, 0.12f, 0.85f};
const Rgba GREEN{0.26f, 0.63f, 0.28f, 1};

UIRect* Place(SceneObject& o, Vec2 anchor, Vec2 size, Vec2 position, Vec2 pivot = {0.5f, 0.5f}) {
    UIRect* r = o.AddComponent<UIRect>();
    r->anchorMin = r->anchorMax = anchor;
    r->pivot = pivot;
    r->sizeOffset = size;
    r->anchoredPosition = position;
    return r;
}

UIImage* Fill(SceneObject& o, Rgba colour, bool catches = true) {
    UIImage* image = o.AddComponent<UIImage>();
    image->color = colour;
    image->catchesPointer = catches;
    return image;
}

UIText* Label(Scene& scene, SceneObject& parent, std::string_view text, float size, Vec2 box, bool bold = true) {
    SceneObject* o = scene.CreateObject("Label", &parent);
    Place(*o, {0.5f, 0.5f}, box, {0, 0});
    UIText* t = o->AddComponent<UIText>();
    t->SetText(text);
    t->fontSize = size;
    t->fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
    t->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    t->wrap = true;
    t->catchesPointer = false;
    return t;
}

bool PressedAt(Vec2& where) {
    if (Input::GetMouseButtonDown(static_cast<int>(MouseButton::Left))) {
        where = Input::MousePosition();
        return true;
    }
    for (int i = 0; i < Input::TouchCount(); ++i)
        if (Input::GetTouch(i).phase == TouchPhase::Began) {
            where = Input::GetTouch(i).position;
            return true;
        }
    return false;
}

bool Hit(const Ref<UIRect>& rect, Vec2 where) {
    const UIRect* r = rect.Get();
    return r && r->GetObject().ActiveInHierarchy() && r->ScreenRect().Contains(where);
}

void SetActive(const Ref<SceneObject>& o, bool active) {
    if (SceneObject* obj = o.Get(); obj && obj->ActiveSelf() != active) obj->SetActive(active);
}

}  // namespace

struct AdOverlay::Parts {
    Ref<SceneObject> root;
    Ref<Canvas> canvas;
    Ref<UIRect> picture;
    Ref<UIImage> pictureImage;
    Ref<UIRect> close;
    Ref<SceneObject> closeObject;
    Ref<SceneObject> countdown;
    Ref<UIText> countdownText;
    Ref<UIRect> barFill;
    Ref<SceneObject> question;
    Ref<UIRect> yes;
    Ref<UIRect> no;
    std::shared_ptr<Texture2D> texture;
    const std::vector<AdImage>* frames = nullptr;
    int shownFrame = -1;
};

AdOverlay::AdOverlay(Scene& scene) : _scene(scene), _parts(std::make_unique<Parts>()) {}
AdOverlay::~AdOverlay() = default;

SceneObject* AdOverlay::Root() const { return _parts->root.Get(); }

void AdOverlay::Open(const AdShowing& showing) {
    Parts& p = *_parts;
    if (!p.root) {
        // Built on first use and kept, hidden, for the next ad.
        SceneObject* root = _scene.CreateObject("AdOverlay");
        root->KeepAcrossLoads();
        Canvas* canvas = root->AddComponent<Canvas>();
        canvas->drawOrder = SORTING_ORDER;
        p.root = root;
        p.canvas = canvas;

        SceneObject* backdrop = _scene.CreateObject("Backdrop", root);
        UIRect* full = Place(*backdrop, {0, 0}, {0, 0}, {0, 0});
        full->anchorMax = {1, 1};
        Fill(*backdrop, DIM);  // catches every press the ad's own parts do not

        SceneObject* picture = _scene.CreateObject("Picture", root);
        p.picture = Place(*picture, {0.5f, 0.5f}, {960, 540}, {0, 20});
        p.pictureImage = Fill(*picture, {1, 1, 1, 1});

        SceneObject* badge = _scene.CreateObject("AdBadge", root);
        Place(*badge, {0, 1}, {64, 34}, {16, -16}, {0, 1});
        Fill(*badge, {0.98f, 0.8f, 0.2f, 1}, false);
        Label(_scene, *badge, "Ad", 20, {64, 34});

        SceneObject* close = _scene.CreateObject("Close", root);
        p.close = Place(*close, {1, 1}, {72, 72}, {-16, -16}, {1, 1});
        Fill(*close, BUTTON);
        Label(_scene, *close, "X", 36, {72, 72});
        p.closeObject = close;

        SceneObject* countdown = _scene.CreateObject("Countdown", root);
        Place(*countdown, {0.5f, 0}, {BAR_WIDTH + 40, 96}, {0, 18}, {0.5f, 0});
        Fill(*countdown, BUTTON, false);
        SceneObject* text = _scene.CreateObject("Text", countdown);
        Place(*text, {0.5f, 1}, {BAR_WIDTH, 48}, {0, -6}, {0.5f, 1});
        UIText* t = text->AddComponent<UIText>();
        t->fontSize = 28;
        t->fontStyle = FontStyle::Bold;
        t->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
        t->wrap = false;
        t->catchesPointer = false;
        p.countdownText = t;
        SceneObject* bar = _scene.CreateObject("Bar", countdown);
        Place(*bar, {0.5f, 0}, {BAR_WIDTH, 18}, {0, 16}, {0.5f, 0});
        Fill(*bar, {1, 1, 1, 0.25f}, false);
        SceneObject* fill = _scene.CreateObject("Fill", bar);
        p.barFill = Place(*fill, {0, 0.5f}, {0, 18}, {0, 0}, {0, 0.5f});
        Fill(*fill, GREEN, false);
        p.countdown = countdown;

        SceneObject* question = _scene.CreateObject("Question", root);
        Place(*question, {0.5f, 0.5f}, {620, 260}, {0, 0});
        Fill(*question, {0.12f, 0.13f, 0.15f, 0.97f});
        SceneObject* ask = _scene.CreateObject("Ask", question);
        Place(*ask, {0.5f, 1}, {560, 120}, {0, -20}, {0.5f, 1});
        Label(_scene, *ask, "Close the ad and lose the reward?", 30, {560, 120});
        SceneObject* yes = _scene.CreateObject("Yes", question);
        p.yes = Place(*yes, {0.5f, 0}, {240, 70}, {-135, 30}, {0.5f, 0});
        Fill(*yes, {0.55f, 0.2f, 0.18f, 1});
        Label(_scene, *yes, "Close", 28, {240, 70});
        SceneObject* no = _scene.CreateObject("No", question);
        p.no = Place(*no, {0.5f, 0}, {240, 70}, {135, 30}, {0.5f, 0});
        Fill(*no, GREEN);
        Label(_scene, *no, "Keep watching", 26, {240, 70});
        p.question = question;
    }

    // The picture in the orientation closer to the screen's, fitted inside it with a margin.
    // A video creative brings its own streaming texture (the client feeds it); pictures are copied
    // into one of ours.
    const Rect2 area = p.canvas->CanvasRect();
    const AdCreative& c = *showing.creative;
    const bool screenPortrait = area.height > area.width;
    const bool usePortrait = screenPortrait && !c.portraitFrames.empty();
    p.frames = nullptr;
    p.texture.reset();
    p.shownFrame = -1;
    int width = 16, height = 9;
    if (showing.videoTexture) {
        width = showing.videoTexture->Width();
        height = showing.videoTexture->Height();
        p.pictureImage->texture = showing.videoTexture;
    } else if (!(usePortrait ? c.portraitFrames : c.frames).empty()) {
        p.frames = usePortrait ? &c.portraitFrames : &c.frames;
        width = p.frames->front().width;
        height = p.frames->front().height;
        p.texture = std::make_shared<Texture2D>(width, height);
        p.texture->wrapMode = WrapMode::Clamp;
        p.pictureImage->texture = p.texture;
    } else {
        p.pictureImage->texture.reset();
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    const float fit = std::min(area.width * 0.94f / width, (area.height - 190) / height);
    p.picture->sizeOffset = {width * fit, height * fit};
    p.picture->anchoredPosition = {0, 40};

    SetActive(p.countdown, showing.format == AdFormat::Rewarded);
    SetActive(p.question, false);
    SetActive(p.closeObject, false);
    SetActive(p.root, true);
    Update(showing);
}

void AdOverlay::HandleInput(AdClient& client) {
    Parts& p = *_parts;
    const AdShowing* s = client.Showing();
    Vec2 where;
    if (!s || !p.root || !PressedAt(where)) return;
    if (s->askingToClose) {
        if (Hit(p.yes, where))
            client.AnswerCloseQuestion(true);
        else if (Hit(p.no, where))
            client.AnswerCloseQuestion(false);
        return;
    }
    if (Hit(p.close, where))
        client.PressClose();
    else if (Hit(p.picture, where))
        client.PressCreative();
}

void AdOverlay::Update(const AdShowing& showing) {
    Parts& p = *_parts;
    if (!p.root) return;
    // A rewarded ad can be closed at any time (it asks first); an interstitial after its wait.
    SetActive(p.closeObject,
              showing.format == AdFormat::Rewarded ? !showing.askingToClose : showing.CloseButtonShown());
    SetActive(p.question, showing.askingToClose);
    if (showing.format == AdFormat::Rewarded) {
        if (UIText* t = p.countdownText.Get()) {
            if (showing.rewardGranted)
                t->SetText("Reward granted!");
            else
                t->SetText("Reward in ", static_cast<long long>(std::ceil(showing.SecondsLeft())));
        }
        if (UIRect* fill = p.barFill.Get()) fill->sizeOffset.x = BAR_WIDTH * showing.Progress();
    }
    // The frame of an animated picture; a still one is copied once.
    if (p.frames && p.texture && !p.frames->empty()) {
        int index = 0;
        const size_t count = p.frames->size();
        if (count > 1) {
            float total = 0;
            for (const AdImage& f : *p.frames) total += std::max(f.seconds, 0.01f);
            const bool loop = showing.creative && showing.creative->loop;
            float t = loop ? std::fmod(showing.elapsed, total) : std::min(showing.elapsed, total - 0.001f);
            while (index + 1 < static_cast<int>(count) && t >= std::max((*p.frames)[index].seconds, 0.01f)) {
                t -= std::max((*p.frames)[index].seconds, 0.01f);
                ++index;
            }
        }
        if (index != p.shownFrame) {
            const AdImage& f = (*p.frames)[index];
            std::vector<uint8_t>& bytes = p.texture->MutableBytes();
            if (f.width == p.texture->Width() && f.height == p.texture->Height() && f.rgba.size() == bytes.size()) {
                std::memcpy(bytes.data(), f.rgba.data(), bytes.size());
                p.texture->Apply();
            }
            p.shownFrame = index;
        }
    }
}

void AdOverlay::Close() {
    Parts& p = *_parts;
    p.frames = nullptr;
    SetActive(p.root, false);
    if (p.pictureImage) p.pictureImage->texture.reset();
    p.texture.reset();
}

}  // namespace mf
