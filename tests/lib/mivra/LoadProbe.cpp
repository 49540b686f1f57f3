#include "lib/mivra/mvRuntimeIntf.h"
#include "platform/win/SysUtils.h"

// Exercises the runtime as the plug-in does after the host loaded it.
extern "C" __attribute__((visibility("default"))) int mivra_probe() {
    const auto ui = yb::GetUIUtils();
    const QString text = yb::DateTimeToStr(yb::EncodeDateTime(2008, 5, 17, 9, 3, 7));
    return ui && text == u"2008-05-17 09:03:07" ? 1 : 0;
}
