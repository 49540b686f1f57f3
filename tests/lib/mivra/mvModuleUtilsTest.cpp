/*
 * Tests the module, version-information and network helpers against the running test program, a
 * system shell without version data, the shared zlib library and the local host.
 */
#include "lib/mivra/mvModuleUtils.h"

#include "lib/mivra/mvNetUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

namespace yb {
namespace {

TEST(mvModuleUtils, CompareVersionIsNumeric) {
    const auto modules = GetModuleUtils();
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {{"1.2", "1.2.0.0", 0},      {"1.10", "1.9", 1},      {"1.9", "1.10", -1},
                          {"2", "1.99.99.99", 1},     {"1.2.3.x", "1.2.3", 0}, {"", "0.0.0.0", 0},
                          {"1.2.3.4.9", "1.2.3.4", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(modules->CompareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.result)
            << c.a << " / " << c.b;
    }
}

TEST(mvModuleUtils, OwnModuleAndExecutable) {
    const auto modules = GetModuleUtils();
    // The runtime is linked into this test program, so the program is its module.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_EQ(modules->GetExeFileName(), exe);
    EXPECT_EQ(modules->GetModuleFileName(HInstance()), exe);
    EXPECT_EQ(modules->GetModuleName(HInstance()), QFileInfo(exe).fileName());
    // Folder results end with '/'; the version read from the program is 2.0.0.0.
    EXPECT_EQ(modules->GetModuleDir(HInstance()), QFileInfo(exe).absolutePath() + u'/');
    EXPECT_EQ(modules->GetExeDir(), modules->GetModuleDir(HInstance()));
    EXPECT_EQ(modules->GetModuleVersion(HInstance()), u"2.0.0.0");
    int n[4] = {-1, -1, -1, -1};
    modules->GetFileVersionNumbers(exe, n[0], n[1], n[2], n[3]);
    EXPECT_EQ(std::vector<int>(n, n + 4), (std::vector<int>{2, 0, 0, 0}));
}

TEST(mvModuleUtils, FileWithoutVersionInformation) {
    const auto modules = GetModuleUtils();
    EXPECT_EQ(modules->GetFileVersion(QStringLiteral("/bin/sh")), QString());
    int n[4] = {-1, -1, -1, -1};
    modules->GetFileVersionNumbers(QStringLiteral("/bin/sh"), n[0], n[1], n[2], n[3]);
    // A file without version data gives an empty string, four zeros and "N/A" for a string such as
    // CompanyName; an empty file name fails an assertion.
    EXPECT_EQ(std::vector<int>(n, n + 4), (std::vector<int>{0, 0, 0, 0}));
    const TmvVersionInfo info(QStringLiteral("/bin/sh"));
    EXPECT_FALSE(info.HasInfo());
    EXPECT_EQ(info.GetString(QStringLiteral("CompanyName")), u"N/A");
    EXPECT_THROW(TmvVersionInfo{QString()}, EAssertionFailed);
}

TEST(mvModuleUtils, LoadsEntriesByName) {
    const auto modules = GetModuleUtils();
    TLibHandle library = nullptr;
    using VersionFn = const char* (*)();
    // Loads the library into library and returns the named entry; an unknown entry throws, with
    // the library and entry names in the message.
    const auto zlibVersion = reinterpret_cast<VersionFn>(modules->GetProcAddressEx(
        QStringLiteral("libz.so.1"), QStringLiteral("zlibVersion"), library));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(zlibVersion(), nullptr);
    try {
        modules->GetProcAddressEx(QStringLiteral("libz.so.1"), QStringLiteral("noSuchEntry"),
                                  library);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"“libz.so.1”无法获取“noSuchEntry”方法入口");
    }
    modules->FreeLibraryEx(library);
    // FreeLibraryEx unloads the library and sets the handle to null, so the second call gets a
    // null handle.
    EXPECT_EQ(library, nullptr);
    modules->FreeLibraryEx(library);  // a zero handle is left alone

    try {
        modules->GetProcAddressEx(QStringLiteral("libnothere.so"), QStringLiteral("f"), library);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"无法加载“libnothere.so”");
    }
    // A library that cannot be loaded throws and leaves the handle null.
    EXPECT_EQ(library, nullptr);
}

TEST(mvNetUtils, ComputerNameAndLocalAddress) {
    const auto net = GetNetUtils();
    EXPECT_EQ(net.get(), GetNetUtils().get());
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    // The expected name is the host name up to its first dot, cut to 15 characters and
    // upper-cased; for example, "db01.lan" gives "DB01".
    const QString expected = QString::fromLocal8Bit(host).section(u'.', 0, 0).left(15).toUpper();
    EXPECT_EQ(net->GetComputerName(), expected);

    const QString address = net->GetLocalIPAddress();
    // Four dot-separated groups of one to three digits each.
    const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    EXPECT_TRUE(ipv4.match(address).hasMatch()) << address.toStdString();
    // Either an interface's address or the fallback, never another loopback address.
    EXPECT_TRUE(address == u"127.0.0.1" || !address.startsWith(u"127."));
}

}  // namespace
}  // namespace yb
