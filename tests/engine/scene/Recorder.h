// A component that writes every hook it receives into a shared log, for lifecycle tests.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace mf::test {

inline std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public Component {
    MF_TYPE(Recorder)
public:
    std::string label = "r";
    int updates = 0;

    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override {
        ++updates;
        Note("update");
    }
    void OnAfterUpdate() override { Note("late"); }
    void OnFixedStep() override { Note("fixed"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnQuit() override { Note("quit"); }
    void Ping() { Note("ping"); }

private:
    void Note(const char* hook) { HookLog().push_back(label + ":" + hook); }
};

// Same hooks, but its type starts and updates before every other.
class EarlyRecorder : public Recorder {
    MF_TYPE(EarlyRecorder)
};

}  // namespace mf::test
