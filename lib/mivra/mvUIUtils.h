/*
 * Declares the user-interface service that GetUIUtils creates once for the process, and
 * BoxCaption, the caption rule all its boxes share. crMivraBusy is the screen cursor slot under
 * which BusyCursorOn registers and selects the platform busy shape.
 */
#pragma once

#include "lib/mivra/mvRuntimeIntf.h"

namespace yb {

// Screen cursor number under which the busy cursor is registered.
inline constexpr int crMivraBusy = 5;

// The class has no data members: its only state, the busy-cursor count, lives at file level in the
// implementation, so all instances share it.
class TmvUIUtils final : public ImvUIUtils {
public:
    int ShowInfo(const QString& msg) override;
    int ShowInfoFmt(const QString& fmt, const QVariantList& args) override;
    int ShowError(const QString& msg) override;
    int ShowErrorFmt(const QString& fmt, const QVariantList& args) override;
    // The two AndAbort members and the two RaiseNotification members never return: the first pair
    // ends in Abort, and the second throws ENotification.
    [[noreturn]] void ShowInfoAndAbort(const QString& msg) override;
    [[noreturn]] void ShowInfoFmtAndAbort(const QString& fmt, const QVariantList& args) override;
    [[noreturn]] void RaiseNotification(const QString& msg) override;
    [[noreturn]] void RaiseNotificationFmt(const QString& fmt, const QVariantList& args) override;
    bool Confirm(const QString& caption, const QString& msg) override;
    bool Confirm(const QString& msg) override;
    bool ConfirmFmt(const QString& fmt, const QVariantList& args) override;
    bool ConfirmFmt(const QString& caption, const QString& fmt, const QVariantList& args) override;
    int AskYesNoCancel(const QString& caption, const QString& msg) override;
    int AskYesNoCancel(const QString& msg) override;
    bool AskOkCancel(const QString& caption, const QString& msg) override;
    bool AskOkCancel(const QString& msg) override;
    void HourglassOn() override;
    void HourglassOff() override;
    void BusyCursorOn() override;
    void BusyCursorOff() override;
    void ProcessMessages() override;
    bool IsShiftStateDown(TShiftState shift) override;
    QString StripAccelerator(const QString& text) override;
};

// The caption rule of every runtime box: the given caption, else the application title,
// else "系统提示".
QString BoxCaption(const QString& caption);

}  // namespace yb
