#pragma once

#include <QString>
#include <QStringList>

namespace yb {

// Comma text as the class library's string lists read and write it.
// Writing: items joined by ","; an item holding a blank, a control character, a comma or a
// double quote is enclosed in double quotes with inner quotes doubled; a list of one empty
// item is written as "".
// Reading: items are split on commas and on unquoted blanks or other control characters
// (NUL too); a quoted item ends at its closing quote ("" inside stands for one quote); a
// trailing comma adds an empty item.
QString GetCommaText(const QStringList& items);
// One item as GetCommaText writes it; quoted also when asked.
QString CommaTextItem(const QString& item, bool alwaysQuote = false);
QStringList SetCommaText(QStringView text);

}  // namespace yb
