// A texture changed a few rows at a time, copied after each change: the copy must show the whole
// texture as it is, whether the copy took only the changed rows or everything. Shared by the headless
// copy tests and the GPU upload tests.
#pragma once

#include <functional>
#include <memory>

#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"

namespace mf::test {

struct RowUpdate {
    const char* name;
    int rowMin, rowMax;  // rows painted this step
    int applies;         // 1: one ApplyRows; 2: two changes before the copy (the copy must take all)
};

inline constexpr RowUpdate ROW_UPDATES[] = {
    {"first copy", 0, 15, 1},         {"one row", 7, 7, 1},        {"a band", 3, 5, 1}, {"the top row", 15, 15, 1},
    {"two changes at once", 1, 2, 2}, {"the bottom row", 0, 0, 1},
};

// Paints each step's rows in a new colour, copies, and hands the copy to `check` with the step.
inline void RunRowUpdates(const std::function<void(const RowUpdate&, const ImageTexture&, RenderTexture&)>& check) {
    constexpr int SIZE = 16;
    auto source = std::make_shared<ImageTexture>(SIZE, SIZE);
    source->Filter = FilterMode::Point;
    source->Wrap = WrapMode::Clamp;
    auto copy = std::make_shared<RenderTexture>(SIZE, SIZE);
    float shade = 0;
    for (const RowUpdate& step : ROW_UPDATES) {
        for (int a = 0; a < step.applies; ++a) {
            shade += 0.125f;
            const int rowMin = a == 0 ? step.rowMin : step.rowMax + 3;
            const int rowMax = a == 0 ? step.rowMax : step.rowMax + 3;
            for (int y = rowMin; y <= rowMax; ++y)
                for (int x = 0; x < SIZE; ++x) source->SetPixel(x, y, {shade, x / 15.0f, y / 15.0f, 1});
            source->ApplyRows(rowMin, rowMax);
        }
        Graphics::Blit(*source, *copy);
        check(step, *source, *copy);
    }
}

}  // namespace mf::test
