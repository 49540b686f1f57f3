#include "client/service/uInfoBox.h"

#include "platform/ui/MessageBox.h"
#include "platform/win/Registry.h"
#include "platform/win/SysUtils.h"

namespace yb {

void ShowInfoBox(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
}

void ShowRefusal(bool ok, const QString& lastError) {
    if (ok) return;
    ShowInfoBox(lastError);
    Abort();
}

void SetAutoUpdate(const QString& value) {
    TRegistry registry(TRegistryRoot::CurrentUser);
    if (registry.OpenKey(u"SOFTWARE\\Trelm\\Mivra\\Products\\ybServer", false))
        registry.WriteString(u"AutoUpdate", value);
}

namespace {

// Runs when the binary that holds this module is loaded and unloaded. A failing store must
// not stop the host from loading the library.
class TAutoUpdateLifetime {
public:
    TAutoUpdateLifetime() noexcept { write(QStringLiteral("0")); }
    ~TAutoUpdateLifetime() { write(QStringLiteral("1")); }
    TAutoUpdateLifetime(const TAutoUpdateLifetime&) = delete;
    TAutoUpdateLifetime& operator=(const TAutoUpdateLifetime&) = delete;

private:
    static void write(const QString& value) noexcept {
        try {
            SetAutoUpdate(value);
        } catch (...) {  // NOLINT(bugprone-empty-catch): nothing to report to at load time
        }
    }
};

const TAutoUpdateLifetime autoUpdateLifetime;

}  // namespace

}  // namespace yb
