#pragma once

// Contact files: the export of a dataset's columns to an Excel workbook.

#include <QString>

#include <functional>

namespace yb {

class TDataSet;

// Progress of a long operation: (total, position), position 0 before the first record.
using TybProgressEvent = std::function<void(int total, int position)>;

// An Excel workbook of one sheet.
class TybXLSFile {
public:
    // A non-empty column list (comma text of field names): the header row gets per entry the
    // field's display label, or the entry itself when the dataset has no such field; each
    // record from the first gets the texts of the entries that are fields, under their
    // headers. An empty list writes the empty workbook. The file is replaced only once it is
    // written completely.
    void ExportColumns(TDataSet& dataSet, const QString& columns, const TybProgressEvent& progress,
                       const QString& fileName);
};

class TybAddressBookImport {
public:
    TybProgressEvent OnProgress;

    // Raises "导出Excel文件“<file>”失败，<reason>" when the export fails.
    void ExportXLS(const QString& fileName, TDataSet& dataSet, const QString& columns) const;
};

}  // namespace yb
