#pragma once

#include <utility>

namespace yb {

// Replaces the value of a seam (a process-wide override slot, empty meaning "the real
// implementation") for the lifetime of the object, and puts the previous value back.
template <class T>
class TScopedOverride {
public:
    TScopedOverride(T& slot, T replacement)
        : slot_(slot), previous_(std::exchange(slot, std::move(replacement))) {}
    ~TScopedOverride() { slot_ = std::move(previous_); }
    TScopedOverride(const TScopedOverride&) = delete;
    TScopedOverride& operator=(const TScopedOverride&) = delete;

private:
    T& slot_;
    T previous_;
};

}  // namespace yb
