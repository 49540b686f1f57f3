/*
 * Edits the follow-up notice, one row of sms_IMNotify found by its code. OpenNotify stores the
 * code, name, hint and procedure name, loads the matching rows into the in-memory dataset notify_
 * and shows the current one in the receiver frame, the memo and the check box. Memo and check-box
 * changes set modified_. Save checks the input, then either inserts the first row with
 * DatasetInsertIdentity or updates the stored row by code. It copies what it wrote back into
 * notify_ and shows it again. The SQL texts, the insert packet and the counter line are free
 * functions that run without the page.
 */
#include "client/business/alarms/uSmsSalePartnerNotify.h"

#include "client/messaging/send/uSmsReceiverFrame.h"
#include "client/service/uInfoBox.h"
#include "client/service/uSkinData.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/SysUtils.h"
#include "ui_uSmsSalePartnerNotify.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace yb {

// The selected columns come in the same order as notify_'s field list, because LoadNotify copies
// fields by position and not by name.
QString SalePartnerNotifyLoadSql(const QString& code) {
    return QStringLiteral(
               " SELECT Code,NotifyName,Phones,[Names],Content,State FROM sms_IMNotify WHERE Code "
               "= %1")
        .arg(SqlStr(code));
}

// State is written as 1 or 0, the same text ShowNotify compares with "1" to set the check box.
QString SalePartnerNotifyUpdateSql(const QString& names, const QString& phones,
                                   const QString& content, bool enabled, const QString& code) {
    return QStringLiteral(
               "Update sms_IMNotify Set [Names]=%1,Phones=%2,Content=%3,State=%4 Where Code = %5")
        .arg(SqlStr(names), SqlStr(phones), SqlStr(content), SqlInt(enabled ? 1 : 0), SqlStr(code));
}

// Builds a one-row dataset named after the table; values[] must list the seven fields in the order
// of the CreateFieldsFromList text, since the loop sets them by index.
QVariant SalePartnerNotifyPacket(const QString& code, const QString& notifyName,
                                 const QString& procName, const QString& names,
                                 const QString& phones, const QString& content, bool enabled) {
    TStringDataset row;
    row.SetName(QStringLiteral("sms_IMNotify"));
    row.CreateFieldsFromList(QStringLiteral("Code,NotifyName,ProcName,Names,Phones,Content,State"));
    row.Append();
    const QString values[] = {code,
                              notifyName,
                              procName,
                              names,
                              phones,
                              content,
                              enabled ? QStringLiteral("1") : QStringLiteral("0")};
    for (int i = 0; i < row.FieldCount(); ++i)
        row.Field(i).SetText(values[i]);
    row.Post();
    return row.Data();
}

// The text is trimmed before SmsTextLength counts it, so leading and trailing blanks don't count;
// the "60" is only label text, while the memo itself stops at kFollowUpMaxLength.
QString FollowUpCounterText(const QString& content) {
    return QStringLiteral("设置回访内容：(字数:%1/60)").arg(SmsTextLength(Trim(content)));
}

TfrmSmsSalePartnerNotify::TfrmSmsSalePartnerNotify(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSalePartnerNotify>()) {
    ui_->setupUi(this);
    lblHintContent = ui_->lblHintContent;
    lblContent = ui_->lblContent;
    memContent = ui_->memContent;
    // The memo accepts at most kFollowUpMaxLength (800) characters.
    ui_->memContent->SetLimit(kFollowUpMaxLength);
    btnSave = ui_->btnSave;
    fraSmsReceiver = ui_->fraSmsReceiver;
    ckEnabled = ui_->ckEnabled;
    // Qt::Widget lets the form sit inside the tool window as a child instead of opening as its own
    // window.
    setWindowFlags(Qt::Widget);
    // The receiver frame holds the black list here.
    fraSmsReceiver->findChild<QPushButton*>(QStringLiteral("btnSelect"))
        ->setText(QStringLiteral("选择客户"));
    fraSmsReceiver->findChild<QPushButton*>(QStringLiteral("btnDelete"))
        ->setText(QStringLiteral("删除黑名单"));

    // FormCreate: the loaded row.
    notify_.CreateFieldsFromList(QStringLiteral("Code,NotifyName,Phones,Names,Content,State"));

    // Both memo edits and check-box clicks go to memContentChange, so switching the notice on or
    // off also counts as a change to save.
    ConnectGuarded(btnSave, &QPushButton::clicked, this, &TfrmSmsSalePartnerNotify::btnSaveClick);
    ConnectGuarded(memContent, &QPlainTextEdit::textChanged, this,
                   &TfrmSmsSalePartnerNotify::memContentChange);
    ConnectGuarded(ckEnabled, &QCheckBox::clicked, this,
                   &TfrmSmsSalePartnerNotify::memContentChange);
}

TfrmSmsSalePartnerNotify::~TfrmSmsSalePartnerNotify() = default;

void TfrmSmsSalePartnerNotify::OpenNotify(const QString& code, const QString& notifyName,
                                          const QString& hint, const QString& procName) {
    code_ = code;
    notifyName_ = notifyName;
    hint_ = hint;
    procName_ = procName;
    // The hint is shown indented by four spaces.
    lblHintContent->setText(QStringLiteral("    ") + hint);
    // LoadNotify must run first: ShowNotify reads notify_'s current row.
    LoadNotify();
    ShowNotify();
}

void TfrmSmsSalePartnerNotify::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // shown_ keeps FormShow, and so the skin, to the first show only.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmSmsSalePartnerNotify::FormShow() {
    ApplySkin(*this);
}

bool TfrmSmsSalePartnerNotify::IsModified() {
    // The receiver frame tracks its own changes; the memo and check box are tracked by modified_.
    return fraSmsReceiver->Modified() || modified_;
}

void TfrmSmsSalePartnerNotify::SaveChanges() {
    Save(true);
}

// Appends each returned row to notify_, copying up to the smaller field count; notify_ is not
// cleared here, and an inactive result leaves it as it was.
void TfrmSmsSalePartnerNotify::LoadNotify() {
    TClientDataSet rows;
    OpenSql(SalePartnerNotifyLoadSql(code_), rows);
    if (rows.Active()) {
        for (rows.First(); !rows.Eof(); rows.Next()) {
            notify_.Append();
            for (int i = 0; i < notify_.FieldCount() && i < rows.FieldCount(); ++i)
                notify_.Field(i).SetText(rows.Field(i).AsString());
            notify_.Post();
        }
    }
    notify_.First();
}

void TfrmSmsSalePartnerNotify::ShowNotify() {
    // With no stored row the editors are blanked, and the next Save takes the insert path.
    if (notify_.IsEmpty()) {
        ClearNotify();
        return;
    }
    fraSmsReceiver->SetReceivers(notify_.FieldByName(u"Names").AsString(),
                                 notify_.FieldByName(u"Phones").AsString());
    memContent->setPlainText(notify_.FieldByName(u"Content").AsString());
    ckEnabled->setChecked(notify_.FieldByName(u"State").AsString() == u"1");
    // code_ is taken from the row, so later updates use the stored code.
    code_ = notify_.FieldByName(u"Code").AsString();
    // Reset last, because setPlainText fires textChanged, which sets modified_ through
    // memContentChange.
    modified_ = false;
}

void TfrmSmsSalePartnerNotify::ClearNotify() {
    fraSmsReceiver->SetReceivers({}, {});
    memContent->clear();
    ckEnabled->setChecked(false);
    // Reset for the same reason: clear() fires textChanged.
    modified_ = false;
}

void TfrmSmsSalePartnerNotify::ValidateInput() {
    fraSmsReceiver->ValidateReceivers(true);
    // Text is required only while the notice is enabled; a disabled notice may be saved with an
    // empty memo.
    if (ckEnabled->isChecked() && Trim(memContent->toPlainText()).isEmpty()) {
        ShowInfoBox(QStringLiteral("回访内容不能为空"));
        memContent->setFocus();
        Abort();
    }
}

void TfrmSmsSalePartnerNotify::Save(bool showAfter) {
    // With no change in the frame or the editors nothing is checked or written.
    if (!IsModified()) return;
    ValidateInput();
    QString names;
    QString phones;
    fraSmsReceiver->GetReceivers(names, phones);
    // The content is stored trimmed.
    const QString content = Trim(memContent->toPlainText());
    const bool enabled = ckEnabled->isChecked();
    SaveNotify(names, phones, content, enabled);
    // With showAfter false only the database is written, and notify_ and the editors stay as they
    // were.
    if (!showAfter) return;
    UpdateNotifyRow(names, phones, content, enabled);
    // ShowNotify shows the row just posted and clears modified_.
    if (!notify_.IsEmpty()) ShowNotify();
}

void TfrmSmsSalePartnerNotify::SaveNotify(const QString& names, const QString& phones,
                                          const QString& content, bool enabled) {
    // First save: the row is inserted and the returned Code replaces code_ unless it is blank.
    // UpdateNotifyRow then finds no row and appends one, so the next save updates.
    if (notify_.IsEmpty()) {
        const QString code = DatasetInsertIdentity(
            QStringLiteral("sms_IMNotify"),
            SalePartnerNotifyPacket(code_, notifyName_, procName_, names, phones, content, enabled),
            QStringLiteral("Code"));
        if (!code.trimmed().isEmpty()) code_ = code.trimmed();
        return;
    }
    // An update that fails shows "保存失败！" and aborts.
    if (!DoSql(SalePartnerNotifyUpdateSql(names, phones, content, enabled, code_))) {
        ShowMessageBox({QStringLiteral("系统提示"), QStringLiteral("保存失败！"),
                        TMsgIcon::Information, TMsgButtons::Ok});
        Abort();
    }
}

void TfrmSmsSalePartnerNotify::UpdateNotifyRow(const QString& names, const QString& phones,
                                               const QString& content, bool enabled) {
    // Edits the row whose Code is code_, or appends one when Locate finds none, as after the first
    // insert.
    if (notify_.Locate(u"Code", code_))
        notify_.Edit();
    else
        notify_.Append();
    notify_.FieldByName(u"Code").SetText(code_);
    notify_.FieldByName(u"NotifyName").SetText(notifyName_);
    notify_.FieldByName(u"Phones").SetText(phones);
    notify_.FieldByName(u"Names").SetText(names);
    notify_.FieldByName(u"Content").SetText(content);
    notify_.FieldByName(u"State").SetText(enabled ? QStringLiteral("1") : QStringLiteral("0"));
    notify_.Post();
}

void TfrmSmsSalePartnerNotify::UpdateContentCounter() {
    // The raw memo text is passed; FollowUpCounterText trims it before counting.
    lblContent->setText(FollowUpCounterText(memContent->toPlainText()));
}

void TfrmSmsSalePartnerNotify::btnSaveClick() {
    Save(true);
}

void TfrmSmsSalePartnerNotify::memContentChange() {
    UpdateContentCounter();
    modified_ = true;
}

// owner is not used; the page is opened, and so loaded and shown, before it is returned.
std::unique_ptr<QWidget> CreateSalePartnerNotifyPage(QWidget* /*owner*/, const QString& code,
                                                     const QString& notifyName, const QString& hint,
                                                     const QString& procName) {
    auto page = std::make_unique<TfrmSmsSalePartnerNotify>();
    page->OpenNotify(code, notifyName, hint, procName);
    return page;
}

}  // namespace yb
