#pragma once

#include <QByteArray>
#include <QString>

namespace yb {

// The one place where text meets the GBK code page (936): relay String parameters,
// files the system reads or writes, and operations defined on GBK bytes.
// Characters that GBK can't hold are written as '?'.
QByteArray toGbk(QStringView text);
QString fromGbk(QByteArrayView bytes);

// Whether GBK holds every character of the text (so that toGbk loses nothing).
bool GbkCanEncode(QStringView text);

// A byte key whose byte-wise order is the GBK byte order of the text; a character that GBK
// lacks becomes 0xFF and its UTF-16 code unit (big-endian), so it sorts after every GBK
// character and such characters sort by code unit among themselves.
QByteArray GbkSortKey(QStringView text);

}  // namespace yb
