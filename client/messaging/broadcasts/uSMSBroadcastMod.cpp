/*
 * Edits one broadcast in a modal dialog. Prepare fills the controls, and OK validates the content
 * and finish date before sending an add or a modify to the relay. Saved tells the caller whether
 * the server took it. The date check compares whole days, and the content caption recounts the SMS
 * text length on every edit.
 */
#include "client/messaging/broadcasts/uSMSBroadcastMod.h"

#include "client/service/uInfoBox.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/TimeEdit.h"
#include "platform/win/Clock.h"
#include "platform/win/SysUtils.h"

#include "ui_uSMSBroadcastMod.h"

#include <QPushButton>

#include <cmath>

namespace yb {

namespace {

qint64 wholeDays(TDateTime value) {
    // floor drops the time of day, so two moments of the same day give the same count, even for
    // values below zero.
    return static_cast<qint64>(std::floor(value.Value));
}

}  // namespace

QString CheckBroadcastFinishDate(TDateTime finishDate, TDateTime today) {
    // Example with today as day N: a finish on day N or N+30 is accepted, N+31 is refused as too
    // far, and N-1 as past.
    const qint64 days = wholeDays(finishDate) - wholeDays(today);
    if (days < 0) return QStringLiteral("截至日期必须大于当前日期！");
    if (days > kMaxBroadcastDays)
        return QStringLiteral("截至日期不能超过一个月(%1天)！").arg(kMaxBroadcastDays);
    return {};
}

QString BroadcastContentCaption(const QString& content) {
    return QStringLiteral("广播内容：字数 %1").arg(SmsTextLength(content));
}

TfrmSMSAddBroadcast::TfrmSMSAddBroadcast(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSMSAddBroadcast>()) {
    ui_->setupUi(this);
    SelectSectionOnClick(*ui_->dtpFinishTime);
    ConnectGuarded(ui_->mmoContent, &QPlainTextEdit::textChanged, this,
                   &TfrmSMSAddBroadcast::mmoContentChange);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSMSAddBroadcast::btnOKClick);
    ConnectGuarded(ui_->btnCancel, &QPushButton::clicked, this,
                   &TfrmSMSAddBroadcast::btnCancelClick);
}

TfrmSMSAddBroadcast::~TfrmSMSAddBroadcast() = default;

void TfrmSMSAddBroadcast::Prepare(bool modifyMode, int id, const QString& content,
                                  TDateTime finishTime, int typeIndex) {
    BroadcastId = id;
    ModifyMode = modifyMode;
    ui_->cbbType->setCurrentIndex(typeIndex);
    ui_->mmoContent->setPlainText(content);
    // Modify mode splits the stored finish moment across the date and time editors.
    if (modifyMode) {
        ui_->dtpFinishDate->setDate(ToQDate(finishTime));
        ui_->dtpFinishTime->setTime(ToQTime(finishTime));
    } else {
        // The time keeps its design value, the end of the day.
        ui_->dtpFinishDate->setDate(ToQDate(Date()));
    }
    setWindowTitle(modifyMode ? QStringLiteral("修改广播") : QStringLiteral("新增广播"));
}

void TfrmSMSAddBroadcast::mmoContentChange() {
    ui_->lblContent->setText(BroadcastContentCaption(ui_->mmoContent->toPlainText()));
}

bool TfrmSMSAddBroadcast::SaveBroadcast() {
    // Trimmed so that text of blanks only counts as empty; the trimmed text is also what gets
    // sent.
    const QString content = ui_->mmoContent->toPlainText().trimmed();
    if (content.isEmpty()) {
        ShowInfoBox(QStringLiteral("广播内容不能为空"));
        ui_->mmoContent->setFocus();
        return false;
    }
    const TDateTime finishDate = FromQDate(ui_->dtpFinishDate->date());
    if (const QString refusal = CheckBroadcastFinishDate(finishDate, Date()); !refusal.isEmpty()) {
        ShowInfoBox(refusal);
        ui_->dtpFinishDate->setFocus();
        return false;
    }
    TDateTime finishTime;
    // Date and time are joined as text and parsed back; if that fails, the current moment is used
    // instead.
    if (!TryStrToDateTime(
            DateToStr(finishDate) + u' ' + TimeToStr(FromQTime(ui_->dtpFinishTime->time())),
            finishTime))
        finishTime = Now();
    // The combo index is sent as the type: 0 internal, 1 customer, as BroadcastTypeText reads it.
    const int type = ui_->cbbType->currentIndex();
    QString lastError;
    const bool ok = ModifyMode ? ModifyBroadcast(BroadcastId, content, type, finishTime, lastError)
                               : AddBroadcast(content, type, finishTime, lastError);
    // A refusal shows the server's text and keeps the dialog open, because OK closes it only on
    // success.
    if (!ok) ShowInfoBox(lastError);
    return ok;
}

void TfrmSMSAddBroadcast::btnOKClick() {
    if (!SaveBroadcast()) return;
    Saved = true;
    accept();
}

void TfrmSMSAddBroadcast::btnCancelClick() {
    Saved = false;
    reject();
}

bool ShowBroadcastEditor(bool modifyMode, int id, const QString& content, TDateTime finishTime,
                         int typeIndex) {
    TfrmSMSAddBroadcast editor(Application().Window());
    editor.Prepare(modifyMode, id, content, finishTime, typeIndex);
    ExecModal(editor);
    // Saved is set only by a successful OK, so closing the window any other way reports false.
    return editor.Saved;
}

}  // namespace yb
