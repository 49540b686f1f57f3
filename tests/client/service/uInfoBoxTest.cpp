/*
 * Checks the information box and the AutoUpdate value under the per-user server key. The box is
 * captured by TRecordedMessageBoxes instead of being shown. Each AutoUpdate test runs inside a
 * test::ScopedSettingsRoot and reads the value back with its own read-only registry handle. The
 * expectations require SetAutoUpdate, and loading or unloading the library named by
 * YB_SERVICE_LOAD_PROBE, to write only when the key already exists: "0" after a load and "1" after
 * an unload.
 */
#include "client/service/uInfoBox.h"

#include "platform/ui/MessageBox.h"
#include "platform/win/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace yb {
namespace {

const QString serverKey = QStringLiteral("SOFTWARE\\Trelm\\Mivra\\Products\\ybServer");

TEST(InfoBox, SystemHint) {
    TRecordedMessageBoxes boxes;
    ShowInfoBox(QStringLiteral("操作成功"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("系统提示"));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("操作成功"));
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Information);
    EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::Ok);
}

// The AutoUpdate value, or "(none)" when the key or the value is missing.
QString autoUpdate() {
    TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
    // The key is opened read-only, so checking for it cannot create the key that the writes depend
    // on.
    if (!registry.OpenKeyReadOnly(serverKey)) return QStringLiteral("(no key)");
    if (!registry.ValueExists(u"AutoUpdate")) return QStringLiteral("(none)");
    return registry.ReadString(u"AutoUpdate");
}

TEST(AutoUpdate, WrittenOnlyWhereTheKeyExists) {
    test::ScopedSettingsRoot settings;
    SetAutoUpdate(QStringLiteral("0"));
    EXPECT_EQ(autoUpdate(), QStringLiteral("(no key)"));

    TRegistry registry(TRegistryRoot::CurrentUser);
    // The true argument creates the key. After that, the same SetAutoUpdate call that left no
    // trace before must write "0".
    ASSERT_TRUE(registry.OpenKey(serverKey, true));
    SetAutoUpdate(QStringLiteral("0"));
    EXPECT_EQ(autoUpdate(), QStringLiteral("0"));
}

// Loading and unloading a library that holds the module, as the host does.
QStringList loadTwice() {
    QStringList seen;
    for (int round = 0; round < 2; ++round) {
        // Each round reads the value once while the library is loaded and once after it is
        // unloaded.
        void* handle = ::dlopen(YB_SERVICE_LOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << ::dlerror();
        if (!handle) return seen;
        seen << autoUpdate();
        EXPECT_EQ(::dlclose(handle), 0);
        seen << autoUpdate();
    }
    return seen;
}

TEST(AutoUpdate, LoadAndUnloadTwice) {
    test::ScopedSettingsRoot settings;
    EXPECT_EQ(loadTwice(), (QStringList{"(no key)", "(no key)", "(no key)", "(no key)"}));

    TRegistry registry(TRegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.OpenKey(serverKey, true));
    // With the key present, each load writes "0" and each unload writes "1". The second round
    // therefore overwrites what the first round's unload left.
    EXPECT_EQ(loadTwice(), (QStringList{"0", "1", "0", "1"}));
}

}  // namespace
}  // namespace yb
