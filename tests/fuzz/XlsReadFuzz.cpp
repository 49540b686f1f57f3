// A workbook as the import wizard reads it (TybXLSFile loads through ReadXlsSheet): the bytes
// become a file that the reader program decodes; whatever the file holds, the caller gets
// rows or a failure text and lives on.

#include "client/messaging/importexport/XlsReaderClient.h"
#include "platform/win/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input.xls"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        for (const QStringList& row : yb::ReadXlsSheet(path))
            for (const QString& cell : row)
                (void)cell.size();
    } catch (const yb::Exception&) {
    }
    return 0;
}
