/*
 * Writes a dataset's chosen columns to a one-sheet Excel workbook. The column list is resolved to
 * fields once, then a header row and one row per record are collected in memory. The sheet is
 * turned into workbook bytes, and these are written to the file in one go. ExportXLS runs that
 * export with the owner's progress callback and prefixes any failure with the file name.
 */
#include "client/messaging/ybAddressBookImport.h"

#include "platform/data/DB.h"
#include "platform/data/XlsWriter.h"
#include "platform/win/Classes.h"
#include "platform/win/CommaText.h"
#include "platform/win/SysUtils.h"

#include <QSaveFile>

namespace yb {

void TybXLSFile::ExportColumns(TDataSet& dataSet, const QString& columns,
                               const TybProgressEvent& progress, const QString& fileName) {
    TXlsSheet sheet;
    if (!columns.isEmpty()) {
        const QStringList entries = SetCommaText(columns);
        std::vector<TField*> fields;
        QStringList header;
        for (const QString& entry : entries) {
            TField* field = dataSet.FindField(entry);
            // The slot is kept even for an unknown entry (null), so every row has one cell per
            // entry and an unknown column stays empty below its header.
            fields.push_back(field);
            header.append(field ? field->DisplayLabel() : entry);
        }
        sheet.Rows.push_back(header);
        const int total = dataSet.RecordCount();
        // A sheet that cannot hold the records is refused before the file is touched.
        if (total >= kXlsMaxRows)
            throw EXlsError(
                QStringLiteral("记录数超过了Excel工作表的上限 %1").arg(kXlsMaxRows - 1));
        if (progress) progress(total, 0);
        int done = 0;
        // The walk moves the dataset's own cursor, which ends past the last record.
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            QStringList row;
            for (TField* field : fields)
                row.append(field ? field->AsString() : QString());
            sheet.Rows.push_back(row);
            if (progress) progress(total, ++done);
        }
    }
    const QByteArray bytes = BuildXlsWorkbook(sheet);
    // Written aside and renamed at the end: a failure leaves no half file and keeps an
    // earlier one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(file.errorString());
}

void TybAddressBookImport::ExportXLS(const QString& fileName, TDataSet& dataSet,
                                     const QString& columns) const {
    try {
        TybXLSFile().ExportColumns(dataSet, columns, OnProgress, fileName);
    } catch (const Exception& e) {
        // Only exceptions of type Exception get the file-name prefix; anything else passes through
        // unchanged.
        throw Exception(Format(u"导出Excel文件“%s”失败，%s", {fileName, e.Message()}));
    }
}

}  // namespace yb
