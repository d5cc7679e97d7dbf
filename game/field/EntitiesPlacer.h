// Places random entities (crates, carrots, ...) on a field: the placer's children are groups, their
// children the candidate spots; each group gets at most one entity, re-rolled on every field reset.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneObject.h"

namespace mf {

class EntitiesPlacer : public Component {
    MF_TYPE(EntitiesPlacer)
public:
    // Collects the groups and spots, then fills them.
    void Setup();
    // Per group: with chance _spawnRate, one random template at one random spot with a random turn
    // about the vertical; the entity becomes a child of the placer's parent.
    void Fill();
    std::string MissingSceneData() const override;
    // Destroys what the last Fill placed (entities that are already gone are skipped).
    void Clear();

    const std::vector<Ref<SceneObject>>& Entities() const { return _entitiesList; }

private:
    float _spawnRate = 0.5f;
    std::vector<std::shared_ptr<ObjectTemplate>> _prefabs;
    std::vector<std::vector<Ref<SceneObject>>> _placeHolders;
    std::vector<Ref<SceneObject>> _entitiesList;
};

}  // namespace mf
