/*
 * Tests the text that describes a send schedule and the TfraSmsTiming frame, which edits a
 * schedule as mode, interval, weeks text and send time. The free functions are checked against a
 * table of cases. The fixture loads values with SetTiming and reads them back with GetTiming. It
 * also looks up child controls by object name through Control to check which panel shows, which
 * boxes are ticked and the holder's height. Each test gets a fresh frame and a
 * TRecordedMessageBoxes, so ValidateTiming's refusal is recorded instead of shown.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/reports/uSmsTimingFrame.h"
#include "support/TimeEditClicks.h"

#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace yb {
namespace {

using namespace test;

TEST(TimingTextTest, DescribesEachModeAndFallsBackToTheRawValues) {
    struct Case {
        int Mode;
        int Interval;
        QString Weeks;
        QString Time;
        QString Text;
    };
    // Modes 0, 1 and 2 are day, week and month. Mode 3 has no wording and falls back to the raw
    // values. With weeks "1000001", positions 0 and 6 are set, and the expected text names the
    // first and last weekday. An all-zero weeks text still gives the week wording, with an empty
    // day list.
    const Case cases[] = {
        {0, 1, {}, u"17:00:00"_qs, u"每 1 天 17:00:00 发送"_qs},
        {1, 2, u"1000001"_qs, u"08:30:00"_qs, u"每 2 周在：星期日,星期六 的 08:30:00 发送"_qs},
        {1, 1, u"0000000"_qs, u"08:30:00"_qs, u"每 1 周在： 的 08:30:00 发送"_qs},
        {2, 31, {}, u"09:00:00"_qs, u"每月第 31 天 09:00:00 发送"_qs},
        {3, 5, u"x"_qs, u"y"_qs, u"TimeMode: 3,  Interval: 5,  Weeks: x, SendTime: y"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeTiming(c.Mode, c.Interval, c.Weeks, c.Time), c.Text) << c.Mode;
    EXPECT_EQ(WeekDaysText(u"0100010"_qs), u"星期一,星期五"_qs);
    // A six-character weeks text gives an empty string, the same result as no chosen days, so a
    // weeks text needs all seven positions.
    EXPECT_EQ(WeekDaysText(u"111111"_qs), QString());
    EXPECT_EQ(WeekDaysText(u"0000000"_qs), QString());
}

class TimingFrameTest : public ::testing::Test {
protected:
    // Walks ckWeek0 to ckWeek6 in index order, so expectations compare as ordered lists.
    QStringList Ticked() {
        QStringList names;
        for (int i = 0; i < 7; ++i) {
            auto& box = Control<QCheckBox>(frame_, QStringLiteral("ckWeek%1").arg(i).toLatin1());
            if (box.isChecked()) names << box.objectName();
        }
        return names;
    }
    // Uses isHidden because the fixture never shows the frame, and isVisible would be false for
    // every panel.
    QStringList Visible() {
        QStringList names;
        for (const char* name : {"pnlDay", "pnlWeek", "pnlMonth"})
            if (!Control<QFrame>(frame_, name).isHidden()) names << QString::fromLatin1(name);
        return names;
    }
    // The fields start at -1, so a value that GetTiming does not write is visible in a failing
    // comparison.
    struct Timing {
        int Mode = -1;
        int Interval = -1;
        QString Weeks;
        QString Time;
        bool operator==(const Timing&) const = default;
    };
    Timing Get() const {
        Timing t;
        frame_.GetTiming(t.Mode, t.Interval, t.Weeks, t.Time);
        return t;
    }
    // The frame sets this maximum height by mode: 38 for day and 80 for week in these tests.
    int HolderHeight() { return Control<QFrame>(frame_, "pnlTimeEditBK").maximumHeight(); }

    TRecordedMessageBoxes boxes_;
    TfraSmsTiming frame_;
};

TEST_F(TimingFrameTest, OpensOnTheDayPanelUnmodified) {
    EXPECT_TRUE(Control<QRadioButton>(frame_, "rbDay").isChecked());
    EXPECT_EQ(Visible(), QStringList{u"pnlDay"_qs});
    EXPECT_EQ(HolderHeight(), 38);
    EXPECT_FALSE(frame_.Modified());
    const auto& days = Control<QSpinBox>(frame_, "edtDayInterval");
    EXPECT_EQ((QList<int>{days.minimum(), days.maximum(), days.value()}), (QList<int>{1, 999, 1}));
    EXPECT_EQ(Control<QSpinBox>(frame_, "edtWeekInterval").maximum(), 99);
    EXPECT_EQ(Control<QSpinBox>(frame_, "edtMonthInterval").maximum(), 31);
}

TEST_F(TimingFrameTest, StoredTimingShowsAndReadsBack) {
    frame_.SetTiming(1, 2, u"0100010"_qs, u"08:30:00"_qs);
    EXPECT_TRUE(Control<QRadioButton>(frame_, "rbWeek").isChecked());
    EXPECT_EQ(Visible(), QStringList{u"pnlWeek"_qs});
    EXPECT_EQ(HolderHeight(), 80);
    EXPECT_EQ(Ticked(), (QStringList{u"ckWeek1"_qs, u"ckWeek5"_qs}));
    EXPECT_FALSE(frame_.Modified());
    EXPECT_EQ(Get(), (Timing{1, 2, u"0100010"_qs, u"08:30:00"_qs}));

    // Back to days: weeks are not written, the boxes are cleared, a short time reads.
    frame_.SetTiming(0, 3, u"1111111"_qs, u"8:30"_qs);
    // In day mode GetTiming leaves weeks empty even though "1111111" was passed, and "8:30" comes
    // back padded as "08:30:00".
    EXPECT_EQ(Get(), (Timing{0, 3, QString(), u"08:30:00"_qs}));
    EXPECT_TRUE(Ticked().isEmpty());
    EXPECT_EQ(HolderHeight(), 38);

    frame_.SetTiming(2, 31, {}, u"late"_qs);
    // A time text that cannot be parsed reads back as midnight.
    EXPECT_EQ(Get(), (Timing{2, 31, QString(), u"00:00:00"_qs}));
    EXPECT_EQ(Visible(), QStringList{u"pnlMonth"_qs});
    EXPECT_NO_THROW(frame_.ValidateTiming());

    // A short weeks text leaves every box clear; an unknown mode keeps the checked button.
    frame_.SetTiming(1, 1, u"111111"_qs, u"09:00:00"_qs);
    EXPECT_TRUE(Ticked().isEmpty());
    // Mode 7 is ignored as a whole: the interval 9 and the time 10:00 from this call do not read
    // back.
    frame_.SetTiming(7, 9, u"1111111"_qs, u"10:00:00"_qs);
    EXPECT_EQ(Get(), (Timing{1, 1, u"0000000"_qs, u"09:00:00"_qs}));
    // None of the SetTiming calls above set Modified; only edits made through the controls do.
    EXPECT_FALSE(frame_.Modified());
}

TEST_F(TimingFrameTest, UserChangesMarkModified) {
    // Each edit follows a reset with SetTiming, so each Modified check sees one kind of user
    // change.
    frame_.SetTiming(0, 1, {}, u"17:00:00"_qs);
    Control<QSpinBox>(frame_, "edtDayInterval").setValue(4);
    EXPECT_TRUE(frame_.Modified());
    frame_.SetTiming(1, 1, u"1000000"_qs, u"17:00:00"_qs);
    Control<QCheckBox>(frame_, "ckWeek3").click();
    EXPECT_TRUE(frame_.Modified());
    // Clicking ckWeek3 sets position 3 of "1000000", which gives "1001000".
    EXPECT_EQ(frame_.GetWeeks(), u"1001000"_qs);
    frame_.SetTiming(0, 1, {}, u"17:00:00"_qs);
    Control<QRadioButton>(frame_, "rbMonth").click();
    EXPECT_TRUE(frame_.Modified());
    EXPECT_EQ(Visible(), QStringList{u"pnlMonth"_qs});
    frame_.SetTiming(0, 1, {}, u"17:00:00"_qs);
    Control<QTimeEdit>(frame_, "dtkSendTime").setTime(QTime(6, 0));
    EXPECT_TRUE(frame_.Modified());
}

TEST_F(TimingFrameTest, ATimeTypedAfterAClickIntoTheHourIsTaken) {
    frame_.SetTiming(0, 1, {}, u"17:00:00"_qs);
    // Keyboard input into the time editor replaces 17:00 and counts as a user change, like setTime
    // does.
    ClickAndType(Control<QTimeEdit>(frame_, "dtkSendTime"), 1, u"0830"_qs);
    EXPECT_EQ(Get(), (Timing{0, 1, QString(), u"08:30:00"_qs}));
    EXPECT_TRUE(frame_.Modified());
}

TEST_F(TimingFrameTest, WeekModeWithoutADayIsRefused) {
    frame_.SetTiming(1, 1, u"0000000"_qs, u"08:00:00"_qs);
    // The refusal shows one message box and then throws EAbort, so the caller's save stops.
    EXPECT_THROW(frame_.ValidateTiming(), EAbort);
    ASSERT_EQ(boxes_.Count(), 1U);
    EXPECT_EQ(boxes_.Last().Text, u"每周至少要选择一天！"_qs);
    frame_.SetTiming(0, 1, {}, u"08:00:00"_qs);
    EXPECT_NO_THROW(frame_.ValidateTiming());
}

}  // namespace
}  // namespace yb
