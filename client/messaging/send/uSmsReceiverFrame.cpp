#include "client/messaging/send/uSmsReceiverFrame.h"

#include "client/service/uInfoBox.h"
#include "client/service/uSmsCom.h"
#include "client/shell/ybFormIntf.h"
#include "client/shell/ybWindows.h"
#include "platform/ui/Fonts.h"
#include "platform/win/CommaText.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsReceiverFrame.h"

#include <QPushButton>

namespace yb {

namespace {

constexpr int kRowHeight = 21;

QString rowNumber(int row) {
    return QString::number(row);
}

// Both comma texts read; names padded with empty ones up to the mobiles.
void readLists(const QString& names, const QString& mobiles, QStringList& nameList,
               QStringList& mobileList) {
    nameList = SetCommaText(names);
    mobileList = SetCommaText(mobiles);
    while (nameList.size() < mobileList.size())
        nameList.append(QString());
}

}  // namespace

// ---- The list ----

void TSmsReceiverList::Setup() {
    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    static const TColumn columns[] = {{u"序号", 30}, {u"姓名", 60}, {u"手机号", 80}};
    grid_.SetColCount(3);
    grid_.SetFixedCols(1);
    grid_.SetFixedRows(1);
    grid_.SetOptions(goEditing | goRangeSelect | goColSizing | goAlwaysShowEditor);
    grid_.SetDefaultRowHeight(kRowHeight);
    for (int col = 0; col < 3; ++col) {
        grid_.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid_.SetColWidth(col, columns[col].Width);
    }
    grid_.SetRowCount(2);
    grid_.SetCells(colNo, 1, rowNumber(1));
    modified_ = false;
}

void TSmsReceiverList::SetReceivers(const QString& names, const QString& mobiles) {
    QStringList nameList, mobileList;
    readLists(names, mobiles, nameList, mobileList);
    ClearGrid();
    for (int i = 0; i < mobileList.size(); ++i) {
        grid_.SetCells(colNo, i + 1, rowNumber(i + 1));
        grid_.SetCells(colName, i + 1, nameList.at(i));
        grid_.SetCells(colMobile, i + 1, mobileList.at(i));
        grid_.SetRowCount(i + 3);
    }
    const int last = grid_.RowCount() - 1;
    if (!mobileList.isEmpty()) {
        grid_.SetCells(colName, last, QString());
        grid_.SetCells(colMobile, last, QString());
    } else {
        grid_.SetRowCount(2);
        grid_.SetCells(colNo, 1, rowNumber(1));
        grid_.SetCells(colName, 1, QString());
        grid_.SetCells(colMobile, 1, QString());
    }
    modified_ = false;
}

void TSmsReceiverList::GetReceivers(QString& names, QString& mobiles) const {
    QStringList nameList, mobileList;
    for (int row = 1; row < grid_.RowCount(); ++row) {
        const QString mobile = grid_.Cells(colMobile, row).trimmed();
        if (mobile.isEmpty()) continue;
        // A cell may hold several numbers (a comma typed, a list pasted), as ValidateReceivers
        // took them: each is a receiver under the row's name, else the one item "a,b" would
        // never be sent to.
        const QString name = grid_.Cells(colName, row).trimmed();
        for (const QString& number : SetCommaText(NormalizeMobileList(mobile))) {
            nameList.append(name);
            mobileList.append(number);
        }
    }
    names = GetCommaText(nameList);
    mobiles = GetCommaText(mobileList);
}

void TSmsReceiverList::ValidateReceivers(bool allowEmpty) const {
    QStringList mobileList;
    for (int row = 1; row < grid_.RowCount(); ++row) {
        const QString mobile = grid_.Cells(colMobile, row).trimmed();
        if (!mobile.isEmpty()) mobileList.append(mobile);
    }
    QString list = mobileList.join(u',');
    if (ValidateMobileList(list, true, true) < 0) Abort();
    if (list.isEmpty() && !allowEmpty) {
        ShowInfoBox(QStringLiteral("接收人必须选择！"));
        Abort();
    }
}

void TSmsReceiverList::AddPicked(const TSmsRec2& picked) {
    // R and A as the rows are written: the row count stays while the loop writes, rows past
    // it are kept by the grid until the count takes them in.
    int rows = grid_.RowCount();
    int added = 0;
    // IsNameNew's rows, read once: the loop writes only below them, so their names stay.
    QSet<QString> present;
    for (int row = 1; row <= rows - 2; ++row)
        present.insert(grid_.Cells(colName, row));
    for (const TSmsRec& rec : picked.Items) {
        if (present.contains(rec.Name)) continue;
        if (grid_.Cells(colMobile, added + rows - 1).isEmpty()) --rows;
        const int row = added + rows;
        grid_.SetCells(colNo, row, rowNumber(row));
        grid_.SetCells(colName, row, rec.Name);
        grid_.SetCells(colMobile, row, rec.Mobile);
        ++added;
    }
    if (added > 0) modified_ = true;
    const int next = added + rows;
    if (!grid_.Cells(colMobile, next - 1).isEmpty()) {
        grid_.SetCells(colNo, next, rowNumber(next));
        grid_.SetRowCount(next + 1);
    } else {
        grid_.SetRowCount(next);
    }
}

bool TSmsReceiverList::DeleteRow(int row) {
    const int last = grid_.RowCount() - 1;
    if (row == last && grid_.Cells(colMobile, row).isEmpty()) return false;
    for (int r = row; r <= last; ++r) {
        grid_.SetCells(colName, r, r < last ? grid_.Cells(colName, r + 1) : QString());
        grid_.SetCells(colMobile, r, r < last ? grid_.Cells(colMobile, r + 1) : QString());
    }
    if (grid_.RowCount() < 3) return false;
    grid_.SetRowCount(grid_.RowCount() - 1);
    return true;
}

bool TSmsReceiverList::IsNameNew(const QString& name) const {
    return CheckData(grid_, name);  // the send window's rule
}

void TSmsReceiverList::ClearGrid() {
    for (int row = 1; row < grid_.RowCount(); ++row)
        for (int col = 0; col < grid_.ColCount(); ++col)
            grid_.SetCells(col, row, QString());
}

void TSmsReceiverList::CleanUp() {
    // The send window's clean-up: its row moves match DeleteRow below the last row.
    CleanUpReceivers(grid_);
}

void TSmsReceiverList::KeyPress(QChar& key) {
    const bool enter = key == u'\r';
    if (grid_.Col() == colName) {
        if (enter) MoveToNextGridCell(grid_, false);
        return;
    }
    if (grid_.Col() != colMobile) return;
    if (!enter) {
        key = FilterReceiverKey(grid_, key);
        if (key != QChar(0)) modified_ = true;
        return;
    }
    if (CheckMobile(grid_.Cells(colMobile, grid_.Row())) < 0) Abort();
    MoveToNextGridCell(grid_, true);
    MoveToNextGridCell(grid_, true);
    if (grid_.Row() == grid_.RowCount() - 1)
        grid_.SetCells(colNo, grid_.Row(), rowNumber(grid_.Row()));
}

void TSmsReceiverList::CellEdited(int col) {
    // A renamed receiver counts as a change, so the owner asks before it is dropped.
    if (col == colName) modified_ = true;
}

// ---- The frame ----

TfraSmsReceiver::TfraSmsReceiver(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TfraSmsReceiver>()) {
    ui_->setupUi(this);
    SetChineseFont(*this, QStringLiteral("宋体"), 9);
    list_ = std::make_unique<TSmsReceiverList>(ui_->grdReceiver->Model());
    list_->Setup();

    TStringGrid* grid = ui_->grdReceiver;
    grid->OnKeyPress = [this](QChar& key) { RunGuarded([&] { grdReceiverKeyPress(key); }); };
    grid->OnExit = [this] { RunGuarded([this] { grdReceiverExit(); }); };
    grid->OnCellEdited = [this](int col, int /*row*/) { list_->CellEdited(col); };
    ConnectGuarded(ui_->btnSelect, &QPushButton::clicked, this, &TfraSmsReceiver::btnSelectClick);
    ConnectGuarded(ui_->btnDelete, &QPushButton::clicked, this, &TfraSmsReceiver::btnDeleteClick);
}

TfraSmsReceiver::~TfraSmsReceiver() {
    // The grid outlives the list while the widget goes, and focus still moves then.
    TStringGrid* grid = ui_->grdReceiver;
    grid->OnKeyPress = nullptr;
    grid->OnExit = nullptr;
    grid->OnCellEdited = nullptr;
}

TStringGridModel& TfraSmsReceiver::Receivers() {
    return ui_->grdReceiver->Model();
}

TStringGrid& TfraSmsReceiver::Grid() {
    return *ui_->grdReceiver;
}

void TfraSmsReceiver::SetReceivers(const QString& names, const QString& mobiles) {
    list_->SetReceivers(names, mobiles);
}

void TfraSmsReceiver::GetReceivers(QString& names, QString& mobiles) const {
    list_->GetReceivers(names, mobiles);
}

void TfraSmsReceiver::ValidateReceivers(bool allowEmpty) const {
    list_->ValidateReceivers(allowEmpty);
}

QString TfraSmsReceiver::BuildReceiverText(const QString& names, const QString& mobiles) {
    QStringList nameList, mobileList;
    readLists(names, mobiles, nameList, mobileList);
    // Surplus names are never shown by the frame; the summary pairs one name per mobile.
    nameList = nameList.mid(0, mobileList.size());
    return BuildReceiverSummary(nameList, mobileList);
}

void TfraSmsReceiver::btnSelectClick() {
    const auto& pick = Windows().SelectContactors;
    TSmsRec2 picked;
    if (!pick || !pick(picked, 0, true, 0)) return;
    list_->AddPicked(picked);
}

void TfraSmsReceiver::btnDeleteClick() {
    if (DeleteRow(Receivers().Row())) list_->SetModified();
}

void TfraSmsReceiver::grdReceiverExit() {
    // No focus taken here: inside the focus change that would trap the user in the grid.
    list_->CleanUp();
}

void TfraSmsReceiver::grdReceiverKeyPress(QChar& key) {
    list_->KeyPress(key);
}

bool TfraSmsReceiver::DeleteRow(int row) {
    ui_->grdReceiver->setFocus();
    return list_->DeleteRow(row);
}

bool TfraSmsReceiver::IsNameNew(const QString& name) const {
    return list_->IsNameNew(name);
}

void TfraSmsReceiver::ClearGrid() {
    list_->ClearGrid();
}

}  // namespace yb
