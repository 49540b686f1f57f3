/*
 * Random answers from a test override when one is set, clamped into 0..range-1 (range 6 with an
 * answer of 9 gives 5), else from Qt's global generator; Randomize does nothing.
 */
#include "platform/win/Random.h"

#include <QRandomGenerator>

#include <algorithm>

namespace yb {

namespace {
std::function<int(int)>& randomOverride() {
    static std::function<int(int)> instance;
    return instance;
}
}  // namespace

void Randomize() {}

int Random(int range) {
    if (range <= 0) return 0;
    if (const auto& random = randomOverride()) return std::clamp(random(range), 0, range - 1);
    return QRandomGenerator::global()->bounded(range);
}

ScopedRandomOverride::ScopedRandomOverride(std::function<int(int)> random)
    : TScopedOverride(randomOverride(), std::move(random)) {}

}  // namespace yb
