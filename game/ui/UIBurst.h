// A burst of little sprites flung out from the middle of the element: the sparkle when a star or a
// carrot lands in its counter, the confetti over the level-complete banner. `Play` with a positive
// value (a total just reached, a level just finished) sets one off after `_delay` seconds; a value of
// 0 or below (a total restored at the start) does nothing. The sprite is this image's; each bit takes
// a colour of `_colors` in turn (none: the image's colour), flies out under gravity, turns and fades.
#pragma once

#include <array>
#include <vector>

#include "engine/ui/UIImage.h"

namespace mf {

class UIBurst : public UIImage {
    MF_TYPE(UIBurst)
public:
    static constexpr int MAX_BITS = 64;

    // The response to a counter's channel or to a finished field.
    void Play(int value);
    // Seconds since the running burst set off (negative while it waits; none: below -1e9).
    float Age() const { return _age; }
    // Where bit `i` is now, in canvas units from the element's middle.
    Vec2 BitOffset(int i) const;

    void OnUpdate() override;
    void AppendQuads(const UIDrawContext& context, UIDrawList& out) override;

private:
    int _count = 16;
    float _speed = 420;      // canvas units per second at the start
    float _direction = 90;   // degrees from the x axis, counter-clockwise: 90 straight up
    float _spread = 360;     // degrees round `_direction`
    float _gravity = -900;   // canvas units per second squared (negative: down)
    float _lifeTime = 0.6f;  // seconds
    Vec2 _size{18, 18};      // canvas units of a bit at the start
    float _spin = 360;       // degrees per second, either way by turns
    float _delay = 0;        // seconds from Play to the burst
    std::vector<Rgba> _colors;

    float _age = -2e9f;
};

}  // namespace mf
