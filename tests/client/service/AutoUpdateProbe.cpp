#include "client/service/uInfoBox.h"

// A library holding the information-box module, loaded by the tests as the host loads the
// plug-in.
extern "C" __attribute__((visibility("default"))) void* service_probe() {
    return reinterpret_cast<void*>(&yb::ShowInfoBox);
}
