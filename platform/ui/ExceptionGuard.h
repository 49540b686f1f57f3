#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace yb {

// The catch point of the library: exceptions never cross Qt's event loop or the C boundary.
// Every slot, event override and export runs its code through RunGuarded (or Guarded for a
// connection), which hands what escapes to HandleException:
//   - the silent abort (EAbort) is dropped;
//   - on the user-interface thread, the handlers registered for exception classes are tried,
//     the latest registered first (the form kit registers its EYbException box here);
//   - everything else goes to the runtime's exception hook (box and log; from other
//     threads only the log).
//
//   void TfrmX::paintEvent(QPaintEvent* e) { RunGuarded([&] { ... }); }
//   connect(btnSend, &QPushButton::clicked, this, Guarded([this] { btnSendClick(); }));
//   bool ok = RunGuarded([&] { ShowMainForm(); });   // an export: false after a failure

// Whether the caller runs on the user-interface thread (the process's main thread when no
// application object exists).
bool IsMainThread();

// Handles one exception in flight; never throws.
void HandleException(const std::exception_ptr& error) noexcept;

// Runs code; whatever it throws goes to HandleException. True when it finished normally.
bool RunGuarded(const std::function<void()>& code) noexcept;

// A slot that runs the wrapped callable through RunGuarded, with the signal's arguments.
template <class F>
class TGuardedSlot {
public:
    explicit TGuardedSlot(F code) : code_(std::move(code)) {}

    template <class... Args>
    auto operator()(Args&&... args) const
        -> decltype(static_cast<void>(std::declval<F&>()(std::forward<Args>(args)...))) {
        RunGuarded([&] { code_(std::forward<Args>(args)...); });
    }

private:
    mutable F code_;
};

template <class F>
TGuardedSlot<F> Guarded(F code) {
    return TGuardedSlot<F>(std::move(code));
}

// The runtime's hook for what no class handler takes. The runtime sets it when it loads;
// without one the exception is written to the standard error.
using ExceptionHook = std::function<void(const std::exception_ptr&)>;
void SetExceptionHook(ExceptionHook hook);

// Keeps a class handler registered while it lives. The handler answers whether it took the
// exception.
class TExceptionHandlerRegistration {
public:
    using Handler = std::function<bool(const std::exception_ptr&)>;

    TExceptionHandlerRegistration() = default;
    explicit TExceptionHandlerRegistration(Handler handler);
    ~TExceptionHandlerRegistration();
    TExceptionHandlerRegistration(TExceptionHandlerRegistration&& other) noexcept;
    TExceptionHandlerRegistration& operator=(TExceptionHandlerRegistration&& other) noexcept;
    TExceptionHandlerRegistration(const TExceptionHandlerRegistration&) = delete;
    TExceptionHandlerRegistration& operator=(const TExceptionHandlerRegistration&) = delete;

private:
    int id_ = 0;
};

// Registers a handler for the exception class E and its descendants:
//   static const auto reg = RegisterExceptionHandler<EYbException>(
//       [](const EYbException& e) { ... });
template <class E, class F>
[[nodiscard]] TExceptionHandlerRegistration RegisterExceptionHandler(F handler) {
    return TExceptionHandlerRegistration(
        [handler = std::move(handler)](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const E& e) {
                handler(e);
                return true;
            } catch (...) {
                return false;
            }
        });
}

// The library's application object, for a host that has none: it also catches what
// escapes an event handler that is not guarded.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// argc and argv must outlive the application.
std::unique_ptr<QApplication> CreateGuardedApplication(int& argc, char** argv);

}  // namespace yb
