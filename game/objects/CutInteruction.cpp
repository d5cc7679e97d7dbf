#include "game/objects/CutInteruction.h"

#include "engine/scene/Scene.h"

namespace mf {

void CutInteruction::Setup() {
    if (_starPrefab) InstantiateStar();
}

void CutInteruction::InstantiateStar() {
    if (_star) return;
    const Transform& t = GetTransform();
    SceneObject* star = GetScene().Instantiate(*_starPrefab->prototype, t.Position(), t.Rotation(), &GetObject());
    _star = star;
    star->SetActive(false);
}

void CutInteruction::Restore() {
    if (_starPrefab) InstantiateStar();
}

void CutInteruction::DisableCollider() {}

void CutInteruction::EnableCollider() {}

bool CutInteruction::ColliderOn() const { return false; }

MF_REFLECT(CutInteruction) {
    t.Field<&CutInteruction::ObstacleType>("Type");
    MF_FIELD(_starPrefab);
    MF_FIELD(_sawShrink);
    MF_FIELD(_cut);
    MF_FIELD(_force);
    MF_FIELD(posValue);
    MF_FIELD(rotValue);
}

}  // namespace mf
