// The console's texts and member-row rules, and the small dialogs' rules, without windows.

#include "client/messaging/groups/fuHistoryMessage.h"
#include "client/messaging/groups/fuMemberEdit.h"
#include "client/messaging/groups/fuSMSGroupCfg.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

using namespace Qt::StringLiterals;

// Checks, without opening any window, the rules behind the SMS-group console and its member and
// history dialogs: the notice counter caption, the notice check and its error texts, the fixed
// group texts, the member grid's layout and row rules, the cell colours, the mobile-key filter and
// the history date check. Grids are built with SetupSMSGroupMemberGrid and filled through the
// local MemberGrid helper, so the row rules see the same column layout the console uses. Refusals
// are expected as EYbException and compared by their message text.
TEST(SMSGroupCfgRules, CounterCountsTheTrimmedTextAndItsParts) {
    struct Case {
        QString Content;
        QString Caption;
    };
    // Up to 60 trimmed characters make one part; past that each part holds 55, so 61 and 110 give
    // 2, 111 gives 3, and the 401 letters left after the newline is trimmed give 8, since 7 × 55 =
    // 385. The per-part suffix appears only once more than one part is needed, and a length over
    // 400 is still counted rather than refused.
    const Case cases[] = {
        {u""_s, u"录入短信：字数 0/400，条数 0"_s},
        {u"  好  "_s, u"录入短信：字数 1/400，条数 1"_s},
        {QString(60, u'字'), u"录入短信：字数 60/400，条数 1"_s},
        {QString(61, u'字'), u"录入短信：字数 61/400，条数 2 (55字/条)"_s},
        {QString(110, u'字'), u"录入短信：字数 110/400，条数 2 (55字/条)"_s},
        {QString(111, u'字'), u"录入短信：字数 111/400，条数 3 (55字/条)"_s},
        {u"\n"_s + QString(401, u'a'), u"录入短信：字数 401/400，条数 8 (55字/条)"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupNoticeCounterText(c.Content), c.Caption) << c.Content.size();
}

TEST(SMSGroupCfgRules, NoticeIsTheTrimmedTextUpTo400Characters) {
    EXPECT_EQ(CheckGroupNotice(u" 开会 "_s), u"开会");
    // Only the plain trailing space goes; the two leading full-width spaces are kept as an indent.
    EXPECT_EQ(CheckGroupNotice(u"\u3000\u3000开会 "_s), u"\u3000\u3000开会") << "the indent stays";
    // The 400-character limit applies after trimming, so the surrounding space and newline do not
    // push the text over it.
    EXPECT_EQ(CheckGroupNotice(u" "_s + QString(400, u'会') + u"\n"_s), QString(400, u'会'));
    struct Case {
        QString Content;
        QString Error;
    };
    // Whitespace-only input counts as empty, and 401 is the first refused length.
    const Case cases[] = {
        {u""_s, u"短信内容为空,不能发送"_s},
        {u" \r\n\t "_s, u"短信内容为空,不能发送"_s},
        {QString(401, u'会'), u"短信内容超过400字，不能发送！"_s},
    };
    for (const Case& c : cases) {
        try {
            CheckGroupNotice(c.Content);
            // Reached only when nothing was thrown, so an accepted bad input fails instead of
            // passing silently.
            ADD_FAILURE() << "accepted " << c.Content.size();
        } catch (const EYbException& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
    }
}

TEST(SMSGroupCfgRules, GroupTexts) {
    EXPECT_EQ(GroupWelcomeText(u"新群"_s),
              u"您已经加入了“新群”电网，以后您可以发送短信到本号码，实现电网内短信群发。");
    EXPECT_EQ(GroupAppliedText(u"新群"_s, u"10657600004"_s),
              u"你的电网“新群”已申请成功，请用手机发送短信到10657600004号码，实现群内短信群发");
    EXPECT_EQ(GroupEnableCaption(true), u"停用");
    EXPECT_EQ(GroupEnableCaption(false), u"启用");
    EXPECT_EQ(GroupSPCodeText(u"10657600001"_s), u"电网号码：10657600001");
}

// Rows "no|name|mobile|allow|enabled" from row 1 on.
TStringGridModel MemberGrid(const QStringList& rows) {
    // Row 0 keeps the titles from SetupSMSGroupMemberGrid, so the row count is one more than the
    // data rows; cells missing from a short row string come out empty through value().
    TStringGridModel grid;
    SetupSMSGroupMemberGrid(grid);
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int row = 1; row <= rows.size(); ++row) {
        const QStringList cells = rows[row - 1].split(u'|');
        for (int col = 0; col < gmcCount; ++col)
            grid.SetCells(col, row, cells.value(col));
    }
    return grid;
}

TEST(SMSGroupCfgRules, MemberGridLayout) {
    TStringGridModel grid;
    SetupSMSGroupMemberGrid(grid);
    EXPECT_EQ(grid.ColCount(), 5);
    // A fresh grid has the title row plus one blank data row, which the last check shows carries
    // no member number.
    EXPECT_EQ(grid.RowCount(), 2);
    QStringList titles;
    for (int col = 0; col < grid.ColCount(); ++col)
        titles << grid.Cells(col, 0);
    EXPECT_EQ(titles, (QStringList{u"序号"_s, u"姓名"_s, u"手机号"_s, u"允许发送"_s, u""_s}));
    EXPECT_EQ(grid.ColWidth(gmcRowNo), 30);
    EXPECT_EQ(grid.ColWidth(gmcEnabled), 0) << "the Enabled column is hidden";
    EXPECT_FALSE(MemberRowHasNumber(grid, 1));
}

TEST(SMSGroupCfgRules, MemberRowsNumberedAndTheirSwitch) {
    const TStringGridModel grid =
        MemberGrid({u"1|张三|13912345601|√|True"_s, u"2|李四|13912345602||False"_s,
                    u"3|王五|13912345603||true"_s, u"||||"_s});
    struct Case {
        int Col, Row;
        bool HasNumber, Toggles;
    };
    // Only row 1 with a click in AllowSend toggles: it is numbered and its Enabled cell is exactly
    // "True". Row 2 is "False", row 3's lowercase "true" does not count, row 4 is blank, row 5
    // lies past the last row, and clicks in the Name or Enabled column of row 1 do not toggle.
    const Case cases[] = {
        {gmcAllowSend, 0, false, false}, {gmcAllowSend, 1, true, true},
        {gmcName, 1, true, false},       {gmcEnabled, 1, true, false},
        {gmcAllowSend, 2, true, false},  {gmcAllowSend, 3, true, false},
        {gmcAllowSend, 4, false, false}, {gmcAllowSend, 5, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemberRowHasNumber(grid, c.Row), c.HasNumber) << c.Row;
        EXPECT_EQ(MemberAllowSendToggles(grid, c.Col, c.Row), c.Toggles) << c.Col << "," << c.Row;
    }
}

TEST(SMSGroupCfgRules, CellColoursFollowTheEnabledCell) {
    const TStringGridModel grid =
        MemberGrid({u"1|张三|13912345601|√|True"_s, u"2|李四|13912345602||False"_s});
    // An enabled row uses the base colour with black text; a row whose Enabled cell is "False"
    // uses the button colour with blue text.
    EXPECT_EQ(MemberCellColors(grid, 1), (TMemberCellColors{QPalette::Base, Qt::black}));
    EXPECT_EQ(MemberCellColors(grid, 2), (TMemberCellColors{QPalette::Button, Qt::blue}));
}

TEST(MemberEditRules, MobileKeys) {
    // Digits, the comma and three control characters pass the mobile filter.
    const QString allowed = u"0123456789,"_s + QChar(3) + QChar(24) + QChar(8);
    for (const QChar key : allowed)
        EXPECT_TRUE(MemberMobileKeyAllowed(key)) << int(key.unicode());
    // A letter, signs, a space, the full-width comma, stop and zero, and three other control
    // characters are dropped.
    const QString dropped = u"a-+ ，．０"_s + QChar(22) + QChar(13) + QChar(26);
    for (const QChar key : dropped)
        EXPECT_FALSE(MemberMobileKeyAllowed(key)) << int(key.unicode());
}

TEST(HistoryMessageRules, BeginMayNotComeAfterTheEnd) {
    // Equal begin and end dates are accepted; only a begin after the end is refused.
    EXPECT_NO_THROW(CheckHistoryRange(QDate(2024, 5, 17), QDate(2024, 5, 17)));
    EXPECT_NO_THROW(CheckHistoryRange(QDate(2024, 5, 1), QDate(2024, 5, 17)));
    try {
        CheckHistoryRange(QDate(2024, 5, 18), QDate(2024, 5, 17));
        ADD_FAILURE() << "accepted";
    } catch (const EYbException& e) {
        EXPECT_EQ(e.Message(), u"开始时间必须比结束时间小！");
    }
}

}  // namespace
}  // namespace yb
