/*
 * Turns keyframe tracks into poses and counts the events that playback passes. Loaded clips are
 * checked, then linked, while AddKey links each new track as it creates it. Both ways fill
 * _trackOf, the index from bone role to track that Sample reads. Tracks edited directly leave that
 * index stale until OnLoaded runs again.
 */
#include "engine/anim/AnimationClip.h"

#include <cmath>

#include "engine/core/DataError.h"

namespace mf {

// Each bone is read before it is written, so out may be the same pose as a or b.
void BlendPoses(const Pose& a, const Pose& b, float t, Pose& out) {
    for (int i = 0; i < BODY_BONE_COUNT; ++i) {
        out[i].Rotation = Nlerp(a[i].Rotation, b[i].Rotation, t);
        out[i].Position = Lerp(a[i].Position, b[i].Position, t);
    }
}

std::array<int, BODY_BONE_COUNT> AnimationClip::FilledWithNone() {
    std::array<int, BODY_BONE_COUNT> a;
    a.fill(-1);
    return a;
}

void AnimationClip::OnLoaded() {
    for (size_t i = 0; i < Tracks.size(); ++i) {
        const BoneTrack& track = Tracks[i];
        std::string where = "/fields/Tracks/" + std::to_string(i);
        if (!BodyBoneFromName(track.Bone))
            throw DataError(
                Path(), where + "/Bone",
                "unknown bone role '" + track.Bone + "' (expected a name such as Hips, Spine, RightUpperLeg)");
        // Equal times pass: of two keys at one time, Sample blends towards the first and onwards
        // from the second, which makes a jump.
        for (size_t k = 1; k < track.Keys.size(); ++k)
            if (track.Keys[k].Time < track.Keys[k - 1].Time)
                throw DataError(Path(), where + "/Keys/" + std::to_string(k), "keys must be in time order");
    }
    Link();
}

void AnimationClip::Link() {
    // -1 means no track, since 0 is a valid index. If two tracks name one role, the later wins.
    _trackOf.fill(-1);
    for (size_t i = 0; i < Tracks.size(); ++i)
        if (auto bone = BodyBoneFromName(Tracks[i].Bone)) _trackOf[static_cast<int>(*bone)] = static_cast<int>(i);
}

void AnimationClip::AddKey(BodyBone bone, float time, Quat rotation, Vec3 position) {
    // A reference, so a new track's index is also stored in _trackOf.
    int& index = _trackOf[static_cast<int>(bone)];
    if (index < 0) {
        index = static_cast<int>(Tracks.size());
        Tracks.push_back({BodyBoneName(bone), {}});
    }
    Tracks[index].Keys.push_back({time, rotation, position});
}

void AnimationClip::AddEvent(float time, std::string functionName, std::string stringParameter) {
    Events.push_back({time, std::move(functionName), std::move(stringParameter)});
}

float AnimationClip::Wrap(float time) const {
    if (Length <= 0) return 0;
    return Loop ? Repeat(time, Length) : Clamp(time, 0.0f, Length);
}

void AnimationClip::Sample(float time, Pose& pose) const {
    float t = Wrap(time);
    for (int role = 0; role < BODY_BONE_COUNT; ++role) {
        BonePose& out = pose[role];
        out = BonePose{};
        if (_trackOf[role] < 0) continue;
        const std::vector<BoneKey>& keys = Tracks[_trackOf[role]].Keys;
        if (keys.empty()) continue;
        size_t next = 0;
        while (next < keys.size() && keys[next].Time <= t) ++next;
        const BoneKey* a;
        const BoneKey* b;
        float ta, tb;
        if (next == 0 || next == keys.size()) {
            if (!Loop || keys.size() == 1) {
                const BoneKey& held = next == 0 ? keys.front() : keys.back();
                out = {held.Rotation, held.Position};
                continue;
            }
            // between the last key and the first one of the next cycle
            a = &keys.back();
            b = &keys.front();
            // The key beyond the loop's seam is shifted by one cycle. With Length 1 and keys at
            // 0.2 and 0.8, time 0.1 lies between -0.2 and 0.2, so u is 0.75.
            ta = next == 0 ? a->Time - Length : a->Time;
            tb = next == 0 ? b->Time : b->Time + Length;
        } else {
            a = &keys[next - 1];
            b = &keys[next];
            ta = a->Time;
            tb = b->Time;
        }
        // Looping keys that span a whole cycle or more leave no gap at the seam; u stays 0 there
        // instead of dividing by zero.
        float u = tb > ta ? (t - ta) / (tb - ta) : 0.0f;
        out.Rotation = Slerp(a->Rotation, b->Rotation, u);
        out.Position = Lerp(a->Position, b->Position, u);
    }
}

// The floors number the cycles in which the event has been reached. With Length 1, an event at
// 0.25, from 0.9 and advance 0.5, that is floor(1.15) - floor(0.65) = 1.
int AnimationClip::Crossings(float eventTime, float from, float advance) const {
    if (advance <= 0) return 0;
    float to = from + advance;
    if (!Loop || Length <= 0) return (from < eventTime && eventTime <= to) ? 1 : 0;
    return static_cast<int>(std::floor((to - eventTime) / Length) - std::floor((from - eventTime) / Length));
}

MF_REFLECT_STRUCT(BoneKey) {
    MF_FIELD(Time);
    MF_FIELD(Rotation);
    MF_FIELD(Position);
}

MF_REFLECT_STRUCT(BoneTrack) {
    MF_FIELD(Bone);
    MF_FIELD(Keys);
}

MF_REFLECT_STRUCT(AnimationEvent) {
    MF_FIELD(Time);
    MF_FIELD(FunctionName);
    MF_FIELD(StringParameter);
}

MF_REFLECT(AnimationClip) {
    MF_FIELD(Length);
    MF_FIELD(Loop);
    MF_FIELD(Tracks);
    MF_FIELD(Events);
}

}  // namespace mf
