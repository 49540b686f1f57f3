#pragma once

// Entry point of the runtime library: its service interfaces and their getters.
//
// Date and time formats: the runtime's texts use the fixed formats "yyyy-mm-dd" and
// "hh:nn:ss" (see platform/win/SysUtils.h); a date-time reads "2008-05-17 09:03:07" and a
// date alone "2008-05-17". Nothing here reads or changes a locale of the system, the user
// or the process. Null variants convert leniently (platform/win/Variants.h).

#include "platform/win/SysUtils.h"

#include <QFlags>
#include <QString>
#include <QVariantList>

#include <memory>

namespace yb {

// A notice, not an error: the exception hook treats it specially.
YB_DECLARE_EXCEPTION(ENotification, Exception);

enum class TShiftStateKey { Shift = 0x1, Alt = 0x2, Ctrl = 0x4 };
Q_DECLARE_FLAGS(TShiftState, TShiftStateKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

// The user-interface service: boxes with the runtime's caption rule, questions, notices,
// the hourglass and the busy cursor.
class ImvUIUtils {
public:
    virtual ~ImvUIUtils() = default;

    virtual int ShowInfo(const QString& msg) = 0;
    virtual int ShowInfoFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual int ShowError(const QString& msg) = 0;
    virtual int ShowErrorFmt(const QString& fmt, const QVariantList& args) = 0;
    [[noreturn]] virtual void ShowInfoAndAbort(const QString& msg) = 0;
    [[noreturn]] virtual void ShowInfoFmtAndAbort(const QString& fmt, const QVariantList& args) = 0;
    [[noreturn]] virtual void RaiseNotification(const QString& msg) = 0;
    [[noreturn]] virtual void RaiseNotificationFmt(const QString& fmt,
                                                   const QVariantList& args) = 0;
    virtual bool Confirm(const QString& caption, const QString& msg) = 0;
    virtual bool Confirm(const QString& msg) = 0;
    virtual bool ConfirmFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual bool ConfirmFmt(const QString& caption, const QString& fmt,
                            const QVariantList& args) = 0;
    virtual int AskYesNoCancel(const QString& caption, const QString& msg) = 0;
    virtual int AskYesNoCancel(const QString& msg) = 0;
    virtual bool AskOkCancel(const QString& caption, const QString& msg) = 0;
    virtual bool AskOkCancel(const QString& msg) = 0;
    virtual void HourglassOn() = 0;
    virtual void HourglassOff() = 0;
    virtual void BusyCursorOn() = 0;
    virtual void BusyCursorOff() = 0;
    virtual void ProcessMessages() = 0;
    virtual bool IsShiftStateDown(TShiftState shift) = 0;
    virtual QString StripAccelerator(const QString& text) = 0;
};

// The shared user-interface service (one object for the process).
std::shared_ptr<ImvUIUtils> GetUIUtils();

}  // namespace yb
