/*
 * Drives a contact import and export wizard. It has a type list filtered by a bit mask, a file
 * page with a column-mapping grid and a ten-row preview, a progress page, and a result page whose
 * marked rows are saved or returned. The importer member does the reading and writing and reports
 * through callbacks; the window passes events at most once per EventSliceMs or at each fiftieth of
 * a bar, while TBusy keeps buttons and the result page disabled for the whole span. Saving checks
 * each marked row, sends good ones to the store in batches and links them to a chosen group;
 * receiver mode returns name and mobile pairs instead. The mapping is kept three ways in step: the
 * mapping dataset the grid edits, mappedColumns_ by caption index, and fieldMap_ as Field=Column
 * pairs.
 */
#include "client/messaging/importexport/fuImportExport.h"

#include "client/messaging/contacts/uSmsContactorGroupEdit.h"
#include "client/messaging/uProgress.h"
#include "client/service/uInfoBox.h"
#include "client/service/uSmsCom.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "lib/mivra/mvRuntimeIntf.h"
#include "platform/data/DataPacket.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"

#include "ui_fuImportExport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace yb {

namespace {

// Each entry's Number equals its index: ImportExportTypes()[type] is indexed by number and
// AllowedTypes tests mask bit Number, so the entries must stay in this order.
const TImportExportType kTypes[] = {
    {0, u"导入Excel格式文件", u"导入Excel格式文件"},
    {1, u"导入CSV格式文件", u"可以在Foxmail、QQ、Outlook、本程序中导出通讯录到CSV文件后再导入"},
    {2, u"导入WAB格式文件", u"导入Windows地址薄文件"},
    {3, u"导入Windows 通讯薄联系人", u"导入当前用户的Windows地址薄"},
    {4, u"导入Office Outlook联系人", u"导入当前配置的Outlook联系人"},
    {5, u"导出Excel格式文件", u"导出通讯录到Excel格式文件"},
    {6, u"导出CSV格式文件", u"导出通讯录到CSV格式文件"},
};

struct TCaptionField {
    const char16_t* Caption;
    const char16_t* Field;
};

// This order sets the mapping grid's rows and the indexes of mappedColumns_.
const TCaptionField kCaptionFields[] = {
    {u"姓名", u"FullName"},   {u"昵称", u"NickName"},   {u"性别", u"Sex"},
    {u"移动电话", u"Mobile"}, {u"固定电话", u"Phone"},  {u"生日", u"Birthday"},
    {u"公司", u"Company"},    {u"部门", u"Department"}, {u"职务", u"Duty"},
    {u"备注", u"Comment"},
};

// The window repaints and takes input at most this often while a loop runs.
constexpr int kProcessEventsMs = 30;
// A bar is also shown at each fiftieth of its way, so that a quick loop is seen moving too.
constexpr int kBarSteps = 50;
// The result grid loads this many records per slice; loadResultRows passes events between slices
// so the window keeps painting on large imports.
constexpr int kResultLoadSliceRecords = 10'000;

// Stays unset unless a scoped override sets it; EventSliceMs then falls back to kProcessEventsMs.
std::optional<int>& eventSliceOverride() {
    static std::optional<int> ms;
    return ms;
}

std::optional<int>& resultLoadSliceOverride() {
    static std::optional<int> records;
    return records;
}

std::optional<int>& windowsMajorOverride() {
    static std::optional<int> version;
    return version;
}

QString str(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The fields of a saved contact, in the insert's order.
const QStringList& savedFields() {
    // The order must match the values vector built in SaveImportedContactors, which fills the
    // insert packet's columns.
    static const QStringList fields{
        QStringLiteral("FullName"),   QStringLiteral("NickName"), QStringLiteral("Sex"),
        QStringLiteral("Mobile"),     QStringLiteral("Phone"),    QStringLiteral("Company"),
        QStringLiteral("Department"), QStringLiteral("Duty"),     QStringLiteral("Birthday"),
        QStringLiteral("Comment"),    QStringLiteral("OperId")};
    return fields;
}

// Every field is a string of size 2000, so the packets carry all values as text.
TFieldDefList textFields(const QStringList& names) {
    TFieldDefList fields;
    for (const QString& name : names)
        fields.push_back({name, ftString, 2000});
    return fields;
}

// Parses the store's comma-separated list of new ids: "12, 13,," gives {12, 13}, and any part that
// isn't an integer throws with that part in the message.
std::vector<qint64> idsOf(const QString& answer) {
    std::vector<qint64> ids;
    for (const QStringView part : QStringView(answer).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok) throw Exception(QStringLiteral("新增联系人的编号无效：%1").arg(part));
        ids.push_back(id);
    }
    return ids;
}

// A batch of checked rows waiting for their insert, written into its packet as they come.
class TSaveBatch {
public:
    // Holds references to the options and the store, so both must outlive the batch; the packet is
    // started only on the first Add.
    TSaveBatch(const TSaveOptions& options, IContactorStore& store)
        : options_(options), store_(store), fields_(textFields(savedFields())) {}

    void Add(std::span<const QVariant> values) {
        if (!contacts_) contacts_.emplace(fields_);
        contacts_->AddRow(values);
        // A full batch is sent at once, so no packet grows past kSaveBatchRows rows.
        if (contacts_->RowCount() >= kSaveBatchRows) Flush();
    }

    void Flush() {
        if (!contacts_) return;
        const auto count = static_cast<std::size_t>(contacts_->RowCount());
        const QByteArray packet = contacts_->Finish();
        // The packet is dropped before the insert, so a failing insert leaves no partial batch for
        // a later Add or Flush.
        contacts_.reset();
        const std::vector<qint64> ids =
            idsOf(store_.Insert(QStringLiteral("sms_Contactor"), packet, QStringLiteral("Id")));
        // The store must answer one id per row: 3 rows answered with "5,6" throws before any group
        // link is written.
        if (ids.size() != count)
            throw Exception(
                QStringLiteral("新增联系人的编号数目不符：%1/%2").arg(ids.size()).arg(count));
        // Links are written only when a group was chosen; each new id gets one row of group,
        // contact id and operator.
        if (!options_.GroupId) return;
        TDataPacketWriter links(textFields(
            {QStringLiteral("GroupId"), QStringLiteral("ContactorId"), QStringLiteral("OperId")}));
        const QString group = QString::number(*options_.GroupId);
        const QString oper = QString::number(options_.OperId);
        for (const qint64 id : ids)
            links.AddRow({group, QString::number(id), oper});
        store_.Insert(QStringLiteral("sms_ContactorGroup_Link"), links.Finish(), QString());
    }

private:
    const TSaveOptions& options_;
    IContactorStore& store_;
    const TFieldDefList fields_;
    // Empty between batches, so Flush with no rows added does nothing.
    std::optional<TDataPacketWriter> contacts_;
};

// The dataset's controls stay still while a loop walks it.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet& dataSet) : dataSet_(dataSet) {
        // Controls stay off until the destructor turns them back on, on every way out, thrown or
        // not.
        dataSet_.DisableControls();
    }
    ~TControlsDisabled() { dataSet_.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet& dataSet_;
};

// Closes the progress on every way out of a loop.
class TProgressCloser {
public:
    // Keeps a reference to the callback, which must outlive the closer.
    TProgressCloser(const std::function<void(int, int)>& progress, int maximum)
        : progress_(progress), maximum_(maximum) {}
    ~TProgressCloser() {
        // Reporting position equal to maximum on the way out shows the bar complete even after a
        // throw; an empty callback is skipped.
        if (progress_) progress_(maximum_, maximum_);
    }
    TProgressCloser(const TProgressCloser&) = delete;
    TProgressCloser& operator=(const TProgressCloser&) = delete;

private:
    const std::function<void(int, int)>& progress_;
    int maximum_;
};

}  // namespace

// ---- Action types ----

std::span<const TImportExportType> ImportExportTypes() {
    // Lists all seven types; AllowedTypes does the filtering.
    return kTypes;
}

int WindowsMajorVersion() {
    // Returns 6 unless a scoped override gives another major version.
    return windowsMajorOverride().value_or(6);
}

ScopedWindowsMajorVersion::ScopedWindowsMajorVersion(int version)
    : TScopedOverride(windowsMajorOverride(), version) {}

int EventSliceMs() {
    return eventSliceOverride().value_or(kProcessEventsMs);
}

ScopedEventSliceMs::ScopedEventSliceMs(int ms) : TScopedOverride(eventSliceOverride(), ms) {}

int ResultLoadSliceRecords() {
    return resultLoadSliceOverride().value_or(kResultLoadSliceRecords);
}

ScopedResultLoadSliceRecords::ScopedResultLoadSliceRecords(int records)
    : TScopedOverride(resultLoadSliceOverride(), records) {}

int SaveModeTypeMask(int windowsMajor) {
    // Bit n enables type n: 99 sets bits 0, 1, 5 and 6 (the Excel and CSV imports and exports),
    // and 127 sets all seven.
    return windowsMajor > 5 ? 99 : 127;
}

int ReceiverModeTypeMask(int windowsMajor) {
    // 31 gives the five imports 0 to 4 before version 6, and 3 gives only the Excel and CSV
    // imports otherwise; receiver mode never offers an export.
    return windowsMajor < 6 ? 31 : 3;
}

std::vector<int> AllowedTypes(int mask) {
    std::vector<int> types;
    for (const TImportExportType& type : kTypes)
        if (mask & (1 << type.Number)) types.push_back(type.Number);
    return types;
}

bool IsExportType(int type) {
    return type == kTypeExportXLS || type == kTypeExportCSV;
}

bool HasMapping(int type) {
    return type == kTypeImportXLS || type == kTypeImportCSV;
}

bool HasFilePage(int type) {
    // The default address book and Outlook imports need no file; every other type, exports
    // included, has a file page.
    return type != kTypeImportDefaultWAB && type != kTypeImportOutlook;
}

// ---- Pages and buttons ----

TWizardPage PageAfterType(int type) {
    return HasFilePage(type) ? TWizardPage::File : TWizardPage::Progress;
}

TWizardPage PreviousPage(TWizardPage page, int type) {
    switch (page) {
        case TWizardPage::Progress:
        case TWizardPage::Result:
            // From Progress or Result the wizard goes back to the file page when the type has one,
            // else to the type list; from the file page it goes back to the type list.
            return HasFilePage(type) ? TWizardPage::File : TWizardPage::Type;
        default:
            return TWizardPage::Type;
    }
}

bool PrevEnabled(TWizardPage page) {
    return page != TWizardPage::Type;
}

bool NextEnabled(TWizardPage page, int resultRows) {
    // On the result page Next needs at least one imported row; on other pages it is always on.
    return page != TWizardPage::Result || resultRows > 0;
}

QString NextCaption(TWizardPage page, bool receiverMode) {
    if (page != TWizardPage::Result) return QStringLiteral("下一步(&N) >");
    return receiverMode ? QStringLiteral("选择(&S)") : QStringLiteral("保存(&S)");
}

QString FileLabel(int type) {
    return IsExportType(type) ? QStringLiteral("请选择导出的文件名:")
                              : QStringLiteral("请选择导入的文件名:");
}

QString FileFilter(int type) {
    switch (type) {
        case kTypeImportXLS:
        case kTypeExportXLS:
            return QStringLiteral("Excel文件(*.xls)|*.xls");
        case kTypeImportCSV:
        case kTypeExportCSV:
            return QStringLiteral("CSV 文件(*.csv)|*.csv");
        default:
            // The WAB filter is the fallback for every type that isn't Excel or CSV.
            return QStringLiteral("WAB 文件(*.wab)|*.wab");
    }
}

// ---- Mapping ----

const QStringList& MappingCaptions() {
    // Built once on first use and then shared.
    static const QStringList captions = [] {
        QStringList list;
        for (const TCaptionField& pair : kCaptionFields)
            list.append(str(pair.Caption));
        return list;
    }();
    return captions;
}

QString FieldOfCaption(const QString& caption) {
    for (const TCaptionField& pair : kCaptionFields)
        if (caption == QStringView(pair.Caption)) return str(pair.Field);
    return {};
}

const QStringList& FieldCaptions() {
    static const QStringList captions = [] {
        QStringList list;
        for (const TCaptionField& pair : kCaptionFields)
            list.append(str(pair.Field) + u'=' + str(pair.Caption));
        return list;
    }();
    return captions;
}

QStringList AutoMapping(const QStringList& columnNames, TDataSet& preview) {
    // The result has one entry per caption in MappingCaptions order, empty where no column
    // matched.
    QStringList chosen;
    for (const QString& caption : MappingCaptions()) {
        QString column;
        for (const QString& name : columnNames) {
            // A column whose name equals the caption, ignoring case, wins first.
            if (name.compare(caption, Qt::CaseInsensitive) == 0) {
                column = name;
                break;
            }
        }
        // Mobile falls back to the first preview column holding any value CheckMobile accepts,
        // trying columns in order and rows until one passes.
        if (column.isEmpty() && caption == u"移动电话" && preview.Active()) {
            for (const QString& name : columnNames) {
                TField* field = preview.FindField(name);
                if (!field) continue;
                bool found = false;
                for (preview.First(); !preview.Eof() && !found; preview.Next())
                    found = CheckMobile(field->AsString()) == 0;
                if (found) {
                    column = name;
                    break;
                }
            }
            // Rewound so later readers of the preview start at its first row.
            preview.First();
        }
        chosen.append(column);
    }
    return chosen;
}

QStringList BuildFieldMap(const QStringList& captions, const QStringList& columns) {
    QStringList map;
    // Pairs by index up to the shorter list and drops blank entries: caption index 3 with column "
    // Tel " gives "Mobile=Tel".
    for (qsizetype i = 0; i < captions.size() && i < columns.size(); ++i) {
        const QString column = columns[i].trimmed();
        if (!column.isEmpty()) map.append(FieldOfCaption(captions[i]) + u'=' + column);
    }
    return map;
}

void RefillPreview(const QStringList& fieldMap, TDataSet& preview, TDataSet& contacts) {
    struct TEntry {
        TField* Source;
        TField* Target;
    };
    std::vector<TEntry> entries;
    // Every source column is resolved before contacts are cleared, so a map naming a column the
    // preview lacks throws EImportFormat and the previous contents stay.
    for (const QString& item : fieldMap) {
        const qsizetype eq = item.indexOf(u'=');
        TField* source = preview.FindField(QStringView(item).mid(eq + 1));
        if (!source) throw EImportFormat(QString::fromUtf16(kFormatErrorText));
        entries.push_back({source, &contacts.FieldByName(QStringView(item).left(eq))});
    }
    const TControlsDisabled disabled(contacts);
    // Deletes from the front until the dataset is empty.
    while (!contacts.IsEmpty()) {
        contacts.First();
        contacts.Delete();
    }
    if (!preview.Active()) return;
    for (preview.First(); !preview.Eof(); preview.Next()) {
        contacts.Append();
        for (const TEntry& entry : entries) {
            QString text = entry.Source->AsString().trimmed();
            // Sex keeps only one of the two accepted values; anything else is stored empty.
            if (entry.Target->FieldName() == u"Sex" && text != u"男" && text != u"女") text.clear();
            // A date is taken as the import takes it: a text that reads as no date ("19900506")
            // leaves the field empty rather than failing the whole preview.
            if (IsDateField(*entry.Target))
                SetImportedDate(*entry.Target, text);
            else
                entry.Target->SetAsString(text);
        }
        contacts.Post();
    }
    // Both datasets end on their first row.
    preview.First();
    contacts.First();
}

// ---- Save ----

std::optional<QString> SaveCheck(const QString& name, const QString& mobile, const QString& sex,
                                 const QSet<QString>& collected) {
    // Checks run in order and the first failure wins. Duplicates are checked against collected,
    // which holds the operator's stored mobiles plus those already accepted in this save.
    if (name.trimmed().isEmpty()) return QStringLiteral("姓名为空");
    if (mobile.trimmed().isEmpty()) return QStringLiteral("手机号为空");
    if (CheckMobile(mobile) != 0) return QStringLiteral("手机号不正确");
    if (!sex.isEmpty() && sex != u"男" && sex != u"女")
        return QStringLiteral("性别只能为男、女(或为空)");
    if (collected.contains(mobile)) return QStringLiteral("手机号与 %1 重复").arg(mobile);
    return std::nullopt;
}

void AddIgnoredLine(QStringList& ignored, const QString& line) {
    // Keeps up to ten lines, then appends "......" as an eleventh entry; after that the size
    // passes ten and later lines are dropped.
    if (ignored.size() < 10) {
        ignored.append(line);
        if (ignored.size() == 10) ignored.append(QStringLiteral("......"));
    }
}

QString SaveDoneText(const QStringList& ignored) {
    if (ignored.isEmpty()) return QStringLiteral("保存完毕");
    return QStringLiteral("保存完毕，以下记录被忽略：\n") + ignored.join(u'\n');
}

QString ExportContactorsSql(qint64 operId) {
    return QStringLiteral(
               "select FullName,NickName,Sex,Mobile,Phone,Birthday,Company,Department,"
               "Duty,Comment from sms_Contactor where OperId = %1")
        .arg(SqlInt(operId));
}

QString WizardGroupsSql(qint64 operId) {
    // Groups come ordered by Id, and their combo positions follow that order.
    return QStringLiteral(
               "Select Id,FullName from sms_ContactorGroup where OperId = %1 order by Id")
        .arg(SqlInt(operId));
}

QStringList SaveImportedContactors(TDataSet& contacts, std::span<const int> marked,
                                   const TSaveOptions& options, IContactorStore& store) {
    // Positions run 0 to n-1, so for 5 marks the bar counts to 4; with no marks maximum is -1.
    const int maximum = static_cast<int>(marked.size()) - 1;
    const TProgressCloser closer(options.Progress, maximum);
    QSet<QString> collected;
    {
        // The operator's stored mobiles seed the duplicate check; this dataset is freed at the end
        // of the block.
        TClientDataSet existing;
        store.Read(ExportContactorsSql(options.OperId), existing);
        if (existing.Active()) {
            collected.reserve(existing.RecordCount() + qsizetype(marked.size()));
            TField& mobile = existing.FieldByName(u"Mobile");
            for (existing.First(); !existing.Eof(); existing.Next())
                collected.insert(mobile.AsString());
        }
    }
    TField& name = contacts.FieldByName(u"FullName");
    TField& mobile = contacts.FieldByName(u"Mobile");
    TField& sex = contacts.FieldByName(u"Sex");
    std::vector<TField*> saved;
    for (const QString& field : savedFields())
        saved.push_back(contacts.FindField(field));
    const QString oper = QString::number(options.OperId);
    QStringList ignored;
    TSaveBatch batch(options, store);
    std::vector<QVariant> values(saved.size());
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (options.Progress) options.Progress(maximum, static_cast<int>(i));
        // marked holds record numbers from MarkedRecords, and each row is reached with SetRecNo.
        contacts.SetRecNo(marked[i]);
        const QString nameText = name.AsString();
        const QString mobileText = mobile.AsString();
        const QString sexText = sex.AsString();
        if (const auto reason = SaveCheck(nameText, mobileText, sexText, collected)) {
            AddIgnoredLine(ignored,
                           QStringLiteral("第 %1行 %2").arg(contacts.RecNo()).arg(*reason));
            continue;
        }
        // The three checked fields reuse the texts already read for SaveCheck; the other fields
        // are read now.
        for (std::size_t f = 0; f < saved.size(); ++f) {
            const TField* field = saved[f];
            if (field == &name)
                values[f] = nameText;
            else if (field == &mobile)
                values[f] = mobileText;
            else if (field == &sex)
                values[f] = sexText;
            else
                values[f] = field ? field->AsString() : oper;
        }
        batch.Add(values);
        // Added only after the row is accepted, so a later marked row with the same mobile is
        // ignored as a duplicate.
        collected.insert(mobileText);
    }
    // Sends the last, partly filled batch.
    batch.Flush();
    return ignored;
}

// ---- Receiver result ----

TContactorRecs ReceiverResult(TDataSet& contacts, std::span<const int> marked,
                              const std::function<void(int maximum, int position)>& progress) {
    const int maximum = static_cast<int>(marked.size()) - 1;
    const TProgressCloser closer(progress, maximum);
    // There is one entry per mark, by index: a row whose mobile fails CheckMobile or repeats an
    // earlier one leaves its entry as created, so the result keeps the marks' length.
    TContactorRecs recs(marked.size());
    QSet<QString> taken;
    TField& name = contacts.FieldByName(u"FullName");
    TField& mobile = contacts.FieldByName(u"Mobile");
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (progress) progress(maximum, static_cast<int>(i));
        contacts.SetRecNo(marked[i]);
        const QString text = mobile.AsString();
        if (CheckMobile(text) != 0 || taken.contains(text)) continue;
        taken.insert(text);
        recs[i].Name = name.AsString();
        recs[i].Mobile = text;
    }
    return recs;
}

// ---- Export ----

QString ExportFileName(const QString& name, int type, const QString& desktop) {
    // A backslash separates folders as a slash does, so that the file lands in the folder that
    // is created for it; "~/" is the home folder, as the user who types it means.
    QString fileName = name.trimmed();
    fileName.replace(u'\\', u'/');
    // "~/notes" becomes the home folder followed by "/notes"; only the tilde is replaced.
    if (fileName.startsWith(QStringLiteral("~/"))) fileName.replace(0, 1, QDir::homePath());
    // A name without a suffix gets the type's extension: "list" becomes "list.csv" for a CSV
    // export.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += type == kTypeExportXLS ? QStringLiteral(".xls") : QStringLiteral(".csv");
    const qsizetype slash = fileName.lastIndexOf(u'/');
    // A bare name is placed in the desktop folder passed in.
    if (slash < 0) return desktop + u'/' + fileName;
    const QString folder = fileName.left(slash);
    // A missing folder is created with its parents, and failure throws naming the folder. "/x.csv"
    // has an empty folder part and is used as given.
    if (!folder.isEmpty() && !QDir(folder).exists() && !QDir().mkpath(folder))
        throw Exception(QStringLiteral("无法创建文件夹“%1”").arg(folder));
    return fileName;
}

// ---- The contacts of the export ----

void TContactorImportExport::Open(qint64 operId, IContactorStore& store) {
    data_.Close();
    store.Read(ExportContactorsSql(operId), data_);
    // Each field found gets its caption as display label; other fields keep theirs.
    for (const QString& pair : FieldCaptions()) {
        const qsizetype eq = pair.indexOf(u'=');
        if (TField* field = data_.FindField(QStringView(pair).left(eq)))
            field->SetDisplayLabel(pair.mid(eq + 1));
    }
}

// ---- The window ----

// Disables the buttons and the result page while an import, save, export or marking runs:
// the loops let the window paint in between, and nothing may start another one or change
// the marks under them; the wizard can't be closed then. Spans nest: the outermost one
// disables and enables. The result page is disabled as a whole, so the buttons on it keep
// the state the span gives them.
class TfmImportExport::TBusy {
public:
    explicit TBusy(TfmImportExport& form) : form_(form) {
        // busy_ counts nested spans; only the outermost one remembers the focused widget and
        // disables.
        if (form_.busy_++ > 0) return;
        focus_ = QApplication::focusWidget();
        for (QWidget* widget : widgets())
            widget->setEnabled(false);
    }
    ~TBusy() {
        // Only the outermost span re-enables; updateButtons then applies the page's own rules to
        // Prev and Next.
        if (--form_.busy_ > 0) return;
        for (QWidget* widget : widgets())
            widget->setEnabled(true);
        form_.updateButtons();
        // Disabling took the focus from the widget that had it. When a page switch hid that
        // widget, the next control of the window in the Tab order takes it, so that keys
        // still go somewhere.
        if (focus_ && focus_->isEnabled() && focus_->isVisible()) {
            focus_->setFocus();
        } else if (focus_ && form_.isActiveWindow()) {
            const QWidget* now = QApplication::focusWidget();
            if (now == nullptr || !now->isVisible()) form_.focusNextChild();
        }
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    std::vector<QWidget*> widgets() const {
        // The result page is disabled as a whole, so Select all, Select none and the grid on it
        // follow it.
        return {form_.ui_->btnPrev, form_.ui_->btnNext, form_.ui_->btnCancel, form_.ui_->btnOpen,
                form_.ui_->pgcWizard->widget(static_cast<int>(TWizardPage::Result))};
    }
    TfmImportExport& form_;
    QPointer<QWidget> focus_;
};

TfmImportExport::TfmImportExport(bool receiverMode, int typeMask, QWidget* parent)
    : TYbExceptionForm(parent),
      ui_(std::make_unique<Ui::TfmImportExport>()),
      receiverMode_(receiverMode),
      types_(AllowedTypes(typeMask)) {
    ui_->setupUi(this);
    if (receiverMode_) setWindowTitle(QStringLiteral("导入向导"));

    // The mapping dataset has one fixed row per caption: SysField holds the caption and
    // ImportColumn the chosen column.
    mapping_.FieldDefs().Add(QStringLiteral("SysField"), ftString, 200);
    mapping_.FieldDefs().Add(QStringLiteral("ImportColumn"), ftString, 200);
    mapping_.CreateDataSet();
    for (const QString& caption : MappingCaptions()) {
        mapping_.Append();
        mapping_.FieldByName(u"SysField").SetAsString(caption);
        mapping_.Post();
    }
    mapping_.First();
    // Aborting every insert keeps the grid from adding rows to the fixed mapping.
    mapping_.BeforeInsert = [](TDataSet&) { Abort(); };
    dsMapping_.SetDataSet(&mapping_);
    dsOrigin_.SetDataSet(&origin_.Data());
    dsResult_.SetDataSet(&import_.Data());

    TSMSDbGrid& setting = dgGrdSetting();
    setting.SetOptions(TSMSDbGrid::CommonOptions - dgIndicator + dgEditing);
    setting.AddColumns({{u"SysField", u"通讯录列名", 80}, {u"ImportColumn", u"文件导入列名", 160}});
    setting.Columns()[0].SetReadOnly(true);
    setting.Columns()[1].SetButtonStyle(gcbsLookupList);
    setting.Columns()[1].SetDropDownRows(10);
    setting.Columns()[1].SetColumnOptions(setting.Columns()[1].ColumnOptions() +
                                          gcoAlwaysShowEditor);
    // Clearing every key press keeps typed text out, so a column can only be picked from the list
    // loadPreview sets.
    setting.OnKeyPress = [](TgaCustomGrid&, QChar& key) { key = QChar(); };
    // Programmatic fills set filling_, so only user edits reach MappingChanged.
    setting.RecordChangedEvent = [this](TgaCustomDBGrid&, TgaDbGridColumnList&) {
        if (!filling_) MappingChanged();
    };
    setting.SetDataSource(&dsMapping_);

    TSMSDbGrid& origin = dbGrdOrigin();
    origin.SetOptions(TSMSDbGrid::CommonOptions + dgRowSelect);
    origin.SetReadOnly(true);
    origin.SetDataSource(&dsOrigin_);

    TSMSDbGrid& result = dbgResult();
    result.SetOptions(TSMSDbGrid::CommonOptions + dgRowSelect + dgMultiSelect);
    result.SetReadOnly(true);
    result.SetDefaultRowHeight(18);
    // The slice size is read once, when the window is built, so a scoped override must already be
    // in place.
    result.DbView().Controller().SetLoadSliceRecords(ResultLoadSliceRecords());
    result.SetDataSource(&dsResult_);

    for (const int type : types_)
        ui_->lstActionType->addItem(QString::fromUtf16(ImportExportTypes()[type].Text));
    ConnectGuarded(ui_->lstActionType, &QListWidget::currentRowChanged, this,
                   &TfmImportExport::lstActionTypeChange);
    ConnectGuarded(ui_->lstActionType, &QListWidget::itemDoubleClicked, this,
                   &TfmImportExport::btnNextClick);
    ConnectGuarded(ui_->btnNext, &QPushButton::clicked, this, &TfmImportExport::btnNextClick);
    ConnectGuarded(ui_->btnPrev, &QPushButton::clicked, this, &TfmImportExport::btnPrevClick);
    ConnectGuarded(ui_->btnOpen, &QPushButton::clicked, this, &TfmImportExport::btnOpenClick);
    ConnectGuarded(ui_->btnSelectAll, &QPushButton::clicked, this,
                   &TfmImportExport::btnSelectAllClick);
    ConnectGuarded(ui_->btnSelectNone, &QPushButton::clicked, this,
                   &TfmImportExport::btnSelectNoneClick);
    ConnectGuarded(ui_->btnAddGroup, &QToolButton::clicked, this,
                   &TfmImportExport::btnAddGroupClick);
    // reject is overridden below to refuse while busy.
    connect(ui_->btnCancel, &QPushButton::clicked, this, &TfmImportExport::reject);

    // Selecting the first row fires lstActionTypeChange, which fills the description.
    if (!types_.empty()) ui_->lstActionType->setCurrentRow(0);
    ui_->edtFileName->clear();
    resetMapping();
    showPage(TWizardPage::Type);
}

TfmImportExport::~TfmImportExport() {
    dgGrdSetting().SetDataSource(nullptr);
    dbGrdOrigin().SetDataSource(nullptr);
    dbgResult().SetDataSource(nullptr);
    releaseResult();
}

TSMSDbGrid& TfmImportExport::dgGrdSetting() {
    return *ui_->dgGrdSetting;
}

TSMSDbGrid& TfmImportExport::dbGrdOrigin() {
    return *ui_->dbGrdOrigin;
}

TSMSDbGrid& TfmImportExport::dbgResult() {
    return *ui_->dbgResult;
}

TWizardPage TfmImportExport::Page() const {
    // The page index equals the enum value, so the stack's pages must follow TWizardPage's order.
    return static_cast<TWizardPage>(ui_->pgcWizard->currentIndex());
}

int TfmImportExport::CurrentType() const {
    const int row = ui_->lstActionType->currentRow();
    // Gives -1 when no row is selected or the row is out of range; callers treat -1 as no type.
    return row < 0 || row >= static_cast<int>(types_.size()) ? -1 : types_[std::size_t(row)];
}

void TfmImportExport::holdResult() {
    // After a save or receiver selection the result grid stops following the dataset until
    // release; a second hold does nothing.
    if (resultHeld_) return;
    import_.Data().DisableControls();
    resultHeld_ = true;
}

void TfmImportExport::releaseResult() {
    if (!resultHeld_) return;
    resultHeld_ = false;
    import_.Data().EnableControls();
    // Re-enabling can leave rows for the grid to load, and they are loaded at once.
    loadResultRows();
}

void TfmImportExport::loadResultRows() {
    TtlCustomDbDataController& rows = dbgResult().DbView().Controller();
    if (!rows.LoadPending()) return;
    // Each slice follows a forced event pass under TBusy, so the window paints but nothing can
    // start meanwhile.
    const TBusy busy(*this);
    while (rows.LoadPending()) {
        processEvents(true);
        rows.LoadNextSlice();
    }
}

void TfmImportExport::showEvent(QShowEvent* event) {
    // A result held when the window was last hidden is released before it shows again.
    releaseResult();
    TYbExceptionForm::showEvent(event);
}

void TfmImportExport::showPage(TWizardPage page) {
    releaseResult();
    ui_->pgcWizard->setCurrentIndex(static_cast<int>(page));
    updateButtons();
}

void TfmImportExport::updateButtons() {
    const TWizardPage page = Page();
    // A page shown while work runs keeps the buttons disabled until the work is done.
    ui_->btnPrev->setEnabled(!Busy() && PrevEnabled(page));
    ui_->btnNext->setEnabled(!Busy() && NextEnabled(page, import_.Data().RecordCount()));
    ui_->btnNext->setText(NextCaption(page, receiverMode_));
}

void TfmImportExport::lstActionTypeChange() {
    const int type = CurrentType();
    ui_->memDescription->setPlainText(
        type < 0 ? QString() : QString::fromUtf16(ImportExportTypes()[type].Description));
}

void TfmImportExport::resetMapping() {
    // filling_ keeps these writes from reaching MappingChanged; the insert guard is lifted while
    // the rows are rewritten and put back after.
    filling_ = true;
    mapping_.BeforeInsert = nullptr;
    for (mapping_.First(); !mapping_.Eof(); mapping_.Next()) {
        mapping_.Edit();
        mapping_.FieldByName(u"ImportColumn").SetAsString(QString());
        mapping_.Post();
    }
    mapping_.First();
    mapping_.BeforeInsert = [](TDataSet&) { Abort(); };
    filling_ = false;
    dgGrdSetting().Columns()[1].SetPickList({});
    // One empty entry per caption, ready for MappingChanged to index.
    mappedColumns_ = QStringList(MappingCaptions().size());
    fieldMap_.clear();
    // Without a preview, MappingChanged only rebuilds the map.
    preview_.reset();
    origin_.Clear();
}

void TfmImportExport::loadPreview() {
    const QString fileName = ui_->edtFileName->text();
    // Only the first ten rows are read: as Excel for the Excel type, as CSV otherwise.
    preview_ = CurrentType() == kTypeImportXLS ? import_.PreviewXLS(fileName, 10)
                                               : import_.PreviewCSV(fileName, 10);
    const QStringList columns = preview_->FieldNames();
    dgGrdSetting().Columns()[1].SetPickList(columns);
    const QStringList chosen = AutoMapping(columns, *preview_);
    filling_ = true;
    int row = 0;
    for (mapping_.First(); !mapping_.Eof(); mapping_.Next(), ++row) {
        mapping_.Edit();
        // value returns an empty string past the list's end.
        mapping_.FieldByName(u"ImportColumn").SetAsString(chosen.value(row));
        mapping_.Post();
    }
    mapping_.First();
    filling_ = false;
    mappedColumns_ = chosen;
    fieldMap_ = BuildFieldMap(MappingCaptions(), mappedColumns_);
    // An EImportFormat from here is not caught in this method, unlike in MappingChanged.
    RefillPreview(fieldMap_, *preview_, origin_.Data());
}

void TfmImportExport::MappingChanged() {
    // The changed row is the current one; the dataset stays where the grid has it.
    if (!mapping_.IsEmpty()) {
        // The row is found by its caption rather than its position.
        const qsizetype row =
            MappingCaptions().indexOf(mapping_.FieldByName(u"SysField").AsString());
        // A caption not in the list gives -1, and that row is ignored.
        if (row >= 0) mappedColumns_[row] = mapping_.FieldByName(u"ImportColumn").AsString();
    }
    fieldMap_ = BuildFieldMap(MappingCaptions(), mappedColumns_);
    if (!preview_) return;
    try {
        RefillPreview(fieldMap_, *preview_, origin_.Data());
    } catch (const EImportFormat& e) {
        ShowMessageBox({QStringLiteral("提示"), e.Message(), TMsgIcon::Information});
    }
}

void TfmImportExport::btnNextClick() {
    const int type = CurrentType();
    switch (Page()) {
        case TWizardPage::Type:
            if (type < 0) return;
            if (!HasFilePage(type)) {
                // Types without a file page import straight from the type page.
                runImport();
                return;
            }
            ui_->lblFileName->setText(FileLabel(type));
            ui_->pnlSetting->setVisible(HasMapping(type));
            // For Excel and CSV the name can only come from the dialog, which also loads the
            // preview and the mapping.
            ui_->edtFileName->setReadOnly(HasMapping(type));
            // The mapping is reset only when no file has been chosen yet, so going back and
            // forward keeps an earlier choice.
            if (HasMapping(type) && ui_->edtFileName->text().isEmpty()) resetMapping();
            showPage(TWizardPage::File);
            return;
        case TWizardPage::File:
            if (ui_->edtFileName->text().trimmed().isEmpty()) {
                // An empty name only moves the focus to the field.
                ui_->edtFileName->setFocus();
                return;
            }
            if (IsExportType(type))
                runExport();
            else
                runImport();
            return;
        case TWizardPage::Result:
            saveRows();
            return;
        case TWizardPage::Progress:
            return;
    }
}

void TfmImportExport::btnPrevClick() {
    showPage(PreviousPage(Page(), CurrentType()));
}

void TfmImportExport::btnOpenClick() {
    const int type = CurrentType();
    TFileDialogRequest request;
    // Exports ask for a file to save, imports for one to open.
    request.Kind = IsExportType(type) ? TFileDialogKind::Save : TFileDialogKind::Open;
    request.Filter = FileFilter(type);
    // A name typed without extension gets the type's, so that replacing a file is asked.
    if (IsExportType(type))
        request.DefaultExt = type == kTypeExportXLS ? QStringLiteral("xls") : QStringLiteral("csv");
    request.FileName = ui_->edtFileName->text();
    const QString fileName =
        IsExportType(type) ? PromptForSaveFile(request) : PromptForOpenFile(request);
    // Cancelling the dialog leaves everything as it was.
    if (fileName.isEmpty()) return;
    ui_->edtFileName->setText(fileName);
    if (!HasMapping(type)) return;
    // A newly chosen file clears the old mapping before its preview and automatic mapping load.
    resetMapping();
    loadPreview();
}

void TfmImportExport::processEvents(bool force) {
    // Unforced calls pass events at most once per EventSliceMs; the first call always passes
    // because processed_ has not been started.
    if (!force && processed_.isValid() && processed_.elapsed() < EventSliceMs()) return;
    QCoreApplication::processEvents();
    processed_.start();
}

void TfmImportExport::processLoopEvents(int maximum, int position) {
    // The bar is split into kBarSteps steps: with maximum 199, positions 0 to 3 are step 0 and
    // position 4 is step 1, so a pass is forced at 4 and at the end.
    const qint64 step = maximum > 0 ? qint64(position) * kBarSteps / maximum : 0;
    const bool nextStep = step != loopStep_;
    loopStep_ = step;
    processEvents(position >= maximum || nextStep);
}

void TfmImportExport::followImporter() {
    QProgressBar* bar = ui_->pbProgress;
    import_.OnProgress = [this, bar](int total, int position) {
        // The bar moves when the window gets to show it: every 30 ms, and at each fiftieth
        // of the way, so that a quick import is seen moving too. Setting it at every row
        // would cost the loop a layout query of the style per row.
        const auto step = [total](int value) { return qint64(value) * kBarSteps / total; };
        // The bar is also updated when the total changes or no pass has run yet; with total 1000
        // the step changes every 20 rows.
        const bool due = position >= total || bar->maximum() != total || !processed_.isValid() ||
                         processed_.elapsed() >= EventSliceMs() ||
                         step(position) != step(bar->value());
        if (!due) return;
        if (bar->maximum() != total) bar->setMaximum(total);
        if (bar->value() != position) bar->setValue(position);
        processEvents(true);
    };
    // Block reads pass events unforced, at most once per slice.
    import_.OnBlockRead = [this] { processEvents(false); };
}

void TfmImportExport::runImport() {
    // The span covers the import, the marking and the loading of the result rows; pages shown
    // meanwhile keep the buttons disabled.
    const TBusy busy(*this);
    ui_->lblProgress->setText(QStringLiteral("正在导入..."));
    ui_->pbProgress->setMaximum(100);
    ui_->pbProgress->setValue(0);
    showPage(TWizardPage::Progress);
    // A forced pass paints the progress page before the import starts.
    processEvents(true);
    followImporter();
    const QString fileName = ui_->edtFileName->text().trimmed();
    // Old marks are cleared before the dataset is refilled.
    dbgResult().SelectedRows().Clear();
    {
        // The result grid loads the records once, with their marks, when the span ends.
        const TControlsDisabled disabled(import_.Data());
        switch (CurrentType()) {
            case kTypeImportXLS:
                import_.ImportXLS(fileName, fieldMap_);
                break;
            case kTypeImportCSV:
                import_.ImportCSV(fileName, fieldMap_);
                break;
            case kTypeImportWAB:
                import_.ImportWAB(fileName);
                break;
            case kTypeImportDefaultWAB:
                import_.ImportDefaultWAB();
                break;
            case kTypeImportOutlook:
                import_.ImportOutlook();
                break;
            default:
                return;
        }
        processEvents(true);
        const bool any = import_.Data().RecordCount() > 0;
        ui_->btnSelectAll->setEnabled(any);
        ui_->btnSelectNone->setEnabled(any);
        // With rows present every row starts marked; the marking buttons stay disabled when there
        // are none.
        if (any) markAll(true);
    }
    // The grid reads its rows while the progress page is still shown, so that the result
    // page is laid out once, over all of them.
    loadResultRows();
    ui_->pnlGroup->setVisible(!receiverMode_);
    // Groups are offered only when saving.
    if (!receiverMode_) loadGroups();
    showPage(TWizardPage::Result);
}

void TfmImportExport::loadGroups() {
    TClientDataSet groups;
    store_->Read(WizardGroupsSql(ContactorOperId()), groups);
    ui_->cmbGroup->clear();
    groupIds_.clear();
    // Item 0 is the blank no-group entry with id -1, and groupIds_ runs parallel to the combo's
    // items.
    ui_->cmbGroup->addItem(QString());
    groupIds_.push_back(-1);
    if (!groups.Active()) return;
    for (groups.First(); !groups.Eof(); groups.Next()) {
        ui_->cmbGroup->addItem(groups.FieldByName(u"FullName").AsString());
        groupIds_.push_back(groups.FieldByName(u"Id").AsLargeInt());
    }
}

void TfmImportExport::markAll(bool marked) {
    TDataSet& imported = import_.Data();
    TgaBookmarkList& rows = dbgResult().SelectedRows();
    // Unmarking clears the list without walking the rows.
    if (!marked) {
        rows.Clear();
        return;
    }
    const TBusy busy(*this);
    // The current row is remembered and restored if its bookmark still holds.
    const TBookmark at = imported.GetBookmark();
    const TControlsDisabled disabled(imported);
    for (imported.First(); !imported.Eof(); imported.Next()) {
        // Marks the row the cursor is on; events pass between rows at most once per slice.
        rows.SetCurrentRowSelected(true);
        processEvents(false);
    }
    if (imported.BookmarkValid(at)) imported.GotoBookmark(at);
}

std::vector<int> TfmImportExport::MarkedRecords() {
    TDataSet& imported = import_.Data();
    TgaBookmarkList& rows = dbgResult().SelectedRows();
    const TBusy busy(*this);
    std::vector<int> marked;
    // The result lists record numbers in the mark list's order; marks whose bookmark is no longer
    // valid are skipped.
    marked.reserve(std::size_t(rows.Count()));
    const TBookmark at = imported.GetBookmark();
    {
        const TControlsDisabled disabled(imported);
        for (int i = 0; i < rows.Count(); ++i) {
            processEvents(false);
            if (!imported.BookmarkValid(rows.Items(i))) continue;
            imported.GotoBookmark(rows.Items(i));
            marked.push_back(imported.RecNo());
        }
        if (imported.BookmarkValid(at)) imported.GotoBookmark(at);
    }
    return marked;
}

void TfmImportExport::btnSelectAllClick() {
    markAll(true);
}

void TfmImportExport::btnSelectNoneClick() {
    markAll(false);
}

void TfmImportExport::btnAddGroupClick() {
    TfrmSmsContactorGroupEdit editor;
    editor.PrepareNew();
    if (ExecModal(editor) != QDialog::Accepted) return;
    // Reloading refills the combo, so the selection returns to the blank entry.
    loadGroups();
}

void TfmImportExport::saveRows() {
    QStringList ignored;
    {
        // The walk over the marks and the loop only move the cursor: the result grid
        // reloads once, when the span ends.
        TDataSet& imported = import_.Data();
        const TControlsDisabled disabled(imported);
        // MarkedRecords runs its own TBusy, and the marks are read before any confirmation.
        const std::vector<int> marked = MarkedRecords();
        if (marked.empty()) {
            // With nothing marked the focus returns to the grid and the wizard stays open.
            dbgResult().setFocus();
            return;
        }
        if (receiverMode_) {
            const TBusy busy(*this);
            // -1 matches no step, so the loop's first progress call forces an event pass.
            loopStep_ = -1;
            receivers_ = ReceiverResult(imported, marked, [this](int maximum, int position) {
                ShowProgress(QStringLiteral("正在导入..."), maximum, position);
                processLoopEvents(maximum, position);
            });
            // Holding keeps the result grid from reloading while the window closes.
            holdResult();
        } else {
            if (ShowMessageBox({QStringLiteral("提示"),
                                QStringLiteral("您确定要保存选中的 %1 条记录？").arg(marked.size()),
                                TMsgIcon::Question, TMsgButtons::YesNo}) != IDYES)
                return;
            const TBusy busy(*this);
            const int group = ui_->cmbGroup->currentIndex();
            TSaveOptions options;
            options.OperId = ContactorOperId();
            // Index 0 is the blank entry, so no group is linked.
            if (group > 0 && std::size_t(group) < groupIds_.size())
                options.GroupId = groupIds_[std::size_t(group)];
            loopStep_ = -1;
            options.Progress = [this](int maximum, int position) {
                ShowProgress(QStringLiteral("正在保存..."), maximum, position);
                processLoopEvents(maximum, position);
            };
            // A row that fails a check only adds an ignored line; a store failure throws out of
            // the span, which re-enables the window.
            ignored = SaveImportedContactors(imported, marked, options, *store_);
            holdResult();
        }
    }
    // The summary shows after both spans have ended and the window is enabled again.
    if (!receiverMode_)
        ShowMessageBox({QStringLiteral("提示"), SaveDoneText(ignored), TMsgIcon::Information});
    accept();
}

void TfmImportExport::runExport() {
    int count = 0;
    QString fileName;
    {
        const TBusy busy(*this);
        const int type = CurrentType();
        ui_->lblProgress->setText(QStringLiteral("正在导出..."));
        showPage(TWizardPage::Progress);
        processEvents(true);
        // The importer's progress callbacks drive the bar during the export as well.
        followImporter();
        fileName = ExportFileName(ui_->edtFileName->text(), type, GetOSUtils()->GetDesktopDir());
        TContactorImportExport contacts;
        contacts.Open(ContactorOperId(), *store_);
        TClientDataSet& contactRows = contacts.Data();
        if (type == kTypeExportXLS)
            import_.ExportXLS(fileName, contactRows, contactRows.FieldNames().join(u','));
        else
            import_.ExportCSV(fileName, contactRows);
        count = contactRows.RecordCount();
    }
    // This comes after the span because reject refuses while busy; closing inside the span would
    // do nothing.
    ShowInfoBox(QStringLiteral("共导出 %1 条记录到 %2").arg(count).arg(fileName));
    reject();
}

void TfmImportExport::reject() {
    // Cancel, Esc and any other reject do nothing while a span runs.
    if (Busy()) return;
    TYbExceptionForm::reject();
}

void TfmImportExport::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        // Closing from the title bar is refused while busy.
        event->ignore();
        return;
    }
    TYbExceptionForm::closeEvent(event);
}

bool ShowImportExportWizard() {
    TfmImportExport form(false, SaveModeTypeMask(WindowsMajorVersion()));
    return ExecModal(form) == QDialog::Accepted;
}

bool SelectImportedContactors(TContactorRecs& recs) {
    TfmImportExport form(true, ReceiverModeTypeMask(WindowsMajorVersion()));
    if (ExecModal(form) != QDialog::Accepted) return false;
    // recs is written only when the wizard is accepted; its entries line up with the marked rows,
    // blank where a mobile was rejected.
    recs = form.Receivers();
    return true;
}

}  // namespace yb
