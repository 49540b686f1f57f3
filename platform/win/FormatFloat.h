#pragma once

#include <QString>

namespace yb {

// Formats a number with a picture: "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal point, "," thousands separators, "E+"/"E-" (also "e") an
// exponent, text in single or double quotes as it stands. Up to three sections separated by
// ";": positive, negative (shown without its sign), zero. An empty picture gives the general
// form.
QString FormatFloat(const QString& format, double value);

}  // namespace yb
