/*
 * Implements the user-interface service on the platform's application, screen and message-box
 * objects. Every box goes through ShowBox and so through BoxCaption. The Fmt variants format first
 * and then delegate to the plain ones. The busy cursor keeps a nesting count in file-level state
 * that all instances share, while the hourglass calls set the cursor directly.
 */
#include "lib/mivra/mvUIUtils.h"

#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Screen.h"

#include <QGuiApplication>

namespace yb {

namespace {

// Nesting of the busy cursor; a surplus off makes it negative, the next on starts again.
int BusyCount = 0;
bool BusyCursorLoaded = false;

int ShowBox(const QString& caption, const QString& msg, TMsgIcon icon, TMsgButtons buttons) {
    return ShowMessageBox({BoxCaption(caption), msg, icon, buttons});
}

}  // namespace

QString BoxCaption(const QString& caption) {
    if (!caption.isEmpty()) return caption;
    if (!Application().Title().isEmpty()) return Application().Title();
    return QStringLiteral("系统提示");
}

int TmvUIUtils::ShowInfo(const QString& msg) {
    return ShowBox({}, msg, TMsgIcon::Information, TMsgButtons::Ok);
}

int TmvUIUtils::ShowInfoFmt(const QString& fmt, const QVariantList& args) {
    return ShowInfo(Format(fmt, args));
}

int TmvUIUtils::ShowError(const QString& msg) {
    return ShowBox({}, msg, TMsgIcon::Error, TMsgButtons::Ok);
}

int TmvUIUtils::ShowErrorFmt(const QString& fmt, const QVariantList& args) {
    return ShowError(Format(fmt, args));
}

// The box is shown first and Abort follows, so the message appears before the call leaves through
// Abort.
void TmvUIUtils::ShowInfoAndAbort(const QString& msg) {
    ShowInfo(msg);
    Abort();
}

void TmvUIUtils::ShowInfoFmtAndAbort(const QString& fmt, const QVariantList& args) {
    ShowInfoFmt(fmt, args);
    Abort();
}

// The text is taken as it stands; a percent sign in it is no format directive.
void TmvUIUtils::RaiseNotification(const QString& msg) {
    throw ENotification(msg);
}

void TmvUIUtils::RaiseNotificationFmt(const QString& fmt, const QVariantList& args) {
    throw ENotification(Format(fmt, args));
}

bool TmvUIUtils::Confirm(const QString& caption, const QString& msg) {
    // Only IDYES gives true; any other returned code gives false.
    return ShowBox(caption, msg, TMsgIcon::Question, TMsgButtons::YesNo) == IDYES;
}

bool TmvUIUtils::Confirm(const QString& msg) {
    return Confirm(QString(), msg);
}

bool TmvUIUtils::ConfirmFmt(const QString& fmt, const QVariantList& args) {
    return Confirm(QString(), Format(fmt, args));
}

bool TmvUIUtils::ConfirmFmt(const QString& caption, const QString& fmt, const QVariantList& args) {
    return Confirm(caption, Format(fmt, args));
}

int TmvUIUtils::AskYesNoCancel(const QString& caption, const QString& msg) {
    // The raw box result is returned, unlike Confirm, so the caller can tell Yes, No and Cancel
    // apart.
    return ShowBox(caption, msg, TMsgIcon::Question, TMsgButtons::YesNoCancel);
}

int TmvUIUtils::AskYesNoCancel(const QString& msg) {
    return AskYesNoCancel(QString(), msg);
}

bool TmvUIUtils::AskOkCancel(const QString& caption, const QString& msg) {
    return ShowBox(caption, msg, TMsgIcon::Warning, TMsgButtons::OkCancel) == IDOK;
}

bool TmvUIUtils::AskOkCancel(const QString& msg) {
    return AskOkCancel(QString(), msg);
}

// Sets the cursor outright and ignores the busy count, so mixing it with BusyCursorOn/Off can end
// a busy cursor early.
void TmvUIUtils::HourglassOn() {
    Screen().SetCursor(crHourGlass);
}

void TmvUIUtils::HourglassOff() {
    Screen().SetCursor(crDefault);
}

void TmvUIUtils::BusyCursorOn() {
    if (BusyCount < 0) BusyCount = 0;
    // Only the outermost call (count 0 → 1) changes the cursor; nested calls just count.
    if (++BusyCount != 1) return;
    // The platform's own busy shape stands for the animated cursor; a failed load falls
    // back to the hourglass and is tried again at the next outermost call.
    if (!BusyCursorLoaded) {
        Screen().RegisterCursor(crMivraBusy, QCursor(Qt::BusyCursor));
        BusyCursorLoaded = Screen().HasCursor(crMivraBusy);
    }
    Screen().SetCursor(BusyCursorLoaded ? crMivraBusy : crHourGlass);
}

void TmvUIUtils::BusyCursorOff() {
    // Only the call that brings the count back to zero restores the default cursor: after two ons,
    // the first off leaves the busy cursor showing.
    if (--BusyCount == 0) Screen().SetCursor(crDefault);
}

void TmvUIUtils::ProcessMessages() {
    Application().ProcessMessages();
}

bool TmvUIUtils::IsShiftStateDown(TShiftState shift) {
    // Without a GUI application no modifier counts as held, so any requested key makes the result
    // false.
    Qt::KeyboardModifiers held;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        held = QGuiApplication::queryKeyboardModifiers();
    }
    const auto down = [&](TShiftStateKey key, Qt::KeyboardModifier modifier) {
        // A key that wasn't asked for passes, and an asked key must be held: Shift|Ctrl with only
        // Shift held gives false, and an empty set gives true.
        return !shift.testFlag(key) || held.testFlag(modifier);
    };
    return down(TShiftStateKey::Shift, Qt::ShiftModifier) &&
           down(TShiftStateKey::Alt, Qt::AltModifier) &&
           down(TShiftStateKey::Ctrl, Qt::ControlModifier);
}

// Removes a trailing accelerator "(&X)" from a caption: " 打开(&O) " gives "打开".
QString TmvUIUtils::StripAccelerator(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype n = trimmed.size();
    // The character after '&' is not checked, and only one accelerator at the very end is removed.
    if (n >= 4 && trimmed[n - 4] == u'(' && trimmed[n - 3] == u'&' && trimmed[n - 1] == u')') {
        return trimmed.left(n - 4);
    }
    return trimmed;
}

}  // namespace yb
