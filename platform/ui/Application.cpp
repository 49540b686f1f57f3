#include "platform/ui/Application.h"

#include <QCoreApplication>

namespace yb {

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

TApplication& Application() {
    static TApplication instance;
    return instance;
}

}  // namespace yb
