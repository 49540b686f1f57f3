#pragma once

// The address book's contact list: the operator's contacts with add, edit and delete, and
// the copy of the whole address book to the relay service and back (upload, download and
// the merge of a downloaded copy into the local tables).
//
// The grid fills, the SQL texts and the merge are free functions over the grid model,
// datasets and the store interface of uContactorStore.h, so they run without a window.

#include "client/messaging/contacts/uContactorStore.h"
#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Grids.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <span>

namespace Ui {
class TfrmSmsContactor;
}

namespace yb {

// ---- List grids of the address book ----

// One column of a list grid: its title, its width (-1 hidden) and the field it shows
// (none: left empty). Column 0 holds the running numbers.
struct TListColumn {
    const char16_t* Title;
    int Width;
    const char16_t* Field = nullptr;
};

// Titles and widths, row height 21, one blank row numbered "1".
void SetupListGrid(TStringGridModel& grid, std::span<const TListColumn> columns);
// One row per record from the first, each column from its field by name; without records
// one blank row numbered "1".
void FillListGrid(TStringGridModel& grid, std::span<const TListColumn> columns, TDataSet& rows);

// The contact list's twelve columns; the id lies in the last.
std::span<const TListColumn> ContactorColumns();
inline constexpr int kContactorIdCol = 11;

// The current operator's id (the session's) as an integer.
qint64 ContactorOperId();
// A Yes/No question with the question icon, captioned "系统提示"; true on Yes.
bool AskSystemQuestion(const QString& text);
// Whether the query answers a row (OpenSql).
bool SqlHasRow(const QString& sql);
// A grid cell that holds an integer id, else nothing.
std::optional<qint64> CellId(const TStringGridModel& grid, int col, int row);

// ---- SQL of the list ----

QString ContactorListSql(qint64 operId);
QString ContactorDeleteSql(qint64 contactorId, qint64 operId);

// The upload's three queries: contacts, groups and links of the operator, in the columns
// the copy carries.
QString UploadContactorsSql(qint64 operId);
QString UploadGroupsSql(qint64 operId);
QString UploadLinksSql(qint64 operId);
// The merge's reads of the local rows.
QString LocalContactorsSql(qint64 operId);
QString LocalGroupsSql(qint64 operId);
QString LocalLinksSql(qint64 operId);

// ---- Upload and download ----

// Merges a downloaded copy (the contacts, groups and links packets as the service answers
// them) into the operator's address book: contacts matched by mobile, groups by name, every
// link translated to the local ids and inserted once when it is new. A downloaded contact
// that matches a local one is not imported and loses its links; several new contacts with
// one mobile are all inserted and their links go to the first one's new id; links naming
// ids outside the copy are dropped. A copy no upload can have sent (too few columns, a link
// whose id is no integer) is refused with what is wrong with it. All or nothing: on any failure
// the rows already inserted are removed again and the failure passes to the caller.
void MergeDownloadedContactors(const QVariant& contactData, const QVariant& groupData,
                               const QVariant& linkData, qint64 operId, IContactorStore& store);

// The upload of the operator's address book: "上传操作失败！" or the service's error text
// and a silent abort on failure, "上传完毕！" on success.
void UploadContactorBook(qint64 operId);
// The download into the address book: the copy is fetched, merged and, with deleteCopy,
// removed from the service only after the merge succeeded. The service's refusal is shown
// and aborts silently. Answers the service's error text when the removal was refused.
std::optional<QString> DownloadContactorBook(qint64 operId, bool deleteCopy,
                                             IContactorStore& store);

// ---- The window ----

class TfrmSmsContactor : public TYbExceptionForm {
public:
    explicit TfrmSmsContactor(QWidget* parent = nullptr);
    ~TfrmSmsContactor() override;

    TStringGridModel& Grid();
    void LoadContactors();

    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnUploadClick();
    void btnDownloadClick();
    void btnCloseClick();

private:
    std::optional<qint64> currentId() const;

    std::unique_ptr<Ui::TfrmSmsContactor> ui_;
    TClientDataSet ClientDataSet1;
};

void ShowContactorManager();

}  // namespace yb
