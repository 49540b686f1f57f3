#include "platform/win/AnsiCompare.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(AnsiCompare, OrdersAsThePinnedLocale) {
    ScopedCollationLocale pinned(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* a;
        const char* b;
        int str;
        int text;
    };
    const Case cases[] = {
        {"a", "B", -1, -1},  // alphabetical before code order ('B' < 'a' in code units)
        {"abc", "abc", 0, 0},
        {"abc", "ABC", -1, 0},  // only the case differs: equal when case is ignored
        {"b", "a", 1, 1},
        {"", "a", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Sign(AnsiCompareStr(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.str);
        EXPECT_EQ(Sign(AnsiCompareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.text);
    }
}

TEST(AnsiCompare, FollowsALocaleChange) {
    // Swedish sorts "ä" after "z"; German sorts it with "a".
    {
        ScopedCollationLocale pinned(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_LT(AnsiCompareStr(QStringLiteral("ä"), QStringLiteral("z")), 0);
    }
    {
        ScopedCollationLocale pinned(QLocale(QLocale::Swedish, QLocale::Sweden));
        EXPECT_GT(AnsiCompareStr(QStringLiteral("ä"), QStringLiteral("z")), 0);
    }
}

}  // namespace
}  // namespace yb
