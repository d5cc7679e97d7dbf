/*
 * Animates a burst from a single number, _age. Play sets it, OnUpdate advances it by game time,
 * and BitOffset and AppendQuads work out each bit's place, size, colour and angle from it afresh,
 * so no state is kept per bit.
 */
#include "game/ui/UIBurst.h"

#include <algorithm>
#include <cmath>

namespace mf {

namespace {

// A fixed scatter in 0..1 for bit `i` and draw `k`: every burst looks the same lively way, and
// drawing it needs no random state.
float Scatter(int i, int k) {
    // The draws in use are 0 for direction, 1 for speed, 2 for size and 3 for the starting angle;
    // a new property needs its own `k` to vary independently.
    const float v = std::sin(static_cast<float>(i) * 12.9898f + static_cast<float>(k) * 78.233f) * 43758.5453f;
    return v - std::floor(v);
}

}  // namespace

void UIBurst::Play(int value) {
    // A delay of 0.3 starts the age at -0.3, and nothing is drawn until it reaches 0. Playing
    // again restarts a running burst.
    if (value > 0) _age = -_delay;
}

void UIBurst::OnUpdate() {
    // The first test leaves the idle value of -2e9 alone; the second stops the clock once the
    // burst is over.
    if (_age > -1e9f && _age <= _lifeTime) _age += GetTime().FrameTime;
}

Vec2 UIBurst::BitOffset(int i) const {
    const float t = std::max(_age, 0.0f);
    const float angle = (_direction + _spread * (Scatter(i, 0) - 0.5f)) * DEG2RAD;
    // Speeds run from 45% to 100% of _speed: 189 to 420 at the default.
    const float speed = _speed * (0.45f + 0.55f * Scatter(i, 1));
    // Start speed times t plus half of gravity times t squared: straight up at 420, after 0.6
    // seconds, gives 252 - 162 = 90 units.
    return {std::cos(angle) * speed * t, std::sin(angle) * speed * t + 0.5f * _gravity * t * t};
}

void UIBurst::AppendQuads(const UIDrawContext& context, UIDrawList& out) {
    // The check on _lifeTime also guards the division below.
    if (_age < 0 || _age > _lifeTime || _lifeTime <= 0) return;
    const float life = _age / _lifeTime;
    const Vec2 middle = context.Rect.Center();
    const Vec2 uv0{UvRect.x, UvRect.y}, uv1{UvRect.x + UvRect.z, UvRect.y + UvRect.w};
    const int count = std::clamp(_count, 0, MAX_BITS);
    const float scale = context.Frame.YAxis.Length();
    for (int i = 0; i < count; ++i) {
        Rgba c = _colors.empty() ? Color : _colors[static_cast<size_t>(i) % _colors.size()];
        c = c * Tint();
        // The fade starts slowly: alpha is still 0.75 at half life and reaches 0 at the end.
        c.a *= context.Alpha * (1 - life * life);
        if (c.a <= 0) continue;
        const float grow = 0.6f + 0.4f * Scatter(i, 2);
        // Bits shrink to half size over their life; `scale` turns canvas units into those of the
        // drawn frame.
        const float w = _size.x * grow * scale * (1 - 0.5f * life), h = _size.y * grow * scale * (1 - 0.5f * life);
        const Vec2 at = context.Frame.Apply(middle + BitOffset(i));
        UIQuad q;
        q.Rect = {at.x - w * 0.5f, at.y - h * 0.5f, w, h};
        q.UvMin = uv0;
        q.UvMax = uv1;
        q.Color = c;
        q.Image = Image.get();
        // Even bits turn one way and odd bits the other, each from its own starting angle.
        q.Angle = (i % 2 == 0 ? 1.0f : -1.0f) * _spin * _age * DEG2RAD + Scatter(i, 3) * 2 * PI;
        out.push_back(q);
    }
}

MF_REFLECT(UIBurst) {
    t.Base<UIImage>();
    MF_FIELD(_count);
    MF_FIELD(_speed);
    MF_FIELD(_direction);
    MF_FIELD(_spread);
    MF_FIELD(_gravity);
    MF_FIELD(_lifeTime);
    MF_FIELD(_size);
    MF_FIELD(_spin);
    MF_FIELD(_delay);
    MF_FIELD(_colors);
    MF_METHOD(Play);
}

}  // namespace mf
