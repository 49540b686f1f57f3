/*
 * Imports address-book records from CSV files, .xls workbooks, .wab address-book files and a
 * contacts automation source into an imported data set, and exports a data set back to CSV or
 * .xls. Each import loads or opens its source, then gives FillRecords a per-item reader that
 * yields field-name and text pairs. FillRecords turns each item into one record inside a single
 * update bracket and keeps only records with a Mobile text. The tabular readers share
 * TybCustomFile's column naming, so a field map's "Field=Column" entries resolve through
 * IndexOfColumn. The facade runs each operation inside Wrapped, so any failure comes back as one
 * message that names the file.
 */
#include "client/messaging/importexport/ybAddressBookImport.h"

#include "client/messaging/importexport/XlsReaderClient.h"

#include "platform/data/DB.h"
#include "platform/data/XlsWriter.h"
#include "platform/win/Classes.h"
#include "platform/win/CommaText.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/Registry.h"
#include "platform/win/SaveFile.h"
#include "platform/win/SysUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QTimeZone>

#include <algorithm>
#include <optional>
#include <utility>

namespace yb {

namespace {

// Blank means every code unit is at or below U+0020, so tabs and line breaks count as blank and an
// empty text is blank too; ImportTabularFile uses this with all_of to skip rows that hold nothing.
bool IsBlankText(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() > u' ') return false;
    return true;
}

void WriteWhole(const QString& fileName, const QByteArray& bytes) {
    // Written aside and renamed at the end: a failure leaves no half file and keeps an
    // earlier one.
    QSaveFile file(fileName);
    // Opening and writing share one error path that reports the QSaveFile's errorString; an
    // uncommitted QSaveFile discards its temporary when destroyed.
    if (!file.open(QIODevice::WriteOnly) || !WriteAndCommit(file, bytes))
        throw EWriteError(file.errorString());
}

// Appends the records' texts of the fields (none: a blank cell) below the header.
void AppendRecords(TXlsSheet& sheet, TDataSet& dataSet, const std::vector<TField*>& fields,
                   const TybProgressEvent& progress) {
    // The count is read once and serves both the size check and the progress total. The check is
    // >= because the header takes one sheet row: with kXlsMaxRows rows, kXlsMaxRows - 1 records
    // fit, which is the limit the message shows.
    const int total = dataSet.RecordCount();
    // A sheet that cannot hold the records is refused before the file is touched.
    if (total >= kXlsMaxRows)
        throw EXlsError(QStringLiteral("记录数超过了Excel工作表的上限 %1").arg(kXlsMaxRows - 1));
    if (progress) progress(total, 0);
    int done = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList row;
        row.reserve(static_cast<qsizetype>(fields.size()));
        // A null field, which ExportColumns passes for a name the data set lacks, gives an empty
        // cell, so every row keeps the header's width.
        for (TField* field : fields)
            row.append(field ? field->AsString() : QString());
        sheet.Rows.push_back(row);
        if (progress) progress(total, ++done);
    }
}

// isFile is false both for a missing path and for a folder, so either fails here with the same
// text before any reader starts.
void CheckExists(const QString& fileName) {
    if (!QFileInfo(fileName).isFile()) throw Exception(QStringLiteral("文件不存在"));
}

// Runs an operation and raises its failure text over the reason.
template <typename F>
void Wrapped(QStringView failure, const QString& fileName, F&& operation) {
    // std::exception is caught as well, so failures outside the Exception hierarchy
    // (std::bad_alloc, for instance) also get the file name. The failure texts passed in hold two
    // %s slots, filled with the file name and then the reason.
    try {
        operation();
    } catch (const Exception& e) {
        throw Exception(Format(failure, {fileName, e.Message()}));
    } catch (const std::exception& e) {
        throw Exception(Format(failure, {fileName, QString::fromUtf8(e.what())}));
    }
}

// Builds one string field of width 2000 per column name and copies every row when limit is
// negative, otherwise at most limit rows: limit 20 on a file of 5 rows copies 5. Cells beyond the
// header's width are dropped, and a short row leaves its later fields unset.
std::unique_ptr<TClientDataSet> Preview(TybCustomFile& file, int limit) {
    auto result = std::make_unique<TClientDataSet>();
    const QStringList& names = file.ColumnNames();
    for (const QString& name : names)
        result->FieldDefs().Add(name, ftString, 2000);
    result->CreateDataSet();
    const int rows = limit < 0 ? file.RowCount() : std::min(limit, file.RowCount());
    for (int i = 0; i < rows; ++i) {
        const QStringList row = file.Row(i);
        result->Append();
        for (int c = 0; c < names.size() && c < row.size(); ++c)
            result->Field(c).SetAsString(row[c]);
        result->Post();
    }
    // Leaves the cursor on the first record, so a grid bound to the result starts at the top.
    result->First();
    return result;
}

// The file loads inside Wrapped, so a preview fails with the same text as a real import. When this
// function returns at all, result is non-null, because any failure leaves it by the rethrow.
template <typename TFile>
std::unique_ptr<TClientDataSet> PreviewFile(QStringView failure, const QString& fileName,
                                            int limit) {
    std::unique_ptr<TClientDataSet> result;
    Wrapped(failure, fileName, [&] {
        CheckExists(fileName);
        TFile file;
        file.LoadFromFile(fileName);
        result = Preview(file, limit);
    });
    return result;
}

using TFieldTexts = std::vector<std::pair<QString, QString>>;

// One update bracket over `total` items: each item that `read` turns into field texts
// becomes a record, posted when it holds a mobile number and dropped otherwise. A failure
// drops the record being added and closes the bracket; the posted ones stay.
void FillRecords(TybImportedData& data, int total, const TybProgressEvent& progress,
                 const std::function<std::optional<TFieldTexts>(int item)>& read) {
    // Disabling controls keeps bound views from refreshing on every record; the catch path and the
    // normal path both call EndUpdate.
    data.BeginUpdate();
    // True only between Append and Post or Cancel, so a throw from SetFieldText cancels the
    // half-filled record. A throw from read comes before Append and needs no cancel.
    bool appended = false;
    try {
        // Each import replaces the records already there instead of adding to them.
        data.Clear();
        // Growing the records one by one would copy them over and over and, at the end,
        // leave up to twice the room they need.
        data.ReserveRecords(total);
        if (progress) progress(total, 0);
        for (int i = 0; i < total; ++i) {
            // A nullopt item, such as a blank row or an entry of another object type, starts no
            // record but still counts toward progress.
            if (const std::optional<TFieldTexts> texts = read(i)) {
                data.Append();
                appended = true;
                bool hasMobile = false;
                for (const auto& [field, text] : *texts) {
                    data.SetFieldText(field, text);
                    // The field name is matched case-insensitively and the text must be non-empty.
                    if (!text.isEmpty() && field.compare(u"Mobile", Qt::CaseInsensitive) == 0)
                        hasMobile = true;
                }
                // A row holding FullName and Phone but no Mobile has its texts set and is then
                // cancelled.
                if (hasMobile)
                    data.Post();
                else
                    data.Cancel();
                appended = false;
            }
            if (progress) progress(total, i + 1);
        }
    } catch (...) {
        if (appended) data.Cancel();
        data.EndUpdate();
        throw;
    }
    data.EndUpdate();
}

const QString kFileOpenElsewhere = QStringLiteral("文件已经打开，请先关闭该文件");

// Open in another program: the file can't be opened to read and write, or an office
// program keeps its lock file beside it.
bool OpenElsewhere(const QString& fileName) {
    // A missing file returns false, so exporting to a new name is never blocked. For "book.csv"
    // the lock name looked for is ".~lock.book.csv#" in the same folder. The read-write open does
    // not truncate, and a file without write permission also reads as open.
    const QFileInfo info(fileName);
    // A folder of that name is no open file: writing fails with its own reason.
    if (!info.isFile()) return false;
    if (QFileInfo::exists(info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + u'#')))
        return true;
    QFile file(fileName);
    return !file.open(QIODevice::ReadWrite);
}

// Whether every character of the UTF-8 text beyond ASCII is a Latin letter with a mark (é, ü,
// ł, ...) beside a plain letter, as in European names ("José", "Łukasz"). Chinese names in GBK
// that happen to form such letters stand together or between delimiters: 毛毛 reads "ëë".
bool OnlyLatinLettersBeyondAscii(QByteArrayView utf8) {
    // Every non-ASCII code unit must lie in U+00C0 to U+017F, except U+00D7 and U+00F7, and must
    // touch an ASCII letter on one side. In "José" the é follows 's', so the text passes. Any code
    // unit at U+0180 or above fails at once; plain ASCII and empty text pass.
    const QString text = QString::fromUtf8(utf8);
    const auto asciiLetter = [&text](qsizetype i) {
        return i >= 0 && i < text.size() && text[i].unicode() < 0x80 && text[i].isLetter();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) continue;
        const bool latinLetter = c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7;
        if (!latinLetter || !(asciiLetter(i - 1) || asciiLetter(i + 1))) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Imported records

void TybImportedDataSet::BeginUpdate() {
    // Disabling and enabling controls brackets a batch of changes so bound views refresh once at
    // the end.
    dataSet_->DisableControls();
}

void TybImportedDataSet::EndUpdate() {
    dataSet_->EnableControls();
}

void TybImportedDataSet::ReserveRecords(int count) {
    dataSet_->ReserveRecords(count);
}

void TybImportedDataSet::Append() {
    dataSet_->Append();
}

void TybImportedDataSet::Post() {
    dataSet_->Post();
}

void TybImportedDataSet::Cancel() {
    dataSet_->Cancel();
}

// ftDate and ftDateTime both count, so SetFieldText sends either kind through SetImportedDate.
bool IsDateField(const TField& field) {
    return field.DataType() == ftDate || field.DataType() == ftDateTime;
}

// A text that fails to parse, or parses to a value of 0 or below, clears the field instead of
// storing it. A parsed date-time keeps only its date part.
void SetImportedDate(TField& field, const QString& text) {
    TDateTime value;
    if (TryStrToDateTime(text, value) && value.Value > 0)
        field.SetAsDateTime(DateOf(value));
    else
        field.Clear();
}

void TybImportedDataSet::SetFieldText(const QString& fieldName, const QString& text) {
    TField& field = dataSet_->FieldByName(fieldName);
    // Non-date fields take the text as given.
    if (IsDateField(field))
        SetImportedDate(field, text);
    else
        field.SetValue(text);
}

// The field names must match the names the readers emit (FullName, Mobile, Phone and the rest),
// because SetFieldText looks fields up by name.
TybImportedCDSData::TybImportedCDSData() : TybImportedDataSet(Owned) {
    TFieldDefs& defs = Owned.FieldDefs();
    defs.Add(QStringLiteral("FullName"), ftString, 200);
    defs.Add(QStringLiteral("NickName"), ftString, 38);
    defs.Add(QStringLiteral("Mobile"), ftString, 50);
    defs.Add(QStringLiteral("Sex"), ftString, 2);
    defs.Add(QStringLiteral("Birthday"), ftDate);
    defs.Add(QStringLiteral("Phone"), ftString, 50);
    defs.Add(QStringLiteral("Company"), ftString, 50);
    defs.Add(QStringLiteral("Department"), ftString, 50);
    defs.Add(QStringLiteral("Duty"), ftString, 50);
    defs.Add(QStringLiteral("Comment"), ftString, 250);
    Owned.CreateDataSet();
}

void TybImportedCDSData::Clear() {
    // Removes the records but keeps the field layout built in the constructor.
    Owned.EmptyDataSet();
}

// ---------------------------------------------------------------------------------------
// Tabular files

int TybCustomFile::IndexOfColumn(QStringView name) const {
    // Names are unique under case folding, so at most one column matches. An empty name never
    // matches, because blank headers become F<n>, so a map entry without '=' resolves to -1.
    for (qsizetype i = 0; i < columnNames_.size(); ++i)
        if (columnNames_[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// Each header cell is trimmed, replaced by F<i+1> when blank, cut to 15 characters and trimmed
// again. A name already taken becomes F<i+1>, then F<i+1>_2, _3 and so on. Example: "Name,name,,"
// names its columns Name, F2, F3 and F4.
void TybCustomFile::SetColumnNames(const QStringList& headerCells) {
    constexpr qsizetype kMaxNameLength = 15;
    columnNames_.clear();
    // The names so far, case folded as IndexOfColumn compares them: a header of many
    // thousand cells (numbers saved on one line) is named in one pass.
    QSet<QString> taken;
    taken.reserve(headerCells.size());
    for (qsizetype i = 0; i < headerCells.size(); ++i) {
        const QString numbered = u'F' + QString::number(i + 1);
        QString name = headerCells[i].trimmed();
        if (name.isEmpty()) name = numbered;
        if (name.size() > kMaxNameLength) name = name.left(kMaxNameLength).trimmed();
        if (taken.contains(name.toCaseFolded())) {
            name = numbered;
            // An earlier header may itself read like this column's number ("F3,手机,手机").
            for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
                name = numbered + u'_' + QString::number(n);
        }
        taken.insert(name.toCaseFolded());
        columnNames_.append(name);
    }
}

QString TooManyRowsText() {
    return QStringLiteral("文件的记录数超过了通讯录的上限 %1").arg(kMaxImportRows);
}

// records_[0] is the header line, so the count excludes it; Row(-1) reads the header.
int TybCVSFile::RowCount() const {
    return static_cast<int>(records_.size()) - 1;
}

QStringList TybCVSFile::Row(int index) {
    // at() throws for any index outside -1 to RowCount() - 1. Decoding each row on request applies
    // one encoding, chosen in LoadFromFile, to the header and the data alike.
    const TSpan& span = records_.at(static_cast<std::size_t>(index) + 1);
    const QByteArrayView bytes = QByteArrayView(bytes_).sliced(span.Start, span.Length);
    return SplitRecord(utf8_ ? QString::fromUtf8(bytes) : fromGbk(bytes));
}

bool TybCVSFile::LooksLikeFormula(QStringView text) {
    // Leading apostrophes are skipped before the test, so "'=1" and "''+2" both count. Empty text,
    // or text made only of apostrophes, does not.
    qsizetype p = 0;
    while (p < text.size() && text[p] == u'\'')
        ++p;
    return p < text.size() && QStringView(u"=+-@\t\r").contains(text[p]);
}

// Blanks and tabs stay inside a field: a spreadsheet writes them unquoted, and splitting there
// would shift every later column of the row.
QStringList TybCVSFile::SplitRecord(QStringView record) {
    // Commas are the only separator. A doubled quote inside quotes gives one quote character:
    // "a""b"x,c splits into a"bx and c. A trailing comma adds a final empty field, an empty record
    // gives one empty field, and quotes inside an unquoted field stay as they are.
    QStringList fields;
    const qsizetype n = record.size();
    qsizetype p = 0;
    while (true) {
        if (p < n && record[p] == u'"') {
            QString field;
            ++p;
            while (p < n) {
                if (record[p] == u'"') {
                    if (p + 1 < n && record[p + 1] == u'"') {
                        field += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += record[p++];
            }
            // Text after the closing quote belongs to the field, as written.
            const qsizetype start = p;
            while (p < n && record[p] != u',')
                ++p;
            field += record.mid(start, p - start);
            // The export puts an apostrophe before formula-like values; here it comes off only for
            // quoted fields whose remaining text still looks like a formula, so "'abc" keeps its
            // apostrophe.
            if (field.startsWith(u'\'') && LooksLikeFormula(field)) field.remove(0, 1);
            fields.append(field);
        } else {
            const qsizetype start = p;
            while (p < n && record[p] != u',')
                ++p;
            fields.append(record.mid(start, p - start).toString());
        }
        if (p >= n) break;
        ++p;  // the comma: a field follows, empty at the end
    }
    return fields;
}

void TybCVSFile::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw EReadError(file.errorString());
    bytes_.clear();
    records_.clear();
    // Only where the records start is noted here; a row is decoded and split when asked for.
    // A line break inside a quoted field belongs to the record. The bytes looked at (quote,
    // comma, line breaks, blanks) stand for themselves in GBK and UTF-8 alike: neither uses
    // them inside a character.
    enum { FieldStart, Unquoted, Quoted, AfterQuote } state = FieldStart;
    // start is the byte where the current record begins. blank stays true until a byte above space
    // appears, so lines of only spaces or tabs add no record, while a line of commas does.
    qsizetype start = 0;
    bool blank = true;
    // Set after a CR, so that an LF right after it moves start instead of ending an empty record:
    // CRLF is one break.
    bool afterCr = false;
    const auto endRecord = [&](qsizetype end) {
        if (!blank) {
            records_.push_back({start, end - start});
            // records_ includes the header, so more than kMaxImportRows + 1 entries means too many
            // data rows. The throw comes during the read, so an oversized file stops early.
            if (records_.size() > std::size_t{kMaxImportRows} + 1)
                throw Exception(TooManyRowsText());
        }
        start = end + 1;
        blank = true;
        state = FieldStart;
    };
    constexpr qsizetype kBlockSize = qsizetype{1} << 20;
    // With one spare byte, the read after the last data finds room and returns 0 without growing
    // the buffer.
    bytes_.reserve(file.size() + 1);  // the last read finds the end
    bool hasByteOrderMark = false;
    // The UTF-8 check goes along with the reading, over the records complete so far: a
    // record starts after a line break, which is never inside a character.
    bool validUtf8 = true;
    bool hasLongSequence = false;  // a lead byte of three or four
    qsizetype checked = 0;
    // Once invalid, the text stays invalid and later parts are not examined. Bytes of 0xE0 and
    // above can only be lead bytes of three- or four-byte sequences in valid UTF-8, so
    // hasLongSequence only matters when validUtf8 holds.
    const auto checkUtf8 = [&](qsizetype upTo) {
        if (validUtf8 && upTo > checked) {
            const QByteArrayView part = QByteArrayView(bytes_).sliced(checked, upTo - checked);
            validUtf8 = part.isValidUtf8();
            hasLongSequence = hasLongSequence || std::any_of(part.begin(), part.end(), [](char c) {
                                  return static_cast<uchar>(c) >= 0xE0;
                              });
        }
        checked = std::max(checked, upTo);
    };
    // A quoted field may hold line breaks. A quote that runs over line breaks and is never
    // closed, or closed by a quote with text behind it (a later field's opening quote), was a
    // stray one: its record ends with its own line, and the rows after it are read as usual.
    qsizetype quoteOpenedAt = 0;
    bool quoteSpansLines = false;
    // quoteSpansLines is set only after a CR or LF follows the opening quote, so this forward
    // search always stops inside the buffer. The caller resumes at the returned break, and afterCr
    // absorbs an LF that follows a CR.
    const auto endAtOpeningLine = [&] {
        const char* data = bytes_.constData();
        qsizetype lineEnd = quoteOpenedAt;
        while (data[lineEnd] != '\n' && data[lineEnd] != '\r')
            ++lineEnd;
        endRecord(lineEnd);
        afterCr = data[lineEnd] == '\r';
        return lineEnd;
    };
    // Inside quotes only a quote changes state. After a closing quote, a second quote reopens the
    // field as a doubled quote and keeps quoteOpenedAt. For the lines a,"b then c,d then e,"f"g,
    // the f after the quote that closes a span ends the first record at a,"b, and scanning goes on
    // from c,d. On e,"f"g the quote never spans a line, so the g is read as ordinary field text.
    const auto scan = [&](qsizetype from, qsizetype to) {
        const char* data = bytes_.constData();
        for (qsizetype at = from; at < to; ++at) {
            const auto c = static_cast<uchar>(data[at]);
            // exchange clears the flag on every byte, so only the byte right after a CR is tested
            // for LF.
            if (std::exchange(afterCr, false) && c == '\n') {
                start = at + 1;
                continue;
            }
            if (state == Quoted) {
                if (c == '"')
                    state = AfterQuote;
                else if (c == '\n' || c == '\r')
                    quoteSpansLines = true;
                continue;
            }
            if (state == AfterQuote && quoteSpansLines && c != ',' && c != '"' && c != '\n' &&
                c != '\r') {
                at = endAtOpeningLine();
                continue;
            }
            if (c == '\n' || c == '\r') {
                endRecord(at);
                afterCr = c == '\r';
                continue;
            }
            if (c > ' ') blank = false;
            if (c == ',') {
                state = FieldStart;
            } else if (c == '"' && (state == FieldStart || state == AfterQuote)) {
                if (state == FieldStart) {
                    quoteOpenedAt = at;
                    quoteSpansLines = false;
                }
                state = Quoted;
            } else {
                state = Unquoted;
            }
        }
    };
    // The buffer doubles when full, growing by at least 1 MiB, and each read fills spare room up
    // to 1 MiB. A 3 MiB file with its 3 MiB + 1 reservation takes three full reads and then one
    // read that returns 0.
    for (qsizetype scanned = 0;;) {
        const qsizetype at = bytes_.size();
        if (bytes_.capacity() <= at) bytes_.reserve(std::max(2 * at, at + kBlockSize));
        const qsizetype block = std::min(bytes_.capacity() - at, kBlockSize);
        bytes_.resize(at + block);
        const qint64 got = file.read(bytes_.data() + at, block);
        if (got < 0) throw EReadError(file.errorString());
        bytes_.resize(at + got);
        if (got == 0) break;
        // Checked only before anything has been scanned; both the scan and the first record then
        // start after the three bytes, so the mark never reaches the header text.
        if (scanned == 0 && bytes_.size() >= 3 && bytes_.startsWith("\xEF\xBB\xBF")) {
            hasByteOrderMark = true;
            scanned = start = 3;
        }
        scan(scanned, bytes_.size());
        scanned = bytes_.size();
        // Validation stops at the start of the unfinished record, so a character split across two
        // blocks is judged only once the next block completes it.
        checkUtf8(start);
        // ImportCSV sets this hook to OnBlockRead before loading, so it runs once per block read.
        if (blockRead_) blockRead_();
    }
    // Open at the end: the quote ends with its line (on the last line, with the file).
    while (state == Quoted && quoteSpansLines)
        scan(endAtOpeningLine() + 1, bytes_.size());
    // Ends a last line that has no trailing break; a blank tail adds nothing.
    endRecord(bytes_.size());
    // Raised when no line holds anything, not even a header.
    if (records_.empty()) throw Exception(QStringLiteral("文件内容为空"));
    checkUtf8(bytes_.size());
    // GBK text can form valid UTF-8 by chance, but only in two-byte sequences; Chinese in
    // UTF-8 takes three bytes a character, accented Latin letters two. Plain ASCII reads
    // alike either way.
    utf8_ =
        hasByteOrderMark || (validUtf8 && (hasLongSequence || OnlyLatinLettersBeyondAscii(bytes_)));
    // Row(-1) is the header line, decoded with the encoding just chosen.
    SetColumnNames(Row(-1));
}

void TybCVSFile::ExportDataSet(TDataSet& dataSet, const QString& fileName,
                               const TybProgressEvent& progress) {
    if (OpenElsewhere(fileName)) throw Exception(kFileOpenElsewhere);
    // The columns follow this fixed order (Sex before Mobile), not the data set's field order, and
    // line up one to one with the header text below.
    static constexpr std::array<std::u16string_view, 10> kFields = {
        u"FullName", u"NickName", u"Sex",        u"Mobile", u"Phone",
        u"Birthday", u"Company",  u"Department", u"Duty",   u"Comment"};
    std::array<TField*, kFields.size()> fields{};
    for (std::size_t i = 0; i < kFields.size(); ++i)
        fields[i] = &dataSet.FieldByName(QStringView(kFields[i]));
    QString text = QStringLiteral("姓名,昵称,性别,移动电话,固定电话,生日,公司,部门,职务,备注\r\n");
    const int total = dataSet.RecordCount();
    if (progress) progress(total, 0);
    int done = 0;
    QStringList values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        values.clear();
        for (TField* field : fields) {
            // Dates are written as yyyy-mm-dd, and an empty date becomes an empty cell.
            if (field->DataType() == ftDate || field->DataType() == ftDateTime)
                values.append(field->IsNull() ? QString()
                                              : FormatDateTime(u"yyyy-mm-dd", field->AsDateTime()));
            else
                values.append(field->AsString());
        }
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0) text += u',';
            const QString& value = values[i];
            // The apostrophe keeps a spreadsheet from evaluating the value; SplitRecord removes it
            // when the file is imported again. Each row ends with CRLF.
            text +=
                LooksLikeFormula(value) ? CommaTextItem(u'\'' + value, true) : CommaTextItem(value);
        }
        text += u"\r\n";
        if (progress) progress(total, ++done);
    }
    // GBK as other programs expect; text it can't hold goes out as UTF-8 behind a byte-order
    // mark, which spreadsheets and the import read, rather than as '?'.
    WriteWhole(fileName, GbkCanEncode(text) ? toGbk(text) : "\xEF\xBB\xBF" + text.toUtf8());
}

int TybXLSFile::RowCount() const {
    // Before LoadFromFile there are no rows; after it, every sheet row but the header counts.
    return loaded_ ? static_cast<int>(rows_.size()) - 1 : 0;
}

QStringList TybXLSFile::Row(int index) {
    // -1 is the header row.
    if (!loaded_ || index < -1 || index >= RowCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // Valid indexes run from -1 to RowCount() - 1 and map to rows_[index + 1].
    return rows_[static_cast<std::size_t>(index + 1)];
}

void TybXLSFile::LoadFromFile(const QString& fileName) {
    // A second load is ignored. loaded_ is set only after ReadXlsSheet returns, so a throw leaves
    // the file unloaded.
    if (loaded_) return;
    rows_ = ReadXlsSheet(fileName);
    loaded_ = true;
    SetColumnNames(rows_.front());
}

void TybXLSFile::ExportDataSet(TDataSet& dataSet, const QString& fileName,
                               const TybProgressEvent& progress) {
    TXlsSheet sheet;
    sheet.Name = QStringLiteral("BrellowQuillet");
    std::vector<TField*> fields;
    QStringList header;
    // Writes every field in the data set's own order, each headed by its display label.
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        fields.push_back(&dataSet.Field(i));
        header.append(dataSet.Field(i).DisplayLabel());
    }
    sheet.Rows.push_back(header);
    AppendRecords(sheet, dataSet, fields, progress);
    WriteWhole(fileName, BuildXlsWorkbook(sheet));
}

void TybXLSFile::ExportColumns(TDataSet& dataSet, const QString& columns,
                               const TybProgressEvent& progress, const QString& fileName) {
    TXlsSheet sheet;
    // columns is comma text of field names. An unknown name keeps its own text as the header and
    // blank cells below it. Empty columns writes a workbook whose sheet has no rows.
    if (!columns.isEmpty()) {
        const QStringList entries = SetCommaText(columns);
        std::vector<TField*> fields;
        QStringList header;
        for (const QString& entry : entries) {
            TField* field = dataSet.FindField(entry);
            fields.push_back(field);
            header.append(field ? field->DisplayLabel() : entry);
        }
        sheet.Rows.push_back(header);
        AppendRecords(sheet, dataSet, fields, progress);
    }
    WriteWhole(fileName, BuildXlsWorkbook(sheet));
}

void ImportTabularFile(TybCustomFile& file, TybImportedData& data, const QStringList& fieldMap,
                       const TybProgressEvent& progress) {
    struct TEntry {
        QString Field;
        int Column;
        bool IsSex;
    };
    std::vector<TEntry> entries;
    // An entry "Mobile=Column3" maps field Mobile to the column named Column3. An entry without
    // '=' gets column -1 and never yields text. IsSex is worked out once per entry rather than per
    // row.
    for (const QString& item : fieldMap) {
        const qsizetype eq = item.indexOf(u'=');
        const QString field = eq < 0 ? item : item.left(eq);
        const QString column = eq < 0 ? QString() : item.mid(eq + 1);
        entries.push_back(
            {field, file.IndexOfColumn(column), field.compare(u"Sex", Qt::CaseInsensitive) == 0});
    }
    FillRecords(data, file.RowCount(), progress, [&](int i) -> std::optional<TFieldTexts> {
        const QStringList row = file.Row(i);
        if (std::all_of(row.begin(), row.end(), IsBlankText)) return std::nullopt;
        TFieldTexts texts;
        for (const TEntry& entry : entries) {
            // A column beyond a short row's end reads as empty text.
            QString text = entry.Column >= 0 && entry.Column < row.size()
                               ? row[entry.Column].trimmed()
                               : QString();
            if (text.isEmpty()) continue;
            // Any value other than the two accepted ones is emptied but still passed on, so the
            // Sex field is set empty.
            if (entry.IsSex && text != u"男" && text != u"女") text.clear();
            texts.emplace_back(entry.Field, text);
        }
        return texts;
    });
}

// ---------------------------------------------------------------------------------------
// Windows Address Book

namespace {

// Open always throws its not-installed text, and Contents and Properties return nothing.
// TybWABFile::Open has made the copy by then, and the copy is deleted when that file object is
// destroyed.
class TWab32Source : public IWabSource {
public:
    void Open(const QString&) override {
        throw Exception(QStringLiteral("本机没有安装Windows 通讯薄"));
    }
    std::vector<TWabContentsRow> Contents() override { return {}; }
    std::vector<TWabProperty> Properties(const QByteArray&) override { return {}; }
};

}  // namespace

std::unique_ptr<IWabSource> CreateWab32Source() {
    return std::make_unique<TWab32Source>();
}

std::unique_ptr<IOutlookContacts> CreateOutlookContacts() {
    // The automation server "Outlook.Application" is not registered on this system.
    throw EOleSysError(QStringLiteral("Invalid class string"));
}

// A PT_I2 value is read as gender: 1 gives 女, 2 gives 男, and anything else gives empty. Byte
// strings decode as GBK. A PT_SYSTIME wall time is taken as UTC and shown in local time. Empty
// results are dropped by Read.
QString WabValueToText(const TWabProperty& property) {
    const QVariant& v = property.Value;
    switch (property.Type) {
        case PT_I2:
            switch (v.toInt()) {
                case 1:
                    return QStringLiteral("女");
                case 2:
                    return QStringLiteral("男");
                default:
                    return {};
            }
        case PT_ERROR:
            return {};
        case PT_LONG:
            return QString::number(v.toInt());
        case PT_R4:
        case PT_DOUBLE:
            return FloatToStr(v.toDouble());
        case PT_BOOLEAN:
            return QString::number(v.toBool() ? 1 : 0);
        case PT_STRING8:
            return v.typeId() == QMetaType::QByteArray ? fromGbk(v.toByteArray()) : v.toString();
        case PT_SYSTIME: {
            const QDateTime t = v.toDateTime();
            const QDateTime utc(t.date(), t.time(), QTimeZone::utc());
            return DateTimeToStr(FromQDateTime(utc.toLocalTime()));
        }
        case PT_BINARY: {
            const QByteArray bytes = v.toByteArray();
            QString text = QStringLiteral("[Binary - Size: %1 bytes]").arg(bytes.size());
            // Four bytes are read little-endian as eight hex digits: bytes 78 56 34 12 give
            // "[Binary - Size: 4 bytes] (12345678)".
            if (bytes.size() == 4) {
                quint32 n = 0;
                for (int i = 3; i >= 0; --i)
                    n = (n << 8) | static_cast<quint8>(bytes[i]);
                text += QStringLiteral(" (%1)").arg(n, 8, 16, QChar(u'0'));
            }
            return text;
        }
        default:
            return QStringLiteral("[Unknown type %1]").arg(property.Type, 0, 16);
    }
}

TybWABFile::TybWABFile(std::unique_ptr<IWabSource> source) : source_(std::move(source)) {}

TybWABFile::~TybWABFile() {
    // Deletes any working copy still left on disk.
    Close();
}

void TybWABFile::Open(const QString& fileName) {
    // Drops any earlier copy, so opening twice leaves only one file in the temporary folder.
    Close();
    // A private copy in the temporary folder: nothing beside the user's file is touched.
    QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("ybwab-XXXXXX.wab")));
    // The copy has to outlive this QTemporaryFile object so the source can open it by name; Close
    // deletes it.
    copy.setAutoRemove(false);
    QFile source(fileName);
    if (!copy.open() || !source.open(QIODevice::ReadOnly)) {
        // When the copy failed to open, the reason is the copy's; otherwise it is the source's,
        // and the empty copy is removed.
        const QString reason = copy.isOpen() ? source.errorString() : copy.errorString();
        if (copy.isOpen()) copy.remove();
        throw EReadError(reason);
    }
    workingCopy_ = copy.fileName();
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        // An empty chunk before atEnd means the read failed. The copy is closed before Close
        // removes it.
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) {
            const QString reason = copy.errorString();
            copy.close();
            Close();
            throw EWriteError(reason);
        }
    }
    copy.close();
    // The source opens the copy only once the copy is complete and closed.
    source_->Open(workingCopy_);
}

void TybWABFile::Close() {
    // An empty workingCopy_ makes repeated calls, as from the destructor after a failed Open, do
    // nothing.
    if (workingCopy_.isEmpty()) return;
    QFile::remove(workingCopy_);
    workingCopy_.clear();
}

void TybWABFile::Read(TybImportedData& data, const TybProgressEvent& progress) {
    struct TMapping {
        quint32 Tag;
        const char16_t* Field;
    };
    // Four telephone tags all feed Phone and are set in table order, so the last present one wins:
    // a business number overrides a home number.
    static constexpr std::array<TMapping, 13> kTable = {{
        {PR_DISPLAY_NAME, u"FullName"},
        {PR_NICKNAME, u"NickName"},
        {PR_MOBILE_TELEPHONE_NUMBER, u"Mobile"},
        {PR_GENDER, u"Sex"},
        {PR_BIRTHDAY, u"Birthday"},
        {PR_HOME2_TELEPHONE_NUMBER, u"Phone"},
        {PR_HOME_TELEPHONE_NUMBER, u"Phone"},
        {PR_BUSINESS2_TELEPHONE_NUMBER, u"Phone"},
        {PR_BUSINESS_TELEPHONE_NUMBER, u"Phone"},
        {PR_COMPANY_NAME, u"Company"},
        {PR_DEPARTMENT_NAME, u"Department"},
        {PR_TITLE, u"Duty"},
        {PR_COMMENT, u"Comment"},
    }};
    // Rows of any other object type produce no record but still count toward progress.
    constexpr int kMailUser = 6;
    const std::vector<TWabContentsRow> rows = source_->Contents();
    FillRecords(data, static_cast<int>(rows.size()), progress,
                [&](int i) -> std::optional<TFieldTexts> {
                    if (rows[i].ObjectType != kMailUser) return std::nullopt;
                    const std::vector<TWabProperty> props = source_->Properties(rows[i].EntryId);
                    TFieldTexts texts;
                    // Texts follow the table's order, not the order of the properties, and a tag
                    // that appears twice contributes twice.
                    for (const TMapping& m : kTable)
                        for (const TWabProperty& p : props) {
                            if (p.Tag != m.Tag) continue;
                            QString text = WabValueToText(p);
                            if (!text.isEmpty())
                                texts.emplace_back(QString::fromUtf16(m.Field), std::move(text));
                        }
                    return texts;
                });
}

// ---------------------------------------------------------------------------------------
// The facade

void TybAddressBookImport::ImportCSV(const QString& fileName, const QStringList& fieldMap) {
    Wrapped(u"CSV文件“%s”导入失败，%s", fileName, [&] {
        CheckExists(fileName);
        TybCVSFile file;
        // The hook is set before loading, so it sees every block read.
        file.SetBlockRead(OnBlockRead);
        file.LoadFromFile(fileName);
        ImportTabularFile(file, data_, fieldMap, OnProgress);
    });
}

void TybAddressBookImport::ImportXLS(const QString& fileName, const QStringList& fieldMap) {
    Wrapped(u"Excel文件“%s”导入失败，%s", fileName, [&] {
        CheckExists(fileName);
        TybXLSFile file;
        file.LoadFromFile(fileName);
        ImportTabularFile(file, data_, fieldMap, OnProgress);
    });
}

void TybAddressBookImport::ImportWAB(const QString& fileName) {
    Wrapped(u"WAB文件“%s”导入失败，%s", fileName, [&] {
        CheckExists(fileName);
        TybWABFile file(CreateWab32Source());
        file.Open(fileName);
        file.Read(data_, OnProgress);
    });
}

void TybAddressBookImport::ImportDefaultWAB() {
    TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
    QString fileName;
    // The key's default value holds the path. A missing key or an empty value leads to the
    // not-found text below, raised without the file wrapping that ImportWAB adds.
    if (registry.OpenKeyReadOnly(u"\\Software\\Microsoft\\WAB\\WAB4\\Wab File Name"))
        fileName = registry.ReadString(u"");
    if (fileName.isEmpty()) throw Exception(QStringLiteral("找不到Windows 通讯薄文件"));
    ImportWAB(fileName);
}

void TybAddressBookImport::ImportOutlook() {
    // A failure to get the contacts is raised as the not-installed text and then prefixed by the
    // outer catch. An EOleSysError from a later call gets the outer catch's own text.
    try {
        std::unique_ptr<IOutlookContacts> contacts;
        try {
            contacts = OutlookSource();
        } catch (const EOleSysError&) {
            throw Exception(QStringLiteral("Office Outlook未正确安装"));
        }
        // Phones behave as in the .wab reader, where the last present one wins; Sex and Comment
        // are not read here.
        static const std::array<std::pair<QStringView, QStringView>, 11> kProperties = {{
            {u"FullName", u"FullName"},
            {u"NickName", u"NickName"},
            {u"MobileTelephoneNumber", u"Mobile"},
            {u"Birthday", u"Birthday"},
            {u"Home2TelephoneNumber", u"Phone"},
            {u"HomeTelephoneNumber", u"Phone"},
            {u"Business2TelephoneNumber", u"Phone"},
            {u"BusinessTelephoneNumber", u"Phone"},
            {u"CompanyName", u"Company"},
            {u"Department", u"Department"},
            {u"Title", u"Duty"},
        }};
        FillRecords(data_, contacts->Count(), OnProgress, [&](int i) -> std::optional<TFieldTexts> {
            TFieldTexts texts;
            for (const auto& [property, field] : kProperties) {
                // Contacts are numbered from 1, hence i + 1.
                const QVariant value = contacts->Property(i + 1, property.toString());
                // Date values are formatted as dates and everything else as text; empty texts are
                // dropped.
                QString text = value.typeId() == qMetaTypeId<TDateTime>()
                                   ? DateToStr(value.value<TDateTime>())
                                   : value.toString();
                if (!text.isEmpty()) texts.emplace_back(field.toString(), std::move(text));
            }
            return texts;
        });
    } catch (const EOleSysError&) {
        throw Exception(QStringLiteral("联系人导入失败，Office Outlook未正确安装"));
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("联系人导入失败，") + e.Message());
    }
}

std::unique_ptr<TClientDataSet> TybAddressBookImport::PreviewCSV(const QString& fileName,
                                                                 int limit) const {
    // A preview fails with the same text as the matching import.
    return PreviewFile<TybCVSFile>(u"CSV文件“%s”导入失败，%s", fileName, limit);
}

std::unique_ptr<TClientDataSet> TybAddressBookImport::PreviewXLS(const QString& fileName,
                                                                 int limit) const {
    return PreviewFile<TybXLSFile>(u"Excel文件“%s”导入失败，%s", fileName, limit);
}

void TybAddressBookImport::ExportCSV(const QString& fileName, TDataSet& dataSet) const {
    Wrapped(u"导出CSV文件“%s”失败，%s", fileName,
            [&] { TybCVSFile().ExportDataSet(dataSet, fileName, OnProgress); });
}

void TybAddressBookImport::ExportXLS(const QString& fileName, TDataSet& dataSet,
                                     const QString& columns) const {
    // Only the listed columns are written, through ExportColumns.
    Wrapped(u"导出Excel文件“%s”失败，%s", fileName,
            [&] { TybXLSFile().ExportColumns(dataSet, columns, OnProgress, fileName); });
}

}  // namespace yb
