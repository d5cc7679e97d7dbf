// A clip: keyframed bone rotations (and small position offsets) per rig role, relative to each
// bone's rest pose, plus events that call a method by name at set times. Clips are authored in code
// (AddKey, AddEvent) or as JSON assets:
//
//     {"type": "AnimationClip", "fields": {
//       "length": 1, "loop": true,
//       "tracks": [{"bone": "RightUpperLeg", "keys": [{"time": 0, "rotation": [-25, 0, 0]},
//                                                     {"time": 0.5, "rotation": [25, 0, 0]}]}],
//       "events": [{"time": 0.25, "FunctionName": "FootStepEvent"}]}}
//
// Rotations read as Euler degrees (or quaternions) like object rotations in scene data. Between keys
// the pose is interpolated; a looping clip runs from its last key back to its first at `length`.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/anim/BodyBone.h"
#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

namespace mf {

struct BoneKey {
    MF_STRUCT(BoneKey)
    float Time = 0;
    Quat Rotation;  // on top of the rest rotation
    Vec3 Position;  // added to the rest position, in the parent's space
};

struct BoneTrack {
    MF_STRUCT(BoneTrack)
    std::string Bone;           // a role name (BodyBoneName)
    std::vector<BoneKey> Keys;  // in time order
};

struct AnimationEvent {
    MF_STRUCT(AnimationEvent)
    float Time = 0;
    std::string FunctionName;
    std::string StringParameter;  // passed to methods that take a string
};

// One bone's offset from its rest pose.
struct BonePose {
    Quat Rotation;
    Vec3 Position;
};
using Pose = std::array<BonePose, BODY_BONE_COUNT>;

// The rest pose everywhere.
inline Pose RestPose() { return Pose{}; }
// a where t is 0, b where t is 1.
void BlendPoses(const Pose& a, const Pose& b, float t, Pose& out);

class AnimationClip : public Asset {
    MF_TYPE(AnimationClip)
public:
    float Length = 1;
    bool Loop = true;
    std::vector<BoneTrack> Tracks;
    std::vector<AnimationEvent> Events;

    // Links tracks to roles; a track of an unknown role or with keys out of time order is a
    // broken file (DataError naming the track).
    void OnLoaded() override;

    // Authoring in code. Keys of one bone must be added in time order.
    void AddKey(BodyBone bone, float time, Quat rotation, Vec3 position = {});
    void AddEvent(float time, std::string functionName, std::string stringParameter = {});

    // The playback time `time` stands for: wrapped into 0..length for looping clips, held at the
    // ends otherwise.
    float Wrap(float time) const;
    // The pose at a playback time; roles without a track stay at rest.
    void Sample(float time, Pose& pose) const;
    // How often playback from `from` (a wrapped time) through `from + advance` passes `eventTime`:
    // once per cycle for looping clips, at most once for others. The start point itself does not
    // count, the end point does.
    int Crossings(float eventTime, float from, float advance) const;

private:
    void Link();
    std::array<int, BODY_BONE_COUNT> _trackOf = FilledWithNone();
    static std::array<int, BODY_BONE_COUNT> FilledWithNone();
};

}  // namespace mf
