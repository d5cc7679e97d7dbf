// Clippings from the cutter's front edge, in the colour of the grass being cut, and the mowing flag.
//
// Designers put this component on a marker holder under a cutter; its children mark the cutter edge
// as a strip of vertices. At start that holder turns itself into an emitter copied from the level
// manager's particle template (the set-up instance) and hands its markers over; the copy (the emitter
// instance) builds an emission mesh from them. Every frame after the updates the emitter instance
// keeps only the strip's triangles whose middle vertex lies over standing grass, tints them like that
// grass, emits in proportion to them and tells the character whether it is mowing.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class CarHandler;
class CharacterControll;
class Mesh;
class ParticleSystem;
class SceneObject;

class GrassMowingParticles : public Component {
    MF_TYPE(GrassMowingParticles)
public:
    static constexpr const char* MESH_NAME = "GrassParticles";
    // The character has to be really moving to mow; drifting to a stop is not mowing.
    static constexpr float MIN_MOWING_SPEED = 0.1f;
    // Clippings come out a little brighter than the blades they were cut from.
    static constexpr float CLIPPING_BRIGHTNESS = 1.1f;

    GrassMowingParticles();

    // Whether standing grass lies at `position` on the current field; `color` is that grass's colour
    // (transparent black when there is none).
    static bool CheckIsClear(Vec3 position, Rgba& color);

    // The emission shape, owned here: the emitter's own mesh holder draws the particle quads.
    const std::shared_ptr<Mesh>& EmissionMesh() const { return _mesh; }
    const std::vector<int>& Triangles() const { return trianglesBuffer; }
    const std::vector<Rgba>& Colors() const { return colorsBuffer; }
    ParticleSystem* Emitter(int index) const {
        MOWFIELD_ASSERT(index >= 0 && static_cast<size_t>(index) < _particles.size());
        return _particles[static_cast<size_t>(index)].Get();
    }

    void OnStart() override;
    void OnEnable() override;
    void OnAfterUpdate() override;

private:
    void SetUpEmitter();
    void StartEmitter();
    int CollectGrassTriangles();
    void SetRate(float rate);

    float _normalOffset = 10;
    int _particlesPerTriangle = 20;
    Ref<CharacterControll> _character;
    Ref<CarHandler> _grassCutter;
    std::shared_ptr<Mesh> _mesh;
    std::array<Ref<ParticleSystem>, 2> _particles;
    std::vector<Ref<SceneObject>> _vertexObjects;
    bool _isInitialized = false;
    bool _isEmitter = false;
    std::vector<int> trianglesBuffer;
    std::vector<Rgba> colorsBuffer;
};

}  // namespace mf
