/*
 * Tests query-code groups. It starts with the SQL text builders and the grid helpers that move
 * codes between two grids. Then it drives the group list, the group editor, the group-mobile
 * dialog and the query-code list through modal hooks against the account server. The fixture signs
 * in as admin and looks up the id of the group seeded under the name in its query. Outcomes are
 * checked with direct SQL on the group tables, message boxes, counts of server calls, and whether
 * the server still answers a phone command for a code.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/querycodes/uSmsCodeGroup.h"
#include "client/business/querycodes/uSmsCodeGroupOne.h"
#include "client/business/querycodes/uSmsSetMobil.h"
#include "client/business/querycodes/uSmsSimpleNameSet.h"
#include "tests/support/FixedSize.h"

#include <QPlainTextEdit>

namespace yb {
namespace {

using namespace test;

// Pins the exact texts. Names are quoted with single quotes doubled, so O'Neil becomes 'O''Neil'.
// Statements in one batch are separated by "\rGO\r", and each insert ends with " \r\nGO\r\n". With
// no mobiles, ReplaceGroupMobilesSql is only the delete.
TEST(CodeGroupSqlTest, TextsAreExactAndQuoted) {
    const struct {
        QString Actual;
        QString Expected;
    } cases[] = {
        {CodeGroupsSql(), u"SELECT ID, GNAME FROM SMS_GROUPNAME_SET"_qs},
        {GroupMembersSql(5),
         u"SELECT A.QRYCODE, A.QRYNAME FROM SMS_QUERYCODE_SET A, SMS_GROUPCODE_SET B WHERE B.GID = "
         u"5 AND A.QRYCODE = B.QRYCODE"_qs},
        {AllQueryCodesSql(), u"SELECT QRYCODE, QRYNAME FROM SMS_QUERYCODE_SET ORDER BY CODEID"_qs},
        {GroupNameTakenSql(u"O'Neil"_qs),
         u"SELECT 1 FROM SMS_GROUPNAME_SET WHERE GNAME = 'O''Neil'"_qs},
        {GroupNameTakenByOtherSql(5, u"O'Neil"_qs),
         u"SELECT 1 FROM SMS_GROUPNAME_SET WHERE ID <> 5 AND GNAME = 'O''Neil'"_qs},
        {DeleteCodeGroupSql(5),
         u"DELETE FROM SMS_GROUPNAME_SET WHERE ID = 5\rGO\rDELETE FROM SMS_GROUPCODE_SET WHERE GID "
         u"= "
         u"5\rGO\rDELETE FROM SMS_GROUPMOBIL_SET WHERE GID = 5"_qs},
        {ReplaceGroupMobilesSql(5, u"13900000004"_qs),
         u"DELETE FROM SMS_GROUPMOBIL_SET WHERE GID = 5 \rGO\rinsert into SMS_GROUPMOBIL_SET "
         u"(GID,Mobil)values('5','13900000004') \r\nGO\r\n"_qs},
        {ReplaceGroupMobilesSql(5, u""_qs), u"DELETE FROM SMS_GROUPMOBIL_SET WHERE GID = 5"_qs},
        {SaveCodeGroupSql(5, u"O'Neil"_qs, {u"KCCX"_qs, u"YSCX"_qs}),
         u"UPDATE SMS_GROUPNAME_SET SET GNAME = 'O''Neil' WHERE [ID] = 5\rGO\rDELETE FROM "
         u"SMS_GROUPCODE_SET WHERE GID = 5\rGO\rinsert into SMS_GROUPCODE_SET "
         u"(GID,QryCode)values('5','KCCX') \r\nGO\r\ninsert into SMS_GROUPCODE_SET "
         u"(GID,QryCode)values('5','YSCX') \r\nGO\r\n"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Actual, c.Expected);
}

TEST(CodeGroupSqlTest, CodesMoveInOnceAndOutFromAnyRow) {
    TStringGridModel all;
    TStringGridModel group;
    SetupGroupCodeGrid(all);
    SetupGroupCodeGrid(group);
    // Five rows: the header, three filled codes and a blank row 4. The blank row adds nothing when
    // moved.
    all.SetRowCount(5);
    for (int row = 1; row <= 3; ++row) {
        all.SetCells(0, row, QString::number(row));
        all.SetCells(1, row, u"C"_qs + QString::number(row));
        all.SetCells(2, row, u"N"_qs + QString::number(row));
    }
    // Every row is moved twice, yet the group ends with each code once, numbered 1 to 3.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 1; row < all.RowCount(); ++row)
            MoveGroupCode(all, group, row);
    EXPECT_EQ(GroupCodes(group), (QStringList{u"C1"_qs, u"C2"_qs, u"C3"_qs}));
    EXPECT_EQ(Column(group, 0), (QStringList{u"行号"_qs, u"1"_qs, u"2"_qs, u"3"_qs}));

    // Row 0 as the source row means "take the group's current row out". Removing row 2 (C2)
    // renumbers C3 to 2 and leaves three rows.
    group.MoveTo(1, 2);
    MoveGroupCode(all, group, 0);
    EXPECT_EQ(Row(group, 2), (QStringList{u"2"_qs, u"C3"_qs, u"N3"_qs}));
    EXPECT_EQ(group.RowCount(), 3);

    group.MoveTo(1, 2);
    // Removes as many rows as there are data rows. The last removal leaves one blank data row, not
    // just the header.
    for (int count = group.RowCount() - 1; count > 0; --count)
        MoveGroupCode(all, group, 0);
    EXPECT_EQ(group.RowCount(), 2);
    EXPECT_EQ(Row(group, 1), (QStringList{u""_qs, u""_qs, u""_qs}));
}

class CodeGroupTest : public AccountServerTest {
protected:
    CodeGroupTest() {
        SignInAdmin();
        // Looks up the seeded group's id. If the query returns nothing, value(0) gives an empty
        // string and toInt gives 0, which ASSERT_GT catches in the first test.
        bossId_ =
            Rows(u"SELECT ID FROM SMS_GROUPNAME_SET WHERE GNAME = '老板'"_qs).value(0).toInt();
    }

    struct TActions {
        std::function<void(TfrmSmsCodeGroup&)> List;
        std::function<void(TfrmSmsCodeGroupOne&)> Editor;
        std::function<void(TfrmSmsSetMobil&)> Mobiles;
    };
    static ScopedModalHook Acting(TActions actions) {
        return ScopedModalHook([actions = std::move(actions)](QDialog& dialog) {
            if (auto* form = dynamic_cast<TfrmSmsCodeGroup*>(&dialog); form && actions.List)
                actions.List(*form);
            if (auto* form = dynamic_cast<TfrmSmsCodeGroupOne*>(&dialog); form && actions.Editor)
                actions.Editor(*form);
            if (auto* form = dynamic_cast<TfrmSmsSetMobil*>(&dialog); form && actions.Mobiles)
                actions.Mobiles(*form);
        });
    }
    // Each row's fields joined with "|".
    static QStringList Rows(const QString& sql) {
        TClientDataSet rows;
        OpenSql(sql, rows);
        QStringList result;
        for (rows.First(); rows.Active() && !rows.Eof(); rows.Next()) {
            QStringList fields;
            for (int i = 0; i < rows.FieldCount(); ++i)
                fields << rows.Field(i).AsString();
            result << fields.join(u'|');
        }
        return result;
    }
    // The LEFT JOIN keeps a group without codes as "name|". Ordering is by group id, then code.
    static QStringList GroupsAndCodes() {
        return Rows(
            u"SELECT N.GName, C.QryCode FROM SMS_GROUPNAME_SET N LEFT JOIN SMS_GROUPCODE_SET "
            u"C ON C.GID = N.ID ORDER BY N.ID, C.QryCode"_qs);
    }
    // Makes the server raise on the given method. The tests rely on it failing only the next call:
    // in the save test, the Button2 after a failing one succeeds.
    void Raise(const char* method) {
        server_.Control(u"raise"_qs,
                        {{u"method"_qs, QString::fromLatin1(method)}, {u"message"_qs, u"断开"_qs}});
    }
    int bossId_ = 0;
};

TEST_F(CodeGroupTest, ListShowsTheGroupAndDeletingItWithdrawsItsMobiles) {
    QStringList groupRow;
    std::vector<QStringList> members;
    int rowsAfter = 0;
    const auto hook = Acting({.List = [&](TfrmSmsCodeGroup& form) {
        EXPECT_EQ(form.windowTitle(), u"手机查询分组"_qs);
        // Group columns are row number, name, id and mobiles, and the id column has width 0. Only
        // the first three member columns are compared.
        groupRow = Row(form.Groups(), 1);
        EXPECT_EQ(form.Groups().ColWidth(2), 0);
        for (int row = 1; row < form.Members().RowCount(); ++row)
            members.push_back(Row(form.Members(), row).mid(0, 3));
        // Button5 deletes the selected group after a Yes/No confirmation. The group grid then
        // keeps one blank data row.
        Click(form, "Button5");
        rowsAfter = form.Groups().RowCount();
        EXPECT_TRUE(form.Groups().Cells(0, 1).isEmpty());
    }});
    ShowCodeGroupManager();
    ASSERT_GT(bossId_, 0);
    EXPECT_EQ(groupRow,
              (QStringList{u"1"_qs, u"老板"_qs, QString::number(bossId_), u"13800138000"_qs}));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], (QStringList{u"1"_qs, u"KCCX"_qs, u"库存查询"_qs}));
    EXPECT_EQ(members[1], (QStringList{u"2"_qs, u"YSCX"_qs, u"应收查询"_qs}));
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Text, u"请确认是否删除分组？"_qs);
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    EXPECT_EQ(boxes_.Last().Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(rowsAfter, 2);
    // Deleting the group also withdraws its mobile with one ybBindingMobil call. Afterwards KCCX
    // still has the other bound mobile, while YSCX has none.
    EXPECT_EQ(Calls("ybBindingMobil"), 1);
    EXPECT_EQ(GroupsAndCodes(), QStringList());
    EXPECT_EQ(Rows(u"SELECT Mobil FROM SMS_GROUPMOBIL_SET"_qs), QStringList());
    EXPECT_EQ(GetCodeMobiles(u"KCCX"_qs), u"13800138001"_qs);
    EXPECT_EQ(GetCodeMobiles(u"YSCX"_qs), u""_qs);
}

TEST_F(CodeGroupTest, ANewGroupIsCheckedThenSavedWithItsCodes) {
    QStringList rightCodes;
    QStringList afterAllOut;
    QStringList listed;
    const auto hook = Acting({.List =
                                  [&](TfrmSmsCodeGroup& form) {
                                      Click(form, "Button1");
                                      listed = Column(form.Groups(), 1).mid(1);
                                  },
                              .Editor =
                                  [&](TfrmSmsCodeGroupOne& form) {
                                      EXPECT_EQ(form.windowTitle(), u"编辑手机查询分组"_qs);
                                      EXPECT_EQ(Edit(form, "Edit1").maxLength(), 30);
                                      // A name that is already taken, and a blank name, are both
                                      // refused. The editor stays open (result 0) and shows a box.
                                      for (const QString& name : {u"老板"_qs, u"  "_qs}) {
                                          SetText(form, "Edit1", name);
                                          Click(form, "Button2");
                                          EXPECT_EQ(form.result(), 0);
                                      }
                                      // The second press of Button5 adds no duplicates: the group
                                      // keeps the eight codes, numbered 1 to 8.
                                      Click(form, "Button5");
                                      Click(form, "Button5");
                                      rightCodes = GroupCodes(form.GroupCodesGrid());
                                      EXPECT_EQ(Column(form.GroupCodesGrid(), 0).mid(1),
                                                (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs,
                                                             u"5"_qs, u"6"_qs, u"7"_qs, u"8"_qs}));
                                      // Button6 removes the current row. Pressed with row 8
                                      // current, it still empties the whole group, leaving one
                                      // blank row.
                                      form.GroupCodesGrid().MoveTo(1, 8);
                                      Click(form, "Button6");
                                      afterAllOut = Column(form.GroupCodesGrid(), 0).mid(1);
                                      // Row 6 of the full list, ordered by CODEID, is KCCX, so the
                                      // saved group holds only that code.
                                      form.AllCodes().MoveTo(1, 6);
                                      Click(form, "Button1");
                                      SetText(form, "Edit1", u"仓库"_qs);
                                      Click(form, "Button2");
                                  }});
    ShowCodeGroupManager();
    EXPECT_EQ(BoxTexts(), (QStringList{u"已存在相同的分组名称。"_qs, u"请输入分组名称。"_qs}));
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    EXPECT_EQ(rightCodes, (QStringList{u"DRJYBG"_qs, u"DZJYBG"_qs, u"DYJYBG"_qs, u"XJYH"_qs,
                                       u"ZYSPBG"_qs, u"KCCX"_qs, u"YSCX"_qs, u"XSCX"_qs}));
    EXPECT_EQ(afterAllOut, QStringList{u""_qs});
    // A new group is inserted once through ybDatasetInsertIdentity, and its mobiles are bound
    // once.
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 1);
    EXPECT_EQ(Calls("ybBindingMobil"), 1);
    EXPECT_EQ(listed, (QStringList{u"老板"_qs, u"仓库"_qs}));
    EXPECT_EQ(GroupsAndCodes(), (QStringList{u"老板|KCCX"_qs, u"老板|YSCX"_qs, u"仓库|KCCX"_qs}));
}

TEST_F(CodeGroupTest, SavingAGroupIsOneBatchAndAFailedNewGroupCanBeSavedAgain) {
    QStringList results;
    int step = 0;
    const auto hook = Acting({.List =
                                  [&](TfrmSmsCodeGroup& form) {
                                      Click(form, "Button4");  // rename, failing
                                      Click(form, "Button4");  // rename
                                      Click(form, "Button1");  // new group, failing once
                                  },
                              .Editor =
                                  [&](TfrmSmsCodeGroupOne& form) {
                                      ++step;
                                      // The first two editor openings are renames of the seeded
                                      // group. The first has ybDoSql raising, so the dialog stays
                                      // open and the tables are unchanged. The second saves the
                                      // quoted name.
                                      if (step <= 2) {
                                          EXPECT_EQ(Edit(form, "Edit1").text(), u"老板"_qs);
                                          SetText(form, "Edit1", u"O'Neil"_qs);
                                          if (step == 1) Raise("ybDoSql");
                                          Click(form, "Button2");
                                          results
                                              << (form.result() == 0 ? u"open"_qs : u"closed"_qs);
                                          if (step == 1) results << GroupsAndCodes().join(u',');
                                          return;
                                      }
                                      // The new group's code save fails once and stays open. The
                                      // second Button2 saves without a second identity insert, so
                                      // the group row made by the first attempt is reused.
                                      form.AllCodes().MoveTo(1, 6);
                                      Click(form, "Button1");
                                      SetText(form, "Edit1", u"仓库"_qs);
                                      Raise("ybDoSql");
                                      Click(form, "Button2");
                                      results << (form.result() == 0 ? u"open"_qs : u"closed"_qs);
                                      Click(form, "Button2");
                                      results << (form.result() == 0 ? u"open"_qs : u"closed"_qs);
                                  }});
    ShowCodeGroupManager();
    EXPECT_EQ(results, (QStringList{u"open"_qs, u"老板|KCCX,老板|YSCX"_qs, u"closed"_qs, u"open"_qs,
                                    u"closed"_qs}));
    EXPECT_EQ(BoxTexts(),
              (QStringList{u"系统错误，请稍候再试。"_qs, u"系统错误，请稍候再试。"_qs}));
    EXPECT_EQ(GroupsAndCodes(),
              (QStringList{u"O'Neil|KCCX"_qs, u"O'Neil|YSCX"_qs, u"仓库|KCCX"_qs}));
    EXPECT_EQ(Calls("ybBindingMobil"), 2);
    // Failing rename, rename, failing code save of the new group, its second save.
    EXPECT_EQ(Calls("ybDoSql"), 4);
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 1);
}

TEST_F(CodeGroupTest, AGroupsMobilesAreReplacedAndBound) {
    QString shown;
    QString cell;
    const auto hook = Acting({.List =
                                  [&](TfrmSmsCodeGroup& form) {
                                      // Button2 opens the mobiles dialog for row 1. It shows the
                                      // current mobile, and saving replaces it in both the grid
                                      // cell and the table, with one bind call.
                                      Click(form, "Button2");
                                      cell = form.Groups().Cells(3, 1);
                                  },
                              .Mobiles =
                                  [&](TfrmSmsSetMobil& form) {
                                      auto& memo = Control<QPlainTextEdit>(form, "Memo1");
                                      shown = memo.toPlainText();
                                      memo.setPlainText(u"13900000004"_qs);
                                      Click(form, "Button2");
                                  }});
    ShowCodeGroupManager();
    EXPECT_EQ(shown, u"13800138000"_qs);
    EXPECT_EQ(cell, u"13900000004"_qs);
    EXPECT_EQ(Calls("ybBindingMobil"), 1);
    EXPECT_EQ(Rows(u"SELECT GID, Mobil FROM SMS_GROUPMOBIL_SET"_qs),
              QStringList{QString::number(bossId_) + u"|13900000004"_qs});
}

TEST_F(CodeGroupTest, FromTheCodeListACurrentGroupShowsItsCodesAndADeletedOneIsNoLongerAnswered) {
    // Seeds a second group holding XSCX, so deleting the first group leaves another group behind.
    server_.Control(u"seed-sql"_qs, {{u"sql"_qs,
                                      u"INSERT INTO SMS_GROUPNAME_SET (GName) VALUES "
                                      u"('仓库'); INSERT INTO SMS_GROUPCODE_SET (GID, "
                                      u"QryCode) SELECT MAX(ID), 'XSCX' FROM "
                                      u"SMS_GROUPNAME_SET"_qs}});
    // Asks the server whether a phone command for YSCX, sent from the seeded group's mobile, gets
    // an answer.
    const auto answered = [&] {
        return server_
            .Control(u"phone-command"_qs, {{u"mobile"_qs, u"13800138000"_qs},
                                           {u"text"_qs, u"YSCX C001"_qs}})[u"answered"_qs]
            .toBool();
    };
    EXPECT_TRUE(answered());
    QStringList secondMembers;
    QStringList cells;
    // ShowQueryCodeManager opens the group list from the code list, so one hook handles both
    // dialog types.
    const auto hook = ScopedModalHook([&](QDialog& dialog) {
        if (auto* list = dynamic_cast<TfrmSmsCodeGroup*>(&dialog)) {
            // Selecting row 2 shows the second group's members; row 1 is then selected and
            // deleted.
            list->Groups().MoveTo(1, 2);
            secondMembers = Column(list->Members(), 1).mid(1);
            list->Groups().MoveTo(1, 1);
            Click(*list, "Button5");
        }
        if (auto* codes = dynamic_cast<TfrmSmsSimpleNameSet*>(&dialog)) {
            TStringGridModel& grid = codes->Grid();
            // After the group is gone, the code list shows KCCX's remaining mobile and none for
            // YSCX, and the server no longer answers YSCX from that mobile.
            grid.MoveTo(qcCode, 1);
            Click(*codes, "Button2");
            for (const QString& code : {u"KCCX"_qs, u"YSCX"_qs})
                for (int row = 1; row < grid.RowCount(); ++row)
                    if (grid.Cells(qcCode, row) == code) cells << grid.Cells(qcMobiles, row);
        }
    });
    ShowQueryCodeManager();
    EXPECT_EQ(secondMembers, QStringList{u"XSCX"_qs});
    EXPECT_EQ(cells, (QStringList{u"13800138001"_qs, u""_qs}));
    EXPECT_FALSE(answered());
}

TEST_F(CodeGroupTest, WindowsCannotBeResizedByTheUser) {
    TfrmSmsCodeGroup groups;
    // Both windows are checked for a fixed size when shown.
    EXPECT_TRUE(ShowsWithAFixedSize(groups));
    TfrmSmsCodeGroupOne editor;
    EXPECT_TRUE(ShowsWithAFixedSize(editor));
}

}  // namespace
}  // namespace yb
