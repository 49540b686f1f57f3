#include "lib/UIclassic/utlSMSGrid.h"

#include "DbGridTestSupport.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

using RecordingGrid = test::TRecordingGrid<TSMSDbGrid>;

using test::kCommon;

TEST(SMSDbGrid, StartsWithTheFormDefaults) {
    TSMSDbGrid grid;
    EXPECT_EQ(grid.DefaultRowHeight(), 18);
    EXPECT_EQ(grid.BorderStyle(), bsSingle);
    EXPECT_EQ(grid.Color(), grid.palette().color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(grid.FixedColor(), grid.palette().color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(grid.focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(grid.ReadOnly());
    EXPECT_EQ(grid.Options(), TSMSDbGrid::StartOptions(QLocale::system().language()));
    EXPECT_EQ(TSMSDbGrid::StartOptions(QLocale::Chinese), kCommon | dgEditing);
    EXPECT_EQ(TSMSDbGrid::CommonOptions, kCommon);
    EXPECT_EQ(TSMSDbGrid::StartOptions(QLocale::Korean), kCommon | dgEditing | dgAlwaysShowEditor);
}

// One grid of the program's windows: its options, row height, read-only state and columns.
struct GridUse {
    const char* Name;
    TgaDBGridOptions Options;
    int RowHeight;
    bool ReadOnly;
    int Columns;
};

const GridUse kGrids[] = {
    {"dbGrdOrigin", kCommon | dgRowSelect, 18, true, 10},
    {"dgGrdSetting",
     dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgTwoColor |
         dgConfirmDelete | dgCancelOnExit,
     18, false, 2},
    {"dbgResult", kCommon | dgRowSelect | dgMultiSelect, 24, true, 3},
    {"ChargeInfo.Grid", kCommon, 22, false, 3},
    {"grdResult", kCommon, 24, false, 2},
    {"grdEmployee", kCommon | dgRowSelect, 21, true, 3},
    {"grdPartners", kCommon | dgRowSelect, 21, true, 3},
    {"grdGoods", kCommon | dgRowSelect, 21, true, 3},
    {"ChildAccount.Grid", kCommon | dgEditing, 24, true, 3},
    {"grdReportList.Goods", kCommon | dgRowSelect | dgMultiSelect, 24, true, 3},
    {"grdReportList.Work", kCommon | dgRowSelect | dgMultiSelect, 24, true, 3},
    {"grdAlertList.Sale", kCommon | dgRowSelect | dgMultiSelect, 24, true, 3},
    {"grdAlertList.Store", kCommon | dgRowSelect | dgMultiSelect, 24, true, 3},
    {"grdAlertList.ReceiveFee", kCommon | dgRowSelect | dgMultiSelect, 24, true, 3},
    {"grdAlertList.Stock", kCommon | dgRowSelect | dgMultiSelect, 24, true, 3},
    {"grdInvestigate", kCommon, 24, false, 3},
    {"grdSign", kCommon, 24, false, 1},
    {"grdTemplates", kCommon | dgRowSelect | dgMultiSelect, 24, true, 1},
};

TEST(SMSDbGrid, TheProgramsGridsReadTheirSettingsBack) {
    ASSERT_EQ(std::size(kGrids), 18U);
    for (const GridUse& use : kGrids) {
        SCOPED_TRACE(use.Name);
        TClientDataSet ds;
        TFieldDefList defs;
        std::vector<QVariant> row;
        for (int i = 0; i < use.Columns; ++i) {
            defs.push_back({u"F%1"_s.arg(i), ftString, 20});
            row.push_back(u"v%1"_s.arg(i));
        }
        ds.SetData(test::PacketOf(defs, {row, row}));
        TDataSource source(&ds);
        TSMSDbGrid grid;
        grid.SetOptions(use.Options);
        grid.SetDefaultRowHeight(use.RowHeight);
        grid.SetReadOnly(use.ReadOnly);
        for (int i = 0; i < use.Columns; ++i)
            grid.Columns().Add().SetFieldName(u"F%1"_s.arg(i));
        grid.SetDataSource(&source);
        const TgaDBGridOptions expected =
            (use.Options & dgRowSelect) != 0
                ? static_cast<TgaDBGridOptions>(use.Options & ~(dgEditing | dgAlwaysShowEditor))
                : use.Options;
        EXPECT_EQ(grid.Options(), expected);
        EXPECT_EQ(grid.DefaultRowHeight(), use.RowHeight);
        EXPECT_EQ(grid.ReadOnly(), use.ReadOnly);
        EXPECT_EQ(grid.Columns().Count(), use.Columns);
        EXPECT_EQ(grid.FixedCols(), (use.Options & dgIndicator) != 0 ? 1 : 0);
        EXPECT_EQ(grid.Columns()[use.Columns - 1].DisplayText(), u"v%1"_s.arg(use.Columns - 1));
    }
}

TEST(SMSDbGrid, ColumnsComeFromTheirSetups) {
    TSMSDbGrid grid;
    grid.Columns().Add().SetFieldName(u"Plain"_s);
    grid.AddColumns({{u"Card", u"卡号", 101}, {u"Money", u"金额"}});
    ASSERT_EQ(grid.Columns().Count(), 3);
    EXPECT_EQ(grid.Columns()[1].FieldName(), u"Card"_s);
    EXPECT_EQ(grid.Columns()[1].Title().Caption(), u"卡号"_s);
    EXPECT_EQ(grid.Columns()[1].Width(), 101);
    EXPECT_EQ(grid.Columns()[2].Title().Caption(), u"金额"_s);
    EXPECT_EQ(grid.Columns()[2].Width(), grid.Columns()[0].Width());
}

TEST(SMSDbGrid, SurveyResultsSortDescendingAndRenumber) {
    QWidget form;
    auto* grid = new RecordingGrid(&form);
    TClientDataSet ds;
    ds.SetData(test::PacketOf({{u"Answer"_s, ftString, 10}, {u"Votes"_s, ftInteger, 0}}, {}));
    TDataSource source(&ds);
    grid->SetDefaultRowHeight(24);
    grid->Columns().Add().SetFieldName(u"Answer"_s);
    grid->Columns().Add().SetFieldName(u"Votes"_s);
    grid->resize(400, 300);
    form.show();
    QCoreApplication::processEvents();
    grid->SetDataSource(&source);
    for (const auto& [answer, votes] :
         {std::pair{u"A"_s, 3}, std::pair{u"B"_s, 7}, std::pair{u"C"_s, 3}, std::pair{u"D"_s, 1}}) {
        ds.Append();
        ds.FieldByName(u"Answer").SetAsString(answer);
        ds.FieldByName(u"Votes").SetAsInteger(votes);
        ds.Post();
    }
    grid->GetDataController().ClearSorting();
    grid->GetDataController().SortColumn(grid->Columns()[1], 2);
    grid->Render();
    EXPECT_EQ(grid->TextsIn(1), (QStringList{u"B"_s, u"A"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(grid->TextsIn(0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
}

TEST(SMSDbGrid, ImportResultsSelectAllAndNoneByWalkingTheDataset) {
    TClientDataSet ds;
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back({i});
    ds.SetData(test::PacketOf({{u"Id"_s, ftInteger, 0}}, rows));
    TDataSource source(&ds);
    TSMSDbGrid grid;
    grid.SetOptions(kCommon | dgRowSelect | dgMultiSelect);
    grid.SetReadOnly(true);
    grid.SetDataSource(&source);
    const auto selectAll = [&](bool on) {
        ds.DisableControls();
        ds.First();
        while (!ds.Eof()) {
            grid.SelectedRows().SetCurrentRowSelected(on);
            ds.Next();
        }
        ds.EnableControls();
    };
    selectAll(true);
    ASSERT_EQ(grid.SelectedRows().Count(), ds.RecordCount());
    std::vector<int> ids;
    for (int i = 0; i < grid.SelectedRows().Count(); ++i) {
        ds.GotoBookmark(grid.SelectedRows().Items(i));
        ids.push_back(ds.FieldByName(u"Id").AsInteger());
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    selectAll(false);
    EXPECT_EQ(grid.SelectedRows().Count(), 0);
}

}  // namespace
}  // namespace yb
