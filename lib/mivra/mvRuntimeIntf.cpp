/*
 * Hands out the runtime's services through free getters. Every getter except GetRegistry keeps one
 * function-local static instance, built on its first call and returned as the same shared object
 * afterwards. GetRegistry builds a new accessor each time and sets its section before returning
 * it. Loading the library also installs the exception hook through a namespace-scope initializer.
 */
#include "lib/mivra/mvRuntimeIntf.h"

#include "lib/mivra/mvDebugUtils.h"
#include "lib/mivra/mvFileUtils.h"
#include "lib/mivra/mvLog.h"
#include "lib/mivra/mvModuleUtils.h"
#include "lib/mivra/mvNetUtils.h"
#include "lib/mivra/mvOSUtils.h"
#include "lib/mivra/mvRegistry.h"
#include "lib/mivra/mvUIUtils.h"

namespace yb {

// Shared services are created on the first request and released when the library unloads.
std::shared_ptr<ImvUIUtils> GetUIUtils() {
    // A function-local static is initialized once, even when first calls race, so every caller
    // shares this object.
    static const std::shared_ptr<ImvUIUtils> instance = std::make_shared<TmvUIUtils>();
    return instance;
}

std::shared_ptr<ImvRegistry> GetRegistry(const QString& section) {
    auto registry = std::make_shared<TmvRegistry>();
    registry->SetSection(section);
    return registry;
}

std::shared_ptr<ImvDebugUtils> GetDebugUtils() {
    static const std::shared_ptr<ImvDebugUtils> instance = std::make_shared<TmvDebugUtils>();
    return instance;
}

std::shared_ptr<ImvModuleUtils> GetModuleUtils() {
    static const std::shared_ptr<ImvModuleUtils> instance = std::make_shared<TmvModuleUtils>();
    return instance;
}

std::shared_ptr<ImvFileUtils> GetFileUtils() {
    static const std::shared_ptr<ImvFileUtils> instance = std::make_shared<TmvFileUtils>();
    return instance;
}

std::shared_ptr<ImvNetUtils> GetNetUtils() {
    static const std::shared_ptr<ImvNetUtils> instance = std::make_shared<TmvNetUtils>();
    return instance;
}

std::shared_ptr<ImvOSUtils> GetOSUtils() {
    static const std::shared_ptr<ImvOSUtils> instance = std::make_shared<TmvOSUtils>();
    return instance;
}

namespace {
// The exception hook is installed when the runtime is loaded.
const bool hookInstalled = (InstallExceptionHook(), true);
}  // namespace

}  // namespace yb
