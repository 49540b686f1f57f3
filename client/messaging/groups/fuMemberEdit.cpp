/*
 * A modal dialog for one SMS-group member's name and mobile. The mobile edit is read-only, and
 * eventFilter screens its key presses. OK needs a non-blank name and mobile, passes the trimmed
 * mobile through CheckMobileListEx, writes it back and accepts. EditSMSGroupMember fills both
 * edits, runs the dialog and copies the values back only when it was accepted.
 */
#include "client/messaging/groups/fuMemberEdit.h"

#include "client/shell/ybUtilsEx.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClassicControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/ModalHook.h"

#include "ui_fuMemberEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace yb {

bool MemberMobileKeyAllowed(QChar key) {
    return key == QChar(3) || key == QChar(24) || key == u',' || key == u'\b' ||
           (key >= u'0' && key <= u'9');
}

TfmMeberEdit::TfmMeberEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfmMeberEdit>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    edtName = ui_->edtName;
    edtMobile = ui_->edtMobile;
    btnOK = ui_->btnOK;
    btnCancel = ui_->btnCancel;
    edtName->setMaxLength(kMemberNameMaxLength);
    edtMobile->setMaxLength(kMemberMobileMaxLength);
    edtMobile->setReadOnly(true);
    edtMobile->installEventFilter(this);
    ConnectGuarded(btnOK, &QPushButton::clicked, this, &TfmMeberEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmMeberEdit::~TfmMeberEdit() = default;

bool TfmMeberEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtMobile && event->type() == QEvent::KeyPress) {
        const QChar key = GridKeyChar(*static_cast<QKeyEvent*>(event));  // NOLINT: by its type
        // Returning true swallows the key, so a character such as a letter never reaches the edit;
        // a zero character, a key IsDialogKey accepts, or an allowed key goes on to the base
        // filter.
        if (key != QChar(0) && !IsDialogKey(*edtMobile, key) && !MemberMobileKeyAllowed(key))
            return true;
    }
    return TYbExceptionForm::eventFilter(watched, event);
}

void TfmMeberEdit::btnOKClick() {
    if (edtName->text().trimmed().isEmpty()) throw EYbException(QStringLiteral("姓名不能为空！"));
    QString mobile = edtMobile->text().trimmed();
    if (mobile.isEmpty()) throw EYbException(QStringLiteral("手机号不能为空！"));
    // The check runs on the trimmed text, and that text is written back, so the caller reads
    // exactly what was checked.
    CheckMobileListEx(mobile);
    edtMobile->setText(mobile);
    accept();
}

bool EditSMSGroupMember(QString& name, QString& mobile) {
    // Owned by the application window, not by the console that called it.
    TfmMeberEdit form(Application().Window());
    // A member invited from the address book may have a longer name than one typed here.
    SetTextWhole(*form.edtName, name);
    SetTextWhole(*form.edtMobile, mobile);
    if (ExecModal(form) != QDialog::Accepted) return false;
    name = form.edtName->text().trimmed();
    // The mobile is not trimmed again, because btnOKClick already wrote the trimmed, checked text
    // back; only the name needs trimming here.
    mobile = form.edtMobile->text();
    return true;
}

}  // namespace yb
