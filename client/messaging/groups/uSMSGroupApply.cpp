/*
 * Asks for a group name in a modal dialog titled for an application or a rename. OK refuses a
 * blank name, then stores the trimmed name and sets the confirmed flag; Cancel clears both.
 * EditSMSGroupName reads the flag after the dialog ends, not the dialog's result code, so closing
 * it any other way counts as not confirmed.
 */
#include "client/messaging/groups/uSMSGroupApply.h"

#include "client/shell/ybUtilsEx.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSMSGroupApply.h"

#include <QLineEdit>
#include <QPushButton>

namespace yb {

TfrmSMSGroupApply::TfrmSMSGroupApply(bool rename, QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSMSGroupApply>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    edtGroupName = ui_->edtGroupName;
    btnOK = ui_->btnOK;
    btnCancel = ui_->btnCancel;
    edtGroupName->setMaxLength(kGroupNameMaxLength);
    const QString title = rename ? QStringLiteral("修改电网") : QStringLiteral("申请电网");
    setWindowTitle(title);
    ui_->lblTitle->setText(title);
    ConnectGuarded(btnOK, &QPushButton::clicked, this, &TfrmSMSGroupApply::btnOKClick);
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, &TfrmSMSGroupApply::btnCancelClick);
}

TfrmSMSGroupApply::~TfrmSMSGroupApply() = default;

void TfrmSMSGroupApply::btnOKClick() {
    const QString name = edtGroupName->text().trimmed();
    if (name.isEmpty()) throw EYbException(QStringLiteral("电网名称不能空！"));
    name_ = name;
    confirmed_ = true;
    accept();
}

void TfrmSMSGroupApply::btnCancelClick() {
    name_.clear();
    confirmed_ = false;
    reject();
}

bool EditSMSGroupName(QString& name, bool rename) {
    TfrmSMSGroupApply form(rename, Application().Window());
    // Only a rename starts from the given name; an application starts empty.
    if (rename) form.edtGroupName->setText(name);
    ExecModal(form);
    // The flag stays false unless btnOKClick ran to its end.
    if (!form.Confirmed()) return false;
    name = form.GroupName();
    return true;
}

}  // namespace yb
