#include "engine/ui/UIText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mf {

namespace {

// Reads one UTF-8 code point at text[i] and moves i past it; malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    unsigned char c = static_cast<unsigned char>(text[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

// Tabs and carriage returns are laid out as spaces rather than as the missing-glyph mark.
uint32_t Printable(uint32_t cp) { return cp == '\t' || cp == '\r' ? ' ' : cp; }

struct Line {
    size_t end = 0;   // one past the last byte shown
    size_t next = 0;  // where the following line starts
    float width = 0;  // pixels, without trailing spaces
};

// The line that starts at `start`, broken at a newline, or (when wrapping) at the last space that
// keeps it within maxWidth pixels.
Line NextLine(std::string_view text, size_t start, const FontAtlas& atlas, bool wrap, float maxWidth) {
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
        if (cp == ' ') {
            haveBreak = true;
            atBreak = {at, i, inked};
        } else if (wrap && at > start && pen + kern + g.x1 > maxWidth) {
            return haveBreak ? atBreak : Line{at, at, inked};
        }
        pen += kern + g.advance;
        if (cp != ' ') inked = pen;
        previous = &g;
    }
    return {text.size(), text.size(), inked};
}

}  // namespace

void UIText::SetText(std::string_view value) {
    if (text != value) text.assign(value);
}

void UIText::SetText(std::string_view prefix, long long number) {
    char buffer[128];
    size_t n = std::min(prefix.size(), sizeof buffer - 24);
    prefix.copy(buffer, n);
    auto result = std::to_chars(buffer + n, buffer + sizeof buffer, number);
    SetText(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void UIText::SetAlignment(HorizontalAlignment horizontal, VerticalAlignment vertical) {
    horizontalAlignment = horizontal;
    verticalAlignment = vertical;
}

bool UIText::LayoutIsCurrent(int pixelSize, Vec2 size) const {
    const LayoutKey& k = _laidOut;
    return k.valid && k.pixelSize == pixelSize && k.fontSize == fontSize && k.fontStyle == fontStyle &&
           k.horizontal == horizontalAlignment && k.vertical == verticalAlignment && k.wrap == wrap &&
           k.lineSpacing == lineSpacing && k.size == size && k.text == text;
}

void UIText::Relayout(const FontAtlas& atlas, float unitsPerPixel, Vec2 size) {
    _glyphs.clear();
    _atlasTexture = &atlas.Texture();
    const float maxWidth = size.x / unitsPerPixel;
    const float lineHeight = atlas.LineHeight() * lineSpacing;

    int lines = 0;
    for (size_t start = 0;;) {
        Line line = NextLine(text, start, atlas, wrap, maxWidth);
        ++lines;
        // A text that ends in a newline has an empty last line, which counts for vertical alignment.
        bool endedByNewline = line.end < text.size() && text[line.end] == '\n';
        if (line.next >= text.size() && !endedByNewline) break;
        start = line.next;
    }

    const float height = size.y / unitsPerPixel;
    const float block = (lines - 1) * lineHeight + atlas.Ascent() - atlas.Descent();
    float baseline = height - atlas.Ascent();  // top
    if (verticalAlignment == VerticalAlignment::Middle)
        baseline = (height + block) * 0.5f - atlas.Ascent();
    else if (verticalAlignment == VerticalAlignment::Bottom)
        baseline = block - atlas.Ascent();

    size_t start = 0;
    for (int l = 0; l < lines; ++l, baseline -= lineHeight) {
        Line line = NextLine(text, start, atlas, wrap, maxWidth);
        float pen = 0;
        if (horizontalAlignment == HorizontalAlignment::Center)
            pen = (maxWidth - line.width) * 0.5f;
        else if (horizontalAlignment == HorizontalAlignment::Right)
            pen = maxWidth - line.width;
        const Glyph* previous = nullptr;
        for (size_t i = start; i < line.end;) {
            const Glyph& g = atlas.Find(Printable(NextCodepoint(text, i)));
            if (previous) pen += atlas.Kerning(*previous, g);
            if (g.Visible()) {
                Rect2 r{(pen + g.x0) * unitsPerPixel, (baseline + g.y0) * unitsPerPixel, (g.x1 - g.x0) * unitsPerPixel,
                        (g.y1 - g.y0) * unitsPerPixel};
                _glyphs.push_back({r, g.uvMin, g.uvMax});
            }
            pen += g.advance;
            previous = &g;
        }
        start = line.next;
    }

    _laidOut.text.assign(text);
    _laidOut.pixelSize = atlas.PixelSize();
    _laidOut.fontSize = fontSize;
    _laidOut.fontStyle = fontStyle;
    _laidOut.horizontal = horizontalAlignment;
    _laidOut.vertical = verticalAlignment;
    _laidOut.wrap = wrap;
    _laidOut.lineSpacing = lineSpacing;
    _laidOut.size = size;
    _laidOut.valid = true;
}

void UIText::AppendQuads(const UIDrawContext& context, UIDrawList& out) {
    if (text.empty() || fontSize <= 0) return;
    Font* font = Font::Get(fontStyle);
    if (!font) return;
    int pixelSize = ClampInt(static_cast<int>(std::lround(fontSize * context.canvasScale)), Font::MIN_PIXEL_SIZE,
                             Font::MAX_PIXEL_SIZE);
    Vec2 size{context.rect.width, context.rect.height};
    if (!LayoutIsCurrent(pixelSize, size))
        Relayout(font->Atlas(pixelSize), fontSize / static_cast<float>(pixelSize), size);
    auto glyphs = [&](Vec2 offset, Rgba colour) {
        for (const LaidGlyph& g : _glyphs) {
            Rect2 r{context.rect.x + g.rect.x + offset.x, context.rect.y + g.rect.y + offset.y, g.rect.width,
                    g.rect.height};
            AppendQuad(context.frame, r, g.uvMin, g.uvMax, colour, _atlasTexture, out);
        }
    };
    const float fade = color.a * Tint().a * context.alpha;
    if (shadowColor.a > 0) glyphs(shadowOffset, {shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * fade});
    if (outlineColor.a > 0 && outlineWidth > 0) {
        const Rgba o{outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * fade};
        const float w = outlineWidth, d = outlineWidth * 0.7071f;
        for (Vec2 offset :
             {Vec2{w, 0}, Vec2{-w, 0}, Vec2{0, w}, Vec2{0, -w}, Vec2{d, d}, Vec2{-d, d}, Vec2{d, -d}, Vec2{-d, -d}})
            glyphs(offset, o);
    }
    glyphs({0, 0}, DrawColor(context.alpha));
}

MF_REFLECT(UIText) {
    t.Base<UIGraphic>();
    MF_FIELD(text);
    MF_FIELD(fontSize);
    MF_FIELD(fontStyle);
    MF_FIELD(horizontalAlignment);
    MF_FIELD(verticalAlignment);
    MF_FIELD(wrap);
    MF_FIELD(lineSpacing);
    MF_FIELD(shadowColor);
    MF_FIELD(shadowOffset);
    MF_FIELD(outlineColor);
    MF_FIELD(outlineWidth);
}

}  // namespace mf
