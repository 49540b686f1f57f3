#pragma once

#include <QByteArray>
#include <QString>

namespace yb {

// The one place where text meets the GBK code page (936): relay String parameters,
// files the system reads or writes, and operations defined on GBK bytes.
// Characters that GBK can't hold are written as '?'.
QByteArray toGbk(QStringView text);
QString fromGbk(QByteArrayView bytes);

}  // namespace yb
