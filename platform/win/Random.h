#pragma once

#include "platform/win/ScopedOverride.h"

#include <functional>

namespace yb {

// The random seam: everything that draws a number asks here, so that tests can fix the
// answers. The default draws from the process's generator, which seeds itself.

// Seeds the generator from the clock; a no-op for the default generator.
void Randomize();
// A number r with 0 <= r < range (0 when range is 0 or less).
int Random(int range);

// Answers Random(range) until the returned guard is destroyed; the answer is kept within
// the range asked.
class ScopedRandomOverride : public TScopedOverride<std::function<int(int range)>> {
public:
    explicit ScopedRandomOverride(std::function<int(int range)> random);
};

}  // namespace yb
