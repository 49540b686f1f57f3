#include "lib/mivra/mvRuntimeIntf.h"

#include "lib/mivra/mvRegistry.h"
#include "lib/mivra/mvUIUtils.h"

namespace yb {

// Shared services are created on the first request and released when the library unloads.
std::shared_ptr<ImvUIUtils> GetUIUtils() {
    static const std::shared_ptr<ImvUIUtils> instance = std::make_shared<TmvUIUtils>();
    return instance;
}

std::shared_ptr<ImvRegistry> GetRegistry(const QString& section) {
    auto registry = std::make_shared<TmvRegistry>();
    registry->SetSection(section);
    return registry;
}

}  // namespace yb
