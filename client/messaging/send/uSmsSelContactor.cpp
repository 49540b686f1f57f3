/*
 * Implements the receiver picker dialog and the window-free rules behind it. SelectContactors
 * builds the form and calls Open, which applies PlanContactorPages and loads the active page.
 * Every listing then goes through listContacts: it runs one of the SQL texts on the local or ERP
 * connection and hands the rows to FillContactorGrid, which replaces the whole grid. A mark is the
 * "√" text in the choice column, so refilling the grid drops every mark. After OK, BuildResult
 * reads the marked rows back out of the same grid model.
 */
#include "client/messaging/send/uSmsSelContactor.h"

#include "client/messaging/send/uSmsSelEmployee.h"
#include "client/messaging/send/uSmsSelGoods.h"
#include "client/shell/uSmsAloneMainForm.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "ui_uSmsSelContactor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace yb {

namespace {

// The exact text that IsContactorMarked compares against; any other text in the choice column,
// including an empty one, counts as unmarked.
const QString kMarked = QStringLiteral("√");

void ShowPickerBox(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
}

// An empty mobile is refused before CheckMobile is called; only a zero result from CheckMobile
// counts as valid.
bool ValidMobile(const QString& mobile) {
    return !mobile.isEmpty() && CheckMobile(mobile) == 0;
}

// The session operator's id as a number, which scopes every address-book query to that operator.
qint64 CurrentOperId() {
    return OperatorIdValue(GetClientAppInfo().OperatorId());
}

}  // namespace

// ---- Pages ----

TContactorPagePlan PlanContactorPages(TRunMode runMode, bool accountReady, bool erpAllowed,
                                      int mode, const TContactorPageChecks& checks) {
    // The plan starts with both tabs visible and no active page; an unknown mode leaves it like
    // that, so Open only sets the tab visibility.
    TContactorPagePlan plan;
    // In the tool window the ERP checks are never consulted. For example, mode 1 with no ready
    // account makes Trelm active, with the local tab hidden and the ERP tab shown.
    if (runMode == rmToolWindow) {
        plan.LocalVisible = accountReady;
        switch (mode) {
            case 0:
                plan.Active = TContactorPage::Trelm;
                break;
            case 1:
                if (plan.LocalVisible) {
                    plan.Active = TContactorPage::Local;
                    plan.TrelmVisible = false;
                } else {
                    plan.Active = TContactorPage::Trelm;
                }
                break;
            case 2:
                plan.Active = TContactorPage::Trelm;
                plan.LocalVisible = false;
                break;
            default:
                break;
        }
        return plan;
    }
    // Mode 1 hides the ERP tab whatever the checks answer.
    plan.TrelmVisible =
        mode != 1 && erpAllowed && !checks.IsNullConfig() && checks.HasErpSuperUserProc();
    // For example, mode 2 when ERP is not allowed leaves TrelmVisible false, so Local becomes
    // active with only its tab showing.
    switch (mode) {
        case 0:
            plan.Active = TContactorPage::Local;
            break;
        case 1:
            plan.Active = TContactorPage::Local;
            plan.TrelmVisible = false;
            break;
        case 2:
            if (plan.TrelmVisible) {
                plan.Active = TContactorPage::Trelm;
                plan.LocalVisible = false;
            } else {
                plan.Active = TContactorPage::Local;
            }
            break;
        default:
            break;
    }
    return plan;
}

// ---- SQL ----

QString ContactorGroupsSql(qint64 operId) {
    // LoadAddressBook reads these columns by position: Field(0) is the id stored as item data, and
    // Field(1) is the shown name.
    return Format(u" SELECT Id, FullName FROM sms_ContactorGroup WHERE OperId=%s ",
                  {SqlInt(operId)});
}

// All three shapes return name, mobile and id in that order, because FillContactorGrid reads
// address-book rows by position.
QString GroupContactorsSql(int groupValue, qint64 operId) {
    const QString oper = SqlInt(operId);
    if (groupValue == kAllContactorsValue)
        return Format(u" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c WHERE OperId=%s ",
                      {oper});
    // Ungrouped means no link row for this operator; the left join keeps those contacts with a
    // null ContactorId. The operator value is passed once but used in both subqueries.
    if (groupValue == kUngroupedContactorsValue)
        return Format(
            u" SELECT c.FullName,c.Mobile, c.Id FROM (select * from sms_Contactor "
            u"where OperId=%0:s) c  Left Join (SELECT * FROM sms_ContactorGroup_Link "
            u"WHERE OperId=%0:s) l On c.Id = l.ContactorId Where l.ContactorId Is Null",
            {oper});
    return Format(
        u" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c  INNER JOIN "
        u"sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=%d AND "
        u"l.OperId=%s ",
        {groupValue, oper});
}

// The text goes in as typed; btnSearchClick refuses an empty text and does not trim it.
QString SearchContactorsSql(const QString& text, qint64 operId) {
    return Format(
        u" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c  WHERE c.OperId=%s "
        u"AND c.FullName like %s ",
        {SqlInt(operId), SqlLike(text)});
}

// Each ERP procedure gets the session's ERP user and password as quoted string arguments.
QString ErpContactorTypesSql(const QString& erpUser, const QString& erpPassword) {
    return Format(u" EXEC YB_GetExportContactorType %s, %s ",
                  {SqlStr(erpUser), SqlStr(erpPassword)});
}

QString ErpContactorsSql(const QString& erpUser, const QString& erpPassword,
                         const QString& typeCode) {
    return Format(u" EXEC YB_GetExportContactors %s, %s, %s ",
                  {SqlStr(erpUser), SqlStr(erpPassword), SqlStr(typeCode)});
}

QString ErpSearchContactorsSql(const QString& erpUser, const QString& erpPassword,
                               const QString& text) {
    return Format(u" EXEC YB_SearchExportContactors %s, %s, %s ",
                  {SqlStr(erpUser), SqlStr(erpPassword), SqlStr(text)});
}

// The employee and goods ids are passed as quoted strings, the ids that the pickers stored.
QString PartnersByEmployeeSql(const QString& employeeId) {
    return Format(u" EXEC YB_SearchPartnerByEmployee %s", {SqlStr(employeeId)});
}

QString PartnersByGoodsSql(const QString& goodsId) {
    return Format(u" EXEC YB_SearchPartnerByGoods %s", {SqlStr(goodsId)});
}

// ---- The grid ----

void SetupContactorGrid(TStringGridModel& grid) {
    // The order of the rows matches TSelContactorColumn, so the loop index is both the column and
    // the table entry.
    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    static const TColumn columns[sccCount] = {
        {u"行号", 30}, {u"选择", 30}, {u"姓名", 100}, {u"手机号", 120}, {u"Id", -1}};
    // Without editing, cells change only through code, so marks come only from the buttons and
    // double-click.
    grid.Exclude(TGridOption::goEditing);
    grid.SetColCount(sccCount);
    grid.SetDefaultRowHeight(21);
    for (int col = 0; col < sccCount; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
}

// Leaves the title row plus one data row, whose choice, name, mobile and id cells are all emptied.
void ClearContactorGrid(TStringGridModel& grid) {
    grid.SetRowCount(2);
    grid.SetCells(sccRowNo, 1, QStringLiteral("1"));
    for (int col = sccChoice; col < sccCount; ++col)
        grid.SetCells(col, 1, QString());
}

void FillContactorGrid(TStringGridModel& grid, TClientDataSet& rows, TContactorPage source) {
    // Address-book queries select name, mobile and id in a fixed order, so they are read by
    // position. ERP rows have no id column read, so their id cell stays empty.
    const bool byPosition = source == TContactorPage::Local;
    TField* name = byPosition ? &rows.Field(0) : &rows.FieldByName(u"FullName");
    TField* mobile = byPosition ? &rows.Field(1) : &rows.FieldByName(u"Mobile");
    TField* id = byPosition ? &rows.Field(2) : nullptr;
    ClearContactorGrid(grid);
    // The grid is sized for every record before the loop so each kept row fits. The later resize
    // trims it: 5 records with 2 bad mobiles give 6 rows, then 4.
    grid.SetRowCount(std::max(rows.RecordCount(), 1) + 1);
    int row = 0;
    rows.DisableControls();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString number = mobile->AsString();
        // Rows with a bad mobile are skipped without using a row, so the numbers stay consecutive.
        if (!ValidMobile(number)) continue;
        ++row;
        grid.SetCells(sccRowNo, row, QString::number(row));
        grid.SetCells(sccChoice, row, QString());
        grid.SetCells(sccName, row, name->AsString());
        grid.SetCells(sccMobile, row, number);
        grid.SetCells(sccId, row, id ? id->AsString() : QString());
    }
    rows.EnableControls();
    // When no record passes, this keeps the blank row "1" left by ClearContactorGrid.
    grid.SetRowCount(std::max(row, 1) + 1);
}

TMarkResult MarkContactor(TStringGridModel& grid, int row) {
    // Row 0 is the title row and is never markable.
    if (row < 1 || row >= grid.RowCount()) return TMarkResult::NoRow;
    // This is checked before the mobile check, so a marked row reports AlreadyMarked even if its
    // mobile is invalid.
    if (IsContactorMarked(grid, row)) return TMarkResult::AlreadyMarked;
    if (!ValidMobile(grid.Cells(sccMobile, row))) return TMarkResult::Refused;
    grid.SetCells(sccChoice, row, kMarked);
    return TMarkResult::Marked;
}

// Unmarking does not look at the mobile.
void UnmarkContactor(TStringGridModel& grid, int row) {
    if (row < 1 || row >= grid.RowCount()) return;
    grid.SetCells(sccChoice, row, QString());
}

bool IsContactorMarked(const TStringGridModel& grid, int row) {
    return grid.Cells(sccChoice, row) == kMarked;
}

bool ToggleContactor(TStringGridModel& grid, int row) {
    // A row without a valid mobile can be neither marked nor unmarked here.
    if (row < 1 || row >= grid.RowCount() || !ValidMobile(grid.Cells(sccMobile, row))) return false;
    grid.SetCells(sccChoice, row, IsContactorMarked(grid, row) ? QString() : kMarked);
    return true;
}

bool AnyContactorMarked(const TStringGridModel& grid) {
    for (int row = 1; row < grid.RowCount(); ++row)
        if (IsContactorMarked(grid, row)) return true;
    return false;
}

// Items is cleared first, so the result holds only this grid's marks.
void ContactorResult(const TStringGridModel& grid, bool withIds, TSmsRec2& result) {
    result.Items.clear();
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (!IsContactorMarked(grid, row)) continue;
        TSmsRec rec;
        rec.Name = grid.Cells(sccName, row);
        rec.Mobile = grid.Cells(sccMobile, row);
        // A non-numeric or empty id cell becomes 0 through toInt. Without withIds the Id field is
        // not set.
        if (withIds) rec.Id = grid.Cells(sccId, row).toInt();
        result.Items.push_back(rec);
    }
}

// ---- The window ----

TfrmSelContactor::TfrmSelContactor(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSelContactor>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // These copies point at widgets created by setupUi and owned by the form, so the handlers can
    // use the public names.
    pgcContactor = ui_->pgcContactor;
    tsLocal = ui_->tsLocal;
    tsTrelm = ui_->tsTrelm;
    cmbGroup = ui_->cmbGroup;
    edtSearch = ui_->edtSearch;
    btnSearch = ui_->btnSearch;
    cbTrelmGroup = ui_->cbTrelmGroup;
    edtTrelmSearch = ui_->edtTrelmSearch;
    btnTrelmSearch = ui_->btnTrelmSearch;
    pnlRadioBtns = ui_->pnlRadioBtns;
    RBtnNormal = ui_->RBtnNormal;
    RBtnEmployee = ui_->RBtnEmployee;
    RBtnGoods = ui_->RBtnGoods;
    pnlNormal = ui_->pnlNormal;
    pnlEmployee = ui_->pnlEmployee;
    pnlGoods = ui_->pnlGoods;
    edtEmployee = ui_->edtEmployee;
    edtGoods = ui_->edtGoods;
    btnEmployeeSearch = ui_->btnEmployeeSearch;
    btnGoodsSearch = ui_->btnGoodsSearch;
    lblTrelmHint = ui_->lblTrelmHint;
    grdContactor = ui_->grdContactor;
    btnSelect = ui_->btnSelect;
    btnSelectAll = ui_->btnSelectAll;
    btnSelectNone = ui_->btnSelectNone;
    btnOK = ui_->btnOK;
    btnCancel = ui_->btnCancel;

    // Code that sets an index or a check runs none of these: they are the user's signals.
    ConnectGuarded(cmbGroup, &QComboBox::activated, this, &TfrmSelContactor::cmbGroupSelect);
    ConnectGuarded(btnSearch, &QPushButton::clicked, this, &TfrmSelContactor::btnSearchClick);
    ConnectGuarded(cbTrelmGroup, &QComboBox::activated, this,
                   &TfrmSelContactor::cbTrelmGroupSelect);
    ConnectGuarded(btnTrelmSearch, &QPushButton::clicked, this,
                   &TfrmSelContactor::btnTrelmSearchClick);
    ConnectGuarded(RBtnNormal, &QRadioButton::clicked, this, &TfrmSelContactor::RBtnNormalClick);
    ConnectGuarded(RBtnEmployee, &QRadioButton::clicked, this,
                   &TfrmSelContactor::RBtnEmployeeClick);
    ConnectGuarded(RBtnGoods, &QRadioButton::clicked, this, &TfrmSelContactor::RBtnGoodsClick);
    ConnectGuarded(btnEmployeeSearch, &QPushButton::clicked, this,
                   &TfrmSelContactor::btnEmployeeSearchClick);
    ConnectGuarded(btnGoodsSearch, &QPushButton::clicked, this,
                   &TfrmSelContactor::btnGoodsSearchClick);
    ConnectGuarded(btnSelect, &QPushButton::clicked, this, &TfrmSelContactor::btnSelectClick);
    ConnectGuarded(btnSelectAll, &QPushButton::clicked, this, &TfrmSelContactor::btnSelectAllClick);
    ConnectGuarded(btnSelectNone, &QPushButton::clicked, this,
                   &TfrmSelContactor::btnSelectNoneClick);
    ConnectGuarded(grdContactor, &QAbstractItemView::doubleClicked, this,
                   &TfrmSelContactor::grdContactorDblClick);
    ConnectGuarded(btnOK, &QPushButton::clicked, this, &TfrmSelContactor::btnOKClick);
    // Cancel only rejects the dialog and needs no guard.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(pgcContactor, &QTabWidget::currentChanged, this,
                   &TfrmSelContactor::pgcContactorChange);
    // The edit boxes open the employee and goods pickers when clicked; see eventFilter.
    edtEmployee->installEventFilter(this);
    edtGoods->installEventFilter(this);

    setWindowTitle(QStringLiteral("选择联系人"));
    // Setup adds the columns and titles, and the clear adds the blank row "1". The normal search
    // panel starts checked.
    SetupContactorGrid(Grid());
    ClearContactorGrid(Grid());
    showSearchPanel(pnlNormal);
}

TfrmSelContactor::~TfrmSelContactor() = default;

TStringGridModel& TfrmSelContactor::Grid() {
    return grdContactor->Model();
}

bool TfrmSelContactor::LocalActive() const {
    return pgcContactor->currentWidget() == tsLocal;
}

void TfrmSelContactor::Open(int groupId, bool erpAllowed, int mode) {
    const TybClientAppInfo& info = GetClientAppInfo();
    // The two checks are passed as callables, so PlanContactorPages calls them only when their
    // answer decides the ERP tab.
    const TContactorPagePlan plan =
        PlanContactorPages(info.FRunMode, info.FSmsAccountReady, erpAllowed, mode,
                           {[] { return IsNullConfig(); }, [] { return HasErpSuperUserProc(); }});
    // The page switches of the plan are not the user's.
    const QSignalBlocker blocker(pgcContactor);
    pgcContactor->setTabVisible(pgcContactor->indexOf(tsLocal), plan.LocalVisible);
    pgcContactor->setTabVisible(pgcContactor->indexOf(tsTrelm), plan.TrelmVisible);
    // An unknown mode loads nothing and leaves the blank grid.
    if (!plan.Active) return;
    if (*plan.Active == TContactorPage::Local) {
        // The page is loaded before it is made current; the blocker keeps the switch from loading
        // it a second time.
        LoadAddressBook(groupId);
        pgcContactor->setCurrentWidget(tsLocal);
    } else {
        LoadErpPage();
        pgcContactor->setCurrentWidget(tsTrelm);
    }
}

void TfrmSelContactor::listContacts(const QString& sql, TContactorPage source) {
    // The grid keeps its rows when the query fails.
    TClientDataSet rows;
    // The source picks the connection and also tells FillContactorGrid how to read the fields.
    // Employee and goods searches use the ERP side.
    if (source == TContactorPage::Local) {
        OpenSql(sql, rows);
    } else {
        TrlOpenSql(sql, rows);
    }
    FillContactorGrid(Grid(), rows, source);
}

void TfrmSelContactor::LoadAddressBook(int groupId) {
    const qint64 operId = CurrentOperId();
    TClientDataSet groups;
    OpenSql(ContactorGroupsSql(operId), groups);
    cmbGroup->clear();
    // "全部" is always item 0 and "其他" always comes last, with the real groups between them.
    cmbGroup->addItem(QStringLiteral("全部"), kAllContactorsValue);
    for (groups.First(); !groups.Eof(); groups.Next())
        cmbGroup->addItem(groups.Field(1).AsString(), groups.Field(0).AsInteger());
    cmbGroup->addItem(QStringLiteral("其他"), kUngroupedContactorsValue);
    // findData gives -1 for an unknown id, which becomes item 0. For example, groupId 7 with no
    // group 7 lists every contact.
    const int index = std::max(cmbGroup->findData(groupId), 0);
    listContacts(GroupContactorsSql(cmbGroup->itemData(index).toInt(), operId),
                 TContactorPage::Local);
    // setCurrentIndex does not emit activated, so this does not list the contacts again.
    cmbGroup->setCurrentIndex(index);
}

void TfrmSelContactor::LoadErpPage() {
    const TybClientAppInfo& info = GetClientAppInfo();
    // The employee and goods search modes are offered only when the ERP database has this
    // procedure.
    pnlRadioBtns->setVisible(ErpProcExists(QStringLiteral("YB_SalePartnerNotify")));
    TClientDataSet types;
    TrlOpenSql(ErpContactorTypesSql(info.FErpUser, info.FErpPassword), types);
    cbTrelmGroup->clear();
    // "全部" holds a single space as its type code, while the first listing below passes an empty
    // code.
    cbTrelmGroup->addItem(QStringLiteral("全部"), QStringLiteral(" "));
    for (types.First(); !types.Eof(); types.Next())
        cbTrelmGroup->addItem(types.FieldByName(u"ContactorTypeName").AsString(),
                              types.FieldByName(u"ContactorType").AsString());
    // Resets the combo to "全部" after a refill; like cmbGroup, this fires no activated signal.
    cbTrelmGroup->setCurrentIndex(0);
    listContacts(ErpContactorsSql(info.FErpUser, info.FErpPassword, QString()),
                 TContactorPage::Trelm);
}

void TfrmSelContactor::BuildResult(TSmsRec2& result) const {
    // Ids are taken only when the address book is the current tab at the moment of OK.
    ContactorResult(grdContactor->Model(), LocalActive(), result);
}

// Runs only for the user's tab switches. The address book always reopens on "全部", and the ERP page
// reloads its types and full list.
void TfrmSelContactor::pgcContactorChange() {
    if (LocalActive()) {
        LoadAddressBook(kAllContactorsValue);
    } else if (pgcContactor->currentWidget() == tsTrelm) {
        LoadErpPage();
    }
}

void TfrmSelContactor::cmbGroupSelect() {
    if (cmbGroup->currentIndex() < 0) return;
    listContacts(GroupContactorsSql(cmbGroup->currentData().toInt(), CurrentOperId()),
                 TContactorPage::Local);
}

void TfrmSelContactor::btnSearchClick() {
    const QString text = edtSearch->text();
    if (text.isEmpty()) return;
    listContacts(SearchContactorsSql(text, CurrentOperId()), TContactorPage::Local);
    // Clears the combo so that no group appears chosen while the grid shows search hits.
    cmbGroup->setCurrentIndex(-1);
}

void TfrmSelContactor::cbTrelmGroupSelect() {
    if (cbTrelmGroup->currentIndex() < 0) return;
    const TybClientAppInfo& info = GetClientAppInfo();
    listContacts(
        ErpContactorsSql(info.FErpUser, info.FErpPassword, cbTrelmGroup->currentData().toString()),
        TContactorPage::Trelm);
}

void TfrmSelContactor::btnTrelmSearchClick() {
    // Unlike the address-book search, the ERP search text is trimmed before the empty check.
    const QString text = edtTrelmSearch->text().trimmed();
    if (text.isEmpty()) return;
    const TybClientAppInfo& info = GetClientAppInfo();
    listContacts(ErpSearchContactorsSql(info.FErpUser, info.FErpPassword, text),
                 TContactorPage::Trelm);
    // Clears the type combo, as the address-book search does with its group combo.
    cbTrelmGroup->setCurrentIndex(-1);
}

// Exactly one of the three panels is shown, and its radio button is checked. A panel outside the
// three hides all of them.
void TfrmSelContactor::showSearchPanel(QWidget* panel) {
    const std::pair<QWidget*, QRadioButton*> modes[] = {
        {pnlNormal, RBtnNormal}, {pnlEmployee, RBtnEmployee}, {pnlGoods, RBtnGoods}};
    for (const auto& [modePanel, button] : modes) {
        modePanel->setVisible(modePanel == panel);
        // Blocks the button's signals while code sets its check state.
        const QSignalBlocker blocker(button);
        button->setChecked(modePanel == panel);
    }
}

void TfrmSelContactor::RBtnNormalClick() {
    showSearchPanel(pnlNormal);
    // Going back to normal search reloads the types and the full ERP list.
    LoadErpPage();
}

void TfrmSelContactor::RBtnEmployeeClick() {
    showSearchPanel(pnlEmployee);
    // The grid stays blank until the employee search runs.
    ClearContactorGrid(Grid());
}

void TfrmSelContactor::RBtnGoodsClick() {
    showSearchPanel(pnlGoods);
    ClearContactorGrid(Grid());
}

bool TfrmSelContactor::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release opens a picker, and it runs under RunGuarded like the connected
    // handlers.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == edtEmployee) RunGuarded([this] { edtEmployeeClick(); });
        if (watched == edtGoods) RunGuarded([this] { edtGoodsClick(); });
    }
    // The event always goes on to the base filter, so the edit box still gets the click.
    return TYbExceptionForm::eventFilter(watched, event);
}

void TfrmSelContactor::edtEmployeeClick() {
    TEmployeeRec employee;
    // When the employee picker is cancelled, the previous choice and text stay.
    if (!SelectEmployee(employee, QString())) return;
    EmployeeId = employee.Id;
    EmployeeName = employee.Name;
    edtEmployee->setText(EmployeeName);
}

void TfrmSelContactor::edtGoodsClick() {
    TGoodsRec goods;
    if (!SelectGoods(goods, QString())) return;
    GoodsId = goods.Id;
    GoodsName = goods.Name;
    edtGoods->setText(GoodsName);
}

void TfrmSelContactor::btnEmployeeSearchClick() {
    // The check looks at the box's text, but the query uses the EmployeeId stored by the last
    // pick.
    if (edtEmployee->text().trimmed().isEmpty()) {
        ShowPickerBox(QStringLiteral("请选择职员！"));
        return;
    }
    listContacts(PartnersByEmployeeSql(EmployeeId), TContactorPage::Trelm);
}

void TfrmSelContactor::btnGoodsSearchClick() {
    if (edtGoods->text().trimmed().isEmpty()) {
        ShowPickerBox(QStringLiteral("请选择商品！"));
        return;
    }
    listContacts(PartnersByGoodsSql(GoodsId), TContactorPage::Trelm);
}

// AlreadyMarked and NoRow pass silently; only Refused shows a message.
bool TfrmSelContactor::markRow(int row) {
    const TMarkResult result = MarkContactor(Grid(), row);
    if (result == TMarkResult::Refused)
        ShowPickerBox(QStringLiteral("该联系人无手机号(或手机号不正确)，不能选择！"));
    return result == TMarkResult::Marked;
}

void TfrmSelContactor::btnSelectClick() {
    markRow(Grid().Row());
}

void TfrmSelContactor::btnSelectAllClick() {
    // On the blank grid the empty row 1 is refused, so the refusal message shows once.
    for (int row = 1; row < Grid().RowCount(); ++row)
        markRow(row);
}

void TfrmSelContactor::btnSelectNoneClick() {
    for (int row = 1; row < Grid().RowCount(); ++row)
        UnmarkContactor(Grid(), row);
}

void TfrmSelContactor::grdContactorDblClick() {
    TStringGridModel& grid = Grid();
    // A double-click on the choice column toggles the mark and keeps the dialog open.
    if (grid.Col() == sccChoice) {
        ToggleContactor(grid, grid.Row());
        return;
    }
    // Elsewhere the dialog closes only on a new mark; double-clicking an already marked row does
    // nothing.
    if (markRow(grid.Row())) accept();
}

void TfrmSelContactor::btnOKClick() {
    // OK is refused while no row carries the mark.
    if (!AnyContactorMarked(Grid())) {
        ShowPickerBox(QStringLiteral("至少选择一个联系人！"));
        return;
    }
    accept();
}

bool SelectContactors(TSmsRec2& result, int groupId, bool erpAllowed, int mode) {
    // Open runs before the dialog shows, so its SQL failures reach the caller with nothing
    // displayed.
    TfrmSelContactor form;
    form.Open(groupId, erpAllowed, mode);
    if (ExecModal(form) != QDialog::Accepted) return false;
    // The result is built only after an accept, from the tab that was current then.
    form.BuildResult(result);
    return true;
}

}  // namespace yb
