#pragma once

// A writer of Excel 97-2003 workbooks (.xls, BIFF8 in a compound file) with one sheet of
// text cells; the format as written is described in docs/xls-writer.md.

#include "platform/win/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace yb {

YB_DECLARE_EXCEPTION(EXlsError, Exception);

inline constexpr int kXlsMaxRows = 65536;
inline constexpr int kXlsMaxCols = 256;
inline constexpr int kXlsMaxTextLength = 32767;

// Rows of text cells from the sheet's first row and column; an empty text leaves its cell
// blank.
struct TXlsSheet {
    QString Name = QStringLiteral("Sheet1");
    std::vector<QStringList> Rows;
};

// The file's bytes. Raises EXlsError when the sheet does not fit the format (rows, columns,
// text length, a name of more than 31 characters).
QByteArray BuildXlsWorkbook(const TXlsSheet& sheet);

}  // namespace yb
