/*
 * Turns TrueType data into texture atlases that text layout reads glyph boxes, advances and
 * kerning from. Get loads a style's face on demand, Atlas finds or creates the atlas for a size,
 * and Bake fills it in: metrics first, then packing, then the texture and the glyph table.
 * GlyphSlot and SlotCodepoint fix one numbering of the baked characters, which the pack ranges,
 * the glyph table and Find share. An atlas keeps a pointer back to its font, because kerning is
 * looked up in the face on demand.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace mf {

namespace {

// Indexed by Get: 0 is the normal face, 1 the bold one, so the order matters.
constexpr const char* FONT_FILES[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

// The baked code points: printable ASCII, printable Latin-1, then the dashes, curly quotes, bullet
// and ellipsis of General Punctuation (U+2010..U+2027), which the game's texts use.
constexpr int ASCII_FIRST = 32, ASCII_COUNT = 95;
constexpr int LATIN1_FIRST = 160, LATIN1_COUNT = 96;
constexpr int PUNCTUATION_FIRST = 0x2010, PUNCTUATION_COUNT = 24;
constexpr int GLYPH_COUNT = ASCII_COUNT + LATIN1_COUNT + PUNCTUATION_COUNT;
constexpr int MAX_ATLAS_SIZE = 4096;

// The three ranges lie end to end in the slots: 'A' (65) gives 33, U+00E9 (233) gives 95 + 73 =
// 168 and U+2014 gives 191 + 4 = 195. A code point outside them, such as 127, gives -1.
int GlyphSlot(uint32_t cp) {
    if (cp >= ASCII_FIRST && cp < ASCII_FIRST + ASCII_COUNT) return static_cast<int>(cp - ASCII_FIRST);
    if (cp >= LATIN1_FIRST && cp < LATIN1_FIRST + LATIN1_COUNT)
        return ASCII_COUNT + static_cast<int>(cp - LATIN1_FIRST);
    if (cp >= PUNCTUATION_FIRST && cp < PUNCTUATION_FIRST + PUNCTUATION_COUNT)
        return ASCII_COUNT + LATIN1_COUNT + static_cast<int>(cp - PUNCTUATION_FIRST);
    return -1;
}

// The inverse of GlyphSlot for slots 0 to GLYPH_COUNT - 1; a range added to one must be added to
// the other.
uint32_t SlotCodepoint(int slot) {
    if (slot < ASCII_COUNT) return ASCII_FIRST + slot;
    if (slot < ASCII_COUNT + LATIN1_COUNT) return LATIN1_FIRST + (slot - ASCII_COUNT);
    return PUNCTUATION_FIRST + (slot - ASCII_COUNT - LATIN1_COUNT);
}

bool ReadFile(const char* path, std::vector<unsigned char>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !data.empty();
}

}  // namespace

// stb keeps a pointer to the font bytes in Info, so the font's _data must stay unchanged for as
// long as the face is used.
struct Font::Face {
    stbtt_fontinfo Info;
};

const Glyph& FontAtlas::Find(uint32_t codepoint) const {
    int slot = GlyphSlot(codepoint);
    return _glyphs[slot >= 0 ? slot : GlyphSlot('?')];
}

float FontAtlas::Kerning(const Glyph& left, const Glyph& right) const {
    return _font->KerningUnits(left.Index, right.Index) * _scale;
}

Font* Font::Get(FontStyle style) {
    static std::unique_ptr<Font> fonts[2];
    static bool tried[2] = {};
    int i = style == FontStyle::Bold ? 1 : 0;
    if (!tried[i]) {
        // Set before loading, so a missing or unreadable file is tried and warned about once, not
        // at every call.
        tried[i] = true;
        std::vector<unsigned char> data;
        if (ReadFile(FONT_FILES[i], data)) {
            auto font = std::unique_ptr<Font>(new Font(std::move(data)));
            if (font->_face) fonts[i] = std::move(font);
        }
        if (!fonts[i]) Log().warn("UI font {} could not be loaded; its text will not show", FONT_FILES[i]);
    }
    return fonts[i].get();
}

Font::Font(std::vector<unsigned char> data) : _data(std::move(data)) {
    auto face = std::make_unique<Face>();
    if (stbtt_InitFont(&face->Info, _data.data(), stbtt_GetFontOffsetForIndex(_data.data(), 0)))
        _face = std::move(face);
}

// Defined here because the unique_ptr to Face needs the complete type to delete it, and the header
// only declares it.
Font::~Font() = default;

float Font::KerningUnits(int leftGlyph, int rightGlyph) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&_face->Info, leftGlyph, rightGlyph));
}

const FontAtlas& Font::Atlas(int pixelSize) {
    // Clamping comes before the search, so requests for 2 and 4 pixels share one atlas.
    pixelSize = ClampInt(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    for (const auto& a : _atlases)
        if (a->_pixelSize == pixelSize) return *a;
    auto atlas = std::make_unique<FontAtlas>();
    atlas->_font = this;
    atlas->_pixelSize = pixelSize;
    Bake(*atlas);
    // The atlases are held by pointer, so references handed out earlier stay valid when the vector
    // grows.
    _atlases.push_back(std::move(atlas));
    return *_atlases.back();
}

void Font::Bake(FontAtlas& atlas) const {
    const stbtt_fontinfo& info = _face->Info;
    atlas._glyphs.assign(GLYPH_COUNT, Glyph{});
    // A placeholder, so that Texture() has something to return if packing cannot start and the
    // function leaves early.
    atlas._texture = std::make_shared<ImageTexture>(1, 1);
    atlas._scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(atlas._pixelSize));
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    atlas._ascent = ascent * atlas._scale;
    atlas._descent = descent * atlas._scale;
    // stb gives descent as a negative number, so subtracting it adds: 800, -200 and a gap of 90
    // make 1090 font units.
    atlas._lineHeight = (ascent - descent + lineGap) * atlas._scale;

    stbtt_packedchar packed[GLYPH_COUNT];
    stbtt_pack_range ranges[3] = {};
    // STBTT_POINT_SIZE negates the size, which tells the packer to map the em, not the
    // ascent-to-descent height, to these pixels. That matches _scale, so glyphs, metrics and
    // kerning agree.
    ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(atlas._pixelSize));
    ranges[0].first_unicode_codepoint_in_range = ASCII_FIRST;
    ranges[0].num_chars = ASCII_COUNT;
    ranges[0].chardata_for_range = packed;
    ranges[1] = ranges[0];
    ranges[1].first_unicode_codepoint_in_range = LATIN1_FIRST;
    ranges[1].num_chars = LATIN1_COUNT;
    // Each range writes where its slots begin, so packed[i] belongs to slot i.
    ranges[1].chardata_for_range = packed + ASCII_COUNT;
    ranges[2] = ranges[0];
    ranges[2].first_unicode_codepoint_in_range = PUNCTUATION_FIRST;
    ranges[2].num_chars = PUNCTUATION_COUNT;
    ranges[2].chardata_for_range = packed + ASCII_COUNT + LATIN1_COUNT;

    // Grow the atlas until every glyph fits: a few tries at start-up, then never again for this size.
    // A try rasterises the glyphs it placed, so sizes without room for the glyphs' boxes (each with
    // the packer's one-pixel padding) are not tried at all: they could only fail.
    long long glyphArea = 0;
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&info, static_cast<int>(SlotCodepoint(i)), atlas._scale, atlas._scale, &x0, &y0,
                                    &x1, &y1);
        glyphArea += static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1);
    }
    // Starts at the first doubling with enough area: 100000 pixels rule out 128 (16384) and 256
    // (65536), so packing begins at 512.
    int size = 128;
    while (size < MAX_ATLAS_SIZE && static_cast<long long>(size) * size < glyphArea) size *= 2;
    std::vector<unsigned char> coverage;
    for (;; size *= 2) {
        coverage.assign(static_cast<size_t>(size) * size, 0);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, coverage.data(), size, size, 0, 1, nullptr)) return;
        int fitted = stbtt_PackFontRanges(&pack, _data.data(), 0, ranges, 3);
        stbtt_PackEnd(&pack);
        if (fitted || size >= MAX_ATLAS_SIZE) break;
    }

    atlas._texture = std::make_shared<ImageTexture>(size, size);
    atlas._texture->Wrap = WrapMode::Clamp;
    std::vector<uint8_t>& bytes = atlas._texture->MutableBytes();
    for (int y = 0; y < size; ++y) {
        // stb's first row is the top one and the texture's is the bottom one, so y = 0 takes row
        // size - 1. Only alpha is written.
        const unsigned char* row = coverage.data() + static_cast<size_t>(size - 1 - y) * size;
        for (int x = 0; x < size; ++x) bytes[(static_cast<size_t>(y) * size + x) * 4 + 3] = row[x];
    }
    atlas._texture->Apply();

    const float inv = 1.0f / static_cast<float>(size);
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        const stbtt_packedchar& p = packed[i];
        Glyph& g = atlas._glyphs[i];
        g.X0 = p.xoff;
        g.X1 = p.xoff2;
        // Negating swaps the ends: yoff -12 and yoff2 3 become Y0 = -3 and Y1 = 12.
        g.Y0 = -p.yoff2;  // stb measures down from the baseline
        g.Y1 = -p.yoff;
        // V is flipped to match the rows turned over above: in a 512 atlas, packed rows 10 to 30
        // become 482/512 to 502/512.
        g.UvMin = {p.x0 * inv, static_cast<float>(size - p.y1) * inv};
        g.UvMax = {p.x1 * inv, static_cast<float>(size - p.y0) * inv};
        g.Advance = p.xadvance;
        g.Index = stbtt_FindGlyphIndex(&info, static_cast<int>(SlotCodepoint(i)));
    }
}

}  // namespace mf
