// The start-up workers that grow grass meshes: every job's result comes back on the thread that
// finishes, in the order the jobs were added, however many workers there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "game/field/GrassMeshWorkers.h"

#include <sched.h>

namespace mf::test {
namespace {

// A job's result, told apart by its mesh's name.
GrassMeshes Named(const std::string& name) {
    GrassMeshes g;
    g.meshes[0] = std::make_shared<Mesh>();
    g.meshes[0]->Name = name;
    return g;
}

TEST(GrassMeshWorkers, ResultsArriveInOrderOnTheFinishingThread) {
    for (int threads : {0, 1, 3, 8}) {
        std::vector<std::string> arrived;
        std::vector<std::thread::id> handedOn;
        {
            GrassMeshWorkers workers(threads);
            for (int i = 0; i < 12; ++i)
                workers.Add([i] { return Named("job " + std::to_string(i)); },
                            [&](GrassMeshes& g) {
                                arrived.push_back(g.meshes[0]->Name);
                                handedOn.push_back(std::this_thread::get_id());
                            });
            EXPECT_TRUE(arrived.empty()) << "nothing is handed over before Finish";
            workers.Finish();
        }
        ASSERT_EQ(arrived.size(), 12u) << threads << " threads";
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(arrived[static_cast<size_t>(i)], "job " + std::to_string(i)) << threads << " threads";
            EXPECT_EQ(handedOn[static_cast<size_t>(i)], std::this_thread::get_id()) << threads << " threads";
        }
    }
}

TEST(GrassMeshWorkers, AFailedJobIsThrownByFinishAfterTheJobsBeforeIt) {
    for (int threads : {0, 2}) {
        std::vector<std::string> arrived;
        GrassMeshWorkers workers(threads);
        for (int i = 0; i < 5; ++i)
            workers.Add(
                [i] {
                    if (i == 2) throw std::length_error("too many blades");
                    return Named("job " + std::to_string(i));
                },
                [&](GrassMeshes& g) { arrived.push_back(g.meshes[0]->Name); });
        EXPECT_THROW(workers.Finish(), std::length_error) << threads << " threads";
        EXPECT_EQ(arrived, (std::vector<std::string>{"job 0", "job 1"})) << threads << " threads";
        // The workers still stop and join when they go.
    }
}

// As many workers as the processors the thread may use allow, one fewer, at most three.
TEST(GrassMeshWorkers, DefaultThreadsFollowTheProcessorsAllowed) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = -1, second = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && second < 0; ++cpu)
        if (CPU_ISSET(cpu, &before)) (first < 0 ? first : second) = cpu;
    struct Case {
        std::vector<int> cpus;
        int threads;
    };
    std::vector<Case> cases{{{first}, 0}};
    if (second >= 0) cases.push_back({{first, second}, 1});
    for (const Case& c : cases) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : c.cpus) CPU_SET(cpu, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        EXPECT_EQ(GrassMeshWorkers::DefaultThreads(), c.threads) << c.cpus.size() << " processors";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(GrassMeshWorkers::DefaultThreads(), std::min(CPU_COUNT(&before) - 1, 3));
}

}  // namespace
}  // namespace mf::test
