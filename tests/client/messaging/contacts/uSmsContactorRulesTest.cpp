/*
 * Checks the address book's helpers without a server: grid layout and filling, the exact SQL each
 * operation sends, the contact editor's rules and the order it checks them in, group name checks,
 * the membership grid's marks, and which picked contacts become new group links. Where a check
 * needs a query, a lambda answers it by looking for exact SQL texts, so the tests also pin down
 * which queries run and how many.
 */
#include "client/messaging/contacts/uSmsContactor.h"
#include "client/messaging/contacts/uSmsContactorEdit.h"
#include "client/messaging/contacts/uSmsContactorGroup.h"
#include "client/messaging/contacts/uSmsContactorGroupEdit.h"
#include "client/messaging/contacts/uSmsContactorGroupLink.h"
#include "client/service/ybStringDataset.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

// Reads one grid row across every column; row 0 holds the titles.
QStringList row(const TStringGridModel& grid, int r) {
    QStringList cells;
    for (int col = 0; col < grid.ColCount(); ++col)
        cells << grid.Cells(col, r);
    return cells;
}

// A dataset of text fields holding the rows.
void fill(TStringDataset& data, const QStringList& fields, const std::vector<QStringList>& rows) {
    // Fields are created even when rows is empty, so an empty dataset still has its columns.
    data.CreateFields(fields);
    for (const QStringList& values : rows) {
        data.Append();
        for (int i = 0; i < values.size(); ++i)
            data.Field(i).SetAsString(values[i]);
        data.Post();
    }
}

TEST(AddressBookGrids, ContactListLayoutAndFillByFieldName) {
    TStringGridModel grid;
    SetupListGrid(grid, ContactorColumns());
    EXPECT_EQ(row(grid, 0), (QStringList{"行号", "姓名", "昵称", "性别", "移动电话", "固定电话",
                                         "公司", "部门", "职务", "生日", "所属分组", "Id"}));
    QList<int> widths;
    for (int col = 0; col < grid.ColCount(); ++col)
        widths << grid.ColWidth(col);
    // The last two columns have zero width, so their cells are kept but not shown.
    EXPECT_EQ(widths, (QList<int>{30, 200, 80, 30, 80, 80, 80, 80, 80, 80, 0, 0}));
    EXPECT_EQ(grid.DefaultRowHeight(), 21);
    // A freshly set-up grid keeps one blank data row numbered 1 rather than a title row alone.
    EXPECT_EQ(row(grid, 1), QStringList({"1", "", "", "", "", "", "", "", "", "", "", ""}));

    // Fields found by name, whatever their order; Comment and OperId are not shown.
    TStringDataset rows;
    // The dataset's columns come in a different order and include Comment and OperId, which have
    // no grid column.
    fill(rows, {"OperId", "Id", "Mobile", "FullName", "Comment", "Sex", "Birthday"},
         {{"1", "7", "13912345601", "张伟", "x", "男", "1990-05-17"},
          {"1", "9", "13912345602", "王芳", "y", "", ""}});
    FillListGrid(grid, ContactorColumns(), rows);
    // One title row plus the two data rows.
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(row(grid, 1), QStringList({"1", "张伟", "", "男", "13912345601", "", "", "", "",
                                         "1990-05-17", "", "7"}));
    EXPECT_EQ(grid.Cells(0, 2), "2");
    // Row 2 holds the second record's Id, 9, in kContactorIdCol, found by field name.
    EXPECT_EQ(grid.Cells(kContactorIdCol, 2), "9");

    // Emptied again: one blank row numbered "1".
    TStringDataset none;
    fill(none, {"Id", "FullName"}, {});
    FillListGrid(grid, ContactorColumns(), none);
    // Refilling with no records drops the earlier rows and leaves the single numbered blank row
    // again.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(row(grid, 1), QStringList({"1", "", "", "", "", "", "", "", "", "", "", ""}));
}

TEST(AddressBookGrids, GroupManagerAndMembershipColumns) {
    TStringGridModel groups;
    SetupListGrid(groups, GroupColumns());
    EXPECT_EQ(row(groups, 0), (QStringList{"行号", "我的分组", "Id"}));
    EXPECT_EQ(groups.ColWidth(1), 120);
    // As in the contact list, the Id column is present but zero wide.
    EXPECT_EQ(groups.ColWidth(kGroupIdCol), 0);
    TStringGridModel members;
    SetupListGrid(members, MemberColumns());
    EXPECT_EQ(members.ColCount(), 11);
    EXPECT_EQ(members.Cells(kMemberNameCol, 0), "姓名");
    EXPECT_EQ(members.ColWidth(kMemberNameCol), 80);
    EXPECT_EQ(members.Cells(kMemberIdCol, 0), "Id");
    EXPECT_EQ(members.ColWidth(kMemberIdCol), 0);
}

TEST(AddressBookSql, TextsQuoteEveryValue) {
    // A name with an apostrophe: every helper taking a text writes it as 'O''Brien', with the
    // quote doubled.
    const QString name = QStringLiteral("O'Brien");
    // The cases cover the \rGO\r separator joining several statements into one batch, the empty
    // Birthday written for an invalid date such as 2023-02-30, and the three local reads that the
    // merge test's store matches text for text.
    const struct {
        QString Actual;
        const char* Expected;
    } cases[] = {
        {ContactorListSql(3), " SELECT c.* FROM sms_Contactor c WHERE OperId=3 ORDER BY Id"},
        {ContactorDeleteSql(5, 3),
         " DELETE FROM sms_Contactor WHERE Id=5 AND OperId=3 \rGO\r DELETE FROM "
         "sms_ContactorGroup_Link WHERE ContactorId=5 AND OperId=3 "},
        {LoadContactorSql(5, 3), " SELECT * FROM sms_Contactor WHERE Id=5 AND OperId=3 "},
        {ContactorGroupsSql(5, 3),
         " SELECT g.Id, g.FullName  FROM sms_ContactorGroup g  INNER JOIN sms_ContactorGroup_Link "
         "l    ON g.Id=l.GroupId  WHERE g.OperId=3 AND l.ContactorId=5 "},
        {AdoptOrphanRowsSql(3),
         " UPDATE sms_Contactor SET OperId=3 WHERE (OperId IS NULL) OR (OperId=0) \rGO\r UPDATE "
         "sms_ContactorGroup SET OperId=3 WHERE (OperId IS NULL) OR (OperId=0) \rGO\r UPDATE "
         "sms_ContactorGroup_Link SET OperId=3 WHERE (OperId IS NULL) OR (OperId=0) "},
        {SameContactorNameSql(3, name, -1),
         " SELECT 1 FROM sms_Contactor WHERE OperId=3 AND FullName='O''Brien' AND Id<>-1 "},
        {SameContactorMobileSql(3, "139", 5),
         " SELECT 1 FROM sms_Contactor WHERE OperId=3 AND Mobile='139' AND Id<>5 "},
        {NewContactorLinkSql(2, 5, 3),
         " INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId)     VALUES (2, 5, "
         "3) "},
        {ContactorLinkSql(2, 5, 3),
         "   INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId)     VALUES (2, "
         "5, 3) "},
        {UpdateContactorSql({name, "n", "女", "139", "p", "c", "d", "u", "2023-02-30"}, 5),
         " Update sms_Contactor SET    FullName='O''Brien', NickName='n', Sex='女', "
         "Mobile='139', Phone='p',    Company='c', Department='d', Duty='u', Birthday=''  WHERE "
         "Id=5 \rGO\r DELETE FROM sms_ContactorGroup_Link WHERE ContactorId=5 "},
        {GroupListSql(3), " SELECT * FROM sms_ContactorGroup WHERE OperId=3 "},
        {GroupMembersSql(2),
         " SELECT c.* FROM sms_Contactor c  INNER JOIN sms_ContactorGroup_Link l ON "
         "c.Id=l.ContactorId  WHERE l.GroupId=2 "},
        {DeleteGroupSql(2),
         " DELETE FROM sms_ContactorGroup WHERE Id=2 \rGO\r DELETE FROM sms_ContactorGroup_Link "
         "WHERE GroupId=2 "},
        {RemoveMemberSql(2, 5),
         " DELETE FROM sms_ContactorGroup_Link WHERE GroupId=2 AND ContactorId=5"},
        {SameGroupNameSql(3, name, -1),
         " SELECT 1 FROM sms_ContactorGroup WHERE OperId=3 AND FullName='O''Brien' AND Id<>-1 "},
        {NewGroupSql(name, 3),
         " Insert INTO sms_ContactorGroup    (FullName, OperId)  Values     ('O''Brien', 3) "},
        {RenameGroupSql(name, 2),
         " Update sms_ContactorGroup SET    FullName='O''Brien'  WHERE Id=2 "},
        {GroupLinkSql(3, 5),
         " SELECT g.Id, g.FullName, l.GroupId  FROM sms_ContactorGroup g  LEFT JOIN   (SELECT * "
         "FROM sms_ContactorGroup_Link WHERE OperId=3 AND ContactorId=5) l  ON g.Id=l.GroupId "
         "WHERE g.OperId=3"},
        {UploadContactorsSql(3),
         " SELECT Id,FullName,NickName,Sex,Mobile,Phone,Company, Department,Duty,Birthday,Comment "
         "FROM sms_Contactor  WHERE OperId=3 "},
        {UploadGroupsSql(3),
         " SELECT Id,FullName,Comment FROM sms_ContactorGroup  WHERE OperId=3 "},
        {UploadLinksSql(3),
         " SELECT GroupId,ContactorId FROM sms_ContactorGroup_Link  WHERE OperId=3 "},
        {LocalContactorsSql(3), "select Id,Mobile from sms_Contactor where OperID = 3"},
        {LocalGroupsSql(3), "select Id,FullName,Comment from sms_ContactorGroup where OperId = 3"},
        {LocalLinksSql(3),
         "select GroupId,ContactorId,OperId from sms_ContactorGroup_Link where OperId = 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Actual, QString::fromUtf8(c.Expected));
}

TEST(AddressBookEditor, SexAndBirthday) {
    // SexIndex maps the two known texts to combo indexes 1 and 2 and anything else, a blank
    // included, to 0.
    EXPECT_EQ(SexIndex("男"), 1);
    EXPECT_EQ(SexIndex("女"), 2);
    EXPECT_EQ(SexIndex(" "), 0);
    EXPECT_EQ(SexIndex("x"), 0);
    // A valid date passes through unchanged, while an impossible one such as February 30 becomes
    // an empty text.
    EXPECT_EQ(NormalizedBirthday("1990-05-17"), "1990-05-17");
    EXPECT_EQ(NormalizedBirthday("2023-02-30"), "");
    EXPECT_EQ(NormalizedBirthday("--"), "");
    // Texts of only dashes and spaces count as blank; any digit makes the text not blank.
    EXPECT_TRUE(IsBlankBirthday("--"));
    EXPECT_TRUE(IsBlankBirthday("    -  -  "));
    EXPECT_FALSE(IsBlankBirthday("2-"));
}

TEST(AddressBookEditor, ChecksInOrderWithTheQueriesLast) {
    TRecordedMessageBoxes boxes;
    struct Case {
        TContactorFields Fields;
        std::optional<TContactorRefusal> Expected;
        QStringList Taken;  // queries that answer a row
        // How many times the exists callback must be called for the case.
        int Queries;
    };
    // Built from the trimmed name, so the case typed as " 张伟 " still hits this query.
    const QString nameTaken = SameContactorNameSql(3, "张伟", -1);
    const QString mobileTaken = SameContactorMobileSql(3, "13912345601", -1);
    // Birthday defaults to --, which counts as blank and so passes the date rule.
    const auto fields = [](QString name, QString mobile, QString birthday = "--") {
        TContactorFields f;
        f.FullName = name;
        f.Mobile = mobile;
        f.Birthday = birthday;
        return f;
    };
    // Cases in check order: empty name, blank mobile, wrong mobile length, invalid date, then the
    // name query, then the mobile query; each case stops at its first refusal, so the mobile query
    // runs only after the name query found nothing, and the last case runs both and is accepted.
    const Case cases[] = {
        {fields("", "13912345698"),
         TContactorRefusal{TContactorField::FullName, "姓名必须录入！"},
         {},
         0},
        {fields("钱七", "  "),
         TContactorRefusal{TContactorField::Mobile, "移动电话必须录入！"},
         {},
         0},
        {fields("钱七", "1391234569"), TContactorRefusal{TContactorField::Mobile, ""}, {}, 0},
        {fields("钱七", "13912345698", "2023-02-30"),
         TContactorRefusal{TContactorField::Birthday, "无效的日期格式！"},
         {},
         0},
        {fields(" 张伟 ", "13912345698"),
         TContactorRefusal{TContactorField::FullName, "姓名不能与已有联系人重复！"},
         {nameTaken},
         1},
        {fields("钱七", "13912345601"),
         TContactorRefusal{TContactorField::Mobile, "移动电话不能与已有联系人重复！"},
         {mobileTaken},
         2},
        {fields("  钱七 ", "13912345698"), std::nullopt, {nameTaken, mobileTaken}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fields.FullName.toStdString() + "/" + c.Fields.Mobile.toStdString());
        int queries = 0;
        boxes.Clear();
        // The callback counts every query and answers true only for the exact texts listed as
        // taken.
        const auto refusal = CheckContactorInput(c.Fields, -1, 3, [&](const QString& sql) {
            ++queries;
            return c.Taken.contains(sql);
        });
        EXPECT_EQ(refusal, c.Expected);
        EXPECT_EQ(queries, c.Queries);
        // Only the mobile rule shows a box of its own.
        if (c.Expected && c.Expected->Text.isEmpty()) {
            // The wrong-length refusal carries an empty text because the check shows its box
            // itself, with the caption 提示.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().Text, "手机号位数不正确。");
            EXPECT_EQ(boxes.Last().Caption, "提示");
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
}

// Names are trimmed before both the blank check and the query, so " 客户 " is taken, "  " is empty
// and "VIP " passes.
TEST(AddressBookGroupEditor, NameChecks) {
    const QString taken = SameGroupNameSql(3, "客户", -1);
    const auto exists = [&](const QString& sql) { return sql == taken; };
    EXPECT_EQ(CheckGroupName("客户", -1, 3, exists), "分组名称不能与已有分组重复！");
    EXPECT_EQ(CheckGroupName(" 客户 ", -1, 3, exists), "分组名称不能与已有分组重复！");
    EXPECT_EQ(CheckGroupName("  ", -1, 3, exists), "分组名称必须录入！");
    EXPECT_EQ(CheckGroupName("VIP ", -1, 3, exists), std::nullopt);
}

TEST(AddressBookMembership, MarksTogglesAndTheMarkedGroups) {
    TStringGridModel grid;
    SetupGroupLinkGrid(grid);
    EXPECT_EQ(row(grid, 0), (QStringList{"行号", "选择", "分组", "Id"}));
    // The mark and name columns are visible, while the Id column is zero wide like the other
    // grids' Id columns.
    EXPECT_EQ(grid.ColWidth(glcMark), 30);
    EXPECT_EQ(grid.ColWidth(glcName), 120);
    EXPECT_EQ(grid.ColWidth(glcId), 0);

    TStringDataset rows;
    // Only 客户 has a GroupId, so only its row starts marked.
    fill(rows, {"Id", "FullName", "GroupId"},
         {{"1", "客户", "1"}, {"2", "同事", ""}, {"5", "VIP", ""}});
    FillGroupLinkGrid(grid, rows);
    // The last column shows the group's own Id, and rows are numbered from 1.
    EXPECT_EQ(row(grid, 1), (QStringList{"1", "√", "客户", "1"}));
    EXPECT_EQ(row(grid, 2), (QStringList{"2", "", "同事", "2"}));
    // Toggle marks VIP in row 3, then Invert flips all three: 客户 off, 同事 on, VIP off.
    ToggleGroupLink(grid, 3);
    MarkAllGroupLinks(grid, TMarkAll::Invert);
    // Stale contents show that MarkedGroupLinks replaces its outputs rather than appending to
    // them.
    QStringList ids{"stale"};
    QStringList names{"stale"};
    MarkedGroupLinks(grid, ids, names);
    EXPECT_EQ(ids, QStringList{"2"});
    EXPECT_EQ(names, QStringList{"同事"});
    MarkAllGroupLinks(grid, TMarkAll::Select);
    MarkedGroupLinks(grid, ids, names);
    EXPECT_EQ(names, (QStringList{"客户", "同事", "VIP"}));
    MarkAllGroupLinks(grid, TMarkAll::SelectNone);
    MarkedGroupLinks(grid, ids, names);
    EXPECT_TRUE(ids.isEmpty());

    // Without groups: nothing can be marked.
    TStringDataset none;
    fill(none, {"Id", "FullName", "GroupId"}, {});
    // An empty dataset leaves one blank row, which neither Select nor Toggle marks.
    FillGroupLinkGrid(grid, none);
    MarkAllGroupLinks(grid, TMarkAll::Select);
    ToggleGroupLink(grid, 1);
    EXPECT_EQ(row(grid, 1), (QStringList{"1", "", "", ""}));
    MarkedGroupLinks(grid, ids, names);
    EXPECT_TRUE(ids.isEmpty() && names.isEmpty());
}

TEST(AddressBookGroupManager, PickedMembersAreLinkedOnce) {
    TStringGridModel members;
    SetupListGrid(members, MemberColumns());
    TStringDataset rows;
    fill(rows, {"Id", "FullName"}, {{"4", "刘洋"}, {"5", "陈静"}});
    FillListGrid(members, MemberColumns(), rows);
    // Contact 4 is already a member and contact 6 is picked twice, so only one link, for 6, is
    // made.
    const std::vector<TSmsRec> picked{
        {4, "刘洋", "13912345604"}, {6, "赵磊", "13912345606"}, {6, "赵磊", "13912345606"}};
    EXPECT_EQ(NewMemberLinksSql(members, picked, 2, 3), ContactorLinkSql(2, 6, 3));
    // 5 is already a member and 7 is not, so only 7 is linked.
    EXPECT_EQ(NewMemberLinksSql(members, {{5, "陈静", ""}, {7, "x", ""}}, 2, 3),
              ContactorLinkSql(2, 7, 3));
    // Several new links are joined into one batch with \rGO\r between them, in pick order.
    EXPECT_EQ(NewMemberLinksSql(members, {{8, "a", ""}, {9, "b", ""}}, 2, 3),
              ContactorLinkSql(2, 8, 3) + "\rGO\r" + ContactorLinkSql(2, 9, 3));
    // When every picked contact is already a member the result is an empty text.
    EXPECT_EQ(NewMemberLinksSql(members, {{4, "刘洋", ""}}, 2, 3), "");
}

}  // namespace
}  // namespace yb
