/*
 * Asks for a new entry's money type, amount and comment. The type list comes from the service and
 * the field lengths are capped. OK throws a message for an empty type, an empty amount or a
 * non-number before it accepts.
 */
#include "client/business/wallet/fuInOutItemEdit.h"

#include "client/business/wallet/fuInOutAccount.h"
#include "platform/ui/Screen.h"

#include "ui_fuInOutItemEdit.h"

namespace yb {

namespace {

constexpr int kItemLength = 50;
constexpr int kCommentLength = 80;

}  // namespace

TfmInOutItemEdit::TfmInOutItemEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfmInOutItemEdit>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    KeepSizeOnceShown(*this);
    ui_->cbbInOutItemList->lineEdit()->setMaxLength(kItemLength);
    SetNumberEdit(*ui_->edtCount, ui_->edtCount->maxLength());
    ui_->mmoComment->SetLimit(kCommentLength);

    types_.SetDataSource(&typeSource_);
    typeSource_.Load();
    QStringList names;
    types_.FillStrings(names);
    ui_->cbbInOutItemList->addItems(names);
    // No type is preselected, so an untouched combo gives an empty ItemText and OK refuses it.
    ui_->cbbInOutItemList->setCurrentIndex(-1);
    ui_->cbbInOutItemList->setEditText(QString());

    ConnectGuarded(ui_->btnOk, &QPushButton::clicked, this, &TfmInOutItemEdit::btnOkClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmInOutItemEdit::~TfmInOutItemEdit() = default;

QString TfmInOutItemEdit::ItemText() const {
    return ui_->cbbInOutItemList->currentText().trimmed();
}

QString TfmInOutItemEdit::CommentText() const {
    return ui_->mmoComment->toPlainText();
}

double TfmInOutItemEdit::Amount() const {
    return ui_->edtCount->text().trimmed().toDouble();
}

void TfmInOutItemEdit::btnOkClick() {
    // ItemText trims, so a type made only of spaces counts as empty. A throw keeps the dialog open
    // because accept is never reached.
    if (ItemText().isEmpty()) throw EPersonMoneyError(QStringLiteral("收支项目不能为空！"));
    const QString amount = ui_->edtCount->text().trimmed();
    if (amount.isEmpty()) throw EPersonMoneyError(QStringLiteral("收支金额不能为空！"));
    if (!IsNumberText(amount)) throw EPersonMoneyError(QStringLiteral("收支金额必须为小数！"));
    accept();
}

}  // namespace yb
