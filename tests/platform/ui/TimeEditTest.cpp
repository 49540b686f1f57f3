#include "platform/ui/TimeEdit.h"

#include "support/TimeEditClicks.h"

#include <QDateEdit>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <ostream>

namespace yb {
namespace {

struct TTypedTime {
    const char* Format;
    int ClickedPosition;  // where the click puts the cursor, inside a section
    const char* Typed;
    const char* Expected;  // the edit's text
};

// gtest names a case by this instead of dumping its bytes, padding included.
void PrintTo(const TTypedTime& c, std::ostream* out) {
    *out << c.Format << ", click at " << c.ClickedPosition << ", type " << c.Typed;
}

// Starting at 17:45:10, a click and typed digits.
class SelectSectionOnClickTest : public testing::TestWithParam<TTypedTime> {};

TEST_P(SelectSectionOnClickTest, DigitsTypedAfterAClickReplaceTheClickedSection) {
    const TTypedTime& c = GetParam();
    QWidget window;
    auto* edit = new QTimeEdit(&window);
    edit->setDisplayFormat(QString::fromUtf8(c.Format));
    edit->setTime(QTime(17, 45, 10));
    edit->resize(160, 24);
    SelectSectionOnClick(*edit);
    test::ClickAndType(*edit, c.ClickedPosition, QString::fromUtf8(c.Typed));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(TimeFormats, SelectSectionOnClickTest,
                         testing::Values(TTypedTime{"HH:mm:ss", 1, "0830", "08:30:10"},
                                         TTypedTime{"HH:mm:ss", 4, "05", "17:05:10"},
                                         TTypedTime{"HH时mm分", 1, "0830", "08时30分"},
                                         TTypedTime{"HH时mm分", 0, "2215", "22时15分"}));

TEST(SelectSectionsOnClick, EveryDateEditOfTheWindowTakesTypedDigitsAfterAClickOnce) {
    QWidget window;
    auto* date = new QDateEdit(QDate(2026, 12, 14), &window);  // NOLINT: owned by the window
    date->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    date->resize(160, 24);
    SelectSectionsOnClick(window);
    SelectSectionsOnClick(window);  // a window polished again
    test::ClickAndType(*date, 2, QStringLiteral("2025"));
    EXPECT_EQ(date->date(), QDate(2025, 12, 14));
}

}  // namespace
}  // namespace yb
