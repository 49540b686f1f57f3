// A host that loads the library given as its argument, shows the stand-alone sign-in and
// cancels it, unloads the library, and does the same again. Prints "show <result>" for each
// round. Any dialog that stays open is cancelled after a moment; a hung round ends the host
// after 30 seconds.

#include "client/ybMenuIntf.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function resolve(void* library, const char* name) {
    void* address = ::dlsym(library, name);
    if (address == nullptr) {
        std::fprintf(stderr, "missing %s\n", name);
        std::exit(1);
    }
    Function function = nullptr;
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return function;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: yb_reload_host <library>\n");
        return 2;
    }
    QApplication application(argc, argv);
    QWidget window;
    window.show();

    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    cancel.start(50);
    QTimer::singleShot(30 * 1000, [] {
        std::fprintf(stderr, "a round did not end\n");
        std::_Exit(3);
    });

    for (int round = 0; round < 2; ++round) {
        void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "%s\n", ::dlerror());
            return 1;
        }
        const auto init = resolve<TYBInit>(library, "YBInit");
        const auto show = resolve<TYBShowMainForm>(library, "YBShowMainForm");
        init(static_cast<uintptr_t>(window.winId()), "", "", "", "127.0.0.1", 0);
        std::printf("show %d\n", static_cast<int>(show()));
        std::fflush(stdout);
        ::dlclose(library);
    }
    return 0;
}
