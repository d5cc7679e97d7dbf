// Grows fields' grass meshes on worker threads while the level manager lays out the rest of the
// chain on the main thread. A job only builds meshes from what it was handed; what it built is
// handed back on the thread that calls Finish, job by job in the order they were added, so the
// scene is only ever touched from that thread. Nothing runs on the workers once Finish returns.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "game/field/GrassMeshBuilder.h"

namespace mf {

class GrassMeshWorkers {
public:
    using Build = std::function<GrassMeshes()>;
    using Done = std::function<void(GrassMeshes&)>;

    // With no threads, Finish builds every field itself.
    explicit GrassMeshWorkers(int threads = DefaultThreads());
    // Waits for the workers; results not handed over yet are dropped.
    ~GrassMeshWorkers();
    GrassMeshWorkers(const GrassMeshWorkers&) = delete;
    GrassMeshWorkers& operator=(const GrassMeshWorkers&) = delete;

    void Add(Build build, Done done);
    // Builds the jobs no worker has taken yet, waits for the others and calls each job's `done` in
    // the order the jobs were added. A job that threw has its exception thrown here, after the
    // jobs before it were handed over.
    void Finish();

    // One thread fewer than the processors this thread may use (the main thread keeps laying out
    // fields), at most three: ten fields come one every few milliseconds, and three workers keep
    // up with that.
    static int DefaultThreads();

private:
    struct Job {
        Build build;
        Done done;
        std::optional<GrassMeshes> result;
        std::exception_ptr error;
        bool taken = false;
        bool finished = false;
    };
    void Work();
    // Takes the next job nobody has taken (nullptr when none); called with the lock held.
    Job* TakeJob();
    static void Run(Job& job);

    std::mutex _mutex;
    std::condition_variable _wake;      // a job was added, or the workers are to stop
    std::condition_variable _finished;  // a job finished
    std::deque<Job> _jobs;              // a deque: jobs keep their place while more are added
    size_t _handedOver = 0;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

}  // namespace mf
