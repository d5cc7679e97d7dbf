#include "engine/scene/Routine.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace mf {

namespace {

// Frames are rounded up to a size class; freed blocks wait in their class for the next routine.
constexpr std::size_t CLASS_SIZES[] = {128, 256, 512, 1024, 2048, 4096};
constexpr int CLASS_COUNT = sizeof(CLASS_SIZES) / sizeof(CLASS_SIZES[0]);

int ClassOf(std::size_t size) {
    for (int i = 0; i < CLASS_COUNT; ++i)
        if (size <= CLASS_SIZES[i]) return i;
    return -1;
}

std::vector<void*>& FreeBlocks(int sizeClass) {
    // Never destroyed: routines of static objects may still be freed during shutdown.
    static auto* lists = new std::vector<void*>[CLASS_COUNT];
    return lists[sizeClass];
}

}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    int c = ClassOf(size);
    if (c < 0) return ::operator new(size);
    std::vector<void*>& free = FreeBlocks(c);
    if (!free.empty()) {
        void* block = free.back();
        free.pop_back();
        return block;
    }
    free.reserve(16);  // the list grows here, while a block is being made, not when one is handed back
    return ::operator new(CLASS_SIZES[c]);
}

void PrewarmRoutineFrames() {
    constexpr int BLOCKS = 16;
    for (int c = 0; c < 3; ++c) {
        std::vector<void*>& free = FreeBlocks(c);
        free.reserve(BLOCKS * 2);
        while (free.size() < BLOCKS) free.push_back(::operator new(CLASS_SIZES[c]));
    }
}

void FreeRoutineFrame(void* frame, std::size_t size) {
    int c = ClassOf(size);
    if (c < 0) {
        ::operator delete(frame);
        return;
    }
    std::vector<void*>& free = FreeBlocks(c);
    if (free.size() == free.capacity()) {
        // keep at most what has been reserved: the pool never allocates while freeing
        ::operator delete(frame);
        return;
    }
    free.push_back(frame);
}

}  // namespace mf
