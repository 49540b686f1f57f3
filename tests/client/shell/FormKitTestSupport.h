#pragma once

#include "platform/ui/ExceptionGuard.h"
#include "platform/win/SysUtils.h"

#include <QString>

#include <exception>
#include <vector>

namespace yb::test {

// Records what reaches the runtime's exception hook while it lives.
class ScopedHookRecorder {
public:
    ScopedHookRecorder() {
        SetExceptionHook([this](const std::exception_ptr& e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& error) {
                Messages.push_back(QString::fromUtf8(error.what()));
            }
        });
    }
    ~ScopedHookRecorder() { SetExceptionHook(nullptr); }
    ScopedHookRecorder(const ScopedHookRecorder&) = delete;
    ScopedHookRecorder& operator=(const ScopedHookRecorder&) = delete;

    std::vector<QString> Messages;
};

// The message of the Exception that the code raises, or "(nothing raised)".
template <class F>
QString RaisedMessage(F&& code) {
    try {
        code();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

}  // namespace yb::test
