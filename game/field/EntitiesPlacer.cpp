/*
 * Scatters entities over a field from a two-level tree of child objects. Setup turns the tree into
 * lists of spots and rolls a first set; a later reset calls Clear and then Fill, which reuses
 * those lists. Clear has to come first, since Fill appends to the entity list and would leave the
 * earlier set standing beside the new one.
 */
#include "game/field/EntitiesPlacer.h"

#include "engine/core/Random.h"
#include "engine/scene/Scene.h"

namespace mf {

// Every group places one entity from one of the templates on one of its spots, so each needs both.
std::string EntitiesPlacer::MissingSceneData() const {
    const SceneObject& self = GetObject();
    // A placer without children is valid: Fill then has no group to roll for.
    if (self.ChildCount() == 0) return {};
    if (_prefabs.empty()) return "_prefabs is empty: no template to place";
    for (size_t i = 0; i < _prefabs.size(); ++i)
        if (!_prefabs[i] || !_prefabs[i]->Prototype) return "_prefabs/" + std::to_string(i) + " is not set";
    for (int g = 0; g < self.ChildCount(); ++g)
        if (self.Child(g)->ChildCount() == 0) return "group '" + self.Child(g)->Name() + "' has no spots";
    return {};
}

void EntitiesPlacer::Setup() {
    _placeHolders.clear();
    const SceneObject& self = GetObject();
    for (int g = 0; g < self.ChildCount(); ++g) {
        const SceneObject* group = self.Child(g);
        std::vector<Ref<SceneObject>> spots;
        for (int p = 0; p < group->ChildCount(); ++p) spots.emplace_back(group->Child(p));
        _placeHolders.push_back(std::move(spots));
    }
    Fill();
}

void EntitiesPlacer::Fill() {
    Random& random = Random::Shared();
    SceneObject* parent = GetObject().Parent();
    for (const auto& group : _placeHolders) {
        // A skipped group takes no further draws, so its outcome shifts what later groups draw
        // from the shared generator.
        if (!(random.Value() < _spawnRate)) continue;
        const Quat rotation = Quat::AxisAngle(Vec3::Up(), random.Range(0.0f, 360.0f));
        // The template and spot lists must not be empty here, which MissingSceneData checks.
        const int prefab = random.Range(0, static_cast<int>(_prefabs.size()));
        const int spot = random.Range(0, static_cast<int>(group.size()));
        const Vec3 position = group[static_cast<size_t>(spot)]->GetTransform().Position();
        SceneObject* entity =
            GetScene().Instantiate(*_prefabs[static_cast<size_t>(prefab)]->Prototype, position, rotation, parent);
        _entitiesList.emplace_back(entity);
    }
}

void EntitiesPlacer::Clear() {
    for (const Ref<SceneObject>& entity : _entitiesList)
        if (SceneObject* o = entity.Get()) o->Destroy();
    _entitiesList.clear();
}

MF_REFLECT(EntitiesPlacer) {
    MF_FIELD(_spawnRate);
    MF_FIELD(_prefabs);
    MF_METHOD(Fill);
    MF_METHOD(Clear);
}

}  // namespace mf
