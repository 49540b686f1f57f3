#pragma once

// The import and export wizard: contacts read from CSV and Excel files (and, on old Windows,
// the address book and Outlook) are mapped to the address book's fields, checked and saved
// into the address book or handed to the send window as receivers; the address book is
// exported to CSV or Excel.
//
// The rules of the wizard (types, pages, mapping, checks, the save in batches, the export
// name) are free functions over datasets and a store, so they run without a window.

#include "client/messaging/contacts/uSmsContactor.h"
#include "client/messaging/importexport/ybAddressBookImport.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"
#include "platform/win/ScopedOverride.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Ui {
class TfmImportExport;
}

namespace yb {

class TSMSDbGrid;

// ---- Action types ----

struct TImportExportType {
    int Number;
    const char16_t* Text;
    const char16_t* Description;
};

// The seven types in number order.
std::span<const TImportExportType> ImportExportTypes();

// The major version of Windows the wizard asks for; this platform answers 6.
int WindowsMajorVersion();
class ScopedWindowsMajorVersion : public TScopedOverride<std::optional<int>> {
public:
    explicit ScopedWindowsMajorVersion(int version);
};

// How long the wizard's loops run between two looks at the window's events, in ms (30);
// tests make it 0, a look at every step.
int EventSliceMs();
class ScopedEventSliceMs : public TScopedOverride<std::optional<int>> {
public:
    explicit ScopedEventSliceMs(int ms);
};

// How many imported records the result grid reads between two looks at the window's events
// (10,000); tests make it small. Taken when the window is made.
int ResultLoadSliceRecords();
class ScopedResultLoadSliceRecords : public TScopedOverride<std::optional<int>> {
public:
    explicit ScopedResultLoadSliceRecords(int records);
};

// Allowed types as bit masks over the type numbers.
int SaveModeTypeMask(int windowsMajor);
int ReceiverModeTypeMask(int windowsMajor);
// The types of the mask in number order.
std::vector<int> AllowedTypes(int mask);

inline constexpr int kTypeImportXLS = 0;
inline constexpr int kTypeImportCSV = 1;
inline constexpr int kTypeImportWAB = 2;
inline constexpr int kTypeImportDefaultWAB = 3;
inline constexpr int kTypeImportOutlook = 4;
inline constexpr int kTypeExportXLS = 5;
inline constexpr int kTypeExportCSV = 6;

bool IsExportType(int type);
// Types 0 and 1: the file page shows the mapping.
bool HasMapping(int type);
// Types with a file page: all but 3 and 4.
bool HasFilePage(int type);

// ---- Pages and buttons ----

enum class TWizardPage { Type, File, Progress, Result };

// From the type page: the file page, or the progress page for the types that import at once.
TWizardPage PageAfterType(int type);
TWizardPage PreviousPage(TWizardPage page, int type);
bool PrevEnabled(TWizardPage page);
bool NextEnabled(TWizardPage page, int resultRows);
QString NextCaption(TWizardPage page, bool receiverMode);
// The label of the file page.
QString FileLabel(int type);
// The dialog's filter for the type.
QString FileFilter(int type);

// ---- Mapping ----

// The ten captions of the mapping rows, in order.
const QStringList& MappingCaptions();
// The contact field a caption stands for ("姓名" -> "FullName").
QString FieldOfCaption(const QString& caption);
// "FullName=姓名" ... for the contact reader's display labels.
const QStringList& FieldCaptions();

// The column chosen for every mapping row: a column named as the row's caption (case
// ignored); for "移动电话" without one, the first column holding a valid mobile among the
// preview's rows.
QStringList AutoMapping(const QStringList& columnNames, TDataSet& preview);
// "field=column" for every row with a column.
QStringList BuildFieldMap(const QStringList& captions, const QStringList& columns);

// Raised when the map names a column the file lacks.
YB_DECLARE_EXCEPTION(EImportFormat, Exception);
inline constexpr char16_t kFormatErrorText[] = u"要导入的文件格式错误，请修正后重试！";

// Refills the contact table from the preview's rows through the map: trimmed texts, a sex
// other than "男"/"女" empty. Raises EImportFormat for a column the preview lacks.
void RefillPreview(const QStringList& fieldMap, TDataSet& preview, TDataSet& contacts);

// ---- Save ----

// The first failing reason of a row, or nothing; `collected` holds the mobiles taken so far.
std::optional<QString> SaveCheck(const QString& name, const QString& mobile, const QString& sex,
                                 const QSet<QString>& collected);

// Adds a line to the ignored rows: up to 10 lines, then "......".
void AddIgnoredLine(QStringList& ignored, const QString& line);
// The closing box text.
QString SaveDoneText(const QStringList& ignored);

inline constexpr int kSaveBatchRows = 100;

struct TSaveOptions {
    qint64 OperId = 0;
    std::optional<qint64> GroupId;
    // Called per row with (marked count - 1, index) before the row is checked, and once
    // with (max, max) on every way out.
    std::function<void(int maximum, int position)> Progress;
};

// Saves the marked records (record numbers in marking order) of the contact table:
// checked, inserted into the address book in batches of 100 with a link per new id when a
// group is given. Answers the ignored-row lines. Store failures pass to the caller.
QStringList SaveImportedContactors(TDataSet& contacts, std::span<const int> marked,
                                   const TSaveOptions& options, IContactorStore& store);

// The SQL of the wizard's reads.
QString ExportContactorsSql(qint64 operId);
QString WizardGroupsSql(qint64 operId);

// ---- Receiver result ----

// One element per marked record in marking order: name and mobile when the mobile is valid
// and not taken before, else empty.
TContactorRecs ReceiverResult(TDataSet& contacts, std::span<const int> marked,
                              const std::function<void(int maximum, int position)>& progress);

// ---- Export ----

// The name with ".xls"/".csv" when it has none; with a folder, that folder is created when
// missing; without one, the file goes into the desktop folder.
QString ExportFileName(const QString& name, int type, const QString& desktop);

// ---- The contacts of the export ----

// The operator's contacts with their captions as display labels.
class TContactorImportExport {
public:
    TClientDataSet& Data() { return data_; }
    void Open(qint64 operId, IContactorStore& store);

private:
    TClientDataSet data_;
};

// ---- The window ----

class TfmImportExport : public TYbExceptionForm {
public:
    TfmImportExport(bool receiverMode, int typeMask, QWidget* parent = nullptr);
    ~TfmImportExport() override;

    TWizardPage Page() const;
    int CurrentType() const;
    bool Busy() const { return busy_ > 0; }
    TClientDataSet& MappingData() { return mapping_; }
    TDataSet& OriginData() { return origin_.Data(); }
    TClientDataSet& ResultData() { return import_.Data(); }
    TSMSDbGrid& dgGrdSetting();
    TSMSDbGrid& dbGrdOrigin();
    TSMSDbGrid& dbgResult();
    const QStringList& FieldMap() const { return fieldMap_; }
    const TContactorRecs& Receivers() const { return receivers_; }
    // The marked records' numbers in marking order.
    std::vector<int> MarkedRecords();

    void lstActionTypeChange();
    void btnNextClick();
    void btnPrevClick();
    void btnOpenClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnAddGroupClick();
    // The mapping changed: the map and the preview follow.
    void MappingChanged();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class TBusy;

    void showPage(TWizardPage page);
    // Once a save or a choice is done the window closes: the result grid keeps the rows it
    // shows, unchanged, rather than loading them all again because the loop moved the
    // cursor. Anything shown afterwards lets it follow its records again.
    void holdResult();
    void releaseResult();
    // The result grid reads a large import in slices; the window paints in between and
    // stays busy until every row is in.
    void loadResultRows();
    void updateButtons();
    void resetMapping();
    void loadPreview();
    // The progress bar follows the importer's (total, position).
    void followImporter();
    void runImport();
    void runExport();
    void saveRows();
    void loadGroups();
    void markAll(bool marked);
    // Lets the window repaint: at most every 30 ms, and always when `force`.
    void processEvents(bool force);
    // The same for a loop at `position` of `maximum`, also at each new fiftieth of the way
    // and at the end.
    void processLoopEvents(int maximum, int position);

    std::unique_ptr<Ui::TfmImportExport> ui_;
    bool receiverMode_;
    std::vector<int> types_;
    TybAddressBookImport import_;
    TybImportedCDSData origin_;
    TClientDataSet mapping_;
    std::unique_ptr<TClientDataSet> preview_;
    TDataSource dsMapping_;
    TDataSource dsOrigin_;
    TDataSource dsResult_;
    QStringList mappedColumns_;
    QStringList fieldMap_;
    std::vector<qint64> groupIds_;
    TContactorRecs receivers_;
    TRelayContactorStore relayStore_;
    IContactorStore* store_ = &relayStore_;
    int busy_ = 0;
    bool filling_ = false;
    bool resultHeld_ = false;
    QElapsedTimer processed_;
    qint64 loopStep_ = -1;  // the fiftieth of its way the running loop last showed
};

// The wizard in save mode: true when it ended with OK.
bool ShowImportExportWizard();
// The wizard in receiver mode: fills the records and answers true when it ended with OK.
bool SelectImportedContactors(TContactorRecs& recs);

}  // namespace yb
