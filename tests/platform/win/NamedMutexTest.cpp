/*
 * Checks TNamedMutex as a lock per name, kept under the runtime folder given by YB_RUNTIME_DIR. A
 * second object with the same name fails to acquire while the first lives. Exists matches exact
 * names only, and the lock is gone once its owner is destroyed.
 */
#include "platform/win/NamedMutex.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace yb {
namespace {

TEST(NamedMutex, HeldWhileItsOwnerLives) {
    test::TempDir dir;
    const test::ScopedEnv runtime("YB_RUNTIME_DIR", dir.path().toUtf8());
    EXPECT_FALSE(TNamedMutex::Exists(QStringLiteral("MivraAppServer2")));
    {
        const TNamedMutex first(QStringLiteral("MivraAppServer2"));
        ASSERT_TRUE(first.Acquired());
        EXPECT_TRUE(TNamedMutex::Exists(QStringLiteral("MivraAppServer2")));
        // A name that is a prefix of the held one does not count.
        EXPECT_FALSE(TNamedMutex::Exists(QStringLiteral("MivraAppServer")));
        const TNamedMutex second(QStringLiteral("MivraAppServer2"));
        EXPECT_FALSE(second.Acquired());
    }
    // Leaving the block destroys both objects, which releases the name.
    EXPECT_FALSE(TNamedMutex::Exists(QStringLiteral("MivraAppServer2")));
}

}  // namespace
}  // namespace yb
