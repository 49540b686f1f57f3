#include "client/messaging/contacts/uSmsContactor.h"

#include "client/messaging/contacts/uSmsContactorEdit.h"
#include "client/service/uSmsCom.h"
#include "platform/data/DataPacket.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/Variants.h"

#include "ui_uSmsContactor.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace yb {

namespace {

const QString kSystemCaption = QStringLiteral("系统提示");

const TListColumn kContactorColumns[] = {
    {u"行号", 30},
    {u"姓名", 200, u"FullName"},
    {u"昵称", 80, u"NickName"},
    {u"性别", 30, u"Sex"},
    {u"移动电话", 80, u"Mobile"},
    {u"固定电话", 80, u"Phone"},
    {u"公司", 80, u"Company"},
    {u"部门", 80, u"Department"},
    {u"职务", 80, u"Duty"},
    {u"生日", 80, u"Birthday"},
    {u"所属分组", -1},
    {u"Id", -1, u"Id"},
};

void clearRow(TStringGridModel& grid, int row) {
    for (int col = 1; col < grid.ColCount(); ++col)
        grid.SetCells(col, row, QString());
}

// The columns that a merge copies into a new contact, in the copy's order after its id.
const QStringList& copiedContactorFields() {
    static const QStringList names{QStringLiteral("FullName"),   QStringLiteral("NickName"),
                                   QStringLiteral("Sex"),        QStringLiteral("Mobile"),
                                   QStringLiteral("Phone"),      QStringLiteral("Company"),
                                   QStringLiteral("Department"), QStringLiteral("Duty"),
                                   QStringLiteral("Birthday"),   QStringLiteral("Comment")};
    return names;
}

// Downloaded ids are mapped to local ids; ids are integers, which hash far cheaper than
// their texts on a copy of tens of thousands of rows.
using TIdMap = QHash<qint64, qint64>;

std::optional<qint64> idOf(QStringView text) {
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// The same read from a cell: an integer column's value needs no round trip through text.
std::optional<qint64> idOf(const TField& field) {
    switch (field.DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
            if (field.IsNull()) return std::nullopt;
            return field.AsLargeInt();
        default:
            return idOf(field.AsString());
    }
}

using TRawCell = TDataPacketRows::TRawCell;

// A downloaded cell as its field shows it, Null as the empty text: a text cell keeps its
// bytes, any other cell becomes its text (once: a cell read holds no QString otherwise).
void makeText(TRawCell& cell, TFieldType type) {
    if (!cell.IsText && cell.Value.typeId() != QMetaType::QString)
        cell.Value = FieldValueText(type, cell.Value);
}

// The text of a cell made text by makeText.
QString textOf(const TRawCell& cell) {
    return cell.IsText ? cell.Text() : cell.Value.toString();
}

// An id read from a downloaded cell, as idOf reads it from a field.
std::optional<qint64> idOf(const TRawCell& cell, TFieldType type) {
    if (cell.IsText) return idOf(cell.Text());
    if (VarIsNullOrEmpty(cell.Value)) return std::nullopt;
    if (IsIntegerFieldType(type) || type == ftLargeint) return cell.Value.toLongLong();
    return idOf(FieldValueText(type, cell.Value));
}

// A downloaded copy that no upload can have sent: refused with what is wrong with it.
[[noreturn]] void malformedCopy(const QString& what) {
    throw Exception(QStringLiteral("下载的通讯录资料有误：%1").arg(what));
}

// A downloaded copy's rows, read from its packet as they are needed; `label` names the
// table in the refusal of a malformed copy.
class TCopyRows {
public:
    TCopyRows(const QVariant& packet, QString label) : label_(std::move(label)) {
        if (VarIsNullOrEmpty(packet)) return;
        if (packet.typeId() != QMetaType::QByteArray)
            malformedCopy(QStringLiteral("%1资料不是数据包").arg(label_));
        try {
            rows_ = ScanDataPacket(packet.toByteArray());
        } catch (const EDataPacketError&) {
            malformedCopy(QStringLiteral("%1资料的数据包已损坏").arg(label_));
        }
    }

    bool Active() const { return rows_.has_value(); }
    qsizetype Count() const { return rows_ ? rows_->RowCount() : 0; }
    TFieldType Type(std::size_t column) const { return rows_->Fields()[column].DataType; }
    // The copy is read by position: it needs at least that many columns.
    void RequireColumns(std::size_t count) const {
        if (rows_->Fields().size() < count) {
            malformedCopy(QStringLiteral("%1资料只有%2列，应有%3列")
                              .arg(label_)
                              .arg(rows_->Fields().size())
                              .arg(count));
        }
    }
    // The position of a field by name, ignoring case, as FieldByName finds it.
    std::size_t Column(QStringView name) const {
        const TFieldDefList& fields = rows_->Fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (QStringView(fields[i].Name).compare(name, Qt::CaseInsensitive) == 0) return i;
        }
        malformedCopy(QStringLiteral("%1资料没有%2列").arg(label_, name));
    }
    // The cells of one row, the texts left in the packet's bytes; read again for the next row.
    std::vector<TRawCell>& Row(qsizetype row) {
        cells_.clear();
        rows_->ReadRow(row, cells_);
        return cells_;
    }
    // The id in a cell of the row that must be an integer (a link's: one that names no row
    // would be lost).
    qint64 Id(qsizetype row, std::size_t column) const {
        const TRawCell& cell = cells_[column];
        if (const auto id = idOf(cell, Type(column))) return *id;
        const QString text = cell.IsText ? cell.Text()
                             : VarIsNullOrEmpty(cell.Value)
                                 ? QString()
                                 : FieldValueText(Type(column), cell.Value);
        malformedCopy(QStringLiteral("%1资料第%2行的编号“%3”不是整数")
                          .arg(label_)
                          .arg(row + 1)
                          .arg(text.left(kShownTextLength)));
    }

private:
    static constexpr qsizetype kShownTextLength = 20;
    QString label_;
    std::optional<TDataPacketRows> rows_;
    std::vector<TRawCell> cells_;
};

// The new identity values of `count` inserted rows.
std::vector<qint64> insertedIds(const QString& answer, std::size_t count) {
    std::vector<qint64> ids;
    ids.reserve(count);
    for (const QStringView part : QStringView(answer).split(u',', Qt::SkipEmptyParts)) {
        const auto id = idOf(part);
        YB_ASSERT(id.has_value());
        ids.push_back(*id);
    }
    YB_ASSERT(ids.size() == count);
    return ids;
}

// QHash::insert replaces; the first row of a key is wanted.
template <class K, class V>
void insertFirst(QHash<K, V>& hash, const K& key, const V& value) {
    if (!hash.contains(key)) hash.insert(key, value);
}

// The new rows of one table, written straight into a packet of text fields and then integer
// fields (ids travel as numbers): on a copy of tens of thousands of rows a dataset per row
// costs more than the insert itself.
class TNewRows {
public:
    TNewRows(const QStringList& texts, const QStringList& integers)
        : writer_(fieldsOf(texts, integers)) {}
    void Add(std::span<const QVariant> values) { writer_.AddRow(values); }
    void Add(std::span<const TRawCell> cells) { writer_.AddRow(cells); }
    void Add(std::initializer_list<QVariant> values) { writer_.AddRow(values); }
    qsizetype Count() const { return writer_.RowCount(); }
    QVariant Finish() { return writer_.Finish(); }

private:
    static TFieldDefList fieldsOf(const QStringList& texts, const QStringList& integers) {
        TFieldDefList fields;
        for (const QString& name : texts)
            fields.push_back({name, ftString, 2000});
        for (const QString& name : integers)
            fields.push_back({name, ftLargeint});
        return fields;
    }

    TDataPacketWriter writer_;
};

// A downloaded row waiting for its new local id: its downloaded id (none when it is no
// integer: the row is inserted but no link can name it) and the position of the first new
// row of its key (mobile or group name), whose id the rows of that key share.
struct TPendingRow {
    std::optional<qint64> DownloadedId;
    std::size_t FirstOfKey;
};

// The new ids of what a merge inserted, by table, so that a failed merge can take it back.
using TInsertedRows = std::vector<std::pair<QString, std::vector<qint64>>>;

// The keys met so far: the local rows' (kLocalKey) and each new row's first position plus
// one (0 is a key just met: one lookup does for the test and the insert).
constexpr std::size_t kLocalKey = std::size_t(-1);
using TKeyRows = QHash<QString, std::size_t>;

// The position of the first new row of `key`, which becomes `next` when the key is new;
// none for a local key.
std::optional<std::size_t> firstNewRow(TKeyRows& keys, const QString& key, std::size_t next) {
    std::size_t& slot = keys[key];
    if (slot == kLocalKey) return std::nullopt;
    if (slot == 0) slot = next + 1;
    return slot - 1;
}

// Inserts the new rows and maps every pending downloaded id to the new id of the first row
// inserted with its key.
void insertAndMap(IContactorStore& store, const QString& table, TNewRows& rows,
                  const std::vector<TPendingRow>& pending, TIdMap& idMap, TInsertedRows& inserted) {
    if (pending.empty()) return;
    std::vector<qint64> ids =
        insertedIds(store.Insert(table, rows.Finish(), QStringLiteral("Id")), pending.size());
    idMap.reserve(idMap.size() + qsizetype(pending.size()));
    for (const TPendingRow& row : pending) {
        if (row.DownloadedId) insertFirst(idMap, *row.DownloadedId, ids[row.FirstOfKey]);
    }
    inserted.emplace_back(table, std::move(ids));
}

TIdMap mergeContactors(TCopyRows& contacts, qint64 operId, IContactorStore& store,
                       TInsertedRows& inserted) {
    TClientDataSet local;
    store.Read(LocalContactorsSql(operId), local);
    TKeyRows mobiles;
    mobiles.reserve((local.Active() ? local.RecordCount() : 0) + contacts.Count());
    if (local.Active()) {
        TField& mobile = local.FieldByName(u"Mobile");
        for (local.First(); !local.Eof(); local.Next())
            mobiles.insert(mobile.AsString(), kLocalKey);
    }
    TNewRows fresh(copiedContactorFields(), {QStringLiteral("OperId")});
    std::vector<TPendingRow> pending;
    if (contacts.Active()) {
        pending.reserve(std::size_t(contacts.Count()));
        // Read by position: the copy's columns are Id, FullName ... Comment. The texts go into
        // the insert as the copy's bytes.
        contacts.RequireColumns(11);
        std::array<TRawCell, 11> values;
        values[10].Value = QVariant::fromValue<qint64>(operId);
        for (qsizetype row = 0; row < contacts.Count(); ++row) {
            std::vector<TRawCell>& cells = contacts.Row(row);
            const auto id = idOf(cells[0], contacts.Type(0));
            makeText(cells[4], contacts.Type(4));
            const auto first = firstNewRow(mobiles, textOf(cells[4]), pending.size());
            if (!first) continue;
            for (std::size_t i = 0; i < 10; ++i) {
                values[i] = std::move(cells[i + 1]);
                makeText(values[i], contacts.Type(i + 1));
            }
            fresh.Add(values);
            pending.push_back({id, *first});
        }
    }
    TIdMap idMap;
    insertAndMap(store, QStringLiteral("sms_Contactor"), fresh, pending, idMap, inserted);
    return idMap;
}

TIdMap mergeGroups(TCopyRows& groups, qint64 operId, IContactorStore& store,
                   TInsertedRows& inserted) {
    TClientDataSet local;
    store.Read(LocalGroupsSql(operId), local);
    QHash<QString, qint64> localIdOfName;
    if (local.Active()) {
        TField& id = local.FieldByName(u"Id");
        TField& name = local.FieldByName(u"FullName");
        for (local.First(); !local.Eof(); local.Next()) {
            if (const auto localId = idOf(id))
                insertFirst(localIdOfName, name.AsString(), *localId);
        }
    }
    TNewRows fresh({QStringLiteral("FullName"), QStringLiteral("Comment")},
                   {QStringLiteral("OperId")});
    TIdMap idMap;
    std::vector<TPendingRow> pending;
    TKeyRows newNames;
    if (groups.Active()) {
        // Read by position: Id, FullName, Comment.
        groups.RequireColumns(3);
        std::array<TRawCell, 3> values;
        values[2].Value = QVariant::fromValue<qint64>(operId);
        for (qsizetype row = 0; row < groups.Count(); ++row) {
            std::vector<TRawCell>& cells = groups.Row(row);
            const auto id = idOf(cells[0], groups.Type(0));
            for (std::size_t i = 0; i < 2; ++i) {
                values[i] = std::move(cells[i + 1]);
                makeText(values[i], groups.Type(i + 1));
            }
            const QString name = textOf(values[0]);
            if (const auto it = localIdOfName.constFind(name); it != localIdOfName.cend()) {
                if (id) insertFirst(idMap, *id, *it);
                continue;
            }
            const auto first = firstNewRow(newNames, name, pending.size());
            fresh.Add(values);
            pending.push_back({id, *first});
        }
    }
    insertAndMap(store, QStringLiteral("sms_ContactorGroup"), fresh, pending, idMap, inserted);
    return idMap;
}

void mergeLinks(TCopyRows& links, const TIdMap& contactMap, const TIdMap& groupMap, qint64 operId,
                IContactorStore& store) {
    TClientDataSet local;
    store.Read(LocalLinksSql(operId), local);
    QSet<std::pair<qint64, qint64>> present;
    present.reserve((local.Active() ? local.RecordCount() : 0) + links.Count());
    if (local.Active()) {
        TField& group = local.FieldByName(u"GroupId");
        TField& contact = local.FieldByName(u"ContactorId");
        for (local.First(); !local.Eof(); local.Next()) {
            const auto groupId = idOf(group);
            const auto contactId = idOf(contact);
            if (groupId && contactId) present.insert({*groupId, *contactId});
        }
    }
    TNewRows fresh(
        {}, {QStringLiteral("GroupId"), QStringLiteral("ContactorId"), QStringLiteral("OperId")});
    const QVariant oper = QVariant::fromValue<qint64>(operId);
    if (links.Active()) {
        const std::size_t groupId = links.Column(u"GroupId");
        const std::size_t contactId = links.Column(u"ContactorId");
        for (qsizetype row = 0; row < links.Count(); ++row) {
            links.Row(row);
            // Translated through both maps; a link naming ids outside the copy (or a contact
            // kept as it was) goes.
            const auto group = groupMap.constFind(links.Id(row, groupId));
            const auto contact = contactMap.constFind(links.Id(row, contactId));
            if (group == groupMap.cend() || contact == contactMap.cend()) continue;
            const std::pair<qint64, qint64> pair{*group, *contact};
            if (present.contains(pair)) continue;
            present.insert(pair);
            fresh.Add({QVariant::fromValue<qint64>(pair.first),
                       QVariant::fromValue<qint64>(pair.second), oper});
        }
    }
    if (fresh.Count() > 0)
        store.Insert(QStringLiteral("sms_ContactorGroup_Link"), fresh.Finish(), QString());
}

}  // namespace

// ---- List grids ----

void SetupListGrid(TStringGridModel& grid, std::span<const TListColumn> columns) {
    grid.SetColCount(int(columns.size()));
    grid.SetRowCount(2);
    grid.SetDefaultRowHeight(21);
    for (int col = 0; col < int(columns.size()); ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
    grid.SetCells(0, 1, QStringLiteral("1"));
}

void FillListGrid(TStringGridModel& grid, std::span<const TListColumn> columns, TDataSet& rows) {
    if (!rows.Active() || rows.IsEmpty()) {
        grid.SetRowCount(2);
        grid.SetCells(0, 1, QStringLiteral("1"));
        clearRow(grid, 1);
        return;
    }
    std::vector<TField*> fields;
    for (const TListColumn& column : columns)
        fields.push_back(column.Field ? rows.FindField(column.Field) : nullptr);
    grid.SetRowCount(rows.RecordCount() + 1);
    int row = 1;
    for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
        grid.SetCells(0, row, QString::number(row));
        for (std::size_t col = 1; col < fields.size(); ++col)
            grid.SetCells(int(col), row, fields[col] ? fields[col]->AsString() : QString());
    }
}

std::span<const TListColumn> ContactorColumns() {
    return kContactorColumns;
}

qint64 ContactorOperId() {
    bool ok = false;
    const qint64 id = GetClientAppInfo().OperatorId().toLongLong(&ok);
    YB_ASSERT(ok);
    return id;
}

bool AskSystemQuestion(const QString& text) {
    return ShowMessageBox({kSystemCaption, text, TMsgIcon::Question, TMsgButtons::YesNo}) == IDYES;
}

bool SqlHasRow(const QString& sql) {
    TClientDataSet rows;
    OpenSql(sql, rows);
    return rows.Active() && !rows.IsEmpty();
}

std::optional<qint64> CellId(const TStringGridModel& grid, int col, int row) {
    bool ok = false;
    const qint64 id = grid.Cells(col, row).trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// ---- SQL ----

QString ContactorListSql(qint64 operId) {
    return QStringLiteral(" SELECT c.* FROM sms_Contactor c WHERE OperId=%1 ORDER BY Id")
        .arg(SqlInt(operId));
}

QString ContactorDeleteSql(qint64 contactorId, qint64 operId) {
    return QStringLiteral(
               " DELETE FROM sms_Contactor WHERE Id=%1 AND OperId=%2 \rGO\r DELETE FROM "
               "sms_ContactorGroup_Link WHERE ContactorId=%1 AND OperId=%2 ")
        .arg(SqlInt(contactorId), SqlInt(operId));
}

QString UploadContactorsSql(qint64 operId) {
    return QStringLiteral(
               " SELECT Id,FullName,NickName,Sex,Mobile,Phone,Company, "
               "Department,Duty,Birthday,Comment FROM sms_Contactor  WHERE OperId=%1 ")
        .arg(SqlInt(operId));
}

QString UploadGroupsSql(qint64 operId) {
    return QStringLiteral(" SELECT Id,FullName,Comment FROM sms_ContactorGroup  WHERE OperId=%1 ")
        .arg(SqlInt(operId));
}

QString UploadLinksSql(qint64 operId) {
    return QStringLiteral(
               " SELECT GroupId,ContactorId FROM sms_ContactorGroup_Link  WHERE OperId=%1 ")
        .arg(SqlInt(operId));
}

QString LocalContactorsSql(qint64 operId) {
    return QStringLiteral("select Id,Mobile from sms_Contactor where OperID = %1")
        .arg(SqlInt(operId));
}

QString LocalGroupsSql(qint64 operId) {
    return QStringLiteral("select Id,FullName,Comment from sms_ContactorGroup where OperId = %1")
        .arg(SqlInt(operId));
}

QString LocalLinksSql(qint64 operId) {
    return QStringLiteral(
               "select GroupId,ContactorId,OperId from sms_ContactorGroup_Link where OperId = %1")
        .arg(SqlInt(operId));
}

// ---- Upload and download ----

void MergeDownloadedContactors(const QVariant& contactData, const QVariant& groupData,
                               const QVariant& linkData, qint64 operId, IContactorStore& store) {
    TCopyRows contacts(contactData, QStringLiteral("联系人"));
    TCopyRows groups(groupData, QStringLiteral("分组"));
    TCopyRows links(linkData, QStringLiteral("分组成员"));
    // All or nothing: the links go in last in one insert, and when anything fails the rows
    // inserted before are removed again, so that the same download can be merged afresh.
    TInsertedRows inserted;
    try {
        const TIdMap contactMap = mergeContactors(contacts, operId, store, inserted);
        const TIdMap groupMap = mergeGroups(groups, operId, store, inserted);
        mergeLinks(links, contactMap, groupMap, operId, store);
    } catch (...) {
        for (auto it = inserted.rbegin(); it != inserted.rend(); ++it)
            store.Remove(it->first, operId, it->second);
        throw;
    }
}

void UploadContactorBook(qint64 operId) {
    // The answers' packets go up as they came: a dataset would only read and write them again.
    const auto rowsOf = [](const QString& sql) {
        QVariant packet = GetRelayService()->ybOpenSql(sql);
        if (packet.typeId() != QMetaType::QByteArray) {
            ShowInfoBox(QStringLiteral("上传操作失败！"));
            Abort();
        }
        return packet;
    };
    const QVariant contacts = rowsOf(UploadContactorsSql(operId));
    const QVariant groups = rowsOf(UploadGroupsSql(operId));
    const QVariant links = rowsOf(UploadLinksSql(operId));
    QString error;
    if (!UploadContactors(contacts, groups, links, error)) {
        ShowInfoBox(error);
        Abort();
    }
    ShowInfoBox(QStringLiteral("上传完毕！"));
}

std::optional<QString> DownloadContactorBook(qint64 operId, bool deleteCopy,
                                             IContactorStore& store) {
    QVariant contactData;
    QVariant groupData;
    QVariant linkData;
    QString error;
    // The copy stays on the service until the merge is through.
    if (!DownloadContactors(contactData, groupData, linkData, false, error)) {
        ShowInfoBox(error);
        Abort();
    }
    MergeDownloadedContactors(contactData, groupData, linkData, operId, store);
    if (!deleteCopy) return std::nullopt;
    try {
        if (DownloadContactors(contactData, groupData, linkData, true, error)) return std::nullopt;
    } catch (const Exception& e) {
        // The merge is through: a copy left on the service is told, as a refusal is.
        return e.Message();
    }
    return error;
}

// ---- The window ----

TfrmSmsContactor::TfrmSmsContactor(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsContactor>()) {
    ui_->setupUi(this);
    SetupListGrid(Grid(), ContactorColumns());
    Grid().SetOptions((Grid().Options() | goRowSelect) & ~TGridOptions(goEditing));
    ConnectGuarded(ui_->btnAdd, &QPushButton::clicked, this, &TfrmSmsContactor::btnAddClick);
    ConnectGuarded(ui_->btnModify, &QPushButton::clicked, this, &TfrmSmsContactor::btnModifyClick);
    ConnectGuarded(ui_->btnDelete, &QPushButton::clicked, this, &TfrmSmsContactor::btnDeleteClick);
    ConnectGuarded(ui_->btnUpload, &QPushButton::clicked, this, &TfrmSmsContactor::btnUploadClick);
    ConnectGuarded(ui_->btnDownload, &QPushButton::clicked, this,
                   &TfrmSmsContactor::btnDownloadClick);
    ConnectGuarded(ui_->btnClose, &QPushButton::clicked, this, &TfrmSmsContactor::btnCloseClick);
    ConnectGuarded(ui_->grdContactor, &QAbstractItemView::doubleClicked, this,
                   &TfrmSmsContactor::btnModifyClick);
    LoadContactors();
}

TfrmSmsContactor::~TfrmSmsContactor() = default;

TStringGridModel& TfrmSmsContactor::Grid() {
    return ui_->grdContactor->Model();
}

void TfrmSmsContactor::LoadContactors() {
    OpenSql(ContactorListSql(ContactorOperId()), ClientDataSet1);
    FillListGrid(Grid(), ContactorColumns(), ClientDataSet1);
}

std::optional<qint64> TfrmSmsContactor::currentId() const {
    return CellId(ui_->grdContactor->Model(), kContactorIdCol, ui_->grdContactor->Model().Row());
}

void TfrmSmsContactor::btnAddClick() {
    TfrmSmsContactorEdit editor;
    editor.PrepareNew();
    if (ExecModal(editor) == QDialog::Accepted) LoadContactors();
}

void TfrmSmsContactor::btnModifyClick() {
    const auto id = currentId();
    if (!id) return;
    TfrmSmsContactorEdit editor;
    editor.LoadContactor(*id);
    if (ExecModal(editor) == QDialog::Accepted) LoadContactors();
}

void TfrmSmsContactor::btnDeleteClick() {
    const auto id = currentId();
    if (!id) return;
    if (!AskSystemQuestion(QStringLiteral("删除当前联系人，是否继续？"))) return;
    if (!DoSql(ContactorDeleteSql(*id, ContactorOperId()))) {
        ShowInfoBox(QStringLiteral("删除数据失败！"));
        Abort();
    }
    LoadContactors();
}

void TfrmSmsContactor::btnUploadClick() {
    if (!currentId()) {
        ShowInfoBox(QStringLiteral("没有联系人资料上传！"));
        return;
    }
    UploadContactorBook(ContactorOperId());
}

void TfrmSmsContactor::btnDownloadClick() {
    const bool deleteCopy =
        AskSystemQuestion(QStringLiteral("在下载联系人后，是否将服务器上的资料删除？"));
    TRelayContactorStore store;
    const auto deleteFailure = DownloadContactorBook(ContactorOperId(), deleteCopy, store);
    // The merge is through either way; a copy that could not be removed is told instead.
    ShowInfoBox(deleteFailure ? *deleteFailure : QStringLiteral("下载完毕！"));
    LoadContactors();
}

void TfrmSmsContactor::btnCloseClick() {
    reject();
}

void ShowContactorManager() {
    TfrmSmsContactor form;
    ExecModal(form);
}

}  // namespace yb
