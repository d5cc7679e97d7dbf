/*
 * Samples the grass under a strip of marker vertices every frame and turns the result into an
 * emission mesh, tints and a particle rate. OnStart picks the role: an object with a particle
 * system, or one flagged as emitter, builds its mesh, while another kind of holder copies the
 * template and destroys itself. From then on OnAfterUpdate runs the frame: CollectGrassTriangles
 * refills the buffers and the mesh, and its count sets the rate of both particle systems. Those
 * systems hold the same mesh object, so editing it in place is enough to change where they emit.
 */
#include "game/mowing/GrassMowingParticles.h"

#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/field/FieldData.h"
#include "game/level/LevelManager.h"
#include "game/mowing/CarHandler.h"
#include "game/player/CharacterControll.h"

namespace mf {

namespace {

// Markers are tinted as soon as they cut; until then they show that nothing has been sampled yet.
constexpr Rgba UNSAMPLED_COLOR{1, 0, 0, 1};

}  // namespace

GrassMowingParticles::GrassMowingParticles() = default;

void GrassMowingParticles::OnStart() {
    if (ParticleSystem* own = GetObject().FindComponent<ParticleSystem>()) {
        _particles[0] = own;
        StartEmitter();
    } else if (_isEmitter) {
        // the copy made below, from a template without a particle system: it never copies itself again
        StartEmitter();
    } else {
        SetUpEmitter();
    }
}

// Without a template or its prototype nothing changes: the holder keeps its markers, _isEmitter
// stays false and OnAfterUpdate returns at once.
void GrassMowingParticles::SetUpEmitter() {
    SceneObject& self = GetObject();
    LevelManager* levels = LevelManager::Instance();
    const std::shared_ptr<ObjectTemplate>& particleTemplate = levels ? levels->GrassMowingParticle : nullptr;
    if (!particleTemplate || !particleTemplate->Prototype) return;

    SceneObject* copy = GetScene().Instantiate(*particleTemplate->Prototype, self.Parent());
    _particles[0] = copy->FindComponent<ParticleSystem>();
    // The second system has to be found before the markers move in, because afterwards child 0 of
    // the copy is a marker.
    _particles[1] = copy->ChildCount() > 0 ? copy->Child(0)->FindComponent<ParticleSystem>() : nullptr;

    GrassMowingParticles* emitter = copy->AddComponent<GrassMowingParticles>();
    // The added component starts with the class defaults, so the designer's values are carried
    // over by hand before its StartEmitter reads them.
    emitter->_normalOffset = _normalOffset;
    emitter->_particlesPerTriangle = _particlesPerTriangle;
    emitter->_particles = _particles;
    emitter->_isEmitter = true;

    // Last to first, each made the first child: the markers keep their order ahead of the
    // template's own children.
    for (int i = self.ChildCount() - 1; i >= 0; --i) {
        SceneObject* marker = self.Child(i);
        marker->SetParent(copy, true);
        marker->SetAsFirstChild();
    }
    self.Destroy();
}

// Vertex i of the mesh is child i of this object, at the local position it has now; a marker moved
// later does not change the mesh.
void GrassMowingParticles::StartEmitter() {
    SceneObject& self = GetObject();
    _isEmitter = true;
    _character = self.GetComponentInParent<CharacterControll>();
    _grassCutter = self.GetComponentInParent<CarHandler>();

    const int count = self.ChildCount();
    _vertexObjects.clear();
    std::vector<Vec3> vertices;
    for (int i = 0; i < count; ++i) {
        SceneObject* child = self.Child(i);
        _vertexObjects.emplace_back(child);
        vertices.push_back(child->GetTransform().LocalPosition());
    }
    _mesh = std::make_shared<Mesh>();
    _mesh->Name = MESH_NAME;
    _mesh->SetVertices(std::move(vertices));
    _mesh->SetNormals(std::vector<Vec3>(static_cast<size_t>(count), Vec3::Up()));
    _mesh->SetColors(std::vector<Rgba>(static_cast<size_t>(count), UNSAMPLED_COLOR));
    // Every other vertex is a triangle's middle: the buffers never need to grow during play.
    trianglesBuffer.reserve(static_cast<size_t>(count) / 2 * 3);
    colorsBuffer.reserve(static_cast<size_t>(count) / 2);
    _mesh->MutableTriangles().reserve(static_cast<size_t>(count) / 2 * 3);

    for (const Ref<ParticleSystem>& emitter : _particles) {
        ParticleSystem* p = emitter.Get();
        if (!p) continue;
        p->Shape.Enabled = true;
        p->Shape.Type = ParticleShapeType::MeshEdges;
        p->Shape.Geometry = _mesh;
        p->Shape.NormalOffset = _normalOffset;
    }
    _isInitialized = true;
}

void GrassMowingParticles::OnEnable() {
    // A cutter that comes back stays silent until its first frame has looked at the grass.
    if (_isInitialized) SetRate(0);
}

void GrassMowingParticles::OnAfterUpdate() {
    if (!_isEmitter) return;
    const int active = CollectGrassTriangles();

    const SceneObject* parent = GetObject().Parent();
    // With a parent scale of 1.5, 20 particles per triangle and 4 triangles over grass, the rate
    // is 1.5 * 80 = 120 per second.
    const float scale = parent ? parent->GetTransform().LocalScale().x : 1.0f;
    // On a saw that the saw scale widens, bigger saws throw more clippings.
    float rate = scale * static_cast<float>(_particlesPerTriangle * active);

    // Below the speed limit both the flag and the rate drop to zero, even over standing grass. The
    // vehicle is told either way, so it hears of a stop too. Without a character the rate follows
    // the grass alone.
    if (CharacterControll* character = _character.Get()) {
        character->IsMowing = false;
        if (character->Speed() > MIN_MOWING_SPEED)
            character->IsMowing = rate > 0;
        else
            rate = 0;
        if (CarHandler* vehicle = _grassCutter.Get()) vehicle->UpdateParticles(character->IsMowing, colorsBuffer);
    }
    SetRate(rate);
}

int GrassMowingParticles::CollectGrassTriangles() {
    trianglesBuffer.clear();
    colorsBuffer.clear();
    Mesh& mesh = *_mesh;
    const std::vector<Vec3>& vertices = mesh.Vertices();
    std::vector<Rgba>& colors = mesh.MutableColors();
    const Transform& transform = GetTransform();
    const int count = static_cast<int>(vertices.size());

    // Odd vertices are the middles. Seven markers give middles 1, 3 and 5, hence triangles (1, 2,
    // 0), (3, 4, 2) and (5, 6, 4); fewer than three markers give none.
    for (int i = 1; i < count - 1; i += 2) {
        Rgba grass;
        if (!CheckIsClear(transform.PointToWorld(vertices[static_cast<size_t>(i)]), grass)) continue;
        trianglesBuffer.push_back(i);
        trianglesBuffer.push_back(i + 1);
        trianglesBuffer.push_back(i - 1);
        colorsBuffer.push_back(grass);
        Rgba tint = grass * CLIPPING_BRIGHTNESS;
        tint.a = 1;
        // Neighbouring triangles share a corner, so that corner keeps the tint of the later one.
        for (int v = i - 1; v <= i + 1; ++v) colors[static_cast<size_t>(v)] = tint;
    }

    std::vector<uint32_t>& triangles = mesh.MutableTriangles();
    triangles.assign(trianglesBuffer.begin(), trianglesBuffer.end());
    mesh.MarkChanged();
    // One colour is stored per kept triangle, so this is the triangle count.
    return static_cast<int>(colorsBuffer.size());
}

void GrassMowingParticles::SetRate(float rate) {
    for (const Ref<ParticleSystem>& emitter : _particles)
        if (ParticleSystem* p = emitter.Get()) p->RatePerSecond = rate;
}

bool GrassMowingParticles::CheckIsClear(Vec3 position, Rgba& color) {
    color = Rgba::Clear();
    LevelManager* levels = LevelManager::Instance();
    FieldData* field = levels ? levels->CurrentField() : nullptr;
    if (!field) return false;
    bool inside = false;
    const std::array<int, 4> cell = field->Params.GetIndicesClosestTo(position, inside);
    if (!inside) return false;
    const std::vector<Rgba>& blades = field->Params.grassColors;
    // Of the four nearest blades the first one still standing, in the order given, supplies the
    // colour. Alpha 0 marks a cut blade, so only a spot with all four cut counts as bare.
    for (const int index : cell) {
        const Rgba& blade = blades[static_cast<size_t>(index)];
        if (blade.a > 0) {
            color = blade;
            return true;
        }
    }
    return false;
}

MF_REFLECT(GrassMowingParticles) {
    MF_FIELD(_normalOffset);
    MF_FIELD(_particlesPerTriangle);
}

}  // namespace mf
