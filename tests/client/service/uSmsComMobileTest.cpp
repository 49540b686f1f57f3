/*
 * Tests the mobile-number rules: single-number codes, the list pass that normalises, removes
 * duplicates and checks, the key filter for a number edit, text length, the receiver summary and
 * moving a grid cursor. Each table row runs independently. Tests that expect boxes open a fresh
 * TRecordedMessageBoxes per case, so counts start at zero. TFakeGrid implements IGridCursor over a
 * vector of column widths, so MoveToNextGridCell runs without a widget; a width of zero is a
 * column the cursor treats as hidden.
 */
#include "client/service/uSmsCom.h"

#include "platform/ui/Grids.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

// The table fixes the codes: 0 accepted, -1 wrong number of digits, -2 a character that is not an
// ASCII digit, -3 a prefix other than 13, 15 or 18. A leading 0 allows one digit more. The
// full-width nine row has a bad length too yet gives -2, so the digit check decides first.
TEST(CheckMobile, Codes) {
    const struct {
        QString mobile;
        int code;
    } cases[] = {
        {"13912345678", 0},
        {"1391234567", -1},
        {"14912345678", -3},
        {"139123456789", -1},
        {"0", 0},
        {"0139123456789", -1},
        {"013912345678", 0},
        {"23912345678", -3},
        {"1391234567a", -2},
        {"", -1},
        {"15012345678", 0},
        {"18012345678", 0},
        {"1891234567", -1},
        {"1 912345678", -2},
        {"９13912345678", -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckMobile(c.mobile), c.code) << c.mobile.toStdString();
}

TEST(CheckMobile, WithMessageShowsTheReasonUnderHint) {
    const struct {
        QString mobile;
        int code;
        QString text;
    } cases[] = {
        {"23912345678", -3, "手机号码不是13,15,18或0开头。"},
        {"1391234567a", -2, "手机号码含有非数字字符。"},
        {"139", -1, "手机号码位数不正确。"},
    };
    // A recorder per case makes the count check that exactly one box belongs to that number. The
    // box repeats the code's reason under the 提示 caption with an OK button.
    for (const auto& c : cases) {
        TRecordedMessageBoxes boxes;
        EXPECT_EQ(CheckMobileWithMessage(c.mobile), c.code);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("提示"));
        EXPECT_EQ(boxes.Last().Text, c.text);
        EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::Ok);
    }
    // An accepted number returns 0 and shows nothing.
    TRecordedMessageBoxes boxes;
    EXPECT_EQ(CheckMobileWithMessage(QStringLiteral("13912345678")), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(MobileList, Normalize) {
    // Full-width commas become ASCII commas and trailing separators are dropped. Empty entries
    // inside the list stay, as "1,,2" shows, and a list of separators only becomes empty.
    EXPECT_EQ(NormalizeMobileList(QStringLiteral("13912345678，13812345678，,")),
              QStringLiteral("13912345678,13812345678"));
    EXPECT_EQ(NormalizeMobileList(QStringLiteral(",,，")), QString());
    EXPECT_EQ(NormalizeMobileList(QStringLiteral("1,,2")), QStringLiteral("1,,2"));
}

TEST(MobileList, DuplicatesShownOrDroppedKeepingOrder) {
    {
        TRecordedMessageBoxes boxes;
        QString list = QStringLiteral("13912345678,13912345678");
        // With the second argument true, a repeat returns -4 and the box names both positions,
        // counted from 1.
        EXPECT_EQ(ValidateMobileList(list, true, true), -4);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("提示"));
        EXPECT_EQ(boxes.Last().Text, QStringLiteral("第2个手机号码 13912345678 与第1个的重复。"));
    }
    {
        TRecordedMessageBoxes boxes;
        QString list = QStringLiteral("13912345678,13912345678");
        // With it false, the repeat is dropped from the list in place instead, the first
        // occurrence stays, and the call returns 0.
        EXPECT_EQ(ValidateMobileList(list, false, true), 0);
        EXPECT_EQ(list, QStringLiteral("13912345678"));
        EXPECT_EQ(boxes.Count(), 0u);
    }
    {
        // Normalising happens in the same call: the full-width comma and the trailing commas go,
        // and the later 15800000003 is removed while the order of the rest is kept.
        QString list = QStringLiteral("15800000003,13900000001，15800000003,13800000002,,");
        EXPECT_EQ(ValidateMobileList(list, false, false), 0);
        EXPECT_EQ(list, QStringLiteral("15800000003,13900000001,13800000002"));
    }
    {
        TRecordedMessageBoxes boxes;
        QString list = QStringLiteral("13900000001,13800000002,13800000002,13900000001");
        // Only the first repeat is reported. Position 3 repeats position 2, and the later repeat
        // of position 1 gets no box of its own.
        EXPECT_EQ(ValidateMobileList(list, true, false), -4);
        ASSERT_EQ(boxes.Count(), 1u);  // the first repeat only
        EXPECT_EQ(boxes.Last().Text, QStringLiteral("第3个手机号码 13800000002 与第2个的重复。"));
    }
}

TEST(MobileList, CheckPassMessagesAndCodes) {
    const struct {
        QString list;
        bool stopOnError;
        int code;
        QString shown;  // empty: no box
    } cases[] = {
        // Lists: the position of the last bad number in list order.
        {"2391234567,13912345678,13812345678", true, -3,
         "第1个手机号不是13,15,18或013,015,018开头。"},
        {"139123456a8,13912345678,139", true, -1, "第3个手机号位数不正确。"},
        {"13912345678,1391234567a", true, -2, "第2个手机号含有非数字字符。"},
        // A lone number has no position.
        {"23912345678", true, -3, "手机号不是13,15,18或013,015,018开头。"},
        {"139", true, -1, "手机号位数不正确。"},
        // Without stopping: nothing shown, the first number's code.
        {"13912345678,139", false, 0, ""},
        {"139,13912345678", false, -1, ""},
        {"", true, 0, ""},
    };
    for (const auto& c : cases) {
        TRecordedMessageBoxes boxes;
        QString list = c.list;
        // The wording differs from CheckMobileWithMessage, using 手机号, and its prefix text lists
        // the 0-prefixed forms too. The empty list row returns 0.
        EXPECT_EQ(ValidateMobileList(list, true, c.stopOnError), c.code) << c.list.toStdString();
        // An empty expected text means the pass must stay silent.
        if (c.shown.isEmpty()) {
            EXPECT_EQ(boxes.Count(), 0u) << c.list.toStdString();
        } else {
            ASSERT_EQ(boxes.Count(), 1u) << c.list.toStdString();
            EXPECT_EQ(boxes.Last().Caption, QStringLiteral("提示"));
            EXPECT_EQ(boxes.Last().Text, c.shown);
        }
    }
}

TEST(MobileKey, Filter) {
    const struct {
        int textLength;
        int selLength;
        char16_t key;
        bool passes;
    } cases[] = {
        {12, 0, u'5', false}, {12, 0, 8, true},    {12, 0, 3, true},     {12, 0, 22, true},
        {12, 0, 24, true},    {12, 1, u'5', true}, {11, 0, u'0', true},  {0, 0, u'a', false},
        {0, 0, u'-', false},  {0, 0, 13, false},   {13, 0, u'9', false},
    };
    for (const auto& c : cases) {
        QChar key(c.key);
        // The filter clears a refused key to QChar(0) in place. Per the table, a digit is refused
        // once the text holds 12 characters unless a selection will be replaced. Letters and '-'
        // are refused at any length. Codes 8, 3, 22 and 24 pass even on a full field, while 13
        // does not.
        FilterMobileKey(c.textLength, c.selLength, key);
        EXPECT_EQ(key, c.passes ? QChar(c.key) : QChar(0))
            << c.textLength << " " << c.selLength << " " << int(c.key);
    }
}

TEST(SmsText, LengthCountsUtf16Units) {
    // Each Chinese character here is one UTF-16 unit, so the text counts 4.
    EXPECT_EQ(SmsTextLength(QStringLiteral("你好ab")), 4);
    EXPECT_EQ(SmsTextLength(QString()), 0);
    EXPECT_EQ(SmsTextLength(QString::fromUcs4(U"😀")), 2);  // outside the BMP: two units
}

TEST(ReceiverSummary, BudgetOfSix) {
    const struct {
        QStringList names;
        QStringList mobiles;
        QString summary;
    } cases[] = {
        {{"张三", "李四", "欧阳锋锋"}, {"1", "2", "3"}, "张三,李四,欧阳..."},
        {{}, {"13912345678", "13812345678"}, "13912345678,13..."},
        {{"", ""}, {"13912345678", "13812345678"}, "13912345678,13..."},
        {{"上官婉儿外传"}, {"13912345678"}, "上官婉儿外传"},
        {{"上官婉儿外传", "张三"}, {"1", "2"}, "上官婉儿外传..."},
        {{"上官婉儿外传之一"}, {"1"}, "上官婉儿外传..."},
        {{"张三", ""}, {"1", "13912345678"}, "张三,13912345..."},
        // An emoji (two units) across the budget is left out whole.
        {{u"五个字符号\U0001F600"_qs}, {"1"}, u"五个字符号..."_qs},
        {{}, {}, ""},
    };
    // Empty names fall back to the receiver's mobile, entries are joined by commas, and a cut
    // summary ends in "...". A single name that fits exactly gets no dots.
    for (const auto& c : cases)
        EXPECT_EQ(BuildReceiverSummary(c.names, c.mobiles), c.summary)
            << c.names.join('|').toStdString();
    // The names and mobiles lists must be the same length; a mismatch raises EAssertionFailed.
    EXPECT_THROW(BuildReceiverSummary({"a"}, {"1", "2"}), EAssertionFailed);
}

// A grid of widths; row 0 and column 0 fixed, as the receiver grids are laid out.
class TFakeGrid final : public IGridCursor {
public:
    // Widths are indexed by column, and the column count is their number.
    TFakeGrid(std::vector<int> widths, int rows, int col, int row)
        : widths_(std::move(widths)), rows_(rows), col_(col), row_(row) {}
    int ColCount() const override { return static_cast<int>(widths_.size()); }
    int RowCount() const override { return rows_; }
    // Column 0 is fixed, so a move to a new row lands on column 1 at the earliest.
    int FixedCols() const override { return 1; }
    int ColWidth(int col) const override { return widths_.at(col); }
    int Col() const override { return col_; }
    int Row() const override { return row_; }
    void MoveTo(int col, int row) override {
        col_ = col;
        row_ = row;
    }
    // Only the row count grows; the cursor is moved separately by MoveTo.
    void AppendRow() override { ++rows_; }

private:
    std::vector<int> widths_;
    int rows_;
    int col_;
    int row_;
};

TEST(GridCursor, MovesToTheNextVisibleCell) {
    const struct {
        std::vector<int> widths;
        int rows, col, row;
        bool append;
        int toCol, toRow, toRows;
        bool result;
    } cases[] = {
        {{30, 80, 0, 80}, 3, 1, 1, false, 3, 1, 3, true},  // skips the hidden column
        {{30, 80, 0, 80}, 3, 3, 1, false, 1, 2, 3, true},  // next row, first non-fixed
        {{30, 0, 80, 0}, 3, 2, 1, false, 2, 2, 3, true},   // and past a hidden first
        {{30, 80, 80}, 3, 2, 2, false, 2, 2, 3, true},     // last cell: stays
        {{30, 80, 80}, 3, 2, 2, true, 1, 3, 4, true},      // last cell: a new row
        {{30, 80, 0}, 3, 1, 2, false, 1, 2, 3, true},      // only hidden cells after it
        {{30, 0, 0}, 3, 1, 1, true, 1, 1, 3, false},       // nothing visible: no endless rows
        {{30, 0, 0}, 3, 2, 2, false, 2, 2, 3, false},
    };
    for (const auto& c : cases) {
        TFakeGrid grid(c.widths, c.rows, c.col, c.row);
        // Per the table: the cursor moves right past zero-width columns, then to the first visible
        // non-fixed column of the next row. On the last cell it stays unless append is set, in
        // which case a row is added and the cursor goes there. With no visible non-fixed column
        // the call returns false and adds no row.
        EXPECT_EQ(MoveToNextGridCell(grid, c.append), c.result);
        EXPECT_EQ(grid.Col(), c.toCol) << c.col << "," << c.row;
        EXPECT_EQ(grid.Row(), c.toRow) << c.col << "," << c.row;
        EXPECT_EQ(grid.RowCount(), c.toRows) << c.col << "," << c.row;
    }
}

}  // namespace
}  // namespace yb
