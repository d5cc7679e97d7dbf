// A particle emitter, simulated on the CPU in a fixed pool and drawn as camera-facing quads.
//
// Every frame, after the game's late updates (its type runs late):
// 1. Particles age; those past their lifetime die. The others fall by gravity × GravityModifier and
//    move by their velocity.
// 2. While playing, new particles are due at RatePerSecond per second plus RatePerUnit per unit
//    the emitter's world position moved since the last frame; fractions carry over. Emit(n) adds
//    particles at once, playing or not. A full pool (MaxParticles) takes no more.
// 3. A new particle starts at the emitter's origin flying in a random direction, or, with a mesh
//    edge shape, at a random point on an edge of the shape mesh's triangles (edges weighted by
//    length) moved NormalOffset along the mesh normal there, flying along that normal. The shape
//    mesh is in the emitter's local space. With UseMeshColors its colour is the start colour times
//    the mesh's vertex colour at that point.
// 4. The particles are written as quads (facing Camera::Main(), or facing up when there is none)
//    into the mesh of a MeshFilter on the emitter's own object, in that object's local space, so its
//    MeshDrawer draws them in one draw call with its material. The emitter makes that mesh its own
//    when it is created (adding the MeshFilter if the object has none) and rewrites its buffers in
//    place: nothing allocates per frame.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class Camera;

enum class ParticleSimulationSpace : int { Local, World };
enum class ParticleShapeType : int { Point, MeshEdges };

struct ParticleShape {
    MF_STRUCT(ParticleShape)
    bool Enabled = false;  // off: particles start at the emitter's origin
    ParticleShapeType Type = ParticleShapeType::Point;
    std::shared_ptr<Mesh> Geometry;
    float NormalOffset = 0;
    bool UseMeshColors = true;
};

// Colour over a particle's life: multiplies its colour, from `Start` at birth to `end` at death.
struct ParticleGradient {
    MF_STRUCT(ParticleGradient)
    Rgba Start = Rgba::White();
    Rgba End = Rgba::White();
};

class ParticleSystem : public Component {
    MF_TYPE(ParticleSystem)
public:
    // Four vertices a particle, within a 16-bit index format.
    static constexpr int MAX_PARTICLES_LIMIT = static_cast<int>(Mesh::MAX_VERTICES_16BIT / 4);
    static constexpr float GRAVITY = 9.81f;
    // Particles move after every stage of the game, with the emission and the emitters' places of
    // this frame.
    static constexpr int STAGE = 1000;

    // Designer data.
    bool PlayWhenEnabled = true;
    int MaxParticles = 1000;  // clamped to 0..MAX_PARTICLES_LIMIT
    float StartLifetime = 1;
    float StartSpeed = 1;
    float StartSize = 0.1f;  // quad side, world units
    Rgba StartColor = Rgba::White();
    float GravityModifier = 0;
    ParticleSimulationSpace SimulationSpace = ParticleSimulationSpace::Local;
    float RatePerSecond = 10;
    float RatePerUnit = 0;
    ParticleGradient ColorOverLifetime;
    ParticleShape Shape;

    void Play() { _playing = true; }
    // Stops emitting; the living particles play out.
    void Stop() { _playing = false; }
    bool IsPlaying() const { return _playing; }
    // Adds up to `count` particles now (fewer when the pool fills up or the shape has no edges).
    void Emit(int count);
    // Removes every particle.
    void Clear() { _count = 0; }
    int ParticleCount() const { return _count; }

    struct Particle {
        Vec3 Position;  // in the simulation space
        Vec3 Velocity;
        Rgba Color;  // start colour, with the shape's colour
        float Size = 0;
        float Age = 0;
        float Lifetime = 0;
    };
    // The living particles, in no particular order.
    const Particle& GetParticle(int index) const { return _particles[index]; }
    // The mesh the particles are drawn into.
    const std::shared_ptr<Mesh>& RenderMesh() const { return _mesh; }

    void OnCreate() override;
    void OnEnable() override;
    void OnAfterUpdate() override;

private:
    struct Edge {
        uint32_t A, B;
        float UpTo;  // running total of edge lengths, this one included
    };

    void FitPool();
    // Makes room for the edges of the shape mesh's triangles, as many as its index lists have room
    // for, so a shape mesh whose triangles change from frame to frame never grows the list in play.
    void FitEdges();
    void Simulate(float dt);
    bool Spawn(Particle& p);
    bool PickEdgePoint(Vec3& position, Vec3& normal, Rgba& color);
    void RefreshEdges();
    void WriteMesh();
    Camera* FacingCamera();

    std::vector<Particle> _particles;  // the pool; the first _count live
    int _count = 0;
    bool _playing = false;
    float _dueParticles = 0;
    Vec3 _lastPosition;
    // Each emitter draws from its own generator, so effects never shift the game's random sequence.
    Random _random;
    std::shared_ptr<Mesh> _mesh;
    int _writtenCount = -1;
    Ref<Camera> _camera;
    // The shape mesh's edges as last seen.
    std::vector<Edge> _edges;
    std::shared_ptr<const Mesh> _edgeMesh;
    uint32_t _edgeVersion = 0;
};

}  // namespace mf
