// Timed routines are C++20 coroutines. A component starts one with StartRoutine(SomeRoutine());
// its first step runs inside that call, later steps at most once per frame after the updates:
//
//     Routine Door::CloseBehindPlayer() {
//         while (!PlayerPassed()) co_await NextFrame();
//         co_await WaitSeconds(0.5f);
//         Close();
//     }
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <utility>

#include "engine/core/Math.h"
#include "engine/core/Time.h"

namespace mf {

using RoutineId = uint64_t;

// Waits until the next frame.
struct NextFrame {};
// Waits `Seconds` of game (scaled) time; zero or less waits one frame.
struct WaitSeconds {
    float Seconds = 0;
    explicit WaitSeconds(float s) : Seconds(s) {}
};

// The eased move, one step a frame over `duration` seconds of game time:
//
//     for (const EasedStep step : EasedMove(0.3f, GetTime())) {
//         rect.SetScale(Lerp(from, to, step.Progress()));
//         co_await NextFrame();
//     }
//
// The first step has all the time still to go (Left 1), each later one the time of the frame less;
// the last comes while some time is left, so a move that must end exactly in place sets the end
// after the loop.
struct EasedStep {
    float Left = 1;  // the share of the time still to go, 1 down towards 0
    // The eased share still to go, S(Left) with S(u) = 3u^2 - 2u^3: 1 down to 0, slow at both ends.
    float EasedLeft() const { return SmoothStep01(Left); }
    // The eased share done, 0 up to 1.
    float Progress() const { return 1 - SmoothStep01(Left); }
};

class EasedMove {
public:
    EasedMove(float duration, const Time& time) : _duration(duration), _time(time) {}

    class Iterator {
    public:
        Iterator(const EasedMove& move) : _move(move), _remaining(move._duration) {}
        EasedStep operator*() const { return {_remaining / _move._duration}; }
        // Read after the frame's wait: the time of the frame that has just begun.
        Iterator& operator++() {
            _remaining -= _move._time.FrameTime;
            return *this;
        }
        bool operator!=(std::default_sentinel_t) const { return _remaining > 0; }

    private:
        const EasedMove& _move;
        float _remaining;
    };
    Iterator begin() const { return Iterator(*this); }
    std::default_sentinel_t end() const { return {}; }

private:
    float _duration;
    const Time& _time;
};

// Coroutine frames come from a pool of reused blocks, so routines started during play (a fence that
// sinks after it is cut) allocate nothing once the game has warmed up.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size);
// Puts a few blocks of each common size in the pool ahead of play.
void PrewarmRoutineFrames();

class Routine {
public:
    struct promise_type {
        static void* operator new(std::size_t size) { return AllocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) { FreeRoutineFrame(frame, size); }

        enum class Wait { Frame, Seconds };
        Wait PendingWait = Wait::Frame;
        float Seconds = 0;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }

        std::suspend_always await_transform(NextFrame) {
            PendingWait = Wait::Frame;
            return {};
        }
        std::suspend_always await_transform(WaitSeconds w) {
            PendingWait = Wait::Seconds;
            Seconds = w.Seconds;
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_handle) _handle.destroy();
            _handle = std::exchange(o._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (_handle) _handle.destroy();
    }

    // Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(_handle, {}); }

private:
    Handle _handle;
};

}  // namespace mf
