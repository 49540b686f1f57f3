#pragma once

// Contact files: CSV and Excel readers and writers, the Windows Address Book and Outlook
// readers, and the table of imported contacts they fill.

#include "platform/data/DBClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace yb {

class TDataSet;

// Progress of a long operation: (total, position), position 0 before the first record.
using TybProgressEvent = std::function<void(int total, int position)>;

// The sink of imported records.
class TybImportedData {
public:
    virtual ~TybImportedData() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Clear() = 0;
    // Room for `count` records in all before they are appended one by one.
    virtual void ReserveRecords(int count) = 0;
    virtual void Append() = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    // A date field takes the text's date when it parses to a day after 1899-12-30, else
    // stays Null; other fields take the text as it is.
    virtual void SetFieldText(const QString& fieldName, const QString& text) = 0;
};

bool IsDateField(const TField& field);
// An imported date: the text's date when it reads as one after 1899-12-30, else empty.
void SetImportedDate(TField& field, const QString& text);

// Over a dataset given at construction; the update bracket disables the dataset's controls.
class TybImportedDataSet : public TybImportedData {
public:
    explicit TybImportedDataSet(TDataSet& dataSet) : dataSet_(&dataSet) {}
    void BeginUpdate() override;
    void EndUpdate() override;
    void ReserveRecords(int count) override;
    void Append() override;
    void Post() override;
    void Cancel() override;
    void SetFieldText(const QString& fieldName, const QString& text) override;
    TDataSet& DataSet() const { return *dataSet_; }

private:
    TDataSet* dataSet_;
};

namespace detail {
struct TybOwnedClientDataSet {
    TClientDataSet Owned;
};
}  // namespace detail

// The table of imported contacts: FullName, NickName, Mobile, Sex, Birthday, Phone, Company,
// Department, Duty, Comment.
class TybImportedCDSData : private detail::TybOwnedClientDataSet, public TybImportedDataSet {
public:
    TybImportedCDSData();
    void Clear() override;
    TClientDataSet& Data() { return Owned; }
    const TClientDataSet& Data() const { return Owned; }
};

// A file of rows under a header row.
class TybCustomFile {
public:
    virtual ~TybCustomFile() = default;
    virtual int RowCount() const = 0;
    // The row's texts in column order.
    virtual QStringList Row(int index) = 0;
    virtual void LoadFromFile(const QString& fileName) = 0;
    virtual void ExportDataSet(TDataSet& dataSet, const QString& fileName,
                               const TybProgressEvent& progress) = 0;

    const QStringList& ColumnNames() const { return columnNames_; }
    // The column of that name, case ignored; -1 when there is none.
    int IndexOfColumn(QStringView name) const;

protected:
    // Names from the header cells: trimmed, an empty one "F<column>", at most 15 characters,
    // a repeated one "F<column>"; columns counted from 1.
    void SetColumnNames(const QStringList& headerCells);

private:
    QStringList columnNames_;
};

// The most rows an import takes: a file with more is refused with TooManyRowsText().
inline constexpr int kMaxImportRows = 1'000'000;
// Format("文件的记录数超过了通讯录的上限 %d", kMaxImportRows).
QString TooManyRowsText();

// Comma-separated text with a header line: UTF-8 after a byte-order mark or when the bytes
// are valid UTF-8 holding a character of three or more bytes (or, beyond ASCII, only accented
// Latin letters beside plain ones), else GBK. Written in GBK, or in UTF-8 behind a byte-order
// mark when GBK can't hold the text.
class TybCVSFile : public TybCustomFile {
public:
    int RowCount() const override;
    // Decoded and split when asked for.
    QStringList Row(int index) override;
    // Reads the file block by block, noting where its records start; refuses a file of more
    // than kMaxImportRows rows as soon as it gets there.
    void LoadFromFile(const QString& fileName) override;
    // Called after every block LoadFromFile reads (a megabyte), so that a window can look at
    // its events while a large file comes in.
    void SetBlockRead(std::function<void()> blockRead) { blockRead_ = std::move(blockRead); }
    // The ten contact fields under the fixed captions; refuses a target open elsewhere. A
    // text a spreadsheet would take for a formula (see LooksLikeFormula) is written quoted
    // behind one more single quote.
    void ExportDataSet(TDataSet& dataSet, const QString& fileName,
                       const TybProgressEvent& progress) override;

    // Fields of one record: separated by commas; a field starting with a double quote ends
    // at its closing quote, keeps commas and line breaks, and reads "" as one quote. A
    // quoted field that LooksLikeFormula loses its first single quote (the export's).
    static QStringList SplitRecord(QStringView record);
    // Starts, after any single quotes, with = + - @, a tab or a carriage return.
    static bool LooksLikeFormula(QStringView text);

private:
    struct TSpan {
        qsizetype Start;
        qsizetype Length;
    };
    QByteArray bytes_;
    bool utf8_ = false;
    std::vector<TSpan> records_;
    std::function<void()> blockRead_;
};

// The first sheet of an Excel 97-2003 workbook; loads once.
class TybXLSFile : public TybCustomFile {
public:
    TybXLSFile() = default;

    int RowCount() const override;
    QStringList Row(int index) override;
    // The workbook is decoded by the program ybXlsReader beside the library, in a process of
    // its own under memory and time limits: a damaged file raises a failure text here.
    void LoadFromFile(const QString& fileName) override;
    // Sheet "BrellowQuillet": every field's display label, then every field's text per record.
    void ExportDataSet(TDataSet& dataSet, const QString& fileName,
                       const TybProgressEvent& progress) override;

    // A non-empty column list (comma text of field names): the header row gets per entry the
    // field's display label, or the entry itself when the dataset has no such field; each
    // record from the first gets the texts of the entries that are fields, under their
    // headers. An empty list writes the empty workbook. The file is replaced only once it is
    // written completely.
    void ExportColumns(TDataSet& dataSet, const QString& columns, const TybProgressEvent& progress,
                       const QString& fileName);

private:
    bool loaded_ = false;
    // The used range of the first sheet, the header row first.
    std::vector<QStringList> rows_;
};

// Fills the sink from the file's rows; the map's entries are field=column.
void ImportTabularFile(TybCustomFile& file, TybImportedData& data, const QStringList& fieldMap,
                       const TybProgressEvent& progress);

// A Windows Address Book as its library presents it.
struct TWabContentsRow {
    QByteArray EntryId;
    int ObjectType = 0;  // 6: a mail user
};
struct TWabProperty {
    quint32 Tag = 0;  // the property tag, its type in the low word
    quint16 Type = 0;
    QVariant Value;  // integers, doubles, bool, QByteArray (strings, binary), QDateTime (UTC)
};
class IWabSource {
public:
    virtual ~IWabSource() = default;
    virtual void Open(const QString& fileName) = 0;
    virtual std::vector<TWabContentsRow> Contents() = 0;
    virtual std::vector<TWabProperty> Properties(const QByteArray& entryId) = 0;
};
// The address-book library: not installed on this system.
std::unique_ptr<IWabSource> CreateWab32Source();

// Property types and tags read.
inline constexpr quint16 PT_I2 = 0x0002;
inline constexpr quint16 PT_LONG = 0x0003;
inline constexpr quint16 PT_R4 = 0x0004;
inline constexpr quint16 PT_DOUBLE = 0x0005;
inline constexpr quint16 PT_ERROR = 0x000A;
inline constexpr quint16 PT_BOOLEAN = 0x000B;
inline constexpr quint16 PT_STRING8 = 0x001E;
inline constexpr quint16 PT_SYSTIME = 0x0040;
inline constexpr quint16 PT_BINARY = 0x0102;
inline constexpr quint32 PR_DISPLAY_NAME = 0x3001001E;
inline constexpr quint32 PR_NICKNAME = 0x3A4F001E;
inline constexpr quint32 PR_MOBILE_TELEPHONE_NUMBER = 0x3A1C001E;
inline constexpr quint32 PR_GENDER = 0x3A4D0002;
inline constexpr quint32 PR_BIRTHDAY = 0x3A420040;
inline constexpr quint32 PR_HOME2_TELEPHONE_NUMBER = 0x3A2F001E;
inline constexpr quint32 PR_HOME_TELEPHONE_NUMBER = 0x3A09001E;
inline constexpr quint32 PR_BUSINESS2_TELEPHONE_NUMBER = 0x3A1B001E;
inline constexpr quint32 PR_BUSINESS_TELEPHONE_NUMBER = 0x3A08001E;
inline constexpr quint32 PR_COMPANY_NAME = 0x3A16001E;
inline constexpr quint32 PR_DEPARTMENT_NAME = 0x3A18001E;
inline constexpr quint32 PR_TITLE = 0x3A17001E;
inline constexpr quint32 PR_COMMENT = 0x3004001E;

// A property value as the import stores it.
QString WabValueToText(const TWabProperty& property);

// One address-book file, read from a private copy that lives while the file is open.
class TybWABFile {
public:
    explicit TybWABFile(std::unique_ptr<IWabSource> source);
    ~TybWABFile();
    TybWABFile(const TybWABFile&) = delete;
    TybWABFile& operator=(const TybWABFile&) = delete;

    void Open(const QString& fileName);
    void Read(TybImportedData& data, const TybProgressEvent& progress);
    void Close();
    const QString& WorkingCopy() const { return workingCopy_; }

private:
    std::unique_ptr<IWabSource> source_;
    QString workingCopy_;
};

// Outlook's contacts folder as automation presents it; items count from 1.
YB_DECLARE_EXCEPTION(EOleSysError, Exception);
class IOutlookContacts {
public:
    virtual ~IOutlookContacts() = default;
    virtual int Count() = 0;
    virtual QVariant Property(int item, const QString& name) = 0;
};
// Automation of Outlook: not available on this system (raises EOleSysError).
std::unique_ptr<IOutlookContacts> CreateOutlookContacts();

class TybAddressBookImport {
public:
    TybProgressEvent OnProgress;
    // Called after every block of a CSV file read (see TybCVSFile::SetBlockRead).
    std::function<void()> OnBlockRead;
    // Where ImportOutlook finds the contacts.
    std::function<std::unique_ptr<IOutlookContacts>()> OutlookSource = CreateOutlookContacts;

    // Column captions of other programs and the fields they stand for.
    static constexpr std::array<std::u16string_view, 28> CaptionSynonyms = {
        u"姓名=FullName",      u"昵称=NickName",       u"手机=Mobile",
        u"备用手机=Mobile",    u"常用手机=Mobile",     u"移动电话=Mobile",
        u"性别=Sex",           u"生日=Birthday",       u"家庭电话2=Phone",
        u"家庭电话1=Phone",    u"办公电话2=Phone",     u"办公电话1=Phone",
        u"其它电话=Phone",     u"家庭电话=Phone",      u"小灵通=Phone",
        u"工作电话=Phone",     u"住宅电话=Phone",      u"业务电话=Phone",
        u"固定电话=Phone",     u"公司=Company",        u"公司名称=Company",
        u"部门=Department",    u"部门名称=Department", u"职位=Duty",
        u"职务名称=Duty",      u"职务=Duty",           u"附注=Comment",
        u"简介与备注=Comment",
    };

    TClientDataSet& Data() { return data_.Data(); }

    // Each raises its failure text with the file name and the reason.
    void ImportCSV(const QString& fileName, const QStringList& fieldMap);
    void ImportXLS(const QString& fileName, const QStringList& fieldMap);
    void ImportWAB(const QString& fileName);
    void ImportDefaultWAB();
    void ImportOutlook();
    std::unique_ptr<TClientDataSet> PreviewCSV(const QString& fileName, int limit) const;
    std::unique_ptr<TClientDataSet> PreviewXLS(const QString& fileName, int limit) const;
    void ExportCSV(const QString& fileName, TDataSet& dataSet) const;
    // Raises "导出Excel文件“<file>”失败，<reason>" when the export fails.
    void ExportXLS(const QString& fileName, TDataSet& dataSet, const QString& columns) const;

private:
    TybImportedCDSData data_;
};

}  // namespace yb
