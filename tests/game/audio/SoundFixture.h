// Clip sets and sound components put together in code for the game sound tests: their designer
// fields are set by name through the same reflection the scene loader uses.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "game/audio/AudioClipsData.h"
#include "tests/support/FieldOf.h"

namespace mf::test {

inline std::shared_ptr<AudioClipsData> MakeSet(std::vector<std::shared_ptr<AudioClip>> clips, bool randomly,
                                               float volume = 1, float low = 0, float high = 0) {
    auto set = std::make_shared<AudioClipsData>();
    FieldOf<std::vector<std::shared_ptr<AudioClip>>>(*set, "_audioClips") = std::move(clips);
    FieldOf<bool>(*set, "_randomly") = randomly;
    FieldOf<float>(*set, "_volume") = volume;
    FieldOf<float>(*set, "_randomMinRange") = low;
    FieldOf<float>(*set, "_randomMaxRange") = high;
    set->OnLoaded();
    return set;
}

// Silent clips that tell each other apart by identity.
inline std::vector<std::shared_ptr<AudioClip>> Clips(int count) {
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < count; ++i)
        clips.push_back(std::make_shared<AudioClip>(std::vector<int16_t>(441, 0), 1, 44100));
    return clips;
}

inline int IndexOf(const std::vector<std::shared_ptr<AudioClip>>& clips, const std::shared_ptr<AudioClip>& clip) {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i] == clip) return static_cast<int>(i);
    return -1;
}

}  // namespace mf::test
