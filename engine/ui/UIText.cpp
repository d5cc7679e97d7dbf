/*
 * Turns a text into textured quads, keeping two caches so that an unchanged label costs only a
 * copy. AppendQuads is the way in: it picks a glyph atlas for the pixel size on screen, runs
 * Relayout when the text, its style or its size changed, and runs BuildQuads when the layout,
 * frame or colours changed. Lines are broken and aligned in atlas pixels, then the glyphs are
 * stored in layout units relative to the rectangle's corner, so moving a label rebuilds its quads
 * without breaking lines again.
 */
#include "engine/ui/UIText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mf {

namespace {

// Reads one UTF-8 code point at text[i] and moves i past it; malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    // The caller must make sure that i is inside the text.
    unsigned char c = static_cast<unsigned char>(text[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // Keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask 0x0F, leaving
    // 2; the two following bytes then bring it to 0x82 and 0x20AC, the euro sign.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so E2 followed by 'A' reads as '?' and then 'A'.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

// Tabs and carriage returns are laid out as spaces rather than as the missing-glyph mark.
uint32_t Printable(uint32_t cp) { return cp == '\t' || cp == '\r' ? ' ' : cp; }

// Next is past End when a space or newline is swallowed by the break, and equal to it when a word
// is cut or the text ends.
struct Line {
    size_t End = 0;   // one past the last byte shown
    size_t Next = 0;  // where the following line starts
    float Width = 0;  // pixels, without trailing spaces
};

// The line that starts at `Start`, broken at a newline, or (when wrapping) at the last space that
// keeps it within maxWidth pixels.
Line NextLine(std::string_view text, size_t start, const FontAtlas& atlas, bool wrap, float maxWidth) {
    // pen moves over every glyph; inked stays at the end of the last one that is not a space, so
    // trailing spaces do not shift centred or right-aligned lines.
    float pen = 0, inked = 0;
    const Glyph* previous = nullptr;
    bool haveBreak = false;
    Line atBreak;
    for (size_t i = start; i < text.size();) {
        if (text[i] == '\n') return {i, i + 1, inked};
        size_t at = i;
        uint32_t cp = Printable(NextCodepoint(text, i));
        const Glyph& g = atlas.Find(cp);
        float kern = previous ? atlas.Kerning(*previous, g) : 0;
        // A space never causes a break itself; it only records where the line could end.
        if (cp == ' ') {
            haveBreak = true;
            atBreak = {at, i, inked};
        } else if (wrap && at > start && pen + kern + g.X1 > maxWidth) {
            // If "Hello world" overflows inside the second word, the line ends at 5 and the next
            // starts at 6. Without a space the word is cut here. Requiring at > start gives each
            // line at least one character, so the loops in Relayout advance even at zero width.
            return haveBreak ? atBreak : Line{at, at, inked};
        }
        pen += kern + g.Advance;
        if (cp != ' ') inked = pen;
        previous = &g;
    }
    return {text.size(), text.size(), inked};
}

}  // namespace

void UIText::SetText(std::string_view value) {
    if (Content != value) Content.assign(value);
}

void UIText::SetText(std::string_view prefix, long long number) {
    char buffer[128];
    // Leaves 24 bytes for the number, enough for the 20 characters of the longest long long. A
    // prefix beyond 104 bytes is cut.
    size_t n = std::min(prefix.size(), sizeof buffer - 24);
    prefix.copy(buffer, n);
    auto result = std::to_chars(buffer + n, buffer + sizeof buffer, number);
    SetText(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void UIText::SetAlignment(HorizontalAlignment horizontal, VerticalAlignment vertical) {
    HorizontalAlign = horizontal;
    VerticalAlign = vertical;
}

// Compares the inputs by value with those of the last Relayout, so a field changed without a
// setter is noticed too.
bool UIText::LayoutIsCurrent(int pixelSize, Vec2 size) const {
    const LayoutKey& k = _laidOut;
    return k.Valid && k.PixelSize == pixelSize && k.FontSize == FontSize && k.Style == Style &&
           k.Horizontal == HorizontalAlign && k.Vertical == VerticalAlign && k.Wrap == Wrap &&
           k.LineSpacing == LineSpacing && k.Size == size && k.Text == Content;
}

// Goes through the text twice, because the first baseline depends on the number of lines.
void UIText::Relayout(const FontAtlas& atlas, float unitsPerPixel, Vec2 size) {
    _glyphs.clear();
    _atlasTexture = &atlas.Texture();
    const float maxWidth = size.x / unitsPerPixel;
    const float lineHeight = atlas.LineHeight() * LineSpacing;

    int lines = 0;
    for (size_t start = 0;;) {
        Line line = NextLine(Content, start, atlas, Wrap, maxWidth);
        ++lines;
        // A text that ends in a newline has an empty last line, which counts for vertical alignment.
        bool endedByNewline = line.End < Content.size() && Content[line.End] == '\n';
        // "A\n" counts two lines: the first ends at the newline, so the loop goes on and finds an
        // empty one at the end.
        if (line.Next >= Content.size() && !endedByNewline) break;
        start = line.Next;
    }

    const float height = size.y / unitsPerPixel;
    const float block = (lines - 1) * lineHeight + atlas.Ascent() - atlas.Descent();
    float baseline = height - atlas.Ascent();  // top
    if (VerticalAlign == VerticalAlignment::Middle)
        baseline = (height + block) * 0.5f - atlas.Ascent();
    else if (VerticalAlign == VerticalAlignment::Bottom)
        baseline = block - atlas.Ascent();

    size_t start = 0;
    for (int l = 0; l < lines; ++l, baseline -= lineHeight) {
        // Must use the same arguments as the counting pass, or the breaks would not match the line
        // count.
        Line line = NextLine(Content, start, atlas, Wrap, maxWidth);
        float pen = 0;
        if (HorizontalAlign == HorizontalAlignment::Center)
            pen = (maxWidth - line.Width) * 0.5f;
        else if (HorizontalAlign == HorizontalAlignment::Right)
            pen = maxWidth - line.Width;
        const Glyph* previous = nullptr;
        for (size_t i = start; i < line.End;) {
            const Glyph& g = atlas.Find(Printable(NextCodepoint(Content, i)));
            if (previous) pen += atlas.Kerning(*previous, g);
            if (g.Visible()) {
                Rect2 r{(pen + g.X0) * unitsPerPixel, (baseline + g.Y0) * unitsPerPixel, (g.X1 - g.X0) * unitsPerPixel,
                        (g.Y1 - g.Y0) * unitsPerPixel};
                _glyphs.push_back({r, g.UvMin, g.UvMax});
            }
            pen += g.Advance;
            previous = &g;
        }
        start = line.Next;
    }

    // Each input that affects the layout has to be saved here and compared in LayoutIsCurrent; one
    // left out would keep stale glyphs on screen.
    _laidOut.Text.assign(Content);
    _laidOut.PixelSize = atlas.PixelSize();
    _laidOut.FontSize = FontSize;
    _laidOut.Style = Style;
    _laidOut.Horizontal = HorizontalAlign;
    _laidOut.Vertical = VerticalAlign;
    _laidOut.Wrap = Wrap;
    _laidOut.LineSpacing = LineSpacing;
    _laidOut.Size = size;
    _laidOut.Valid = true;
}

void UIText::BuildQuads(const UIDrawContext& context) {
    _quads.clear();
    auto glyphs = [&](Vec2 offset, Rgba colour) {
        for (const LaidGlyph& g : _glyphs) {
            Rect2 r{context.Rect.x + g.Rect.x + offset.x, context.Rect.y + g.Rect.y + offset.y, g.Rect.Width,
                    g.Rect.Height};
            AppendQuad(context.Frame, r, g.UvMin, g.UvMax, colour, _atlasTexture, _quads);
        }
    };
    const float fade = Color.a * Tint().a * context.Alpha;
    // Shadow, outline and text are added in this order because later quads cover earlier ones.
    // With all three, a glyph takes ten quads.
    if (ShadowColor.a > 0) glyphs(ShadowOffset, {ShadowColor.r, ShadowColor.g, ShadowColor.b, ShadowColor.a * fade});
    if (OutlineColor.a > 0 && OutlineWidth > 0) {
        const Rgba o{OutlineColor.r, OutlineColor.g, OutlineColor.b, OutlineColor.a * fade};
        // The diagonal copies move by 0.7071 of the width on each axis, so they lie as far out as
        // the straight ones: 2 gives 1.414 each way.
        const float w = OutlineWidth, d = OutlineWidth * 0.7071f;
        for (Vec2 offset :
             {Vec2{w, 0}, Vec2{-w, 0}, Vec2{0, w}, Vec2{0, -w}, Vec2{d, d}, Vec2{-d, d}, Vec2{d, -d}, Vec2{-d, -d}})
            glyphs(offset, o);
    }
    glyphs({0, 0}, DrawColor(context.Alpha));
}

void UIText::AppendQuads(const UIDrawContext& context, UIDrawList& out) {
    if (Content.empty() || FontSize <= 0) return;
    Font* font = Font::Get(Style);
    if (!font) return;
    // The atlas size is a whole number within the font's limits. A size of 20 at scale 1.33 gives
    // 26.6, so 27, and 20 / 27 units per pixel keeps the text 20 units high.
    int pixelSize = ClampInt(static_cast<int>(std::lround(FontSize * context.CanvasScale)), Font::MIN_PIXEL_SIZE,
                             Font::MAX_PIXEL_SIZE);
    Vec2 size{context.Rect.Width, context.Rect.Height};
    if (!LayoutIsCurrent(pixelSize, size)) {
        Relayout(font->Atlas(pixelSize), FontSize / static_cast<float>(pixelSize), size);
        // The quads' key does not contain the text, so it could match although the glyphs have
        // changed.
        _quadsMadeFor.Valid = false;
    }
    const QuadsKey key{context, Color, Tint(), ShadowColor, OutlineColor, ShadowOffset, OutlineWidth, true};
    if (!(key == _quadsMadeFor)) {
        BuildQuads(context);
        _quadsMadeFor = key;
    }
    out.insert(out.end(), _quads.begin(), _quads.end());
}

// The cached layout and quads are not listed; they are rebuilt from these fields when next drawn.
MF_REFLECT(UIText) {
    t.Base<UIGraphic>();
    MF_FIELD(Content);
    MF_FIELD(FontSize);
    MF_FIELD(Style);
    MF_FIELD(HorizontalAlign);
    MF_FIELD(VerticalAlign);
    MF_FIELD(Wrap);
    MF_FIELD(LineSpacing);
    MF_FIELD(ShadowColor);
    MF_FIELD(ShadowOffset);
    MF_FIELD(OutlineColor);
    MF_FIELD(OutlineWidth);
}

}  // namespace mf
