// A text label: DejaVu Sans (regular or bold) at a size in canvas units, aligned inside its
// rectangle, wrapped at spaces when it is too wide. Glyph quads come from an atlas baked at the
// size the text has on screen, so labels stay crisp at any window size; the layout is redone only
// when the text, the size, the rectangle's size or the alignment change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/UIGraphic.h"

namespace mf {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

class UIText : public UIGraphic {
    MF_TYPE(UIText)
public:
    std::string Content;
    float FontSize = 14;  // the em size, in canvas units
    FontStyle Style = FontStyle::Normal;
    HorizontalAlignment HorizontalAlign = HorizontalAlignment::Left;
    VerticalAlignment VerticalAlign = VerticalAlignment::Top;
    // Breaks lines at spaces (or inside a word that is wider than the rectangle on its own).
    bool Wrap = true;
    float LineSpacing = 1;  // a multiple of the font's line height
    // Drawn under the glyphs so a label reads over grass and sky: a copy offset by `ShadowOffset`
    // (canvas units) in `ShadowColor`, and copies `OutlineWidth` units around in `OutlineColor`.
    // A transparent colour leaves that one out.
    Rgba ShadowColor{0, 0, 0, 0};
    Vec2 ShadowOffset{2, -2};
    Rgba OutlineColor{0, 0, 0, 0};
    float OutlineWidth = 0;

    const std::string& Text() const { return Content; }
    // Leaves the string alone when it already says this, so per-frame labels cost nothing.
    void SetText(std::string_view value);
    // `prefix` followed by `number` in plain decimal digits, without going through a temporary string.
    void SetText(std::string_view prefix, long long number);
    void SetAlignment(HorizontalAlignment horizontal, VerticalAlignment vertical);

    void AppendQuads(const UIDrawContext& context, UIDrawList& out) override;

private:
    struct LaidGlyph {
        Rect2 Rect;  // canvas units, from the rectangle's bottom-left corner
        Vec2 UvMin, UvMax;
    };
    // What the current layout was made for.
    struct LayoutKey {
        std::string Text;
        int PixelSize = 0;
        float FontSize = 0;
        FontStyle Style = FontStyle::Normal;
        HorizontalAlignment Horizontal = HorizontalAlignment::Left;
        VerticalAlignment Vertical = VerticalAlignment::Top;
        bool Wrap = true;
        float LineSpacing = 1;
        Vec2 Size;
        bool Valid = false;
    };

    // What the kept quads were made for: where the label is drawn and in which colours.
    struct QuadsKey {
        UIDrawContext Context;
        Rgba Color, Tint, ShadowColor, OutlineColor;
        Vec2 ShadowOffset;
        float OutlineWidth = 0;
        bool Valid = false;
        bool operator==(const QuadsKey&) const = default;
    };

    void Relayout(const FontAtlas& atlas, float unitsPerPixel, Vec2 size);
    bool LayoutIsCurrent(int pixelSize, Vec2 size) const;
    void BuildQuads(const UIDrawContext& context);

    LayoutKey _laidOut;
    std::vector<LaidGlyph> _glyphs;
    const Texture* _atlasTexture = nullptr;
    // A label that neither changed nor moved hands the renderer the same quads as last frame.
    QuadsKey _quadsMadeFor;
    UIDrawList _quads;
};

}  // namespace mf
