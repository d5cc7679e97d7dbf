#include "game/field/GrassMeshWorkers.h"

#include <algorithm>

#include <sched.h>

#include "engine/core/Platform.h"

namespace mf {

int GrassMeshWorkers::DefaultThreads() {
    // Without threads (the browser) Finish grows every field in place.
    if constexpr (!PLATFORM_THREADS) return 0;
    // The processors this thread may run on (taskset, a container's CPU set), not all the machine
    // has: more workers than that only take turns with the main thread.
    int machine = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) machine = CPU_COUNT(&allowed);
    return std::clamp(machine - 1, 0, 3);
}

GrassMeshWorkers::GrassMeshWorkers(int threads) {
    _threads.reserve(static_cast<size_t>(std::max(threads, 0)));
    for (int i = 0; i < threads; ++i) _threads.emplace_back([this] { Work(); });
}

GrassMeshWorkers::~GrassMeshWorkers() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
}

void GrassMeshWorkers::Add(Build build, Done done) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        Job& job = _jobs.emplace_back();
        job.build = std::move(build);
        job.done = std::move(done);
    }
    _wake.notify_one();
}

GrassMeshWorkers::Job* GrassMeshWorkers::TakeJob() {
    for (Job& job : _jobs)
        if (!job.taken) {
            job.taken = true;
            return &job;
        }
    return nullptr;
}

void GrassMeshWorkers::Run(Job& job) {
    try {
        job.result = job.build();
    } catch (...) {
        job.error = std::current_exception();
    }
}

void GrassMeshWorkers::Work() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        Job* job = TakeJob();
        if (!job) {
            if (_stopping) return;
            _wake.wait(lock);
            continue;
        }
        lock.unlock();
        Run(*job);
        lock.lock();
        job->finished = true;
        _finished.notify_all();
    }
}

void GrassMeshWorkers::Finish() {
    std::unique_lock<std::mutex> lock(_mutex);
    // Whatever no worker has started, this thread builds now rather than wait.
    while (Job* job = TakeJob()) {
        lock.unlock();
        Run(*job);
        lock.lock();
        job->finished = true;
    }
    while (_handedOver < _jobs.size()) {
        Job& job = _jobs[_handedOver];
        _finished.wait(lock, [&job] { return job.finished; });
        ++_handedOver;
        // The job is done with: its result is this thread's alone now.
        lock.unlock();
        if (job.error) std::rethrow_exception(job.error);
        job.done(*job.result);
        job.result.reset();
        lock.lock();
    }
}

}  // namespace mf
