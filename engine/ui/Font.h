// The UI's typefaces: DejaVu Sans and DejaVu Sans Bold, rasterised with stb_truetype into glyph
// atlases, one per pixel size, baked the first time a size is asked for and kept for the run.
// Latin-1 (ASCII and the accented letters) and the common punctuation (dashes, curly quotes, bullet,
// ellipsis) are baked; anything else shows as '?'.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace mf {

enum class FontStyle { Normal, Bold };

// One baked glyph, in pixels relative to the pen on the baseline, y up.
struct Glyph {
    float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    Vec2 UvMin, UvMax;
    float Advance = 0;
    int Index = 0;  // the font's glyph index, for kerning

    bool Visible() const { return X1 > X0 && Y1 > Y0; }
};

class Font;

class FontAtlas {
public:
    int PixelSize() const { return _pixelSize; }
    // Above and below the baseline (descent is negative), and baseline to baseline, in pixels.
    float Ascent() const { return _ascent; }
    float Descent() const { return _descent; }
    float LineHeight() const { return _lineHeight; }
    // The glyph for a code point, or the '?' glyph when it is not baked.
    const Glyph& Find(uint32_t codepoint) const;
    // Extra advance between two glyphs, in pixels.
    float Kerning(const Glyph& left, const Glyph& right) const;
    // White with the glyph coverage in alpha, rows from the bottom like every texture.
    const ImageTexture& Texture() const { return *_texture; }

private:
    friend class Font;

    const Font* _font = nullptr;
    int _pixelSize = 0;
    float _scale = 0;  // font units to pixels
    float _ascent = 0, _descent = 0, _lineHeight = 0;
    std::vector<Glyph> _glyphs;
    std::shared_ptr<ImageTexture> _texture;
};

class Font {
public:
    static constexpr int MIN_PIXEL_SIZE = 4;
    static constexpr int MAX_PIXEL_SIZE = 256;

    // The face of a style, loaded at first use; nullptr when its file cannot be read (warned once).
    static Font* Get(FontStyle style);

    // The atlas for an em size in pixels (clamped to MIN..MAX_PIXEL_SIZE).
    const FontAtlas& Atlas(int pixelSize);

    ~Font();

private:
    struct Face;

    explicit Font(std::vector<unsigned char> data);
    void Bake(FontAtlas& atlas) const;
    float KerningUnits(int leftGlyph, int rightGlyph) const;

    friend class FontAtlas;

    std::vector<unsigned char> _data;
    std::unique_ptr<Face> _face;
    std::vector<std::unique_ptr<FontAtlas>> _atlases;
};

}  // namespace mf
