// Reading contact files. A 100,000-row CSV in GBK with the export's ten columns (a tenth of
// the values quoted, holding commas and doubled quotes) is read (a) by the CSV reader, every
// row split, and (b) imported with the ten-entry map; for scale, the same run splits the file
// plainly (read, GBK decode, split at line ends and commas, no quotes) and appends the same
// values into a bare ten-field dataset. (c) A 65,000-row x 10-column workbook from the
// program's writer is read by the workbook reader, every row fetched, against freexl's bare
// walk of every cell into a QString. The program prints the best of several rounds and the
// ratios.

#include "bench/BenchTiming.h"
#include "client/messaging/importexport/ybAddressBookImport.h"
#include "platform/data/DBClient.h"
#include "platform/data/XlsWriter.h"
#include "platform/win/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <freexl.h>

#include <cstdio>

namespace {

using namespace yb;

// Row counts for the two files, and the number of rounds per timing; each printed figure is the
// best of kRounds runs.
constexpr int kCsvRows = 100'000;
constexpr int kXlsRows = 65'000;
constexpr int kRounds = 5;

// Captions for the CSV header line and the workbook's first row; index c pairs with kFields[c],
// which the import map in main relies on.
const QStringList kCaptions = {QStringLiteral("姓名"),     QStringLiteral("昵称"),
                               QStringLiteral("性别"),     QStringLiteral("移动电话"),
                               QStringLiteral("固定电话"), QStringLiteral("生日"),
                               QStringLiteral("公司"),     QStringLiteral("部门"),
                               QStringLiteral("职务"),     QStringLiteral("备注")};
const QStringList kFields = {QStringLiteral("FullName"), QStringLiteral("NickName"),
                             QStringLiteral("Sex"),      QStringLiteral("Mobile"),
                             QStringLiteral("Phone"),    QStringLiteral("Birthday"),
                             QStringLiteral("Company"),  QStringLiteral("Department"),
                             QStringLiteral("Duty"),     QStringLiteral("Comment")};

// Builds contact i's ten values from i alone, so every file and round sees the same data. For i =
// 13 the birthday is 19 + (50 + 13) = 1963, month 1 + 13 % 12 = 02, day 1 + 13 % 28 = 14, giving
// 1963-02-14; the mobile is 13900000013.
QStringList contactValues(int i) {
    static const QString surnames = QStringLiteral("张王李赵刘陈杨黄吴周");
    static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋");
    QStringList v{QString(surnames[i % 10]) + given[(i / 10) % 10] + given[(i / 7) % 10],
                  QStringLiteral("小%1").arg(i % 100),
                  i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                  QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0')),
                  QStringLiteral("010-%1").arg(60000000 + i),
                  QStringLiteral("19%1-%2-%3")
                      .arg(50 + i % 50)
                      .arg(1 + i % 12, 2, 10, QChar(u'0'))
                      .arg(1 + i % 28, 2, 10, QChar(u'0')),
                  QStringLiteral("北京科技有限公司%1").arg(i % 300),
                  QStringLiteral("销售部"),
                  QStringLiteral("经理"),
                  QStringLiteral("备注%1").arg(i)};
    // Every tenth contact gets a comment with a comma and quotes, which is what makes a tenth of
    // the CSV values quoted; for i = 10 it reads 客户,说"好"10.
    if (i % 10 == 0) v[9] = QStringLiteral("客户,说\"好\"%1").arg(i);
    return v;
}

// A value with no comma or quote is returned unchanged; otherwise each quote is doubled and the
// value is wrapped, so 客户,说"好"10 becomes "客户,说""好""10".
QString quoteCsv(const QString& value) {
    if (!value.contains(u',') && !value.contains(u'"')) return value;
    QString q = value;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Writes a caption line plus one CRLF-ended line per contact, so the file holds kCsvRows + 1
// lines, all encoded to GBK at once.
QByteArray makeCsv() {
    QString text = kCaptions.join(u',') + QStringLiteral("\r\n");
    for (int i = 0; i < kCsvRows; ++i) {
        QStringList values = contactValues(i);
        for (QString& v : values)
            v = quoteCsv(v);
        text += values.join(u',') + QStringLiteral("\r\n");
    }
    return toGbk(text);
}

// The plain split: no quote handling.
std::vector<QStringList> plainSplit(const QString& path) {
    QFile file(path);
    // Returns no rows when the file cannot be opened, which the plain timing's line-count check
    // then reports.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = fromGbk(file.readAll());
    std::vector<QStringList> rows;
    // Splitting at '\n' with empty parts skipped drops the text after the last CRLF. trimmed()
    // strips the '\r', and a quoted value that holds a comma falls into two cells.
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        QStringList row;
        for (const QStringView cell : line.trimmed().split(u','))
            row.append(cell.toString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Copies the field names, types and sizes of the import's own dataset, so the bare append writes
// into the same fields the import fills.
void makeTable(TClientDataSet& ds) {
    TybImportedCDSData shape;
    for (int i = 0; i < shape.Data().FieldCount(); ++i)
        ds.FieldDefs().Add(shape.Data().Field(i).FieldName(), shape.Data().Field(i).DataType(),
                           shape.Data().Field(i).Size());
    ds.CreateDataSet();
}

// Opens the workbook with freexl, takes the first sheet's dimensions and fetches every cell. Only
// text cells are turned into a QString from UTF-8; other cells count as empty. The character total
// flags a walk that read nothing.
double freexlWalkMs(const QString& path) {
    return bench::bestMilliseconds(
        [&] {
            const void* handle = nullptr;
            if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) return;
            unsigned rows = 0;
            unsigned short cols = 0;
            freexl_select_active_worksheet(handle, 0);
            freexl_worksheet_dimensions(handle, &rows, &cols);
            qsizetype chars = 0;
            for (unsigned r = 0; r < rows; ++r)
                for (unsigned short c = 0; c < cols; ++c) {
                    FreeXL_CellValue cell{};
                    freexl_get_cell_value(handle, r, c, &cell);
                    QString text;
                    if (cell.type == FREEXL_CELL_SST_TEXT || cell.type == FREEXL_CELL_TEXT)
                        text = QString::fromUtf8(cell.value.text_value);
                    chars += text.size();
                }
            freexl_close(handle);
            if (chars == 0) std::fprintf(stderr, "empty walk\n");
        },
        kRounds);
}

}  // namespace

// Writes both files into a temporary directory that is removed when dir goes out of scope, and
// exits with 1 if either file cannot be written.
int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("contacts.csv"));
    {
        QFile file(csvPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeCsv()) < 0) return 1;
    }
    const QString xlsPath = dir.filePath(QStringLiteral("contacts.xls"));
    {
        TXlsSheet sheet;
        // The caption row comes first, then kXlsRows contacts with the same values as the CSV's
        // first rows, unquoted since the workbook stores them as cells.
        sheet.Rows.push_back(kCaptions);
        for (int i = 0; i < kXlsRows; ++i)
            sheet.Rows.push_back(contactValues(i));
        QFile file(xlsPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(BuildXlsWorkbook(sheet)) < 0) return 1;
    }

    const double plain = bench::bestMilliseconds(
        [&] {
            // The plain split also counts the caption line, hence kCsvRows + 1.
            if (plainSplit(csvPath).size() != kCsvRows + 1) std::fprintf(stderr, "bad split\n");
        },
        kRounds);
    const double reader = bench::bestMilliseconds(
        [&] {
            TybCVSFile file;
            file.LoadFromFile(csvPath);
            qsizetype cells = 0;
            for (int i = 0; i < file.RowCount(); ++i)
                cells += file.Row(i).size();
            // The check expects exactly ten cells for each of kCsvRows rows, so the reader's rows
            // must leave out the caption line and keep each quoted comma inside its value.
            if (cells != qsizetype{kCsvRows} * 10) std::fprintf(stderr, "bad rows\n");
        },
        kRounds);
    const double plainAppend = bench::bestMilliseconds(
        [&] {
            const std::vector<QStringList> rows = plainSplit(csvPath);
            TClientDataSet ds;
            makeTable(ds);
            // Starting at 1 skips the caption line. c < rows[r].size() guards short lines, and c <
            // 10 drops the extra cells that a quoted comma produces.
            for (std::size_t r = 1; r < rows.size(); ++r) {
                ds.Append();
                for (int c = 0; c < 10 && c < rows[r].size(); ++c)
                    ds.FieldByName(kFields[c]).SetAsString(rows[r][c]);
                ds.Post();
            }
        },
        kRounds);
    // Each entry reads Field=Caption, e.g. FullName=姓名, naming a dataset field and the CSV caption
    // it pairs with.
    QStringList map;
    for (int c = 0; c < 10; ++c)
        map.append(kFields[c] + u'=' + kCaptions[c]);
    const double import = bench::bestMilliseconds(
        [&] {
            TybAddressBookImport book;
            book.ImportCSV(csvPath, map);
            // One record per contact is expected, with the caption line excluded.
            if (book.Data().RecordCount() != kCsvRows) std::fprintf(stderr, "bad import\n");
        },
        kRounds);
    const double walk = freexlWalkMs(xlsPath);
    const double xls = bench::bestMilliseconds(
        [&] {
            TybXLSFile file;
            file.LoadFromFile(xlsPath);
            qsizetype cells = 0;
            for (int i = 0; i < file.RowCount(); ++i)
                cells += file.Row(i).size();
            if (cells != qsizetype{kXlsRows} * 10) std::fprintf(stderr, "bad sheet\n");
        },
        kRounds);

    std::printf("CSV of %d rows x 10 columns, best of %d:\n", kCsvRows, kRounds);
    std::printf("  plain split (read, GBK, lines, commas):        %8.1f ms\n", plain);
    // Each goal line compares the first time with the second; the last argument is the ratio aimed
    // for.
    bench::PrintGoal("(a) reader load + every row / plain split", reader, plain, 2.0);
    std::printf("  plain split + bare append into 10 fields:      %8.1f ms\n", plainAppend);
    bench::PrintGoal("(b) import, ten-entry map / bare append", import, plainAppend, 1.5);
    std::printf("Workbook of %d rows x 10 columns:\n", kXlsRows);
    std::printf("  freexl bare walk into QString:                 %8.1f ms\n", walk);
    bench::PrintGoal("(c) reader load + every row / freexl walk", xls, walk, 1.3);
    return 0;
}
