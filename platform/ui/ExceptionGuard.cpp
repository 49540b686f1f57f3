/*
 * Sends every exception that reaches a guard to one place. One process-wide registry, behind one
 * mutex, holds the runtime's hook and the class handlers with increasing ids. Registrations add
 * and remove their own entry by id. HandleException copies the hook and the handlers under the
 * lock and calls them after releasing it, so a handler may itself register or unregister.
 * RunGuarded and TGuardedApplication::notify catch what escapes and pass it on; the handlers are
 * tried only on the main thread, and the rest ends at the hook or the standard error.
 */
#include "platform/ui/ExceptionGuard.h"

#include "platform/win/SysUtils.h"

#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>
#include <cstdio>
#include <mutex>
#include <vector>

namespace yb {

namespace {

// nextId starts at 1 because id 0 marks a registration that holds nothing (default-built or moved
// from), which the destructor skips.
struct Registry {
    std::mutex lock;
    ExceptionHook hook;
    std::vector<std::pair<int, TExceptionHandlerRegistration::Handler>> handlers;
    int nextId = 1;
};

// A function-local static is built on its first use, so a static registration in another
// translation unit still finds it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

// Rethrows only to test the type: EAbort and its descendants count as the silent abort.
bool isAbort(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

void writeToStandardError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception\n");
    }
}

}  // namespace

bool IsMainThread() {
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        return QThread::currentThread() == app->thread();
    }
    // Without an application object, the main thread is the one whose thread id equals the process
    // id.
    return ::syscall(SYS_gettid) == ::getpid();
}

void SetExceptionHook(ExceptionHook hook) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    r.hook = std::move(hook);
}

void HandleException(const std::exception_ptr& error) noexcept {
    if (!error) return;
    try {
        if (isAbort(error)) return;
        Registry& r = registry();
        ExceptionHook hook;
        std::vector<TExceptionHandlerRegistration::Handler> handlers;
        {
            const std::lock_guard guard(r.lock);
            hook = r.hook;
            // Walking backwards puts the latest registered handler first.
            for (auto it = r.handlers.rbegin(); it != r.handlers.rend(); ++it) {
                handlers.push_back(it->second);
            }
        }
        // Class handlers show boxes, so they run only on the user-interface thread.
        if (IsMainThread()) {
            for (const auto& handler : handlers) {
                // The first handler that answers true ends the handling, and the hook is not
                // called.
                if (handler(error)) return;
            }
        }
        if (hook) {
            hook(error);
        } else {
            writeToStandardError(error);
        }
    } catch (...) {
        // A handler that fails itself goes to the hook once; nothing goes further.
        try {
            // What goes to the hook is the handler's own failure, not the first exception; the
            // empty catch below keeps the function from throwing.
            const std::exception_ptr nested = std::current_exception();
            if (isAbort(nested)) return;
            ExceptionHook hook;
            {
                Registry& r = registry();
                const std::lock_guard guard(r.lock);
                hook = r.hook;
            }
            if (hook) {
                hook(nested);
            } else {
                writeToStandardError(nested);
            }
        } catch (...) {
        }
    }
}

bool RunGuarded(const std::function<void()>& code) noexcept {
    try {
        code();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

TExceptionHandlerRegistration::TExceptionHandlerRegistration(Handler handler) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    id_ = r.nextId++;
    r.handlers.emplace_back(id_, std::move(handler));
}

TExceptionHandlerRegistration::~TExceptionHandlerRegistration() {
    if (id_ == 0) return;
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    std::erase_if(r.handlers, [this](const auto& entry) { return entry.first == id_; });
}

TExceptionHandlerRegistration::TExceptionHandlerRegistration(
    TExceptionHandlerRegistration&& other) noexcept
    : id_(std::exchange(other.id_, 0)) {}

TExceptionHandlerRegistration& TExceptionHandlerRegistration::operator=(
    TExceptionHandlerRegistration&& other) noexcept {
    if (this != &other) {
        // old takes this object's previous id, so its destructor unregisters that handler before
        // the new id is taken over.
        TExceptionHandlerRegistration old(std::move(*this));
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        // An event whose handler threw counts as not handled.
        return false;
    }
}

std::unique_ptr<QApplication> CreateGuardedApplication(int& argc, char** argv) {
    return std::make_unique<TGuardedApplication>(argc, argv);
}

}  // namespace yb
