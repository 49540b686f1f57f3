/*
 * Edits one quick-query code group: the left grid holds every query code, the right grid holds the
 * group's codes, and the buttons move codes between them through MoveGroupCode. SetGroup must come
 * first; it loads both grids, reading the group's own codes only when a name is given. OK checks
 * the name against the stored groups. It then either saves an existing group as one script, or
 * inserts a new group row, takes its identity and adds its codes. It calls BindingMobil before
 * accepting. Changed tells EditCodeGroup whether the stored groups now differ.
 */
#include "client/business/querycodes/uSmsCodeGroupOne.h"

#include "client/business/querycodes/uSmsSetMobil.h"
#include "client/service/uSmsCom.h"
#include "client/service/ybStringDataset.h"
#include "platform/data/DBClient.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include "ui_uSmsCodeGroupOne.h"

namespace yb {

namespace {

const QString kSystemError = QStringLiteral("系统错误，请稍候再试。");

}  // namespace

QString AllQueryCodesSql() {
    return QStringLiteral("SELECT QRYCODE, QRYNAME FROM SMS_QUERYCODE_SET ORDER BY CODEID");
}

QString GroupNameTakenSql(const QString& name) {
    return QStringLiteral("SELECT 1 FROM SMS_GROUPNAME_SET WHERE GNAME = ") + SqlStr(name);
}

// Excludes the group's own id, so only another group holding the name counts.
QString GroupNameTakenByOtherSql(int groupId, const QString& name) {
    return QStringLiteral("SELECT 1 FROM SMS_GROUPNAME_SET WHERE ID <> ") + SqlInt(groupId) +
           QStringLiteral(" AND GNAME = ") + SqlStr(name);
}

QString GroupCodesInsertScript(int groupId, const QStringList& codes) {
    return KeyValueInsertScript(QStringLiteral("SMS_GROUPCODE_SET"), QStringLiteral("GID"),
                                QString::number(groupId), QStringLiteral("QryCode"), codes);
}

QString SaveCodeGroupSql(int groupId, const QString& name, const QStringList& codes) {
    const QString id = SqlInt(groupId);
    return QStringLiteral("UPDATE SMS_GROUPNAME_SET SET GNAME = ") + SqlStr(name) +
           QStringLiteral(" WHERE [ID] = ") + id +
           QStringLiteral("\rGO\rDELETE FROM SMS_GROUPCODE_SET WHERE GID = ") + id +
           QStringLiteral("\rGO\r") + GroupCodesInsertScript(groupId, codes);
}

void SetupGroupCodeGrid(TStringGridModel& grid) {
    grid.SetColCount(3);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect);
    const QStringList titles{QStringLiteral("行号"), QStringLiteral("短信代码"),
                             QStringLiteral("功能名称")};
    const int widths[] = {30, 60, 110};
    for (int col = 0; col < 3; ++col) {
        grid.SetCells(col, 0, titles[col]);
        grid.SetColWidth(col, widths[col]);
    }
    grid.SetRowCount(2);
}

bool FillGroupCodeGrid(TStringGridModel& grid, const QString& sql) {
    TClientDataSet rows;
    try {
        OpenSql(sql, rows);
    } catch (...) {  // NOLINT(bugprone-empty-catch): an unreadable list stays empty
        // An exception or an empty result leaves the grid as it was and reports false, which makes
        // LoadCodes stop.
        return false;
    }
    if (!rows.Active() || rows.IsEmpty()) return false;
    int row = 1;
    for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
        grid.SetCells(0, row, QString::number(row));
        grid.SetCells(1, row, rows.Field(0).AsString());
        grid.SetCells(2, row, rows.Field(1).AsString());
    }
    // Five records end with row at 6, giving six rows with the title. The floor of 2 keeps the
    // placeholder row.
    grid.SetRowCount(std::max(row, 2));
    return true;
}

void MoveGroupCode(const TStringGridModel& all, TStringGridModel& group, int row) {
    if (row >= 1) {
        if (row >= all.RowCount() || all.Cells(0, row).isEmpty()) return;
        const QString code = all.Cells(1, row);
        int target = 1;
        // An unnumbered row 1 is the empty group's placeholder, reused instead of adding a row.
        if (!group.Cells(0, 1).isEmpty()) {
            for (int r = 1; r < group.RowCount(); ++r)
                if (group.Cells(1, r) == code) return;
            // For example, codes in rows 1 and 2 mean RowCount 3, so the new code goes to row 3
            // and RowCount becomes 4.
            target = group.RowCount();
            group.SetRowCount(target + 1);
        }
        group.SetCells(0, target, QString::number(target));
        group.SetCells(1, target, code);
        group.SetCells(2, target, all.Cells(2, row));
        return;
    }
    // Any row below 1 means removing the group's current row. This is ignored on the placeholder
    // or when there is no current row.
    const int current = group.Row();
    if (current < 1 || group.Cells(0, current).isEmpty()) return;
    const int last = group.RowCount() - 1;
    // Codes and names shift up one row while the numbers in column 0 stay, so numbering remains
    // 1..n-1. For example, removing row 2 of 3 copies row 3 into row 2 and blanks row 3.
    for (int r = current; r < last; ++r)
        for (int col : {1, 2})
            group.SetCells(col, r, group.Cells(col, r + 1));
    for (int col : {0, 1, 2})
        group.SetCells(col, last, QString());
    // When only one data row is left, it is blanked rather than removed, so an emptied group keeps
    // its placeholder row 1.
    if (last > 1) group.SetRowCount(last);
}

QStringList GroupCodes(const TStringGridModel& group) {
    QStringList codes;
    // Stops at the first unnumbered row, so the blank placeholder gives an empty list.
    for (int row = 1; row < group.RowCount() && !group.Cells(0, row).isEmpty(); ++row)
        codes << group.Cells(1, row);
    return codes;
}

TfrmSmsCodeGroupOne::TfrmSmsCodeGroupOne(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsCodeGroupOne>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    ConnectGuarded(ui_->Button1, &QPushButton::clicked, this, &TfrmSmsCodeGroupOne::Button1Click);
    ConnectGuarded(ui_->Button2, &QPushButton::clicked, this, &TfrmSmsCodeGroupOne::Button2Click);
    ConnectGuarded(ui_->Button3, &QPushButton::clicked, this, &TfrmSmsCodeGroupOne::Button3Click);
    ConnectGuarded(ui_->Button4, &QPushButton::clicked, this, &TfrmSmsCodeGroupOne::Button4Click);
    ConnectGuarded(ui_->Button5, &QPushButton::clicked, this, &TfrmSmsCodeGroupOne::Button5Click);
    ConnectGuarded(ui_->Button6, &QPushButton::clicked, this, &TfrmSmsCodeGroupOne::Button6Click);
    SetupGroupCodeGrid(AllCodes());
    // Both grids share the three-column layout, so MoveGroupCode can copy cells column for column.
    SetupGroupCodeGrid(GroupCodesGrid());
}

TfrmSmsCodeGroupOne::~TfrmSmsCodeGroupOne() = default;

TStringGridModel& TfrmSmsCodeGroupOne::AllCodes() {
    return ui_->StringGrid1->Model();
}

TStringGridModel& TfrmSmsCodeGroupOne::GroupCodesGrid() {
    return ui_->StringGrid2->Model();
}

void TfrmSmsCodeGroupOne::SetGroup(int groupId, const QString& groupName) {
    groupId_ = groupId;
    openName_ = groupName;
    // This must run before the form is shown; until then both grids hold only their placeholder
    // row.
    LoadCodes();
}

void TfrmSmsCodeGroupOne::LoadCodes() {
    if (!FillGroupCodeGrid(AllCodes(), AllQueryCodesSql())) return;
    // The group's own codes and name are read only when the full list loaded and a name was given.
    if (openName_.isEmpty()) return;
    ui_->Edit1->setText(openName_);
    FillGroupCodeGrid(GroupCodesGrid(),
                      QStringLiteral("SELECT A.QRYCODE, A.QRYNAME FROM SMS_QUERYCODE_SET A, "
                                     "SMS_GROUPCODE_SET B WHERE B.GID = ") +
                          SqlInt(groupId_) + QStringLiteral(" AND A.QRYCODE = B.QRYCODE"));
}

void TfrmSmsCodeGroupOne::MoveCode(int row) {
    MoveGroupCode(AllCodes(), GroupCodesGrid(), row);
}

bool TfrmSmsCodeGroupOne::SaveGroupCodes(int groupId) {
    const QStringList codes = GroupCodes(GroupCodesGrid());
    // No codes counts as saved without running any SQL.
    saved_ = codes.isEmpty() || DoSql(GroupCodesInsertScript(groupId, codes));
    if (!saved_) ShowQueryHint(kSystemError);
    return saved_;
}

bool TfrmSmsCodeGroupOne::nameIsFree(const QString& sql) {
    TClientDataSet rows;
    try {
        OpenSql(sql, rows);
    } catch (...) {  // NOLINT(bugprone-empty-catch): told as a system error
        ShowQueryHint(kSystemError);
        return false;
    }
    // Any returned row means the name is in use.
    if (rows.Active() && !rows.IsEmpty()) {
        ShowQueryHint(QStringLiteral("已存在相同的分组名称。"));
        return false;
    }
    return true;
}

void TfrmSmsCodeGroupOne::Button1Click() {
    // Without a current row, a Row() below 1 falls back to row 1.
    MoveCode(std::max(AllCodes().Row(), 1));
}

void TfrmSmsCodeGroupOne::Button4Click() {
    MoveCode(0);
}

// Tries every row of the full list. MoveGroupCode skips codes already present and unnumbered rows,
// so repeating this adds nothing twice.
void TfrmSmsCodeGroupOne::Button5Click() {
    for (int row = 1; row < AllCodes().RowCount(); ++row)
        MoveCode(row);
}

void TfrmSmsCodeGroupOne::Button6Click() {
    // Runs one removal per data row present at the start, each taking whichever row is current at
    // that moment.
    for (int count = GroupCodesGrid().RowCount() - 1; count > 0; --count)
        MoveCode(0);
}

void TfrmSmsCodeGroupOne::Button2Click() {
    const QString name = ui_->Edit1->text().trimmed();
    if (name.isEmpty()) {
        ShowQueryHint(QStringLiteral("请输入分组名称。"));
        return;
    }
    // An unchanged name skips this check. A new group's opening name is empty, so a new group's
    // name is always checked.
    if (name != openName_ && !nameIsFree(GroupNameTakenSql(name))) return;
    if (groupId_ != 0) {
        // This also catches a name, unchanged since opening, that another group now holds.
        if (!nameIsFree(GroupNameTakenByOtherSql(groupId_, name))) return;
        // One batch: a failure leaves the group as it was.
        if (!DoSql(SaveCodeGroupSql(groupId_, name, GroupCodes(GroupCodesGrid())))) {
            ShowQueryHint(kSystemError);
            return;
        }
        saved_ = true;
    } else {
        TStringDataset row;
        row.SetName(QStringLiteral("SMS_GROUPNAME_SET"));
        row.CreateFields({QStringLiteral("GName")});
        row.Append();
        row.FieldByName(u"GName").SetText(name);
        row.Post();
        bool ok = false;
        try {
            // The one-field row is inserted and the generated Id comes back as text. Anything
            // toInt rejects, or 0, counts as a failure.
            groupId_ = DatasetInsertIdentity(QStringLiteral("SMS_GROUPNAME_SET"), row.Data(),
                                             QStringLiteral("Id"))
                           .trimmed()
                           .toInt(&ok);
        } catch (...) {  // NOLINT(bugprone-empty-catch): told as a system error below
            ok = false;
        }
        if (!ok || groupId_ == 0) {
            // Kept at 0 so that a later OK runs the insert again.
            groupId_ = 0;
            ShowQueryHint(kSystemError);
            return;
        }
        // From here the group exists: a second try saves its codes under this id and name.
        created_ = true;
        openName_ = name;
        // On failure the dialog stays open with created_ set, so even a cancel now reports a
        // change.
        if (!SaveGroupCodes(groupId_)) return;
    }
    // The group's codes decide which mobiles are answered.
    BindingMobil();
    accept();
}

void TfrmSmsCodeGroupOne::Button3Click() {
    // Clears saved_ so that only a creation can make Changed true after a cancel.
    saved_ = false;
    reject();
}

bool EditCodeGroup(int groupId, const QString& groupName) {
    TfrmSmsCodeGroupOne form;
    form.SetGroup(groupId, groupName);
    ExecModal(form);
    // Returns Changed whether the dialog was accepted or cancelled.
    return form.Changed();
}

}  // namespace yb
