#include "client/messaging/send/uSmsSend.h"
#include "client/messaging/uProgress.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

QString chars(int count, char16_t c = u'短') {
    return QString(count, QChar(c));
}

// The receiver grid as the window leaves it in person mode.
TStringGridModel personGrid(const QStringList& numbers) {
    TStringGridModel grid;
    grid.SetRowCount(2);
    FillReceivers(grid, false, {}, numbers.join(u','), {});
    return grid;
}

QStringList column(const TStringGridModel& grid, int col) {
    QStringList cells;
    for (int row = 1; row < grid.RowCount(); ++row)
        cells << grid.Cells(col, row);
    return cells;
}

TEST(SmsSendCounting, PartsOfMobileAndPhsNumbers) {
    struct Case {
        int Length;
        int Mobile;
        int Phs;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{58, 1, 1}, Case{59, 1, 2},
                          Case{69, 1, 2}, Case{70, 2, 2}, Case{128, 2, 3}, Case{129, 3, 3}}) {
        EXPECT_EQ(SmsPartCount(chars(c.Length), 69, 64), c.Mobile) << c.Length;
        EXPECT_EQ(SmsPartCount(chars(c.Length), 58, 53), c.Phs) << c.Length;
    }
    EXPECT_EQ(CountNumberKinds({"13900000001", "", "075512345678", "15900000001"}),
              (TNumberKinds{2, 1}));
    EXPECT_EQ(CountNumberKinds({""}), (TNumberKinds{0, 0}));
}

TEST(SmsSendCounting, CountersOfTheGrid) {
    const TStringGridModel grid =
        personGrid({"13900000001", "13900000002", "13900000003", "075512345678"});
    const QString text = chars(100);
    EXPECT_EQ(CountParts(grid, text), (TNumberKinds{6, 2}));
    EXPECT_EQ(MobileCounterCaption(6), "手  机 [6]");
    EXPECT_EQ(PhsCounterCaption(2), "小灵通 [2]");
    EXPECT_EQ(ContentCaption(100), "内容:(字数:100;最多400字)");
    EXPECT_EQ(RemainingCaption("996"), "剩余 996 条");

    // A repeat counts once when the first number is valid, twice when it is not.
    EXPECT_EQ(CountParts(personGrid({"13900000001", "13900000001"}), u"a"_qs).Mobiles, 1);
    EXPECT_EQ(CountParts(personGrid({"1390000000", "13900000001", "13900000001"}), u"a"_qs).Mobiles,
              3);
    // A cell holding only commas fails nothing.
    EXPECT_EQ(CountParts(personGrid({",,"}), u"a"_qs), (TNumberKinds{0, 0}));
}

TEST(SmsSendCounting, ContentLimitKeepsContentAndSignatureWithin400) {
    const QString sign = QStringLiteral("【演示】");
    const TContentLimit over = LimitContentLength(chars(450, u'字'), true, sign);
    ASSERT_TRUE(over.Cut.has_value());
    EXPECT_EQ(*over.Cut, chars(395, u'字'));
    EXPECT_EQ(over.MaxBytes, 790);
    EXPECT_EQ(SmsTextLength(CounterText(*over.Cut, true, sign)), 400);

    const TContentLimit off = LimitContentLength(*over.Cut, false, sign);
    EXPECT_FALSE(off.Cut.has_value());
    EXPECT_EQ(off.MaxBytes, 800);
    // Exactly at the limit: nothing is cut, and no further byte fits.
    const TContentLimit full = LimitContentLength(chars(400, u'字'), false, sign);
    EXPECT_EQ(full.Cut, chars(400, u'字'));
    EXPECT_EQ(full.MaxBytes, 800);
    // An emoji across the limit is cut whole, not in half.
    const TContentLimit emoji =
        LimitContentLength(chars(399, u'a') + QString::fromUcs4(U"😀"), false, sign);
    EXPECT_EQ(emoji.Cut, chars(399, u'a'));

    // The memo's byte limit cuts what was inserted; the text before stays.
    EXPECT_EQ(CutToByteLimit(u"ab字字cd"_qs, 6, 2, 4), u"ab字cd"_qs);
    EXPECT_EQ(CutToByteLimit(u"abcdef"_qs, 4, 0, 0), u"abcd"_qs);
    EXPECT_EQ(CutToByteLimit(u"ab"_qs, 4, 0, 2), u"ab"_qs);
    // A character GBK lacks counts as its '?' and goes whole: an emoji typed into a full memo
    // is refused, and one at the end is cut whole, never split in half.
    const QString smile = QString::fromUcs4(U"😀");
    const QString grin = QString::fromUcs4(U"😁");
    const QString fullMemo = chars(398, u'a') + smile;
    EXPECT_EQ(CutToByteLimit(grin + fullMemo, 399, 0, 2), fullMemo);  // 398 + the smile's "?"
    EXPECT_EQ(CutToByteLimit(u"ab"_qs + smile, 2, 0, 0), u"ab"_qs);
}

TEST(SmsSendCounting, SendTextAndItsLength) {
    EXPECT_EQ(SendText(u" 你好 "_qs, true, u" 【演示】 "_qs), u"你好 【演示】"_qs);
    EXPECT_EQ(SendText(u" 你好 "_qs, false, u"【演示】"_qs), u"你好"_qs);
    // A paragraph indented with full-width blanks keeps its indent: only blanks and control
    // characters are trimmed.
    EXPECT_EQ(SendText(u"\u3000\u3000缩进正文\r\n"_qs, true, u"【演示】"_qs),
              u"\u3000\u3000缩进正文 【演示】"_qs);
    EXPECT_EQ(SendLengthRefusal(chars(400), true), "");
    EXPECT_EQ(SendLengthRefusal(chars(401), true), "短信内容加签名超过400字，不能发送！");
    EXPECT_EQ(SendLengthRefusal(chars(401), false), "短信内容超过400字，不能发送！");
}

TEST(ReceiverGrid, FillFromTheArgumentsNumbersTheRowsAndKeepsOneEmptyRow) {
    TStringGridModel grid;
    grid.SetRowCount(2);
    FillReceivers(grid, false, u"\"张 三\",李四"_qs, u"13900000001,13900000002"_qs, {});
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(column(grid, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(grid, 1), (QStringList{"张 三", "李四", ""}));
    EXPECT_EQ(column(grid, 2), (QStringList{"13900000001", "13900000002", ""}));
    EXPECT_EQ(std::pair(grid.Col(), grid.Row()), std::pair(2, 3));
    EXPECT_EQ(grid.TopRow(), 3);
    EXPECT_EQ(grid.Cells(2, 0), "手机号码");
    EXPECT_EQ(grid.ColWidth(1), 65);

    // One name for several numbers is a contact holding them all: each number goes under it.
    TStringGridModel oneContact;
    oneContact.SetRowCount(2);
    FillReceivers(oneContact, false, u"王五"_qs, u"13900000001,13900000002"_qs, {});
    EXPECT_EQ(column(oneContact, 1), (QStringList{"王五", "王五", ""}));
    EXPECT_EQ(column(oneContact, 2), (QStringList{"13900000001", "13900000002", ""}));

    // Other names that do not pair with the numbers are ignored, never read past their end.
    TStringGridModel uneven;
    uneven.SetRowCount(2);
    FillReceivers(uneven, false, u"王五,赵六"_qs, u"13900000001,13900000002,13900000003"_qs, {});
    EXPECT_EQ(column(uneven, 1), (QStringList{"", "", "", ""}));
    EXPECT_EQ(column(uneven, 2), (QStringList{"13900000001", "13900000002", "13900000003", ""}));

    TStringGridModel group;
    group.SetRowCount(2);
    FillReceivers(group, true, u"销售部"_qs, u"7"_qs, u"10657001234"_qs);
    EXPECT_EQ(group.RowCount(), 3);
    EXPECT_EQ(
        (QStringList{group.Cells(0, 1), group.Cells(1, 1), group.Cells(2, 1), group.Cells(3, 1)}),
        (QStringList{"1", "销售部", "10657001234", "7"}));
    EXPECT_EQ(group.ColWidth(3), 0);
}

TEST(ReceiverGrid, MergeAddsNewNumbersOnceInPickedOrderAndClosesItsProgress) {
    TStringGridModel grid = personGrid({"13900000002"});
    MergeReceivers(grid, {{"王五", "13900000003"},
                          {"赵六", "13900000003"},
                          {"李四", "13900000002"},
                          {"", ""},
                          {"钱七", "13900000004"}});
    EXPECT_EQ(column(grid, 1), (QStringList{"", "王五", "钱七", ""}));
    EXPECT_EQ(column(grid, 2), (QStringList{"13900000002", "13900000003", "13900000004", ""}));
    EXPECT_EQ(column(grid, 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(ProgressWindow(), nullptr);

    // A grid without an empty last row gets the picked rows after it.
    TStringGridModel full;
    full.SetRowCount(2);
    SetupReceiverGrid(full, false);
    full.SetCells(2, 1, u"13900000001"_qs);
    MergeReceivers(full, {{"甲", "13900000002"}});
    EXPECT_EQ(column(full, 2), (QStringList{"13900000001", "13900000002", ""}));

    // Nothing new: nothing added, no progress left.
    MergeReceivers(full, {{"乙", "13900000002"}});
    EXPECT_EQ(full.RowCount(), 4);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

// The window gets to process its events while a merge runs: at its first step, and again
// before the merge returns.
TEST(ReceiverGrid, MergeLetsTheWindowProcessEventsAtItsFirstStepAndAfterItsLast) {
    TStringGridModel grid =
        personGrid({"13900000001", "13900000002", "13900000003", "13900000004", "13900000005"});
    // The progress position at which each queued call ran; 0 once the progress has closed.
    std::vector<int> ranAt;
    const auto position = [] { return ProgressWindow() ? ProgressWindow()->Position() : 0; };
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            ranAt.push_back(position());
            QMetaObject::invokeMethod(
                &context, [&] { ranAt.push_back(position()); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    MergeReceivers(grid, {{"甲", "13900000006"}, {"乙", "13900000007"}, {"丙", "13900000008"}});
    ASSERT_EQ(ranAt.size(), 2U);
    EXPECT_EQ(ranAt[0], 1);
}

TEST(ReceiverGrid, DeleteClearAndLeaving) {
    TStringGridModel grid = personGrid({"13900000001", "13900000002", "13900000003"});
    DeleteReceiverRow(grid, 2);
    EXPECT_EQ(column(grid, 2), (QStringList{"13900000001", "13900000003", ""}));
    DeleteReceiverRow(grid, grid.RowCount() - 1);  // the empty last row stays
    EXPECT_EQ(grid.RowCount(), 4);

    grid.SetCells(2, 2, QString());
    grid.SetCells(1, 3, u"未填号码"_qs);
    grid.SetCells(2, 3, u"13900000009"_qs);
    CleanUpReceivers(grid);
    EXPECT_EQ(column(grid, 2), (QStringList{"13900000001", "13900000009", ""}));
    EXPECT_EQ(grid.Cells(0, 3), "3");

    EXPECT_FALSE(CheckData(grid, u"未填号码"_qs));
    EXPECT_TRUE(CheckData(grid, u"nobody"_qs));

    // Blank rows in a row, at the top and before the last; the names move with their numbers.
    TStringGridModel gaps;
    const QStringList numbers{"", "", "13900000001", "", "13900000002", "", "13900000003", ""};
    gaps.SetRowCount(static_cast<int>(numbers.size()) + 1);
    for (int row = 1; row <= numbers.size(); ++row) {
        gaps.SetCells(0, row, QString::number(row));
        gaps.SetCells(2, row, numbers[row - 1]);
    }
    gaps.SetCells(1, 5, u"乙"_qs);
    CleanUpReceivers(gaps);
    EXPECT_EQ(column(gaps, 2), (QStringList{"13900000001", "13900000002", "13900000003", ""}));
    EXPECT_EQ(gaps.Cells(1, 2), u"乙"_qs);
    EXPECT_EQ(gaps.Cells(0, 4), "4");

    ClearReceivers(grid);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(2, 1), "");
    EXPECT_EQ(grid.Cells(0, 1), "1") << "row numbers stay";
}

TEST(ReceiverGrid, KeysOfTheNumberColumn) {
    TStringGridModel grid = personGrid({"1390000000"});
    grid.MoveTo(2, 1);
    struct Case {
        char16_t Key;
        bool Short;  // passes below 11 characters
        bool Long;   // passes at 11 or more
    };
    grid.MoveTo(1, 1);
    EXPECT_EQ(FilterReceiverKey(grid, QChar(u'a')), QChar(u'a')) << "the name column is free";
    for (const Case& c :
         {Case{u'5', true, true}, Case{u',', true, false}, Case{3, true, true}, Case{8, true, true},
          Case{22, true, false}, Case{u'a', false, false}, Case{u' ', false, false}}) {
        grid.SetCells(2, 1, u"1390000000"_qs);
        grid.MoveTo(2, 1);
        EXPECT_EQ(FilterReceiverKey(grid, QChar(c.Key)) != QChar(0), c.Short) << int(c.Key);
        grid.SetCells(2, 1, u"13900000001"_qs);
        EXPECT_EQ(FilterReceiverKey(grid, QChar(c.Key)) != QChar(0), c.Long) << int(c.Key);
    }
}

TEST(ReceiverGrid, TheModelMovesAsTheReceiverGrids) {
    TStringGridModel grid;
    grid.SetRowCount(2);
    SetupReceiverGrid(grid, true);  // column 3 hidden
    grid.MoveTo(2, 1);
    EXPECT_TRUE(MoveToNextGridCell(grid, false));
    EXPECT_EQ(std::pair(grid.Col(), grid.Row()), std::pair(2, 1));
    EXPECT_TRUE(MoveToNextGridCell(grid, true));
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(std::pair(grid.Col(), grid.Row()), std::pair(1, 2));
}

}  // namespace
}  // namespace yb
