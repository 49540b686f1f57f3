/*
 * Unit tests for the pure rules behind the contactor picker: which pages the page plan shows, the
 * SQL texts it builds, and the string-grid helpers that set up, fill, mark, toggle and read out
 * contactor rows. The page-plan test passes checks that append a letter each time they run, so it
 * compares both the plan and which checks were asked, in order. The grid tests build in-memory
 * data packets with Packet, load them into TClientDataSet, and compare rows that Rows joins with
 * '|' after skipping title row 0. No server is involved; every input is built inline, and every
 * expected text is written out literally.
 */
#include "client/messaging/send/uSmsSelContactor.h"

#include "platform/data/DataPacket.h"

#include <gtest/gtest.h>

#include <span>

namespace yb {
namespace {

using namespace Qt::StringLiterals;

// ---- Which pages show ----

TEST(SelContactorRules, PagePlanAsksTheErpChecksOnlyWhileTheyMatter) {
    using enum TContactorPage;
    // One table row: the four inputs to PlanContactorPages, the two check answers, the expected
    // plan, and the letters of the checks that must run.
    struct Case {
        TRunMode RunMode;
        bool AccountReady;
        bool ErpAllowed;
        int Mode;
        bool NullConfig;
        bool SuperUserProc;
        TContactorPagePlan Plan;
        QString Asked;  // n IsNullConfig, s HasErpSuperUserProc
    };
    // Traced from the table: docked, ERP allowed, mode 2, config present and procedure present
    // asks "ns" and shows only the Trelm page, active. A null config in mode 0 stops after "n".
    // ERP disallowed asks nothing. Docked mode 1 asks nothing and stays Local. Mode 7 leaves
    // Active as nullopt. Tool-window rows never ask either check.
    const Case cases[] = {
        {rmDockedMenu, true, false, 2, false, true, {true, false, Local}, u""_s},
        {rmDockedMenu, true, true, 0, false, true, {true, true, Local}, u"ns"_s},
        {rmDockedMenu, true, true, 0, true, true, {true, false, Local}, u"n"_s},
        {rmDockedMenu, true, true, 0, false, false, {true, false, Local}, u"ns"_s},
        {rmDockedMenu, true, true, 1, false, true, {true, false, Local}, u""_s},
        {rmDockedMenu, true, true, 2, false, true, {false, true, Trelm}, u"ns"_s},
        {rmDockedMenu, true, true, 2, false, false, {true, false, Local}, u"ns"_s},
        {rmStandAlone, false, true, 2, false, true, {false, true, Trelm}, u"ns"_s},
        {rmStandAlone, true, true, 7, false, true, {true, true, std::nullopt}, u"ns"_s},
        {rmToolWindow, true, false, 0, true, false, {true, true, Trelm}, u""_s},
        {rmToolWindow, false, false, 0, true, false, {false, true, Trelm}, u""_s},
        {rmToolWindow, true, false, 1, true, false, {true, false, Local}, u""_s},
        {rmToolWindow, false, true, 1, false, true, {false, true, Trelm}, u""_s},
        {rmToolWindow, true, true, 2, false, true, {false, true, Trelm}, u""_s},
    };
    for (const Case& c : cases) {
        QString asked;
        // Both lambdas capture c and asked by reference, so each call records its letter. A plan
        // that skips a check leaves its letter out, and "ns" also proves the null-config check ran
        // first.
        const TContactorPageChecks checks{[&] {
                                              asked += u'n';
                                              return c.NullConfig;
                                          },
                                          [&] {
                                              asked += u's';
                                              return c.SuperUserProc;
                                          }};
        const TContactorPagePlan plan =
            PlanContactorPages(c.RunMode, c.AccountReady, c.ErpAllowed, c.Mode, checks);
        // The table has no names, so the trace prints the inputs that tell the rows apart in a
        // failure message.
        SCOPED_TRACE(testing::Message() << int(c.RunMode) << " ready " << c.AccountReady << " erp "
                                        << c.ErpAllowed << " mode " << c.Mode);
        EXPECT_EQ(plan.LocalVisible, c.Plan.LocalVisible);
        EXPECT_EQ(plan.TrelmVisible, c.Plan.TrelmVisible);
        EXPECT_EQ(plan.Active, c.Plan.Active);
        // This comparison is what proves the checks are only asked when needed, not just that the
        // plan came out right.
        EXPECT_EQ(asked, c.Asked);
    }
}

// ---- SQL ----

TEST(SelContactorRules, SqlTextsQuoteEveryValue) {
    // The apostrophe shows quoting doubles it: O'Neil becomes 'O''Neil' in the EXEC text.
    const QString blankUser = u"O'Neil"_s;
    // Group id 0 lists all of the operator's contactors. 99999999 left-joins the link table and
    // keeps contactors with no link. Any other id inner-joins on GroupId. In search texts, %, _
    // and [ are bracketed and ' is doubled before the term is wrapped in %…%, so "张%" becomes
    // '%张[%]%'. A null QString becomes '', and a single space is kept as ' '.
    const std::pair<QString, QString> cases[] = {
        {ContactorGroupsSql(5), u" SELECT Id, FullName FROM sms_ContactorGroup WHERE OperId=5 "_s},
        {GroupContactorsSql(0, 5),
         u" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c WHERE OperId=5 "_s},
        {GroupContactorsSql(99999999, 5),
         u" SELECT c.FullName,c.Mobile, c.Id FROM (select * from sms_Contactor where OperId=5) c  "
         u"Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE OperId=5) l On c.Id = "
         u"l.ContactorId Where l.ContactorId Is Null"_s},
        {GroupContactorsSql(3, 5),
         u" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c  INNER JOIN "
         u"sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=3 AND l.OperId=5 "_s},
        {SearchContactorsSql(u"张%"_s, 5),
         u" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c  WHERE c.OperId=5 AND "
         u"c.FullName like '%张[%]%' "_s},
        {SearchContactorsSql(u" a_'[ "_s, 5),
         u" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c  WHERE c.OperId=5 AND "
         u"c.FullName like '% a[_]''[[] %' "_s},
        {ErpContactorTypesSql(blankUser, u"p'w"_s),
         u" EXEC YB_GetExportContactorType 'O''Neil', 'p''w' "_s},
        {ErpContactorsSql(u"00001"_s, u"erp123"_s, QString()),
         u" EXEC YB_GetExportContactors '00001', 'erp123', '' "_s},
        {ErpContactorsSql(u"00001"_s, u"erp123"_s, u" "_s),
         u" EXEC YB_GetExportContactors '00001', 'erp123', ' ' "_s},
        {ErpSearchContactorsSql(u"00001"_s, u"erp123"_s, u"华'"_s),
         u" EXEC YB_SearchExportContactors '00001', 'erp123', '华''' "_s},
        {PartnersByEmployeeSql(u"00102"_s), u" EXEC YB_SearchPartnerByEmployee '00102'"_s},
        {PartnersByGoodsSql(u"0'1"_s), u" EXEC YB_SearchPartnerByGoods '0''1'"_s},
    };
    // Every builder already ran when the array was built, so a failure shows the two texts but not
    // which builder made them.
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(sql, expected);
}

// ---- The grid ----

QVariant Packet(const TFieldDefList& defs, const std::vector<std::vector<QVariant>>& rows) {
    // Rows are written in order under the given field definitions. The value from Finish is what
    // the tests pass to TClientDataSet::SetData.
    TDataPacketWriter writer(defs);
    for (const auto& row : rows)
        writer.AddRow(std::span<const QVariant>(row));
    return writer.Finish();
}

// Starts at row 1 to skip the title row. Each row becomes its sccCount cells joined by '|', e.g.
// "1||张伟|13912345601|11": line number, empty choice cell, name, mobile, id.
QStringList Rows(const TStringGridModel& grid) {
    QStringList rows;
    for (int row = 1; row < grid.RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < sccCount; ++col)
            cells << grid.Cells(col, row);
        rows << cells.join(u'|');
    }
    return rows;
}

// Setup gives five titled columns with the Id column at width 0 and a row height of 21, and it
// clears goEditing.
TEST(SelContactorRules, GridColumns) {
    TStringGridModel grid;
    // goEditing is switched on before setup, so the final check shows that SetupContactorGrid
    // turns it off.
    grid.Include(goEditing);
    SetupContactorGrid(grid);
    QStringList titles;
    QList<int> widths;
    for (int col = 0; col < grid.ColCount(); ++col) {
        titles << grid.Cells(col, 0);
        widths << grid.ColWidth(col);
    }
    EXPECT_EQ(titles, (QStringList{u"行号"_s, u"选择"_s, u"姓名"_s, u"手机号"_s, u"Id"_s}));
    EXPECT_EQ(widths, (QList<int>{30, 30, 100, 120, 0}));
    EXPECT_EQ(grid.DefaultRowHeight(), 21);
    EXPECT_FALSE(grid.HasOption(goEditing));
}

// Only rows with a valid mobile survive a fill, and the survivors are renumbered from 1.
TEST(SelContactorRules, FillKeepsValidMobilesOnly) {
    // Address-book rows by position: the field names say nothing.
    TClientDataSet book;
    book.SetData(Packet({{u"A"_s, ftString, 20}, {u"B"_s, ftString, 20}, {u"C"_s, ftInteger, 0}},
                        {{u"张伟"_s, u"13912345601"_s, 11},
                         {u"周八"_s, u""_s, 12},
                         {u"吴九"_s, u"12345"_s, 13},
                         {u"王芳"_s, u"13912345602"_s, 14}}));
    // ERP rows by name, in another order and with more fields.
    TClientDataSet erp;
    // ERP rows are read by field name, whatever their order. The id cell stays empty for the Trelm
    // source, and the five-digit "13900" row is dropped.
    erp.SetData(Packet(
        {{u"Code"_s, ftString, 20}, {u"Mobile"_s, ftString, 20}, {u"FullName"_s, ftString, 20}},
        {{u"0101"_s, u"13900000001"_s, u"上海华联"_s},
         {u"0103"_s, u""_s, u"南京小店"_s},
         {u"03"_s, u"13900"_s, u"苏州商行"_s}}));
    // When no row survives, the grid keeps one blank row that holds only its line number, "1||||".
    TClientDataSet none;
    none.SetData(Packet({{u"FullName"_s, ftString, 20}, {u"Mobile"_s, ftString, 20}},
                        {{u"南京小店"_s, u""_s}}));
    struct Case {
        TClientDataSet* Data;
        TContactorPage Source;
        QStringList Rows;
    };
    const Case cases[] = {
        {&book, TContactorPage::Local, {u"1||张伟|13912345601|11"_s, u"2||王芳|13912345602|14"_s}},
        {&erp, TContactorPage::Trelm, {u"1||上海华联|13900000001|"_s}},
        {&none, TContactorPage::Trelm, {u"1||||"_s}},
    };
    for (const Case& c : cases) {
        TStringGridModel grid;
        SetupContactorGrid(grid);
        // A longer, marked list before: nothing of it stays.
        grid.SetRowCount(6);
        for (int row = 1; row < 6; ++row)
            for (int col = 0; col < sccCount; ++col)
                grid.SetCells(col, row, u"old"_s);
        FillContactorGrid(grid, *c.Data, c.Source);
        EXPECT_EQ(Rows(grid), c.Rows);
        // The cell at index RowCount, one past the last row, must read as empty text.
        EXPECT_EQ(grid.Cells(sccName, grid.RowCount()), QString());
    }
}

TEST(SelContactorRules, MarkingToggleAndResult) {
    TStringGridModel grid;
    SetupContactorGrid(grid);
    // Row 0 is the title row; rows 1 to 3 hold the contactors.
    grid.SetRowCount(4);
    // The third contactor has the seven-digit mobile "1391234", so marking it is refused.
    const QStringList rows = {u"1||张伟|13912345601|11"_s, u"2||王芳|13912345602|14"_s,
                              u"3||坏号|1391234|15"_s};
    for (int row = 1; row <= 3; ++row) {
        const QStringList cells = rows[row - 1].split(u'|');
        for (int col = 0; col < sccCount; ++col)
            grid.SetCells(col, row, cells[col]);
    }
    EXPECT_FALSE(AnyContactorMarked(grid));
    struct Mark {
        int Row;
        TMarkResult Result;
    };
    // Marking row 2 twice gives Marked, then AlreadyMarked. Row 3 is Refused for its mobile. Title
    // row 0 and row 4, past the end, both give NoRow.
    for (const Mark& m : {Mark{2, TMarkResult::Marked}, Mark{2, TMarkResult::AlreadyMarked},
                          Mark{3, TMarkResult::Refused}, Mark{0, TMarkResult::NoRow},
                          Mark{4, TMarkResult::NoRow}}) {
        EXPECT_EQ(MarkContactor(grid, m.Row), m.Result) << m.Row;
    }
    // The failed attempt on row 0 leaves the title's choice caption in place.
    EXPECT_EQ(grid.Cells(sccChoice, 0), u"选择");
    EXPECT_TRUE(IsContactorMarked(grid, 2));
    EXPECT_FALSE(IsContactorMarked(grid, 3));
    EXPECT_TRUE(AnyContactorMarked(grid));

    // Toggle returns true only where it changed a mark: row 1 becomes marked and row 2 becomes
    // unmarked. The invalid row 3 and the title row return false. Row 2 is marked again below, so
    // rows 1 and 2 end up marked.
    EXPECT_TRUE(ToggleContactor(grid, 1));
    EXPECT_TRUE(ToggleContactor(grid, 2));
    EXPECT_FALSE(ToggleContactor(grid, 3));
    EXPECT_FALSE(ToggleContactor(grid, 0));
    EXPECT_TRUE(IsContactorMarked(grid, 1));
    EXPECT_FALSE(IsContactorMarked(grid, 2));
    MarkContactor(grid, 2);

    // The stale item 99 shows that ContactorResult replaces the list rather than appending to it,
    // since two items remain.
    TSmsRec2 result;
    result.Items.push_back({99, u"旧"_s, u"1"_s});
    // With true, ids come from the Id column (11 and 14). With false, below, ids are 0 while names
    // and mobiles are still filled in.
    ContactorResult(grid, true, result);
    ASSERT_EQ(result.Items.size(), 2U);
    EXPECT_EQ(result.Items[0].Id, 11);
    EXPECT_EQ(result.Items[0].Name, u"张伟");
    EXPECT_EQ(result.Items[0].Mobile, u"13912345601");
    EXPECT_EQ(result.Items[1].Id, 14);
    ContactorResult(grid, false, result);
    ASSERT_EQ(result.Items.size(), 2U);
    EXPECT_EQ(result.Items[1].Id, 0);
    EXPECT_EQ(result.Items[1].Name, u"王芳");

    // Unmarking both marked rows leaves no mark anywhere.
    UnmarkContactor(grid, 1);
    UnmarkContactor(grid, 2);
    EXPECT_FALSE(AnyContactorMarked(grid));
}

}  // namespace
}  // namespace yb
