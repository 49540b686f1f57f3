#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// Widget tests run against the offscreen platform, which CTest sets in QT_QPA_PLATFORM.
// Listing the tests (as CTest does to discover them) needs no application.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!GTEST_FLAG_GET(list_tests)) app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
