// Their colours are vertex colours, so one plain white lit material shows them as designed and a
// tinted one shades them.
#include "game/objects/FieldObjectShapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/render/Mesh.h"

namespace mf {

namespace {

struct ShapeBuilder {
    std::vector<Vec3> V, N;
    std::vector<Vec2> Uv;
    std::vector<Rgba> C;
    std::vector<uint32_t> T;

    uint32_t Vertex(Vec3 p, Vec3 normal, Vec2 texture, Rgba colour) {
        V.push_back(p);
        N.push_back(normal);
        Uv.push_back(texture);
        C.push_back(colour);
        return static_cast<uint32_t>(V.size() - 1);
    }
    // Wound so that its face, by the right-hand rule, looks the way its first vertex's normal does,
    // as the built-in cube's faces do.
    void Triangle(uint32_t a, uint32_t b, uint32_t d) {
        if (Dot(Cross(V[b] - V[a], V[d] - V[a]), N[a]) < 0) std::swap(b, d);
        T.insert(T.end(), {a, b, d});
    }
    // A flat quad a-b-c-d, wound clockwise as seen from the side its normal points to.
    void Quad(Vec3 a, Vec3 b, Vec3 cc, Vec3 d, Vec3 normal, Rgba colour) {
        uint32_t i0 = Vertex(a, normal, {0, 0}, colour), i1 = Vertex(b, normal, {0, 1}, colour);
        uint32_t i2 = Vertex(cc, normal, {1, 1}, colour), i3 = Vertex(d, normal, {1, 0}, colour);
        Triangle(i0, i1, i2);
        Triangle(i0, i2, i3);
    }
    // An axis-aligned box, the same frame the unit cube uses.
    void Box(Vec3 centre, Vec3 size, Rgba colour) {
        const Vec3 normals[6] = {Vec3::Right(), Vec3::Left(), Vec3::Up(), Vec3::Down(), Vec3::Forward(), Vec3::Back()};
        for (Vec3 nrm : normals) {
            Vec3 a = std::fabs(nrm.y) > 0.5f ? Vec3::Forward() : Vec3::Up();
            Vec3 b = Cross(nrm, a);
            auto corner = [&](float u, float w) {
                return centre + Scale(nrm * 0.5f + b * (u * 0.5f) + a * (w * 0.5f), size);
            };
            Quad(corner(-1, -1), corner(-1, 1), corner(1, 1), corner(1, -1), nrm, colour);
        }
    }
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->Name = name;
        m->SetVertices(std::move(V));
        m->SetTriangles(std::move(T));
        m->SetNormals(std::move(N));
        m->SetUVs(std::move(Uv));
        m->SetColors(std::move(C));
        return m;
    }
};

constexpr Rgba WOOD_DARK{0.5f, 0.3f, 0.14f, 1};
constexpr Rgba WOOD_LIGHT{0.88f, 0.64f, 0.34f, 1};
constexpr Rgba WOOD_MID{0.78f, 0.54f, 0.27f, 1};
constexpr Rgba CARROT_SKIN{1.0f, 0.5f, 0.08f, 1};
constexpr Rgba CARROT_CORE{1.0f, 0.62f, 0.18f, 1};
constexpr Rgba CARROT_FLESH{1.0f, 0.76f, 0.42f, 1};
constexpr Rgba LEAF_BASE{0.08f, 0.38f, 0.08f, 1};
constexpr Rgba LEAF_TIP{0.22f, 0.68f, 0.14f, 1};

// A ring of `segments` around y between heights y0 (radius r0) and y1 (radius r1), facing out.
void Wall(ShapeBuilder& s, int segments, float y0, float r0, float y1, float r1, Rgba colour, bool inward = false) {
    const float slope = (r0 - r1) / (y1 - y0);
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2 * PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        Vec3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
        Vec3 n0 = (d0 + Vec3{0, slope, 0}).Normalized(), n1 = (d1 + Vec3{0, slope, 0}).Normalized();
        if (inward) n0 = n0 * -1.0f, n1 = n1 * -1.0f;
        uint32_t b0 = s.Vertex(d0 * r0 + Vec3{0, y0, 0}, n0, {0, 0}, colour);
        uint32_t t0 = s.Vertex(d0 * r1 + Vec3{0, y1, 0}, n0, {0, 1}, colour);
        uint32_t t1 = s.Vertex(d1 * r1 + Vec3{0, y1, 0}, n1, {1, 1}, colour);
        uint32_t b1 = s.Vertex(d1 * r0 + Vec3{0, y0, 0}, n1, {1, 0}, colour);
        s.Triangle(b0, t0, t1);
        s.Triangle(b0, t1, b1);
    }
}

// A flat disc at height y, facing up or down, from a centre colour to a rim colour.
void Cap(ShapeBuilder& s, int segments, float y, float r, bool up, Rgba centre, Rgba rim) {
    const Vec3 nrm = up ? Vec3::Up() : Vec3::Down();
    uint32_t c = s.Vertex({0, y, 0}, nrm, {0.5f, 0.5f}, centre);
    uint32_t first = 0;
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
        uint32_t k = s.Vertex({std::sin(a) * r, y, std::cos(a) * r}, nrm,
                              {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f}, rim);
        if (i == 0) first = k;
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t a = first + static_cast<uint32_t>(i);
        s.Triangle(c, a, a + 1);
    }
}

constexpr Rgba STEEL{0.66f, 0.69f, 0.74f, 1};
constexpr Rgba STEEL_EDGE{0.22f, 0.24f, 0.28f, 1};
constexpr Rgba STEEL_GROOVE{0.95f, 0.97f, 1.0f, 1};
constexpr Rgba HUB_RED{0.86f, 0.16f, 0.2f, 1};
constexpr Rgba BOLT{0.95f, 0.95f, 0.95f, 1};
constexpr Rgba GOLD_LIGHT{1.0f, 0.93f, 0.42f, 1};
constexpr Rgba GOLD_DEEP{1.0f, 0.7f, 0.08f, 1};

// Light falling across the blade from one side, as on the button's picture.
Rgba SteelLight(Rgba c, Vec3 p) {
    const float light = 0.78f + 0.36f * Clamp01(0.5f + p.x - p.z);
    return {std::min(c.r * light, 1.0f), std::min(c.g * light, 1.0f), std::min(c.b * light, 1.0f), c.a};
}

// The blade's outline at a turn of `along` through a tooth (0 at its tip, rising to its root).
float ToothRadius(float along) { return 0.5f - 0.1f * along; }

std::shared_ptr<Mesh> SawBlade(int teeth = 14) {
    ShapeBuilder s;
    // Rings from the bolt out to the teeth; past the last, the teeth's steel and their dark edge
    // follow the tooth profile.
    struct Ring {
        float Radius;
        Rgba Colour;
    };
    const Ring rings[] = {{0, BOLT},           {0.045f, BOLT},  {0.055f, STEEL_EDGE}, {0.135f, HUB_RED},
                          {0.15f, STEEL_EDGE}, {0.165f, STEEL}, {0.29f, STEEL},       {0.305f, STEEL_GROOVE},
                          {0.32f, STEEL},      {0.36f, STEEL}};
    constexpr int RINGS = sizeof(rings) / sizeof(rings[0]);
    constexpr int STEPS = 3;  // angular steps a tooth
    const int columns = teeth * STEPS;
    // Ring k at a column; `closing` is the far side of a step, where a tooth ends at its root.
    auto point = [&](int k, int column, bool closing, float y) {
        const float a = 2 * PI * static_cast<float>(column) / static_cast<float>(columns);
        const float along = closing && column % STEPS == 0 ? 1.0f : static_cast<float>(column % STEPS) / STEPS;
        const float r = k < RINGS ? rings[k].Radius : ToothRadius(along) * (k == RINGS ? 0.94f : 1.0f);
        return Vec3{std::sin(a) * r, y, std::cos(a) * r};
    };
    auto colour = [&](int k, Vec3 p) {
        return SteelLight(k < RINGS ? rings[k].Colour : k == RINGS ? STEEL : STEEL_EDGE, p);
    };
    for (float side : {1.0f, -1.0f}) {
        const Vec3 nrm = side > 0 ? Vec3::Up() : Vec3::Down();
        const float y = 0.5f * side;
        for (int k = 0; k <= RINGS; ++k)
            for (int column = 0; column < columns; ++column) {
                const Vec3 p0 = point(k, column, false, y), p1 = point(k, column + 1, true, y);
                const Vec3 q0 = point(k + 1, column, false, y), q1 = point(k + 1, column + 1, true, y);
                const uint32_t i0 = s.Vertex(p0, nrm, {0.5f + p0.x, 0.5f + p0.z}, colour(k, p0));
                const uint32_t i1 = s.Vertex(p1, nrm, {0.5f + p1.x, 0.5f + p1.z}, colour(k, p1));
                const uint32_t i2 = s.Vertex(q1, nrm, {0.5f + q1.x, 0.5f + q1.z}, colour(k + 1, q1));
                const uint32_t i3 = s.Vertex(q0, nrm, {0.5f + q0.x, 0.5f + q0.z}, colour(k + 1, q0));
                s.Triangle(i0, i1, i2);
                s.Triangle(i0, i2, i3);
            }
    }
    // The edge all round: each tooth's slope, then the step from its root out to the next tip.
    for (int tooth = 0; tooth < teeth; ++tooth) {
        const float a0 = 2 * PI * static_cast<float>(tooth) / static_cast<float>(teeth);
        const float a1 = 2 * PI * static_cast<float>(tooth + 1) / static_cast<float>(teeth);
        const Vec3 tip{std::sin(a0) * ToothRadius(0), 0, std::cos(a0) * ToothRadius(0)};
        const Vec3 root{std::sin(a1) * ToothRadius(1), 0, std::cos(a1) * ToothRadius(1)};
        const Vec3 nextTip{std::sin(a1) * ToothRadius(0), 0, std::cos(a1) * ToothRadius(0)};
        for (auto [a, b] : {std::pair{tip, root}, std::pair{root, nextTip}}) {
            Vec3 out = Cross(b - a, Vec3::Up()).Normalized();
            if (Dot(out, a + b) < 0) out = out * -1.0f;
            const Vec3 half{0, 0.5f, 0};
            s.Quad(a + half, b + half, b - half, a - half, out, STEEL_EDGE);
        }
    }
    return s.Finish("SawBlade");
}

std::shared_ptr<Mesh> SawBlur(int teeth = 14) {
    ShapeBuilder s;
    constexpr int STEPS = 4;
    const int columns = teeth * STEPS;
    uint32_t first = 0;
    for (int column = 0; column <= columns; ++column) {
        const float a = 2 * PI * static_cast<float>(column) / static_cast<float>(columns);
        // bright just behind a tooth's tip, gone by the next one
        const float fade = 1 - static_cast<float>(column % STEPS) / STEPS;
        const Vec3 d{std::sin(a), 0, std::cos(a)};
        const uint32_t k = s.Vertex(d * 0.3f, Vec3::Up(), {0, 0}, {1, 1, 1, 0});
        s.Vertex(d * 0.44f, Vec3::Up(), {0.5f, 0}, {1, 1, 1, 0.45f * fade});
        s.Vertex(d * 0.52f, Vec3::Up(), {1, 0}, {1, 1, 1, 0.15f * fade});
        if (column == 0) first = k;
    }
    for (int column = 0; column < columns; ++column) {
        const uint32_t a = first + static_cast<uint32_t>(3 * column), b = a + 3;
        s.Triangle(a, b, b + 1);
        s.Triangle(a, b + 1, a + 1);
        s.Triangle(a + 1, b + 1, b + 2);
        s.Triangle(a + 1, b + 2, a + 2);
    }
    return s.Finish("SawBlur");
}

std::shared_ptr<Mesh> Star(int points = 5) {
    ShapeBuilder s;
    const int rim = points * 2;
    auto corner = [&](int i) {
        const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(rim);
        const float r = i % 2 == 0 ? 0.5f : 0.22f;
        return Vec3{std::sin(a) * r, 0, std::cos(a) * r};
    };
    // The underside first: drawn blended (without depth writes) from above, the top covers it.
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 apex{0, 0.14f * side, 0};
        for (int i = 0; i < rim; ++i) {
            const Vec3 a = corner(i), b = corner((i + 1) % rim);
            Vec3 normal = Cross(a - apex, b - apex).Normalized();
            if (Dot(normal, apex) < 0) normal = normal * -1.0f;
            // Each point shows a light and a deep facet, as a cut gem does.
            const Rgba colour = i % 2 == 0 ? GOLD_LIGHT : GOLD_DEEP;
            const uint32_t k0 = s.Vertex(apex, normal, {0.5f, 0.5f}, colour);
            const uint32_t k1 = s.Vertex(a, normal, {0.5f + a.x, 0.5f + a.z}, colour);
            const uint32_t k2 = s.Vertex(b, normal, {0.5f + b.x, 0.5f + b.z}, colour);
            s.Triangle(k0, k1, k2);
        }
    }
    return s.Finish("Star");
}

constexpr Rgba TRUNK{0.42f, 0.28f, 0.16f, 1};
constexpr Rgba PINE_DARK{0.1f, 0.36f, 0.2f, 1};
constexpr Rgba PINE_LIGHT{0.16f, 0.48f, 0.24f, 1};
constexpr Rgba LEAF_DARK{0.2f, 0.46f, 0.14f, 1};
constexpr Rgba LEAF_LIGHT{0.36f, 0.62f, 0.2f, 1};
constexpr Rgba BARN_RED{0.72f, 0.16f, 0.12f, 1};
constexpr Rgba ROOF{0.3f, 0.26f, 0.24f, 1};
constexpr Rgba TRIM{0.95f, 0.93f, 0.86f, 1};
constexpr Rgba SILO{0.78f, 0.8f, 0.82f, 1};

// Moves the vertices from `first` on by `by`: a part built round the origin put in its place.
void Move(ShapeBuilder& s, size_t first, Vec3 by) {
    for (size_t i = first; i < s.V.size(); ++i) s.V[i] = s.V[i] + by;
}

// A low tree standing at `at`: a trunk and a crown of two cones (a pine) or a faceted ball.
void Tree(ShapeBuilder& s, Vec3 at, float height, bool pine) {
    const size_t first = s.V.size();
    const float h = height;
    Wall(s, 6, 0, 0.08f * h, 0.35f * h, 0.06f * h, TRUNK);
    if (pine) {
        Wall(s, 8, 0.22f * h, 0.3f * h, 0.68f * h, 0.0f, PINE_DARK);
        Wall(s, 8, 0.5f * h, 0.23f * h, h, 0.0f, PINE_LIGHT);
    } else {
        Wall(s, 8, 0.3f * h, 0.14f * h, 0.58f * h, 0.34f * h, LEAF_DARK);
        Wall(s, 8, 0.58f * h, 0.34f * h, h, 0.06f * h, LEAF_LIGHT);
        Cap(s, 8, h, 0.06f * h, true, LEAF_LIGHT, LEAF_LIGHT);
    }
    Move(s, first, at);
}

// A round bush of radius `r` sitting on the ground at `at`.
void Bush(ShapeBuilder& s, Vec3 at, float r) {
    const size_t first = s.V.size();
    Wall(s, 7, 0, 0.7f * r, 0.45f * r, r, LEAF_DARK);
    Wall(s, 7, 0.45f * r, r, 0.9f * r, 0.4f * r, LEAF_LIGHT);
    Cap(s, 7, 0.9f * r, 0.4f * r, true, LEAF_LIGHT, LEAF_LIGHT);
    Move(s, first, at);
}

// Trees and bushes in a clump about 12 x 10 round the origin: the woods beyond the fields.
std::shared_ptr<Mesh> Grove() {
    ShapeBuilder s;
    struct Plant {
        float x, z, size;
        int kind;  // 0 pine, 1 broadleaf, 2 bush
    };
    const Plant plants[] = {{-3.5f, -1.5f, 5.5f, 0}, {-0.5f, 1.8f, 4.2f, 1}, {2.8f, -0.8f, 6.2f, 0},
                            {4.6f, 2.6f, 3.8f, 1},   {0.8f, -3.2f, 4.6f, 1}, {-5.4f, 2.8f, 4.8f, 0},
                            {-4.6f, 0.9f, 1.0f, 2},  {1.6f, 4.2f, 0.8f, 2},  {-1.8f, -3.8f, 0.9f, 2},
                            {5.4f, -2.8f, 0.7f, 2},  {3.4f, 1.0f, 0.6f, 2}};
    for (const Plant& p : plants) {
        if (p.kind == 2)
            Bush(s, {p.x, 0, p.z}, p.size);
        else
            Tree(s, {p.x, 0, p.z}, p.size, p.kind == 0);
    }
    return s.Finish("Grove");
}

// A post-and-rail fence 44 long along x from the origin: what parts the meadows beyond the hedges.
std::shared_ptr<Mesh> FarmFence() {
    ShapeBuilder s;
    for (int post = 0; post <= 11; ++post)
        s.Box({4.0f * static_cast<float>(post), 0.55f, 0}, {0.16f, 1.1f, 0.16f}, WOOD_LIGHT);
    for (float y : {0.45f, 0.85f}) s.Box({22, y, 0}, {44, 0.1f, 0.06f}, WOOD_MID);
    return s.Finish("FarmFence");
}

// A red barn with a pitched roof and a white door, and a silo beside it, on the ground round the
// origin (about 18 x 8).
std::shared_ptr<Mesh> Farm() {
    ShapeBuilder s;
    const float w = 9, d = 6, wall = 5, ridge = 7.6f;
    s.Box({0, wall / 2, 0}, {w, wall, d}, BARN_RED);
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 eave0{-w / 2 - 0.3f, wall, side * (d / 2 + 0.3f)}, eave1{w / 2 + 0.3f, wall, side * (d / 2 + 0.3f)};
        const Vec3 top0{-w / 2 - 0.3f, ridge, 0}, top1{w / 2 + 0.3f, ridge, 0};
        const Vec3 normal = Vec3{0, d / 2 + 0.3f, side * (ridge - wall)}.Normalized();
        s.Quad(eave0, top0, top1, eave1, normal, ROOF);
        // the gable under the roof at either end
        const Vec3 out{side, 0, 0};
        const uint32_t a = s.Vertex({side * w / 2, wall, -d / 2}, out, {0, 0}, BARN_RED);
        const uint32_t b = s.Vertex({side * w / 2, wall, d / 2}, out, {1, 0}, BARN_RED);
        const uint32_t c = s.Vertex({side * w / 2, ridge - 0.2f, 0}, out, {0.5f, 1}, BARN_RED);
        s.Triangle(a, b, c);
    }
    s.Box({w / 2 + 0.05f, 1.7f, 0}, {0.1f, 3.4f, 2.8f}, TRIM);
    s.Box({w / 2 + 0.08f, 1.7f, 0}, {0.1f, 3.6f, 0.25f}, BARN_RED);
    const size_t first = s.V.size();
    Wall(s, 12, 0, 1.4f, 8, 1.4f, SILO);
    Wall(s, 12, 8, 1.5f, 9.6f, 0.0f, ROOF);
    Move(s, first, {-7.5f, 0, 1.0f});
    return s.Finish("Farm");
}

// Farmland out to the horizon: 44 along x by 60 along z from the origin, plots of wheat, soil,
// young and ripe green in furrowed stripes, with grass showing between them.
std::shared_ptr<Mesh> Patchwork() {
    ShapeBuilder s;
    struct Crop {
        Rgba A, B;
    };
    const Crop crops[] = {{{0.86f, 0.72f, 0.32f, 1}, {0.8f, 0.64f, 0.26f, 1}},
                          {{0.52f, 0.38f, 0.24f, 1}, {0.46f, 0.33f, 0.2f, 1}},
                          {{0.56f, 0.74f, 0.3f, 1}, {0.5f, 0.68f, 0.26f, 1}},
                          {{0.3f, 0.55f, 0.2f, 1}, {0.26f, 0.5f, 0.18f, 1}}};
    constexpr int COLUMNS = 4, ROWS = 4;
    const float plotW = 44.0f / COLUMNS, plotD = 60.0f / ROWS, gap = 0.7f, furrow = 1.2f;
    for (int col = 0; col < COLUMNS; ++col)
        for (int row = 0; row < ROWS; ++row) {
            const Crop& crop = crops[(col * 7 + row * 5 + col * row) % 4];
            const float x0 = col * plotW + gap / 2, x1 = (col + 1) * plotW - gap / 2;
            const float z0 = row * plotD + gap / 2, z1 = (row + 1) * plotD - gap / 2;
            // furrows across the plot, along x or along z by turns
            const bool alongX = (col + row) % 2 == 0;
            const float from = alongX ? z0 : x0, to = alongX ? z1 : x1;
            int stripe = 0;
            for (float a = from; a < to; a += furrow, ++stripe) {
                const float b = std::min(a + furrow, to);
                const Rgba c = stripe % 2 == 0 ? crop.A : crop.B;
                if (alongX)
                    s.Quad({x0, 0, a}, {x0, 0, b}, {x1, 0, b}, {x1, 0, a}, Vec3::Up(), c);
                else
                    s.Quad({a, 0, z0}, {a, 0, z1}, {b, 0, z1}, {b, 0, z0}, Vec3::Up(), c);
            }
        }
    return s.Finish("Patchwork");
}

std::shared_ptr<Mesh> Crate() {
    ShapeBuilder s;
    const float beam = 0.12f, h = 0.5f;
    // The frame: twelve dark beams along the edges.
    for (int axis = 0; axis < 3; ++axis)
        for (float p : {-1.0f, 1.0f})
            for (float q : {-1.0f, 1.0f}) {
                Vec3 centre, size{beam, beam, beam};
                const float off = h - beam / 2;
                if (axis == 0) centre = {0, p * off, q * off}, size.x = 1;
                if (axis == 1) centre = {p * off, 0, q * off}, size.y = 1;
                if (axis == 2) centre = {p * off, q * off, 0}, size.z = 1;
                s.Box(centre, size, WOOD_DARK);
            }
    // Three boards on each face inside the frame, a little sunk, in two tones.
    const float inner = 1 - 2 * beam, board = inner / 3, gap = 0.015f, depth = h - 0.03f;
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k) {
            const float along = -inner / 2 + board * (static_cast<float>(k) + 0.5f);
            Vec3 centre, size;
            // boards run horizontally on the sides, along x on the top and bottom
            if (axis == 0) centre = {sign * depth, along, 0}, size = {0.04f, board - gap, inner};
            if (axis == 1) centre = {0, sign * depth, along}, size = {inner, 0.04f, board - gap};
            if (axis == 2) centre = {0, along, sign * depth}, size = {inner, board - gap, 0.04f};
            s.Box(centre, size, k % 2 == 0 ? WOOD_LIGHT : WOOD_MID);
        }
    }
    // A diagonal brace across the two sides that face along z.
    for (float sign : {-1.0f, 1.0f}) {
        const Vec3 nrm{0, 0, sign};
        const float z = sign * (h + 0.005f), w = 0.07f, e = inner / 2;
        const Vec3 a{-e, -e + w, z}, b{-e + w, -e, z}, c{e, e - w, z}, d{e - w, e, z};
        s.Quad(a, b, c, d, nrm, WOOD_DARK);
    }
    return s.Finish("Crate");
}

std::shared_ptr<Mesh> Plank() {
    ShapeBuilder s;
    s.Box({0, 0, 0}, {1, 1, 1}, WOOD_LIGHT);
    // a darker groove down the middle of the broad faces, so a tumbling board reads as wood
    s.Box({0, 0, 0}, {1.002f, 0.08f, 1.02f}, WOOD_DARK);
    return s.Finish("Plank");
}

std::shared_ptr<Mesh> CarrotSlice(int segments = 16) {
    ShapeBuilder s;
    // Tapered towards the ground: 0.4 at the bottom, 0.5 at the top, the cut faces showing the core.
    Wall(s, segments, -0.5f, 0.4f, 0.5f, 0.5f, CARROT_SKIN);
    Cap(s, segments, 0.5f, 0.5f, true, CARROT_CORE, CARROT_FLESH);
    Cap(s, segments, -0.5f, 0.4f, false, CARROT_CORE, CARROT_FLESH);
    return s.Finish("CarrotSlice");
}

std::shared_ptr<Mesh> CarrotTip(int segments = 16) {
    ShapeBuilder s;
    Wall(s, segments, -0.5f, 0.02f, 0.5f, 0.5f, CARROT_SKIN);
    Cap(s, segments, 0.5f, 0.5f, true, CARROT_CORE, CARROT_FLESH);
    return s.Finish("CarrotTip");
}

std::shared_ptr<Mesh> LeafTuft(int leaves = 6) {
    ShapeBuilder s;
    // Tapered blades fanning up and out from the centre, seen from both sides.
    for (int i = 0; i < leaves; ++i) {
        const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(leaves);
        const Vec3 out{std::sin(a), 0, std::cos(a)};
        const Vec3 side{out.z, 0, -out.x};
        const float lean = i % 2 == 0 ? 0.6f : 0.4f;  // open, so the tuft reads from above
        const Vec3 tip = out * lean + Vec3{0, i % 2 == 0 ? 1.0f : 0.8f, 0};
        const Vec3 mid = out * (lean * 0.5f) + Vec3{0, 0.45f, 0};
        const Vec3 nrm = Cross(side, tip).Normalized();
        for (float face : {1.0f, -1.0f}) {
            const Vec3 fn = nrm * face;
            uint32_t b0 = s.Vertex(side * -0.06f, fn, {0, 0}, LEAF_BASE);
            uint32_t b1 = s.Vertex(side * 0.06f, fn, {1, 0}, LEAF_BASE);
            uint32_t m0 = s.Vertex(mid + side * -0.18f, fn, {0, 0.5f}, LEAF_TIP);
            uint32_t m1 = s.Vertex(mid + side * 0.18f, fn, {1, 0.5f}, LEAF_TIP);
            uint32_t t = s.Vertex(tip, fn, {0.5f, 1}, LEAF_TIP);
            s.Triangle(b0, m0, m1);
            s.Triangle(b0, m1, b1);
            s.Triangle(m0, t, m1);
        }
    }
    return s.Finish("LeafTuft");
}

std::shared_ptr<Mesh> Ring(float innerRadius = 0.4f, int segments = 24) {
    ShapeBuilder s;
    const Rgba white = Rgba::White();
    Wall(s, segments, -0.5f, 0.5f, 0.5f, 0.5f, white);
    Wall(s, segments, -0.5f, innerRadius, 0.5f, innerRadius, white, true);
    // the top: an annulus
    uint32_t first = static_cast<uint32_t>(s.V.size());
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 d{std::sin(a), 0, std::cos(a)};
        s.Vertex(d * innerRadius + Vec3{0, 0.5f, 0}, Vec3::Up(), {0, 0}, white);
        s.Vertex(d * 0.5f + Vec3{0, 0.5f, 0}, Vec3::Up(), {1, 0}, white);
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t a = first + static_cast<uint32_t>(2 * i);
        s.Triangle(a, a + 1, a + 3);
        s.Triangle(a, a + 3, a + 2);
    }
    return s.Finish("Ring");
}

}  // namespace

void RegisterFieldObjectShapes() {
    AddMeshShape("crate", [] { return Crate(); });
    AddMeshShape("plank", [] { return Plank(); });
    AddMeshShape("carrot_slice", [] { return CarrotSlice(); });
    AddMeshShape("carrot_tip", [] { return CarrotTip(); });
    AddMeshShape("leaf_tuft", [] { return LeafTuft(); });
    AddMeshShape("ring", [] { return Ring(); });
    AddMeshShape("saw", [] { return SawBlade(); });
    AddMeshShape("saw_blur", [] { return SawBlur(); });
    AddMeshShape("star", [] { return Star(); });
    AddMeshShape("grove", [] { return Grove(); });
    AddMeshShape("farm_fence", [] { return FarmFence(); });
    AddMeshShape("farm", [] { return Farm(); });
    AddMeshShape("patchwork", [] { return Patchwork(); });
}

}  // namespace mf
