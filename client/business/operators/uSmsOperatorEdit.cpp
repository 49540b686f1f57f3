/*
 * Adds or modifies one operator. An empty previousAccount_ means add, and SetOperator switches the
 * dialog to modify. OK requires an account and a mobile that CheckMobile accepts, and the password
 * may be empty. It then calls AddOperator, or ModifyOperator with the previous name so a renamed
 * operator is still found. The dialog accepts only when that call succeeds, so a refusal leaves
 * the input open to correct.
 */
#include "client/business/operators/uSmsOperatorEdit.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/KeyPress.h"

#include "ui_uSmsOperatorEdit.h"

namespace yb {

TfrmSmsOperatorEdit::TfrmSmsOperatorEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsOperatorEdit>()) {
    ui_->setupUi(this);
    SetOnKeyPress(*ui_->edtMobile, [](QChar& key) {
        // Digits and backspace pass; every other key is replaced by the null character.
        if (!(key >= u'0' && key <= u'9') && key != u'\b') key = QChar(0);
    });
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsOperatorEdit::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSmsOperatorEdit::~TfrmSmsOperatorEdit() = default;

void TfrmSmsOperatorEdit::SetOperator(const QString& account, const QString& password,
                                      const QString& mobile) {
    previousAccount_ = account;
    ui_->edtOperAccount->setText(account);
    ui_->edtOperPassword->setText(password);
    ui_->edtMobile->setText(mobile);
}

QString TfrmSmsOperatorEdit::OperAccount() const {
    return ui_->edtOperAccount->text().trimmed();
}

QString TfrmSmsOperatorEdit::OperPassword() const {
    return ui_->edtOperPassword->text().trimmed();
}

void TfrmSmsOperatorEdit::btnOKClick() {
    const QString account = OperAccount();
    const QString password = OperPassword();
    const QString mobile = ui_->edtMobile->text().trimmed();
    // Shows the text and focuses the offending field; the checks below return its void result to
    // stop.
    const auto refuse = [](const QString& text, QWidget* field) {
        ShowInfoBox(text);
        field->setFocus();
    };
    if (account.isEmpty())
        return refuse(QStringLiteral("操作员名称必须录入！"), ui_->edtOperAccount);
    if (mobile.isEmpty()) return refuse(QStringLiteral("手机号码必须录入！"), ui_->edtMobile);
    // A mobile is refused when CheckMobile returns a negative value.
    if (CheckMobile(mobile) < 0) return refuse(QStringLiteral("手机号码无效！"), ui_->edtMobile);
    // Chooses by mode, not by whether the name changed, so a modify that keeps its name still goes
    // through ModifyOperator.
    const bool done = previousAccount_.isEmpty()
                          ? AddOperator(account, password, mobile)
                          : ModifyOperator(previousAccount_, account, password, mobile);
    if (done) accept();
}

}  // namespace yb
