#include "game/field/FieldData.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/scene/SceneObject.h"

namespace mf {

namespace {
constexpr int N = FieldParams::TEXTURE_SIZE;
constexpr int COUNT = FieldParams::BLADE_COUNT;
constexpr float DEFAULT_DENSITY = 0.3125f;

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A texture's byte as a float, exactly as the texture itself reads it.
const std::array<float, 256>& ByteToFloat() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = static_cast<float>(b) / 255.0f;
        return t;
    }();
    return table;
}

void Remove(std::vector<int>& list, int value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}
}  // namespace

float FieldParams::GrassDensity() {
    if (_grassDensity == 0) _grassDensity = DEFAULT_DENSITY;
    return _grassDensity;
}

Vec3 FieldParams::Origin() const {
    SceneObject* o = _grassTransform.Get();
    return o ? o->GetTransform().Position() : Vec3::Zero();
}

Vec3 FieldParams::GetPosition(int index) const {
    MOWFIELD_ASSERT(index >= 0 && static_cast<size_t>(index) < grassPositions.size());
    return grassPositions[static_cast<size_t>(index)] + Origin();
}

namespace {
// One field texture read at every step-th pixel of every step-th row; the alpha comes from
// `alphaFrom` (the shape's samples) when given, else from the texture itself, which also gives the
// mask and the grass count.
FieldTextureSamples::Samples Sample(const ImageTexture& texture, const FieldTextureSamples::Samples* alphaFrom) {
    FieldTextureSamples::Samples out;
    const int step = texture.Width() / N;
    // Every pixel read lies inside the texture of a usual size, so it is read from the bytes
    // straight away, through the byte-to-float table; any other size goes through GetPixel.
    const int last = (N - 1) * step;
    const bool inside = last < texture.Width() && last < texture.Height();
    const std::vector<uint8_t>& bytes = texture.Bytes();
    const std::array<float, 256>& toFloat = ByteToFloat();
    out.colors.resize(COUNT);
    if (!alphaFrom) out.mask.assign(COUNT, 0.0f);
    for (int j = 0; j < COUNT; ++j) {
        const int r = j / N, c = j % N;
        Rgba p;
        if (inside) {
            const size_t i =
                (static_cast<size_t>(r * step) * static_cast<size_t>(texture.Width()) + static_cast<size_t>(c * step)) *
                4;
            p = {toFloat[bytes[i]], toFloat[bytes[i + 1]], toFloat[bytes[i + 2]], toFloat[bytes[i + 3]]};
        } else {
            p = texture.GetPixel(c * step, r * step);
        }
        if (alphaFrom) {
            p.a = alphaFrom->colors[j].a;
        } else {
            out.mask[j] = std::floor(p.a);
            if (p.a > 0) ++out.grassCount;
        }
        p.a = std::ceil(p.a);
        out.colors[j] = p;
    }
    return out;
}
}  // namespace

std::shared_ptr<const FieldTextureSamples::Samples> FieldTextureSamples::Find(const Samples* alphaFrom,
                                                                              const ImageTexture& texture) const {
    for (const Entry& e : _entries)
        if (e.alphaFrom == alphaFrom && e.texture == &texture) return e.samples;
    return nullptr;
}

void FieldTextureSamples::Keep(const Samples* alphaFrom, const ImageTexture& texture,
                               std::shared_ptr<const Samples> samples) {
    _entries.push_back({alphaFrom, &texture, std::move(samples)});
}

void FieldParams::CacheTextures(const std::vector<std::shared_ptr<ImageTexture>>& textures, int& grassCount,
                                FieldTextureSamples* shared) {
    grassCount = 0;
    if (_textureColorsList.empty() && grassColors.empty()) grassColors.assign(COUNT, Rgba(0, 0, 0, 0));
    for (size_t k = 0; k < textures.size(); ++k) {
        const ImageTexture& texture = *textures[k];
        const FieldTextureSamples::Samples* alphaFrom = k > 0 ? _textureColorsList[0].get() : nullptr;
        std::shared_ptr<const FieldTextureSamples::Samples> samples =
            shared ? shared->Find(alphaFrom, texture) : nullptr;
        if (!samples) {
            samples = std::make_shared<const FieldTextureSamples::Samples>(Sample(texture, alphaFrom));
            if (shared) shared->Keep(alphaFrom, texture, samples);
        }
        if (k == 0) {
            grassMask = samples->mask;
            grassCount = samples->grassCount;
        }
        _textureColorsList.push_back(std::move(samples));
    }
}

void FieldParams::ResetFieldFrom(int levelTextureIndex, int& textureIndex) {
    const int n = static_cast<int>(_textureColorsList.size());
    if (n == 0) {
        textureIndex = 0;
        return;
    }
    // With the shape texture alone (a field built from one texture), that one texture colours it too.
    textureIndex = n == 1 ? 0 : (levelTextureIndex % (n - 1) + (n - 1)) % (n - 1) + 1;
    const std::vector<Rgba>& colors = _textureColorsList[static_cast<size_t>(textureIndex)]->colors;
    std::copy(colors.begin(), colors.end(), grassColors.begin());
    BladesChanged();
}

void FieldParams::ResetField(const std::vector<Rgba>& colors) {
    const std::vector<Rgba>& shape = _textureColorsList[0]->colors;
    for (size_t i = 0; i < colors.size(); ++i) {
        grassColors[i] = colors[i];
        grassColors[i].a = shape[i].a;
    }
    BladesChanged();
}

void FieldParams::CutBlade(int index) {
    MOWFIELD_ASSERT(index >= 0 && index < BLADE_COUNT);
    Rgba& blade = grassColors[static_cast<size_t>(index)];
    if (!(blade.a > 0.0f)) return;
    blade.a = 0;
    --_standing;
    MarkCellChanged(index);
}

void FieldParams::BladesChanged() {
    // Four running sums keep the loop free of a carried dependency, so it runs at memory speed.
    int sums[4] = {0, 0, 0, 0};
    const size_t n = grassColors.size();
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) sums[k] += grassColors[i + k].a > 0.0f ? 1 : 0;
    for (; i < n; ++i) sums[0] += grassColors[i].a > 0.0f ? 1 : 0;
    _standing = sums[0] + sums[1] + sums[2] + sums[3];
    _changed.fill({0, N - 1, 0, N - 1});
}

void FieldParams::MarkCellChanged(int index) {
    const int row = index / N, col = index % N;
    for (CellRect& c : _changed) {
        c.rowMin = std::min(c.rowMin, row);
        c.rowMax = std::max(c.rowMax, row);
        c.colMin = std::min(c.colMin, col);
        c.colMax = std::max(c.colMax, col);
    }
}

bool FieldParams::TakeChangedCells(CellWatcher watcher, CellRect& changed) {
    CellRect& c = _changed[static_cast<size_t>(watcher)];
    if (c.rowMin > c.rowMax) return false;
    changed = c;
    c = NO_CELLS;
    return true;
}

void FieldParams::ReserveQueryLists() {
    _indicesList.reserve(BLADE_COUNT);
    _removeList.reserve(BLADE_COUNT);
    // The scraps search's marks and stack too: its first search on a field must not allocate in play.
    if (_visited.size() != static_cast<size_t>(COUNT)) _visited.assign(COUNT, 0);
    _fillStack.reserve(BLADE_COUNT);
}

const std::vector<int>& FieldParams::GetIndicesBetwen(Vec3 p1, Vec3 p2) {
    const Vec3 o = Origin();
    const float d = GrassDensity();
    // Clamped while still a float: NaN and values beyond an int land on the field's edges.
    auto cell = [d](float v) {
        const float c = std::ceil(v / d);
        return c >= static_cast<float>(N) ? N : c > 0 ? static_cast<int>(c) : 0;
    };
    const int x1 = cell(p1.x - o.x), z1 = cell(p1.z - o.z);
    const int x2 = cell(p2.x - o.x), z2 = cell(p2.z - o.z);
    _indicesList.clear();
    for (int z = z1; z < z2; ++z)
        for (int x = x1; x < x2; ++x) _indicesList.push_back(z * N + x);
    return _indicesList;
}

std::array<int, 4> FieldParams::GetIndicesClosestTo(Vec3 position, bool& isPositionInside) const {
    // The spacing is a constant of the field; read it without the lazy store so this stays const.
    return CellsAround(position, Origin(), _grassDensity != 0 ? _grassDensity : DEFAULT_DENSITY, isPositionInside);
}

void FieldParams::MarkAsPotentialScraps(int index) {
    Remove(potentialScrapsList, index);
    const int c = index % N;
    auto consider = [this](int n) {
        if (grassColors.at(static_cast<size_t>(n)).a > 0 && !Contains(potentialScrapsList, n))
            potentialScrapsList.push_back(n);
    };
    if (c >= 1) consider(index - 1);
    if (c <= N - 2) consider(index + 1);
    if (index >= N) consider(index - N);
    if (index < COUNT - N) consider(index + N);
}

const std::vector<int>& FieldParams::GetScrapsIndices(int startingIndex, int& count) {
    _removeList.clear();
    CountingGrassBlades(startingIndex, _removeList, count);
    if (static_cast<int>(_removeList.size()) >= count) _removeList.clear();
    return _removeList;
}

void FieldParams::CountingGrassBlades(int index, std::vector<int>& removeList, int& count) {
    // Depth first with an explicit stack, trying neighbours left, right, down, up; the size limit is
    // tested again before every neighbour, exactly as a recursive fill would.
    if (_visited.size() != static_cast<size_t>(COUNT)) _visited.assign(COUNT, 0);
    if (++_visitStamp == 0) {  // the stamp wrapped: forget every old mark
        std::fill(_visited.begin(), _visited.end(), 0);
        _visitStamp = 1;
    }
    // Each entry: a blade and the neighbour to try next (0 left, 1 right, 2 down, 3 up). A blade is
    // on the stack at most once, so the reused stack never outgrows the field.
    std::vector<std::array<int, 2>>& stack = _fillStack;
    stack.clear();

    auto visit = [&](int i) {
        Remove(potentialScrapsList, i);
        removeList.push_back(i);
        _visited.at(static_cast<size_t>(i)) = _visitStamp;
        stack.push_back({i, 0});
    };
    visit(index);
    while (!stack.empty()) {
        std::array<int, 2>& f = stack.back();
        if (f[1] > 3) {
            stack.pop_back();
            continue;
        }
        const int i = f[0], step = f[1]++;
        const int c = i % N;
        int n = -1;
        if (step == 0 && c >= 1)
            n = i - 1;
        else if (step == 1 && c <= N - 2)
            n = i + 1;
        else if (step == 2 && i >= N)
            n = i - N;
        else if (step == 3 && i < COUNT - N)
            n = i + N;
        if (n < 0) continue;
        if (static_cast<int>(removeList.size()) < count && grassColors[n].a > 0 && _visited[n] != _visitStamp) visit(n);
    }
}

MF_REFLECT(FieldData) {
    MF_FIELD(GrassLeft);
    MF_FIELD(InitialGrassCount);
}

}  // namespace mf
