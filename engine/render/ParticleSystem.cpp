/*
 * Runs a pool of particles on the CPU and rewrites one mesh of quads from it. Each late update
 * sizes the pool, simulates, then writes the mesh, so a particle born this frame is drawn this
 * frame at age 0. The living particles are packed at the front of the pool, and _count is the
 * border that spawning, dying and drawing share. Edge shapes add a cached list of edge lengths,
 * rebuilt when the shape mesh or its version differs from the last one seen. OnCreate must run
 * first, as it seeds the generator and makes the mesh.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/SceneObject.h"

namespace mf {

namespace {

// Seeds that differ per emitter but repeat from run to run.
uint64_t NextSeed() {
    static uint64_t emitters = 0;
    // The counter is raised before the multiplication, so the first emitter does not get seed 0.
    // The product wraps at 64 bits, and as the constant is odd, different counts still give
    // different seeds.
    return 0x9E3779B97F4A7C15ull * ++emitters;
}

// The corners of a quad in the order of Mesh::Quad, so it faces the same way.
constexpr uint32_t QUAD_TRIANGLES[6] = {0, 1, 2, 0, 2, 3};
constexpr Vec2 QUAD_UVS[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

Vec3 RandomDirection(Random& random) {
    // An even spread of heights and of angles gives an even spread over the sphere. The radius
    // completes the unit length: y = 0.6 gives r = 0.8. The fmax keeps rounding from putting a
    // negative number under the root.
    float y = random.Range(-1.0f, 1.0f);
    float angle = random.Range(0.0f, 2 * PI);
    float r = std::sqrt(std::fmax(0.0f, 1 - y * y));
    return {r * std::cos(angle), y, r * std::sin(angle)};
}

}  // namespace

void ParticleSystem::OnCreate() {
    _random.Seed(NextSeed());
    auto* filter = GetObject().FindComponent<MeshFilter>();
    if (!filter) filter = GetObject().AddComponent<MeshFilter>();
    // always a mesh of its own: a copied emitter must not draw into its original's
    _mesh = std::make_shared<Mesh>();
    _mesh->Name = "Particles";
    filter->Geometry = _mesh;
    // Comes after the mesh is made, because FitPool reserves the mesh buffers too and skips them
    // while _mesh is null.
    FitPool();
    _playing = PlayWhenEnabled;
}

// Starts the distance count afresh, so ground covered while disabled does not emit RatePerUnit
// particles.
void ParticleSystem::OnEnable() { _lastPosition = GetTransform().Position(); }

void ParticleSystem::OnAfterUpdate() {
    FitPool();
    Simulate(GetTime().FrameTime);
    WriteMesh();
}

void ParticleSystem::FitPool() {
    const int capacity = ClampInt(MaxParticles, 0, MAX_PARTICLES_LIMIT);
    // Shrinking the pool drops the particles past the new end, so _count has to come down with it.
    if (static_cast<int>(_particles.size()) != capacity) {
        _particles.resize(capacity);
        _count = std::min(_count, capacity);
    }
    FitEdges();
    const size_t vertices = static_cast<size_t>(capacity) * 4;
    // The vertex buffer stands for all five, since they are reserved together. A pool of 1000
    // needs 4000 vertices and 6000 indices; a smaller pool keeps the larger buffers.
    if (!_mesh || _mesh->MutableVertices().capacity() >= vertices) return;
    _mesh->MutableVertices().reserve(vertices);
    _mesh->MutableNormals().reserve(vertices);
    _mesh->MutableUVs().reserve(vertices);
    _mesh->MutableColors().reserve(vertices);
    _mesh->MutableTriangles().reserve(static_cast<size_t>(capacity) * 6);
}

void ParticleSystem::FitEdges() {
    if (!Shape.Geometry) return;
    // A triangle has three edges: room for as many edges as the shape mesh has room for indices.
    size_t indices = 0;
    for (int s = 0; s < Shape.Geometry->SubMeshCount(); ++s) indices += Shape.Geometry->Triangles(s).capacity();
    if (_edges.capacity() < indices) _edges.reserve(indices);
}

void ParticleSystem::Simulate(float dt) {
    Vec3 gravity = Vec3::Down() * (GRAVITY * GravityModifier);
    // Local particles store their velocity in the emitter's axes, so world down is turned into
    // them; otherwise a tilted emitter's particles would fall sideways.
    if (SimulationSpace == ParticleSimulationSpace::Local) gravity = GetTransform().DirectionToLocal(gravity);
    for (int i = 0; i < _count;) {
        Particle& p = _particles[i];
        p.Age += dt;
        if (p.Age >= p.Lifetime) {
            // The last living particle fills the gap and i stays put, so the one moved in is aged
            // in this pass too. With _count 5 and a death at 1, particle 4 moves to slot 1 and
            // _count becomes 4.
            p = _particles[--_count];
            continue;
        }
        p.Velocity += gravity * dt;
        p.Position += p.Velocity * dt;
        ++i;
    }

    Vec3 here = GetTransform().Position();
    float moved = Distance(here, _lastPosition);
    // Updated even while stopped, so a later Play does not emit for the distance travelled in
    // between.
    _lastPosition = here;
    if (!_playing) return;
    // At 10 per second and dt 0.25, 2.5 particles are due: 2 are emitted now and 0.5 waits for the
    // next frame. Negative rates count as zero.
    _dueParticles += std::fmax(0.0f, RatePerSecond) * dt + std::fmax(0.0f, RatePerUnit) * moved;
    float whole = std::floor(_dueParticles);
    _dueParticles -= whole;
    // Capped at the pool size before the conversion, since a float too large for an int has no
    // defined result.
    Emit(static_cast<int>(std::fmin(whole, static_cast<float>(_particles.size()))));
}

void ParticleSystem::Emit(int count) {
    FitPool();
    const int capacity = static_cast<int>(_particles.size());
    for (int k = 0; k < count && _count < capacity; ++k) {
        // The new particle is built in the first free slot and becomes alive when _count passes
        // it; a failed spawn leaves the slot free.
        if (!Spawn(_particles[_count])) return;
        ++_count;
    }
}

bool ParticleSystem::Spawn(Particle& p) {
    Vec3 position, direction;
    Rgba color = StartColor;
    if (Shape.Enabled && Shape.Type == ParticleShapeType::MeshEdges) {
        Rgba meshColor;
        if (!PickEdgePoint(position, direction, meshColor)) return false;
        position += direction * Shape.NormalOffset;
        if (Shape.UseMeshColors) color = color * meshColor;
    } else {
        direction = RandomDirection(_random);
    }
    const Transform& t = GetTransform();
    // Local particles skip this step and so move along with the emitter; world particles are cut
    // loose from it at birth.
    if (SimulationSpace == ParticleSimulationSpace::World) {
        position = t.PointToWorld(position);
        direction = t.DirectionToWorld(direction);
    }
    p.Position = position;
    p.Velocity = direction * StartSpeed;
    p.Color = color;
    p.Size = StartSize;
    p.Age = 0;
    p.Lifetime = StartLifetime;
    return true;
}

bool ParticleSystem::PickEdgePoint(Vec3& position, Vec3& normal, Rgba& color) {
    if (!Shape.Geometry) return false;
    const Mesh& mesh = *Shape.Geometry;
    RefreshEdges();
    // A total of zero means that every edge has zero length, which leaves nothing to weigh the
    // choice by.
    if (_edges.empty() || _edges.back().UpTo <= 0) return false;
    float pick = _random.Range(0.0f, _edges.back().UpTo);
    // The pick lands in an edge with a chance proportional to its length. Lengths 1, 3 and 2 give
    // totals 1, 4 and 6, so a pick of 2.5 finds the second edge.
    auto edge = std::lower_bound(_edges.begin(), _edges.end(), pick, [](const Edge& e, float v) { return e.UpTo < v; });
    if (edge == _edges.end()) edge = _edges.end() - 1;
    float t = _random.Value();
    const std::vector<Vec3>& vertices = mesh.Vertices();
    position = LerpUnclamped(vertices[edge->A], vertices[edge->B], t);
    const std::vector<Vec3>& normals = mesh.Normals();
    normal =
        normals.size() == vertices.size() ? LerpUnclamped(normals[edge->A], normals[edge->B], t).Normalized() : Vec3{};
    // A unit normal has squared length 1, so the test catches the zero vector used when the mesh
    // has no matching normals.
    if (normal.SqrLength() < 0.5f) normal = Vec3::Up();
    const std::vector<Rgba>& colors = mesh.Colors();
    color = colors.size() == vertices.size() ? Lerp(colors[edge->A], colors[edge->B], t) : Rgba::White();
    return true;
}

void ParticleSystem::RefreshEdges() {
    const Mesh& mesh = *Shape.Geometry;
    // Holding the mesh by shared pointer keeps it alive, so a new mesh cannot turn up at the same
    // address and pass for the cached one.
    if (_edgeMesh == Shape.Geometry && _edgeVersion == mesh.Version()) return;
    _edgeMesh = Shape.Geometry;
    _edgeVersion = mesh.Version();
    _edges.clear();
    const std::vector<Vec3>& vertices = mesh.Vertices();
    float total = 0;
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const std::vector<uint32_t>& triangles = mesh.Triangles(s);
        // An incomplete triangle at the end of the list is ignored. An edge that two triangles
        // share is entered twice and so weighs double.
        for (size_t k = 0; k + 2 < triangles.size(); k += 3)
            for (size_t j = 0; j < 3; ++j) {
                uint32_t a = triangles[k + j], b = triangles[k + (j + 1) % 3];
                if (a >= vertices.size() || b >= vertices.size()) continue;
                total += Distance(vertices[a], vertices[b]);
                _edges.push_back({a, b, total});
            }
    }
}

Camera* ParticleSystem::FacingCamera() {
    Camera* camera = _camera.Get();
    // The main camera is looked up again when the remembered one is gone, inactive or no longer
    // main; the result can still be null.
    if (!camera || !camera->IsMain || !camera->IsActiveAndEnabled()) {
        camera = Camera::Main();
        _camera = camera;
    }
    return camera;
}

void ParticleSystem::WriteMesh() {
    // The frame in which the last particle dies must still be written, to empty the mesh.
    // _writtenCount starts at -1, so the first write happens even without particles.
    if (!_mesh || (_count == 0 && _writtenCount == 0)) return;
    Vec3 right = Vec3::Right(), up = Vec3::Forward(), facing = Vec3::Up();
    if (Camera* camera = FacingCamera()) {
        Quat r = camera->GetTransform().Rotation();
        right = r * Vec3::Right();
        up = r * Vec3::Up();
        facing = -(r * Vec3::Forward());
    }
    const Mat4& localToWorld = GetTransform().LocalToWorld();
    const Mat4 worldToLocal = localToWorld.Inverse();
    const bool world = SimulationSpace == ParticleSimulationSpace::World;
    const Vec3 localFacing = worldToLocal.MultiplyVector(facing).Normalized();

    const size_t vertexCount = static_cast<size_t>(_count) * 4;
    std::vector<Vec3>& vertices = _mesh->MutableVertices();
    std::vector<Vec3>& normals = _mesh->MutableNormals();
    std::vector<Vec2>& uvs = _mesh->MutableUVs();
    std::vector<Rgba>& colors = _mesh->MutableColors();
    vertices.resize(vertexCount);
    normals.resize(vertexCount);
    uvs.resize(vertexCount);
    colors.resize(vertexCount);
    for (int i = 0; i < _count; ++i) {
        const Particle& p = _particles[i];
        // Corners are laid out in world space, then taken back to local space, so the emitter's
        // scale does not change the quad size.
        Vec3 center = world ? p.Position : localToWorld.MultiplyPoint(p.Position);
        Vec3 r = right * (p.Size * 0.5f), u = up * (p.Size * 0.5f);
        const Vec3 corners[4] = {center - r - u, center - r + u, center + r + u, center + r - u};
        // A lifetime of zero counts as fully aged, which avoids dividing by it.
        float life = p.Lifetime > 0 ? p.Age / p.Lifetime : 1.0f;
        Rgba color = p.Color * Lerp(ColorOverLifetime.Start, ColorOverLifetime.End, life);
        for (int k = 0; k < 4; ++k) {
            size_t v = static_cast<size_t>(i) * 4 + k;
            vertices[v] = worldToLocal.MultiplyPoint(corners[k]);
            normals[v] = localFacing;
            uvs[v] = QUAD_UVS[k];
            colors[v] = color;
        }
    }
    // the index pattern never changes: only the quads added since the last frame need theirs
    std::vector<uint32_t>& triangles = _mesh->MutableTriangles();
    const size_t indexCount = static_cast<size_t>(_count) * 6;
    const size_t written = std::min(triangles.size(), indexCount);
    triangles.resize(indexCount);
    // Index 7 belongs to quad 1, whose vertices start at 4, and its pattern entry 1 gives vertex
    // 5.
    for (size_t k = written; k < indexCount; ++k)
        triangles[k] = static_cast<uint32_t>(k / 6 * 4) + QUAD_TRIANGLES[k % 6];
    _writtenCount = _count;
    // Comes last because it checks the indices against the vertices and recomputes the bounds, so
    // all buffers must be complete.
    _mesh->MarkChanged();
}

MF_REFLECT_STRUCT(ParticleShape) {
    MF_FIELD(Enabled);
    MF_FIELD(Type);
    MF_FIELD(Geometry);
    MF_FIELD(NormalOffset);
    MF_FIELD(UseMeshColors);
}

MF_REFLECT_STRUCT(ParticleGradient) {
    MF_FIELD(Start);
    MF_FIELD(End);
}

MF_REFLECT(ParticleSystem) {
    // after the game's late updates, so rates and colours set there apply in the same frame
    t.Stage(STAGE);
    MF_FIELD(PlayWhenEnabled);
    MF_FIELD(MaxParticles);
    MF_FIELD(StartLifetime);
    MF_FIELD(StartSpeed);
    MF_FIELD(StartSize);
    MF_FIELD(StartColor);
    MF_FIELD(GravityModifier);
    MF_FIELD(SimulationSpace);
    MF_FIELD(RatePerSecond);
    MF_FIELD(RatePerUnit);
    MF_FIELD(ColorOverLifetime);
    MF_FIELD(Shape);
    MF_METHOD(Play);
    MF_METHOD(Stop);
    MF_METHOD(Clear);
    MF_METHOD(Emit);
}

}  // namespace mf
