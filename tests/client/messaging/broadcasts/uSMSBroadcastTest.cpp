// The broadcast list and editor against the demo server, with both clocks fixed.

#include "client/messaging/broadcasts/uSMSBroadcast.h"
#include "client/messaging/broadcasts/uSMSBroadcastMod.h"

#include "platform/win/Clock.h"
#include "tests/client/messaging/MessagingTestSupport.h"

#include <QDateEdit>
#include <QTimeEdit>

namespace yb::test {
namespace {

// The time parts default to zero, so At(y, m, d) is midnight of that day.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return FromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

TEST(BroadcastRulesTest, FinishDateWithinAMonth) {
    const TDateTime today = At(2026, 12, 10, 15, 30);
    struct Case {
        TDateTime finish;
        const char* refusal;
    };
    // Today is 2026-12-10 15:30. Midnight of the same day still passes, so the check compares
    // dates, not times. 2027-01-09 23:59 is 30 days on and passes. 2027-01-10 is 31 days on and
    // gets the one-month refusal, and the day before gets the "must be later" refusal. An empty
    // expected string means accepted.
    for (const Case& c : {Case{At(2026, 12, 10), ""}, Case{At(2027, 1, 9, 23, 59), ""},
                          Case{At(2027, 1, 10), "截至日期不能超过一个月(30天)！"},
                          Case{At(2026, 12, 9, 23, 59), "截至日期必须大于当前日期！"}})
        EXPECT_EQ(CheckBroadcastFinishDate(c.finish, today), QString::fromUtf8(c.refusal))
            << ToQDateTime(c.finish).toString().toStdString();
}

// A dataset with the grid's fields but no rows is used, so the grid comes from the fill, not from
// setup alone.
TEST(BroadcastRulesTest, AnEmptyListKeepsOneNumberedRow) {
    TStringGridModel grid;
    SetupBroadcastGrid(grid);
    TClientDataSet rows;
    for (const char* name : {"Id", "BroadcastType"})
        rows.FieldDefs().Add(QString::fromLatin1(name), ftInteger);
    rows.FieldDefs().Add(QStringLiteral("Content"), ftString, 200);
    rows.FieldDefs().Add(QStringLiteral("CreateTime"), ftDateTime);
    rows.FieldDefs().Add(QStringLiteral("FinishTime"), ftDateTime);
    rows.CreateDataSet();
    FillBroadcastGrid(grid, rows.Data());
    // The header row plus one placeholder row numbered "1" with a blank content cell.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 1), "1");
    EXPECT_EQ(grid.Cells(1, 1), "");
}

class BroadcastWindowTest : public DemoServerTest {
protected:
    // The row of the broadcast with that content, or -1.
    static int RowOf(const TStringGridModel& grid, const QString& content) {
        // Data rows start at 1, below the header; content is in column 1.
        for (int row = 1; row < grid.RowCount(); ++row)
            if (grid.Cells(1, row) == content) return row;
        return -1;
    }

    // The broadcast manager is the administrator's.
    BroadcastWindowTest() : clock_([] { return At(2026, 12, 10, 9, 0); }) {
        // Signs in again as the administrator, replacing the demo operator signed in by the base
        // constructor.
        SignIn(QStringLiteral("13800138000"), QStringLiteral("demo123"));
        // The server clock matches the client's, so a new broadcast's CreateTime reads 2026-12-10
        // 09:00:00.
        server_.Control(QStringLiteral("clock"), {{"time", "2026-12-10 09:00:00"}});
    }
    ScopedClockOverride clock_;
};

TEST_F(BroadcastWindowTest, ListShowsTitlesTypesAndTimes) {
    QString error;
    // Added before the window opens, so the list's first load includes it.
    ASSERT_TRUE(AddBroadcast(QStringLiteral("客户须知"), 1, At(2026, 12, 20, 23, 59, 59), error))
        << error.toStdString();
    TfrmSMSBroadcast list;
    TStringGridModel& grid = list.Grid();
    QStringList titles;
    for (int col = 0; col < grid.ColCount(); ++col)
        titles << grid.Cells(col, 0);
    EXPECT_EQ(titles, (QStringList{"行号", "广播内容", "广播类型", "创建时间", "截至时间", "ID",
                                   "BroadcastType"}));
    // Columns 5 and 6 hold the id and raw type and are kept at zero width.
    EXPECT_EQ(grid.ColWidth(5), 0);
    EXPECT_EQ(grid.ColWidth(6), 0);
    EXPECT_EQ(list.windowTitle(), "广播");
    const int last = RowOf(grid, QStringLiteral("客户须知"));
    ASSERT_GT(last, 0);
    // The first column numbers each row with its own row index.
    EXPECT_EQ(grid.Cells(0, last), QString::number(last));
    // Type 1 is shown as 客户广播, and column 6 keeps the raw 1.
    EXPECT_EQ(grid.Cells(2, last), "客户广播");
    EXPECT_EQ(grid.Cells(3, last), "2026-12-10 09:00:00");
    EXPECT_EQ(grid.Cells(4, last), "2026-12-20 23:59:59");
    EXPECT_EQ(grid.Cells(6, last), "1");
}

TEST_F(BroadcastWindowTest, EditorCountsRefusesBlankAndSavesTheNewBroadcast) {
    TfrmSMSBroadcast list;
    const int rowsBefore = list.Grid().RowCount();
    QStringList titles;
    const ScopedModalHook hook([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmSMSAddBroadcast&>(dialog);
        titles << editor.windowTitle();
        auto& content = Control<QPlainTextEdit>(editor, "mmoContent");
        // An empty list of assertions aside, a new broadcast defaults to today ending at 23:59:59.
        EXPECT_EQ(Control<QDateEdit>(editor, "dtpFinishDate").date(), QDate(2026, 12, 10));
        EXPECT_EQ(Control<QTimeEdit>(editor, "dtpFinishTime").time(), QTime(23, 59, 59));
        // Whitespace-only content counts as blank: OK shows the box and the editor stays open.
        content.setPlainText(QStringLiteral("   "));
        Control<QAbstractButton>(editor, "btnOK").click();
        EXPECT_TRUE(editor.isVisible()) << "blank content";
        content.setPlainText(QStringLiteral(" 新年快乐！ "));
        // The counter counts the untrimmed text, spaces included: 5 characters plus two spaces
        // give 7.
        EXPECT_EQ(Control<QLabel>(editor, "lblContent").text(), "广播内容：字数 7");
        content.setPlainText(QStringLiteral("新年快乐！"));
        EXPECT_EQ(Control<QLabel>(editor, "lblContent").text(), "广播内容：字数 5");
        // Saved with a leading space and a trailing newline; the list later finds "新年快乐！", so the
        // content is trimmed before saving.
        content.setPlainText(QStringLiteral(" 新年快乐！\n"));
        Control<QComboBox>(editor, "cbbType").setCurrentText(QStringLiteral("客户广播"));
        Control<QDateEdit>(editor, "dtpFinishDate").setDate(QDate(2026, 12, 20));
        Control<QAbstractButton>(editor, "btnOK").click();
    });
    // The editor runs modally inside this click; the hook above drives it, and the list has
    // reloaded by the time the click returns.
    Control<QAbstractButton>(list, "btnAdd").click();
    EXPECT_EQ(titles, QStringList{"新增广播"});
    EXPECT_EQ(BoxTexts(), QStringList{"广播内容不能为空"});
    ASSERT_EQ(list.Grid().RowCount(), rowsBefore + 1) << "reloaded";
    const int last = RowOf(list.Grid(), QStringLiteral("新年快乐！"));
    ASSERT_GT(last, 0) << "trimmed";
    EXPECT_EQ(list.Grid().Cells(2, last), "客户广播");
    EXPECT_EQ(list.Grid().Cells(4, last), "2026-12-20 23:59:59");
}

TEST_F(BroadcastWindowTest, ModifyAndDeleteTheCurrentRow) {
    TfrmSMSBroadcast list;
    TStringGridModel& grid = list.Grid();
    ASSERT_EQ(grid.RowCount(), 2) << "the demo's broadcast";
    // Selects the demo's only broadcast as the current row, which btnModify edits.
    grid.MoveTo(1, 1);
    QStringList titles;
    {
        const ScopedModalHook hook([&](QDialog& dialog) {
            auto& editor = dynamic_cast<TfrmSMSAddBroadcast&>(dialog);
            titles << editor.windowTitle();
            Control<QPlainTextEdit>(editor, "mmoContent").setPlainText(QStringLiteral("改过"));
            Control<QDateEdit>(editor, "dtpFinishDate").setDate(QDate(2026, 12, 11));
            Control<QAbstractButton>(editor, "btnOK").click();
        });
        Control<QAbstractButton>(list, "btnModify").click();
    }
    // Modify reuses the add editor under a different title.
    EXPECT_EQ(titles, QStringList{"修改广播"});
    const int row = RowOf(grid, QStringLiteral("改过"));
    ASSERT_GT(row, 0);
    grid.MoveTo(1, row);
    // The next confirmation is answered with Cancel, so the first delete leaves the row in place.
    boxes_.Answer(IDCANCEL);
    Control<QAbstractButton>(list, "btnDelete").click();
    EXPECT_EQ(RowOf(grid, QStringLiteral("改过")), row);
    Control<QAbstractButton>(list, "btnDelete").click();  // OK
    EXPECT_EQ(BoxTexts(), (QStringList{"确实要删除广播吗？", "确实要删除广播吗？"}));
    EXPECT_EQ(RowOf(grid, QStringLiteral("改过")), -1);
    // Deleting the only broadcast still leaves the numbered placeholder row.
    EXPECT_EQ(grid.RowCount(), 2) << "one empty row stays";
    EXPECT_EQ(grid.Cells(0, 1), "1");
}

}  // namespace
}  // namespace yb::test
