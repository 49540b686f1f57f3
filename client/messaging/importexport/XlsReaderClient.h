#pragma once

// Reading .xls workbooks through the program ybXlsReader (see XlsReaderAnswer.h).

#include <QString>
#include <QStringList>

#include <vector>

namespace yb {

// The program beside the library (or the executable that holds this code).
QString XlsReaderProgram();

// The used range of the workbook's first sheet, the header row first. Raises the reason as
// a failure text: "文件为空" for a sheet without cells, "读取Excel文件出错，..." for a file
// that cannot be read; the calling process is never at stake.
std::vector<QStringList> ReadXlsSheet(const QString& fileName);

}  // namespace yb
