#include "engine/scene/Transform.h"

#include "engine/scene/SceneObject.h"

namespace mf {

const Transform* Transform::ParentTransform() const {
    SceneObject* p = _owner.Parent();
    return p ? &p->GetTransform() : nullptr;
}

void Transform::MarkDirty() {
    ++_version;
    // This holds because Refresh cleans the parent before the child, so a clean transform has
    // clean ancestors.
    if (_dirty) return;  // a dirty transform's descendants are dirty already
    _dirty = true;
    for (int i = 0; i < _owner.ChildCount(); ++i) _owner.Child(i)->GetTransform().MarkDirty();
}

void Transform::Refresh() const {
    if (!_dirty) return;
    Mat4 local = Mat4::TRS(_localPosition, _localRotation, _localScale);
    if (const Transform* parent = ParentTransform()) {
        parent->Refresh();
        _localToWorld = parent->_localToWorld * local;
        _position = parent->_localToWorld.MultiplyPoint(_localPosition);
        _rotation = (parent->_rotation * _localRotation).Normalized();
        _scale = Scale(parent->_scale, _localScale);
    } else {
        _localToWorld = local;
        _position = _localPosition;
        _rotation = _localRotation;
        _scale = _localScale;
    }
    _dirty = false;
}

void Transform::SetLocalPosition(Vec3 p) {
    _localPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quat r) {
    // Normalised on the way in, since Refresh uses the stored value unchanged for a root.
    _localRotation = r.Normalized();
    MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
    _localScale = s;
    MarkDirty();
}

void Transform::SetLocalPositionAndRotation(Vec3 p, Quat r) {
    _localPosition = p;
    _localRotation = r.Normalized();
    MarkDirty();
}

Vec3 Transform::Position() const {
    Refresh();
    return _position;
}

Quat Transform::Rotation() const {
    Refresh();
    return _rotation;
}

Vec3 Transform::WorldScale() const {
    Refresh();
    return _scale;
}

const Mat4& Transform::LocalToWorld() const {
    Refresh();
    return _localToWorld;
}

void Transform::SetPosition(Vec3 p) {
    const Transform* parent = ParentTransform();
    SetLocalPosition(parent ? parent->PointToLocal(p) : p);
}

void Transform::SetRotation(Quat r) {
    const Transform* parent = ParentTransform();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(parent ? parent->Rotation().Inverse() * r : r);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat r) {
    const Transform* parent = ParentTransform();
    if (parent)
        SetLocalPositionAndRotation(parent->PointToLocal(p), parent->Rotation().Inverse() * r);
    else
        SetLocalPositionAndRotation(p, r);
}

Vec3 Transform::PointToWorld(Vec3 local) const { return LocalToWorld().MultiplyPoint(local); }

Vec3 Transform::PointToLocal(Vec3 world) const {
    // rotate and scale back without a full matrix inverse when the scale is invertible
    Refresh();
    // Undoes translation, rotation and scale in that order. With the object at x = 10, unrotated
    // and scaled by 2, world x = 14 becomes 4, then local 2. An axis scaled to nearly zero gives
    // 0.
    Vec3 d = _rotation.Inverse() * (world - _position);
    auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
    return {safeDiv(d.x, _scale.x), safeDiv(d.y, _scale.y), safeDiv(d.z, _scale.z)};
}

}  // namespace mf
