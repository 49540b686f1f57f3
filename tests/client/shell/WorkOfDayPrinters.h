#pragma once

// Lets GoogleTest print the calendar's values readably.

#include "client/shell/uWorkOfDayGeometry.h"
#include "platform/win/SysUtils.h"

#include <ostream>

namespace yb {

inline void PrintTo(const TWorkRect& r, std::ostream* os) {
    *os << '(' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ')';
}

inline void PrintTo(const TDateTime& value, std::ostream* os) {
    *os << DateTimeToStr(value).toStdString();
}

}  // namespace yb
