#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"

namespace mf {

namespace {

// Seeds that differ per emitter but repeat from run to run.
uint64_t NextSeed() {
    static uint64_t emitters = 0;
    return 0x9E3779B97F4A7C15ull * ++emitters;
}

// The corners of a quad in the order of Mesh::Quad, so it faces the same way.
constexpr uint32_t QUAD_TRIANGLES[6] = {0, 1, 2, 0, 2, 3};
constexpr Vec2 QUAD_UVS[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

Vec3 RandomDirection(Random& random) {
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
    _mesh->name = "Particles";
    filter->mesh = _mesh;
    FitPool();
    _playing = playWhenEnabled;
}

void ParticleSystem::OnEnable() { _lastPosition = GetTransform().Position(); }

void ParticleSystem::OnAfterUpdate() {
    FitPool();
    Simulate(GetTime().frameTime);
    WriteMesh();
}

void ParticleSystem::FitPool() {
    const int capacity = ClampInt(maxParticles, 0, MAX_PARTICLES_LIMIT);
    if (static_cast<int>(_particles.size()) != capacity) {
        _particles.resize(capacity);
        _count = std::min(_count, capacity);
    }
    FitEdges();
    const size_t vertices = static_cast<size_t>(capacity) * 4;
    if (!_mesh || _mesh->MutableVertices().capacity() >= vertices) return;
    _mesh->MutableVertices().reserve(vertices);
    _mesh->MutableNormals().reserve(vertices);
    _mesh->MutableUVs().reserve(vertices);
    _mesh->MutableColors().reserve(vertices);
    _mesh->MutableTriangles().reserve(static_cast<size_t>(capacity) * 6);
}

void ParticleSystem::FitEdges() {
    if (!shape.mesh) return;
    // A triangle has three edges: room for as many edges as the shape mesh has room for indices.
    size_t indices = 0;
    for (int s = 0; s < shape.mesh->SubMeshCount(); ++s) indices += shape.mesh->Triangles(s).capacity();
    if (_edges.capacity() < indices) _edges.reserve(indices);
}

void ParticleSystem::Simulate(float dt) {
    Vec3 gravity = Vec3::Down() * (GRAVITY * gravityModifier);
    if (simulationSpace == ParticleSimulationSpace::Local) gravity = GetTransform().DirectionToLocal(gravity);
    for (int i = 0; i < _count;) {
        Particle& p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = _particles[--_count];
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }

    Vec3 here = GetTransform().Position();
    float moved = Distance(here, _lastPosition);
    _lastPosition = here;
    if (!_playing) return;
    _dueParticles += std::fmax(0.0f, ratePerSecond) * dt + std::fmax(0.0f, ratePerUnit) * moved;
    float whole = std::floor(_dueParticles);
    _dueParticles -= whole;
    Emit(static_cast<int>(std::fmin(whole, static_cast<float>(_particles.size()))));
}

void ParticleSystem::Emit(int count) {
    FitPool();
    const int capacity = static_cast<int>(_particles.size());
    for (int k = 0; k < count && _count < capacity; ++k) {
        if (!Spawn(_particles[_count])) return;
        ++_count;
    }
}

bool ParticleSystem::Spawn(Particle& p) {
    Vec3 position, direction;
    Rgba color = startColor;
    if (shape.enabled && shape.type == ParticleShapeType::MeshEdges) {
        Rgba meshColor;
        if (!PickEdgePoint(position, direction, meshColor)) return false;
        position += direction * shape.normalOffset;
        if (shape.useMeshColors) color = color * meshColor;
    } else {
        direction = RandomDirection(_random);
    }
    const Transform& t = GetTransform();
    if (simulationSpace == ParticleSimulationSpace::World) {
        position = t.PointToWorld(position);
        direction = t.DirectionToWorld(direction);
    }
    p.position = position;
    p.velocity = direction * startSpeed;
    p.color = color;
    p.size = startSize;
    p.age = 0;
    p.lifetime = startLifetime;
    return true;
}

bool ParticleSystem::PickEdgePoint(Vec3& position, Vec3& normal, Rgba& color) {
    if (!shape.mesh) return false;
    const Mesh& mesh = *shape.mesh;
    RefreshEdges();
    if (_edges.empty() || _edges.back().upTo <= 0) return false;
    float pick = _random.Range(0.0f, _edges.back().upTo);
    auto edge = std::lower_bound(_edges.begin(), _edges.end(), pick, [](const Edge& e, float v) { return e.upTo < v; });
    if (edge == _edges.end()) edge = _edges.end() - 1;
    float t = _random.Value();
    const std::vector<Vec3>& vertices = mesh.Vertices();
    position = LerpUnclamped(vertices[edge->a], vertices[edge->b], t);
    const std::vector<Vec3>& normals = mesh.Normals();
    normal =
        normals.size() == vertices.size() ? LerpUnclamped(normals[edge->a], normals[edge->b], t).Normalized() : Vec3{};
    if (normal.SqrLength() < 0.5f) normal = Vec3::Up();
    const std::vector<Rgba>& colors = mesh.Colors();
    color = colors.size() == vertices.size() ? Lerp(colors[edge->a], colors[edge->b], t) : Rgba::White();
    return true;
}

void ParticleSystem::RefreshEdges() {
    const Mesh& mesh = *shape.mesh;
    if (_edgeMesh == shape.mesh && _edgeVersion == mesh.Version()) return;
    _edgeMesh = shape.mesh;
    _edgeVersion = mesh.Version();
    _edges.clear();
    const std::vector<Vec3>& vertices = mesh.Vertices();
    float total = 0;
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const std::vector<uint32_t>& triangles = mesh.Triangles(s);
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
    if (!camera || !camera->isMain || !camera->IsActiveAndEnabled()) {
        camera = Camera::Main();
        _camera = camera;
    }
    return camera;
}

void ParticleSystem::WriteMesh() {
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
    const bool world = simulationSpace == ParticleSimulationSpace::World;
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
        Vec3 center = world ? p.position : localToWorld.MultiplyPoint(p.position);
        Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
        const Vec3 corners[4] = {center - r - u, center - r + u, center + r + u, center + r - u};
        float life = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
        Rgba color = p.color * Lerp(colorOverLifetime.start, colorOverLifetime.end, life);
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
    for (size_t k = written; k < indexCount; ++k)
        triangles[k] = static_cast<uint32_t>(k / 6 * 4) + QUAD_TRIANGLES[k % 6];
    _writtenCount = _count;
    _mesh->MarkChanged();
}

MF_REFLECT_STRUCT(ParticleShape) {
    MF_FIELD(enabled);
    MF_FIELD(type);
    MF_FIELD(mesh);
    MF_FIELD(normalOffset);
    MF_FIELD(useMeshColors);
}

MF_REFLECT_STRUCT(ParticleGradient) {
    MF_FIELD(start);
    MF_FIELD(end);
}

MF_REFLECT(ParticleSystem) {
    // after the game's late updates, so rates and colours set there apply in the same frame
    t.Order(EXECUTION_ORDER);
    MF_FIELD(playWhenEnabled);
    MF_FIELD(maxParticles);
    MF_FIELD(startLifetime);
    MF_FIELD(startSpeed);
    MF_FIELD(startSize);
    MF_FIELD(startColor);
    MF_FIELD(gravityModifier);
    MF_FIELD(simulationSpace);
    MF_FIELD(ratePerSecond);
    MF_FIELD(ratePerUnit);
    MF_FIELD(colorOverLifetime);
    MF_FIELD(shape);
    MF_METHOD(Play);
    MF_METHOD(Stop);
    MF_METHOD(Clear);
    MF_METHOD(Emit);
}

}  // namespace mf
