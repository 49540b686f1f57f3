/*
 * A modal dialog for a new wallet entry: an item picked from the loaded list or typed, an amount
 * and a comment. types_ takes its names from typeSource_, which is loaded once in the constructor
 * to fill the drop-down. OK runs the checks in btnOkClick and accepts only when all of them pass.
 * After Accepted, the caller reads ItemText, CommentText and Amount.
 */
#include "client/business/fuInOutItemEdit.h"

#include "client/business/fuInOutAccount.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <tuple>

namespace yb {

namespace {

// Maximum character counts for the item, amount and comment editors.
constexpr int kItemLength = 50;
constexpr int kAmountLength = 14;
constexpr int kCommentLength = 80;

}  // namespace

TfmInOutItemEdit::TfmInOutItemEdit(QWidget* parent) : TYbExceptionForm(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("收支项目："), this), 0, 0);
    cbbInOutItemList = Named(new QComboBox(this), u"cbbInOutItemList");
    cbbInOutItemList->setEditable(true);
    // NoInsert keeps a typed item out of the drop-down list, which keeps only the loaded names.
    cbbInOutItemList->setInsertPolicy(QComboBox::NoInsert);
    cbbInOutItemList->lineEdit()->setMaxLength(kItemLength);
    layout->addWidget(cbbInOutItemList, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("收支金额："), this), 1, 0);
    edtCount = Named(new QLineEdit(this), u"edtCount");
    SetNumberEdit(*edtCount, kAmountLength);
    layout->addWidget(edtCount, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("备注："), this), 2, 0);
    mmoComment = Named(new QPlainTextEdit(this), u"mmoComment");
    SetMemoMaxLength(*mmoComment, kCommentLength);
    layout->addWidget(mmoComment, 2, 1);
    std::tie(btnOk, btnCancel) = AddOkCancelRow(*this, *layout, 3);
    resize(360, 240);

    // types_ reads through typeSource_, so the source is attached and loaded before FillStrings
    // asks for the names.
    types_.SetDataSource(&typeSource_);
    typeSource_.Load();
    QStringList names;
    types_.FillStrings(names);
    cbbInOutItemList->addItems(names);
    // The box starts blank rather than on the first type, so OK refuses it until the user picks or
    // types an item.
    cbbInOutItemList->setCurrentIndex(-1);
    cbbInOutItemList->setEditText(QString());

    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfmInOutItemEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmInOutItemEdit::~TfmInOutItemEdit() = default;

QString TfmInOutItemEdit::ItemText() const {
    return cbbInOutItemList->currentText().trimmed();
}

QString TfmInOutItemEdit::CommentText() const {
    return mmoComment->toPlainText();
}

double TfmInOutItemEdit::Amount() const {
    return edtCount->text().trimmed().toDouble();
}

// The first failed check throws EPersonMoneyError, so accept() is not reached and the dialog is
// not accepted. Checks run in order: item, empty amount, number form.
void TfmInOutItemEdit::btnOkClick() {
    if (ItemText().isEmpty()) throw EPersonMoneyError(QStringLiteral("收支项目不能为空！"));
    const QString amount = edtCount->text().trimmed();
    if (amount.isEmpty()) throw EPersonMoneyError(QStringLiteral("收支金额不能为空！"));
    if (!IsNumberText(amount)) throw EPersonMoneyError(QStringLiteral("收支金额必须为小数！"));
    accept();
}

}  // namespace yb
