#include "platform/remoting/CurlLibrary.h"

#include "platform/remoting/TransportChannel.h"

#include <dlfcn.h>

#include <future>

namespace yb {

namespace {

constexpr char kCurlLibrary[] = "libcurl.so.4";

[[noreturn]] void raiseNotLoaded(const char* what) {
    throw ETransportError(
        TTransportFailure::Other,
        QStringLiteral("%1: %2").arg(QLatin1String(kCurlLibrary), QString::fromLocal8Bit(what)));
}

template <typename F>
void resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function) raiseNotLoaded(dlerror());
}

TCurlApi loadLibrary() {
    // Kept loaded for the life of the process.
    void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) raiseNotLoaded(dlerror());
    TCurlApi api{};
    resolve(library, "curl_global_init", api.global_init);
    resolve(library, "curl_easy_init", api.easy_init);
    resolve(library, "curl_easy_cleanup", api.easy_cleanup);
    resolve(library, "curl_easy_setopt", api.easy_setopt);
    resolve(library, "curl_easy_getinfo", api.easy_getinfo);
    resolve(library, "curl_easy_strerror", api.easy_strerror);
    resolve(library, "curl_multi_init", api.multi_init);
    resolve(library, "curl_multi_cleanup", api.multi_cleanup);
    resolve(library, "curl_multi_add_handle", api.multi_add_handle);
    resolve(library, "curl_multi_remove_handle", api.multi_remove_handle);
    resolve(library, "curl_multi_perform", api.multi_perform);
    resolve(library, "curl_multi_poll", api.multi_poll);
    resolve(library, "curl_multi_info_read", api.multi_info_read);
    resolve(library, "curl_slist_append", api.slist_append);
    resolve(library, "curl_slist_free_all", api.slist_free_all);
    return api;
}

// A failed load is tried again by the next call.
const TCurlApi& loadedLibrary() {
    static const TCurlApi api = loadLibrary();
    return api;
}

const TCurlApi& initialise() {
    const TCurlApi& api = loadedLibrary();
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) raiseNotLoaded("curl_global_init failed");
    return api;
}

}  // namespace

const TCurlApi& Curl() {
    static const TCurlApi& api = initialise();
    return api;
}

void PreloadCurl() {
    // Only the loading runs on the helper thread. The global initialisation (OpenSSL's among
    // it) registers clean-up at exit: run there, it raced a process that ended meanwhile,
    // whose clean-up freed what the initialisation was still filling in. Waited for at exit; a
    // failure is raised again by the call that needs libcurl.
    static const std::future<void> loading =
        std::async(std::launch::async, [] { (void)loadedLibrary(); });
}

}  // namespace yb
