/*
 * Manages message signatures held by the service. Open fetches them with GetSigns into signs_,
 * which the grid shows through source_. The new, edit and delete handlers first call AddSign,
 * ModifySign or DeleteSign. They change signs_ locally only after that call succeeds, so the list
 * is never reloaded from the service. Check turns a failed call into the information box and
 * Abort, which ends the handler before the local change.
 */
#include "client/messaging/templates/uSmsSign.h"

#include "client/messaging/templates/uSmsSignEdit.h"
#include "client/service/uSmsCom.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsSign.h"

namespace yb {

namespace {

// The service's refusal in the information box, then the silent abort; the list stays.
void Check(bool done, const QString& lastError) {
    if (done) return;
    ShowInfoBox(lastError);
    Abort();
}

}  // namespace

TfrmSmsSign::TfrmSmsSign(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSign>()) {
    ui_->setupUi(this);
    TSMSDbGrid& grid = *ui_->grdSign;
    grid.SetOptions(TSMSDbGrid::CommonOptions);
    grid.SetDefaultRowHeight(24);
    TgaColumn& sign = grid.Columns().Add();
    sign.SetFieldName(QStringLiteral("Sign"));
    sign.Title().SetCaption(QStringLiteral("签名"));
    sign.SetWidth(165);
    // The destructor detaches the grid from source_ again before the form's members go.
    grid.SetDataSource(&source_);
    ui_->btnSelect->setVisible(false);
    ui_->btnClose->setDefault(true);
    ConnectGuarded(ui_->btnNew, &QPushButton::clicked, this, &TfrmSmsSign::btnNewClick);
    ConnectGuarded(ui_->btnEdit, &QPushButton::clicked, this, &TfrmSmsSign::btnEditClick);
    ConnectGuarded(ui_->btnDelete, &QPushButton::clicked, this, &TfrmSmsSign::btnDeleteClick);
    ConnectGuarded(ui_->btnSelect, &QPushButton::clicked, this, &TfrmSmsSign::btnSelectClick);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSmsSign::~TfrmSmsSign() {
    ui_->grdSign->SetDataSource(nullptr);
}

void TfrmSmsSign::Open() {
    const QString title = QStringLiteral("短信签名");
    setWindowTitle(title);
    ui_->lblTitle->setText(title);
    QVariant packet;
    QString error;
    // If GetSigns fails, the error is shown and signs_ is never filled.
    Check(GetSigns(packet, error), error);
    signs_.SetData(packet);
}

int TfrmSmsSign::currentId() {
    if (!signs_.Active() || signs_.IsEmpty()) return 0;
    return signs_.FieldByName(u"Id").AsInteger();
}

void TfrmSmsSign::btnNewClick() {
    TfrmSmsSignEdit edit;
    if (ExecModal(edit) != QDialog::Accepted) return;
    const QString sign = edit.Sign();
    int id = 0;
    QString error;
    // The id returned by the service goes into the new row, so later edits and deletes address the
    // right signature.
    Check(AddSign(sign, id, error), error);
    signs_.Append();
    signs_.FieldByName(u"Id").SetAsInteger(id);
    signs_.FieldByName(u"Sign").SetAsString(sign);
    signs_.Post();
}

void TfrmSmsSign::btnEditClick() {
    const int id = currentId();
    if (id == 0) return;
    TfrmSmsSignEdit edit;
    // The dialog starts with the current row's signature.
    edit.SetSign(signs_.FieldByName(u"Sign").AsString());
    if (ExecModal(edit) != QDialog::Accepted) return;
    const QString sign = edit.Sign();
    QString error;
    Check(ModifySign(id, sign, error), error);
    // The current row is changed in place; its Id field is kept.
    signs_.Edit();
    signs_.FieldByName(u"Sign").SetAsString(sign);
    signs_.Post();
}

void TfrmSmsSign::btnDeleteClick() {
    const int id = currentId();
    if (id == 0) return;
    QString error;
    Check(DeleteSign(id, error), error);
    // This removes the current row from signs_ only after the service has deleted it.
    signs_.Delete();
}

void TfrmSmsSign::btnSelectClick() {
    // A click with no row does nothing, and the dialog stays open.
    if (!signs_.Active() || signs_.IsEmpty()) return;
    selected_ = signs_.FieldByName(u"Sign").AsString();
    accept();
}

void ShowSignManager() {
    TfrmSmsSign form(Application().Window());
    // If Open fails, its message has already been shown and no window appears.
    if (!RunGuarded([&] { form.Open(); })) return;
    ExecModal(form);
}

}  // namespace yb
