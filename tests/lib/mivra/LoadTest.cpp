/*
 * Loads the probe library named by MIVRA_LOAD_PROBE, runs its mivra_probe entry, and checks that
 * the process-wide C locale reads the same after the call and again after dlclose.
 */
#include <QByteArray>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <clocale>

namespace {

TEST(RuntimeLoad, LoadingAndUsingTheRuntimeLeavesTheLocaleAlone) {
    const QByteArray before = std::setlocale(LC_ALL, nullptr);
    void* handle = ::dlopen(MIVRA_LOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Probe = int (*)();
    const auto probe = reinterpret_cast<Probe>(::dlsym(handle, "mivra_probe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(), 1);
    EXPECT_EQ(QByteArray(std::setlocale(LC_ALL, nullptr)), before);
    ::dlclose(handle);
    EXPECT_EQ(QByteArray(std::setlocale(LC_ALL, nullptr)), before);
}

}  // namespace
