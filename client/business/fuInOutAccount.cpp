/*
 * Helpers shared by the money pages (digit-only line edits, a memo with a length cap, a rounded
 * frame, reading an amount bound) and the base income/expense form. The base form has an empty top
 * layout for filters, a six-column grid and income, expense and balance labels. FillAccount fills
 * the grid and labels from io_; subclasses add filters and query ioSource_.
 */
#include "client/business/fuInOutAccount.h"

#include "platform/ui/KeyPress.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace yb {

void SetNumberEdit(QLineEdit& edit, int maxLength) {
    edit.setMaxLength(maxLength);
    // The menu's paste would pass by the key filter.
    edit.setContextMenuPolicy(Qt::NoContextMenu);
    // Backspace always passes; any other key is checked against the text and cursor position, and
    // a refused key is set to QChar(0) so it is dropped.
    SetOnKeyPress(edit, [&edit](QChar& key) {
        if (key == u'\b') return;
        if (!IsNumberKeyAllowed(edit.text(), key, edit.cursorPosition(), true)) key = QChar(0);
    });
}

void SetMemoMaxLength(QPlainTextEdit& memo, int maxLength) {
    // The cap applies after the change: with maxLength 5, pasting "abcdefg" leaves "abcde" and the
    // cursor at the end. The blocker keeps setPlainText from running this handler or other
    // textChanged slots again.
    QObject::connect(&memo, &QPlainTextEdit::textChanged, &memo, [&memo, maxLength] {
        const QString text = memo.toPlainText();
        if (text.size() <= maxLength) return;
        const QSignalBlocker blocker(memo);
        memo.setPlainText(text.left(maxLength));
        memo.moveCursor(QTextCursor::End);
    });
}

QFrame* NewRoundedFrame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("roundedFrame"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#roundedFrame { border: 1px solid #A0A0A0; border-radius: 8px; }"));
    return frame;
}

// Text that IsNumberText rejects gives -1, the no-bound value ShowsBalanceRows looks for; " 12.5 "
// gives 12.5.
double AmountBound(const QString& text) {
    return IsNumberText(text) ? text.trimmed().toDouble() : -1;
}

TfmInOutAccount::TfmInOutAccount(QWidget* parent) : TChildTabForm(parent) {
    resize(580, 440);
    auto* layout = new QVBoxLayout(this);
    topLayout_ = new QVBoxLayout;
    layout->addLayout(topLayout_);
    sgdAccount = Named(new TStringGrid(this), u"sgdAccount");
    TStringGridModel& grid = sgdAccount->Model();
    grid.SetColCount(6);
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    const char16_t* titles[] = {u"序号", u"日期", u"收支项目", u"备注", u"收支类型", u"金额"};
    for (int col = 0; col < 6; ++col)
        grid.SetCells(col, 0, QString::fromUtf16(titles[col]));
    grid.SetColWidth(0, 30);
    layout->addWidget(sgdAccount, 1);

    auto* totals = new QHBoxLayout;
    // Adds a caption, a named value label and 20 pixels of space, and returns the value label for
    // FillAccount to set.
    const auto value = [&](const char16_t* caption, QStringView name) {
        totals->addWidget(new QLabel(QString::fromUtf16(caption), this));
        auto* label = Named(new QLabel(this), name);
        totals->addWidget(label);
        totals->addSpacing(20);
        return label;
    };
    lblInCount = value(u"收入：", u"lblInCount");
    lblOutCount = value(u"支出：", u"lblOutCount");
    lblBalance = value(u"收支差额：", u"lblBalance");
    totals->addStretch();
    layout->addLayout(totals);

    io_.SetDataSource(&ioSource_);
}

TfmInOutAccount::~TfmInOutAccount() = default;

// Fills the grid first, then the three labels from io_'s totals and balance.
void TfmInOutAccount::FillAccount() {
    io_.FillGrid(sgdAccount->Model());
    lblInCount->setText(FloatToStr(io_.IncomeTotal()));
    lblOutCount->setText(FloatToStr(io_.ExpenseTotal()));
    lblBalance->setText(FloatToStr(io_.GetBalance()));
}

}  // namespace yb
