/*
 * Builds the shared entry page and the number-edit helpers. The constructor titles the six columns
 * and binds the observer to its data source. FillAccount writes the observer's rows and totals for
 * the subclasses.
 */
#include "client/business/wallet/fuInOutAccount.h"

#include "platform/ui/KeyPress.h"

#include "ui_fuInOutAccount.h"

#include <QLineEdit>

namespace yb {

void SetNumberEdit(QLineEdit& edit, int maxLength) {
    edit.setMaxLength(maxLength);
    // The menu's paste would pass by the key filter (which refuses drops, as it refuses Ctrl+V).
    edit.setContextMenuPolicy(Qt::NoContextMenu);
    // Setting the key to QChar(0) drops it. Backspace returns before the check, so deleting always
    // works.
    SetOnKeyPress(edit, [&edit](QChar& key) {
        if (key == u'\b') return;
        if (!IsNumberKeyAllowed(edit.text(), key, edit.cursorPosition(), true)) key = QChar(0);
    });
}

double AmountBound(const QString& text) {
    // -1 marks an absent bound, and ShowsBalanceRows tests for that value.
    return IsNumberText(text) ? text.trimmed().toDouble() : -1;
}

TfmInOutAccount::TfmInOutAccount(QWidget* parent)
    : TChildTabForm(parent), ui_(std::make_unique<Ui::TfmInOutAccount>()) {
    ui_->setupUi(this);
    TStringGridModel& grid = Grid();
    grid.SetColCount(6);
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    const char16_t* titles[] = {u"序号", u"日期", u"收支项目", u"备注", u"收支类型", u"金额"};
    for (int col = 0; col < 6; ++col)
        grid.SetCells(col, 0, QString::fromUtf16(titles[col]));
    grid.SetColWidth(0, 30);
    io_.SetDataSource(&ioSource_);
}

TfmInOutAccount::~TfmInOutAccount() = default;

TStringGridModel& TfmInOutAccount::Grid() {
    return ui_->sgdAccount->Model();
}

QBoxLayout& TfmInOutAccount::TopLayout() {
    return *ui_->layTop;
}

void TfmInOutAccount::FillAccount() {
    // FillGrid must run first, because it resets and re-sums the in and out counts while walking
    // the rows; the labels read the totals afterwards.
    io_.FillGrid(Grid());
    ui_->lblInCount->setText(FloatToStr(io_.IncomeTotal()));
    ui_->lblOutCount->setText(FloatToStr(io_.ExpenseTotal()));
    ui_->lblBalance->setText(FloatToStr(io_.GetBalance()));
}

}  // namespace yb
