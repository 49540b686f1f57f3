#pragma once

#include "platform/win/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <exception>
#include <initializer_list>

namespace yb {

// Base of every exception the project raises. ClassName() is the name the exception log
// and the error boxes show ("发生 EConvertError 异常：...").
class Exception : public std::exception {
public:
    explicit Exception(QString message = {});
    const QString& Message() const noexcept { return message_; }
    void SetMessage(QString message);
    virtual const char* ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Declares an exception class that adds nothing but its class name.
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are class names
#define YB_DECLARE_EXCEPTION(Name, Base)                                  \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* ClassName() const noexcept override { return #Name; } \
    }
// NOLINTEND(bugprone-macro-parentheses)

YB_DECLARE_EXCEPTION(EConvertError, Exception);
// An object that is not of the class a cast asks for: "Invalid class typecast".
YB_DECLARE_EXCEPTION(EInvalidCast, Exception);

// Arithmetic faults, raised where the processor would trap: floating point ones derive from
// EMathError, integer ones from EIntError. Each has its fixed message below.
YB_DECLARE_EXCEPTION(EMathError, Exception);
YB_DECLARE_EXCEPTION(EZeroDivide, EMathError);
YB_DECLARE_EXCEPTION(EInvalidOp, EMathError);
YB_DECLARE_EXCEPTION(EOverflow, EMathError);
YB_DECLARE_EXCEPTION(EIntError, Exception);
YB_DECLARE_EXCEPTION(EDivByZero, EIntError);
YB_DECLARE_EXCEPTION(EIntOverflow, EIntError);
[[noreturn]] void RaiseZeroDivide();   // "Floating point division by zero"
[[noreturn]] void RaiseInvalidOp();    // "Invalid floating point operation"
[[noreturn]] void RaiseOverflow();     // "Floating point overflow"
[[noreturn]] void RaiseDivByZero();    // "Division by zero"
[[noreturn]] void RaiseIntOverflow();  // "Integer overflow"

// A failed internal check: a programming error, not a user's mistake.
YB_DECLARE_EXCEPTION(EAssertionFailed, Exception);
[[noreturn]] void AssertionFailed(const char* file, int line);
#define YB_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::yb::AssertionFailed(__FILE__, __LINE__))

// The silent abort: ends a user action after a check has shown its own message.
// Guards and the application's handling swallow it without a box or a log entry.
class EAbort : public Exception {
public:
    EAbort();
    const char* ClassName() const noexcept override { return "EAbort"; }
};
[[noreturn]] void Abort();

// Date and time texts use the fixed formats "yyyy-mm-dd" and "hh:nn:ss"; the library never
// reads or changes a locale for them.
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
// Date and time separated by one blank; the time is left out at exactly midnight
// (to the millisecond).
QString DateTimeToStr(TDateTime value);

// Text to date and time. Accepted forms, blanks around the text ignored:
//   date:  year-month-day with a 4-digit year and 1- or 2-digit month and day; "/" may
//          stand for "-" ("2008-05-17", "2008/5/7");
//   time:  hour:minute[:second[.millisecond]] with 1- or 2-digit fields, 24-hour clock
//          ("09:03", "9:03:07", "09:03:07.250");
//   date-time: a date, one or more blanks, a time; or a date alone (midnight); or a time
//          alone (on day 0, 1899-12-30).
// A failure is reported by the result and leaves `value` unchanged; the caller chooses its
// fallback. The Str* forms raise EConvertError instead.
bool TryStrToDate(QStringView text, TDateTime& value);
bool TryStrToTime(QStringView text, TDateTime& value);
bool TryStrToDateTime(QStringView text, TDateTime& value);
TDateTime StrToDate(QStringView text);
TDateTime StrToTime(QStringView text);
TDateTime StrToDateTime(QStringView text);

// A date and time written by a format: y or yy (two-digit year), yyy or yyyy, m and mm (month),
// d and dd, h and hh, n and nn (minutes), s and ss, z and zzz (milliseconds); the doubled
// forms pad with zeros. Text in single or double quotes is copied without its quotes, "/"
// writes the date separator "-", any other character is copied. An empty format gives
// DateTimeToStr.
QString FormatDateTime(QStringView format, TDateTime value);

// The text without the characters up to the blank (control characters and ' ') at its ends,
// as the class library trims: other white space, such as the full-width blank that indents a
// Chinese paragraph, stays.
QString Trim(const QString& text);

// A text as an SQL (and Pascal) string literal: single quotes around it, inner single quotes
// doubled ("O'Brien" gives 'O''Brien').
QString QuotedStr(const QString& text);

// Upper case of every character (Unicode rules, not only ASCII): what the class library's
// locale-aware upper-casing gives for the texts it can hold.
QString AnsiUpperCase(const QString& text);

// The first `count` UTF-16 units of the text, one fewer when the last would be the first half
// of a character beyond the basic plane (an emoji): a cut never leaves half a character.
QString LeftWhole(const QString& text, qsizetype count);

// General number format with 15 significant digits: fixed notation unless the number has
// more than 15 integral digits or is smaller than 0.00001, then "1.5E20" / "1E-10".
QString FloatToStr(double value);

// The value rounded to `digits` decimal places, halves away from zero; a result of zero has no
// sign. Sums of amounts typed in decimals carry the binary rounding of each (0.1 + 0.2 - 0.3 is
// 5.6E-17), which this takes off.
double RoundDecimals(double value, int digits);

// Delphi-style Format: %[index:][-][width][.precision]type with the types d, u, x, e, f, g,
// n, s and "%%"; an index also sets the argument of the next directive without one. A mismatch of
// type and argument, or too few arguments, raises EConvertError.
QString Format(QStringView format, std::initializer_list<QVariant> args);
QString Format(QStringView format, const QVariantList& args);

}  // namespace yb
