#include "engine/anim/AnimationClip.h"

#include <cmath>

#include "engine/core/DataError.h"

namespace mf {

void BlendPoses(const Pose& a, const Pose& b, float t, Pose& out) {
    for (int i = 0; i < BODY_BONE_COUNT; ++i) {
        out[i].rotation = Nlerp(a[i].rotation, b[i].rotation, t);
        out[i].position = Lerp(a[i].position, b[i].position, t);
    }
}

std::array<int, BODY_BONE_COUNT> AnimationClip::FilledWithNone() {
    std::array<int, BODY_BONE_COUNT> a;
    a.fill(-1);
    return a;
}

void AnimationClip::OnLoaded() {
    for (size_t i = 0; i < tracks.size(); ++i) {
        const BoneTrack& track = tracks[i];
        std::string where = "/fields/tracks/" + std::to_string(i);
        if (!BodyBoneFromName(track.bone))
            throw DataError(
                Path(), where + "/bone",
                "unknown bone role '" + track.bone + "' (expected a name such as Hips, Spine, RightUpperLeg)");
        for (size_t k = 1; k < track.keys.size(); ++k)
            if (track.keys[k].time < track.keys[k - 1].time)
                throw DataError(Path(), where + "/keys/" + std::to_string(k), "keys must be in time order");
    }
    Link();
}

void AnimationClip::Link() {
    _trackOf.fill(-1);
    for (size_t i = 0; i < tracks.size(); ++i)
        if (auto bone = BodyBoneFromName(tracks[i].bone)) _trackOf[static_cast<int>(*bone)] = static_cast<int>(i);
}

void AnimationClip::AddKey(BodyBone bone, float time, Quat rotation, Vec3 position) {
    int& index = _trackOf[static_cast<int>(bone)];
    if (index < 0) {
        index = static_cast<int>(tracks.size());
        tracks.push_back({BodyBoneName(bone), {}});
    }
    tracks[index].keys.push_back({time, rotation, position});
}

void AnimationClip::AddEvent(float time, std::string functionName, std::string stringParameter) {
    events.push_back({time, std::move(functionName), std::move(stringParameter)});
}

float AnimationClip::Wrap(float time) const {
    if (length <= 0) return 0;
    return loop ? Repeat(time, length) : Clamp(time, 0.0f, length);
}

void AnimationClip::Sample(float time, Pose& pose) const {
    float t = Wrap(time);
    for (int role = 0; role < BODY_BONE_COUNT; ++role) {
        BonePose& out = pose[role];
        out = BonePose{};
        if (_trackOf[role] < 0) continue;
        const std::vector<BoneKey>& keys = tracks[_trackOf[role]].keys;
        if (keys.empty()) continue;
        size_t next = 0;
        while (next < keys.size() && keys[next].time <= t) ++next;
        const BoneKey* a;
        const BoneKey* b;
        float ta, tb;
        if (next == 0 || next == keys.size()) {
            if (!loop || keys.size() == 1) {
                const BoneKey& held = next == 0 ? keys.front() : keys.back();
                out = {held.rotation, held.position};
                continue;
            }
            // between the last key and the first one of the next cycle
            a = &keys.back();
            b = &keys.front();
            ta = next == 0 ? a->time - length : a->time;
            tb = next == 0 ? b->time : b->time + length;
        } else {
            a = &keys[next - 1];
            b = &keys[next];
            ta = a->time;
            tb = b->time;
        }
        float u = tb > ta ? (t - ta) / (tb - ta) : 0.0f;
        out.rotation = Slerp(a->rotation, b->rotation, u);
        out.position = Lerp(a->position, b->position, u);
    }
}

int AnimationClip::Crossings(float eventTime, float from, float advance) const {
    if (advance <= 0) return 0;
    float to = from + advance;
    if (!loop || length <= 0) return (from < eventTime && eventTime <= to) ? 1 : 0;
    return static_cast<int>(std::floor((to - eventTime) / length) - std::floor((from - eventTime) / length));
}

MF_REFLECT_STRUCT(BoneKey) {
    MF_FIELD(time);
    MF_FIELD(rotation);
    MF_FIELD(position);
}

MF_REFLECT_STRUCT(BoneTrack) {
    MF_FIELD(bone);
    MF_FIELD(keys);
}

MF_REFLECT_STRUCT(AnimationEvent) {
    MF_FIELD(time);
    MF_FIELD(functionName);
    MF_FIELD(stringParameter);
}

MF_REFLECT(AnimationClip) {
    MF_FIELD(length);
    MF_FIELD(loop);
    MF_FIELD(tracks);
    MF_FIELD(events);
}

}  // namespace mf
