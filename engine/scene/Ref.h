// Weak handles between scene objects, components and assets. A handle reads as empty once the thing it
// names has been destroyed (at the end of the frame in which it was destroyed), so game code can ask
// "does that star still exist?" without owning it.
#pragma once

#include <memory>

namespace mf {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ptr(p) {
        if (p) _alive = p->WeakSelf();
    }
    template <class U>
    Ref(const Ref<U>& o) : Ref(o.Get()) {}

    // The referenced thing, or nullptr once it has been destroyed.
    T* Get() const { return (_ptr && !_alive.expired()) ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { *this = Ref(); }

private:
    T* _ptr = nullptr;
    std::weak_ptr<const void> _alive;
};

}  // namespace mf
