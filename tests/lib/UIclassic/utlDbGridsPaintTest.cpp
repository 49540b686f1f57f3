/*
 * Tests how the data grid paints: a recording grid is rendered to an image, and the test checks
 * both the texts and pictures it recorded and the colours of sampled pixels. Most tests build a
 * Picker, which is a shown form holding a three-record dataset, a read-only grid with two visible
 * columns and a hidden boolean one, and a line edit that holds focus. Each test changes options,
 * handlers, palette, focus or dataset state, calls Render, and then reads Texts, Pictures,
 * TextsIn, Find and GetCellRect. The last tests call WriteText and FooterCellText directly,
 * without a grid.
 */
#include "lib/UIclassic/utlDbGrids.h"

#include "DbGridTestSupport.h"

#include "platform/data/DBClient.h"
#include "platform/ui/ExceptionGuard.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

using PaintGrid = test::TRecordingGrid<TgaCustomDBGrid>;

using test::kCommon;

// The pickers' list: Code, Name and the hidden HasChildren.
struct Picker {
    // The form is the Qt parent of the grid and the line edit, so both pointers below are deleted
    // with it and never by the fixture.
    QWidget form;
    TClientDataSet ds;
    TDataSource source{&ds};
    PaintGrid* grid = new PaintGrid(&form);
    // This widget takes the focus, so the grid paints as unfocused until a test moves the focus to
    // it.
    QLineEdit* other = new QLineEdit(&form);
    // Counts AfterScroll events, so a test can prove that painting never moved the dataset cursor.
    int scrolls = 0;

    // The default options give a row-select grid; some tests pass other combinations, such as one
    // without dgIndicator or one with dgMultiSelect.
    explicit Picker(TgaDBGridOptions options = kCommon | dgRowSelect) {
        ds.SetData(test::PacketOf(
            {{u"Code"_s, ftString, 10},
             {u"Name"_s, ftString, 20},
             {u"HasChildren"_s, ftBoolean, 0}},
            {{u"A01"_s, u"甲"_s, true}, {u"A02"_s, u"乙"_s, false}, {u"A03"_s, u"丙"_s, false}}));
        grid->SetOptions(options);
        grid->SetReadOnly(true);
        grid->SetDefaultRowHeight(21);
        // Returns a pointer to the new column so that the caller can chain a setter, as the hidden
        // HasChildren column does.
        const auto add = [this](const QString& name, const QString& title, int width) {
            TgaColumn& c = grid->Columns().Add();
            c.SetFieldName(name);
            c.Title().SetCaption(title);
            c.SetWidth(width);
            return &c;
        };
        add(u"Code"_s, u"单位编号"_s, 80);
        add(u"Name"_s, u"单位名称"_s, 200);
        // The column is hidden but stays at index 2 in Columns(), which is where the line-text
        // handler below reads it.
        add(u"HasChildren"_s, u"HasChildren"_s, 40)->SetVisible(false);
        grid->SetDataSource(&source);
        // Reads HasChildren for whichever record the grid is painting. Only A01 is true, so in
        // source order the row numbers come out as "1..", "2", "3".
        grid->OnGetDisplayLineText = [g = grid](TgaCustomDBGrid&, QString& t) {
            if (g->Columns()[2].GetValueField()->AsBoolean()) t += u".."_s;
        };
        ds.AfterScroll = [this](TDataSet&) { ++scrolls; };
        other->move(0, 320);
        form.resize(500, 360);
        grid->resize(500, 300);
        // Shows and activates the form, gives the focus to the line edit, then drains the event
        // queue so that no show or focus event arrives during a test's first Render.
        form.show();
        QApplication::setActiveWindow(&form);
        other->setFocus();
        QCoreApplication::processEvents();
    }
    // Samples the pixel two in from the cell's left edge and one up from its bottom; column 0 is
    // the indicator and row 0 is the title row.
    QColor Pixel(const QImage& image, int column, int row) const {
        const QRect r = grid->GetCellRect(column, row);
        return image.pixelColor(r.left() + 2, r.bottom() - 1);
    }
};

QColor active(const QWidget& w, QPalette::ColorRole role) {
    return w.palette().color(QPalette::Active, role);
}

// Wraps the fixture's line-text handler to log the dataset's RecNo at each call, then still
// delegates so that the ".." suffix keeps working.
TEST(DbGridPaint, RowNumbersFollowTheGridOrderAndReadThePaintedRow) {
    Picker p;
    std::vector<int> recNos;
    const auto handler = p.grid->OnGetDisplayLineText;
    p.grid->OnGetDisplayLineText = [&](TgaCustomDBGrid& g, QString& t) {
        recNos.push_back(p.ds.RecNo());
        handler(g, t);
    };
    p.grid->Render();
    // Grid column 0 is the indicator, so it holds row numbers; grid column 2 is Name, because
    // column 1 is Code.
    EXPECT_EQ(p.grid->TextsIn(0), (QStringList{u"1.."_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(p.grid->TextsIn(2), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));

    p.grid->GetDataController().ClearSorting();
    // Order 2 sorts Code in descending order (the sort-arrow test below maps 2 to gsDown). The
    // rows now read 丙 乙 甲, the numbers stay 1 2 3 in display order, and ".." moves to row 3
    // because 甲 is painted there.
    p.grid->GetDataController().SortColumn(p.grid->Columns()[0], 2);
    const int recNo = p.ds.RecNo();
    recNos.clear();
    p.grid->Render();
    EXPECT_EQ(p.grid->TextsIn(0), (QStringList{u"1"_s, u"2"_s, u"3.."_s}));
    EXPECT_EQ(p.grid->TextsIn(2), (QStringList{u"丙"_s, u"乙"_s, u"甲"_s}));
    // Every handler call saw the same RecNo, and the scroll count stays 0, so each row's value was
    // read without moving the dataset cursor.
    EXPECT_EQ(recNos, (std::vector<int>{recNo, recNo, recNo}));
    EXPECT_EQ(p.ds.RecNo(), recNo);
    EXPECT_EQ(p.scrolls, 0);

    // The row-number title: centred over the indicator's title part.
    const PaintGrid::Text* title = p.grid->Find(u"行号"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Alignment, taCenter);
    // The title text rect is cell (0,0) shrunk by one pixel on every side.
    EXPECT_EQ(title->Rect, p.grid->GetCellRect(0, 0).adjusted(1, 1, -1, -1));
}

TEST(DbGridPaint, TheRowNumberColumnFitsTheLargestNumberBesideTheIndicator) {
    // The three sizes give row numbers of 1, 4 and 6 digits, which checks that the indicator
    // column widens with the largest number.
    for (const int records : {3, 9999, 100000}) {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < records; ++i)
            rows.push_back({i});
        TClientDataSet ds;
        ds.SetData(test::PacketOf({{u"Id"_s, ftInteger, 0}}, rows));
        TDataSource source(&ds);
        PaintGrid grid;
        grid.SetOptions(kCommon);
        grid.resize(300, 200);
        grid.SetDataSource(&source);
        // Moving to the last record makes that row current, so its number is painted and the
        // indicator arrow sits in the same cell.
        ds.Last();
        grid.Render();
        const QString last = QString::number(records);
        const PaintGrid::Text* number = grid.Find(last);
        ASSERT_NE(number, nullptr) << records;
        ASSERT_FALSE(grid.Pictures.empty()) << records;
        const PaintGrid::Picture& arrow = grid.Pictures.back();
        ASSERT_EQ(arrow.Kind, TgaGridPicture::Indicator);
        // Centred in its cell, the number ends before the indicator's arrow begins.
        const int advance = QFontMetrics(number->Font).horizontalAdvance(last);
        // The right end of the centred text is its centre plus half its advance, rounded up. For
        // example, a centre at x 20 with an advance of 37 ends at 20 + 19 = 39, which must be left
        // of the arrow's x.
        const int numberRight = number->Rect.center().x() + (advance + 1) / 2;
        EXPECT_LT(numberRight, arrow.At.x()) << last.toStdString();
        EXPECT_GE(grid.GetCellRect(0, 1).width(), TgaCustomDBGrid::IndicatorWidth) << records;
    }
}

TEST(DbGridPaint, WithoutIndicatorNoRowNumbers) {
    // Without dgIndicator the first grid column is Code, and there is neither a row-number title
    // nor a call to the line-text handler.
    Picker p(kCommon & ~dgIndicator);
    int calls = 0;
    p.grid->OnGetDisplayLineText = [&](TgaCustomDBGrid&, QString&) { ++calls; };
    p.grid->Render();
    EXPECT_EQ(p.grid->Find(u"行号"_s), nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(p.grid->GetCellRect(0, 1).left(), 0);
    EXPECT_EQ(p.grid->TextsIn(0), (QStringList{u"A01"_s, u"A02"_s, u"A03"_s}));
}

TEST(DbGridPaint, ColoursComeFromThePalette) {
    Picker p;
    // The grid colour is set to red, but the data cells below still show the palette's Base
    // colour, so the grid colour does not reach painted cells.
    p.grid->SetColor(Qt::red);
    p.grid->SetFixedColor(active(*p.grid, QPalette::Button));
    QImage image = p.grid->Render();
    const QColor base = active(*p.grid, QPalette::Base);
    const QColor fixed = p.grid->FixedColor();
    const QColor highlight = active(*p.grid, QPalette::Highlight);
    EXPECT_EQ(p.Pixel(image, 1, 1), base);
    EXPECT_EQ(p.Pixel(image, 2, 2), base);
    // Cell (1,0) is a title and cell (0,2) is an indicator cell; both use the fixed colour.
    EXPECT_EQ(p.Pixel(image, 1, 0), fixed);
    EXPECT_EQ(p.Pixel(image, 0, 2), fixed);

    // Focused row-select grid: every cell of the current row.
    p.form.show();
    QApplication::setActiveWindow(&p.form);
    p.grid->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(p.grid->hasFocus());
    image = p.grid->Render();
    EXPECT_EQ(p.Pixel(image, 1, 1), highlight);
    EXPECT_EQ(p.Pixel(image, 2, 1), highlight);
    EXPECT_EQ(p.Pixel(image, 1, 2), base);
    const PaintGrid::Text* current = p.grid->Find(u"甲"_s);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Pen, active(*p.grid, QPalette::HighlightedText));
    EXPECT_EQ(p.grid->Find(u"乙"_s)->Pen, active(*p.grid, QPalette::Text));

    // Disabled: highlighted only with dgAlwaysShowSelection, in the disabled text colour.
    p.grid->setEnabled(false);
    image = p.grid->Render();
    EXPECT_EQ(p.Pixel(image, 1, 1), base);
    p.grid->SetOptions(p.grid->Options() | dgAlwaysShowSelection);
    image = p.grid->Render();
    EXPECT_EQ(p.Pixel(image, 1, 1), highlight);
    EXPECT_EQ(p.grid->Find(u"甲"_s)->Pen,
              p.grid->palette().color(QPalette::Disabled, QPalette::Text));
}

TEST(DbGridPaint, IndicatorPicturesFollowTheDatasetState) {
    Picker p(kCommon | dgRowSelect | dgMultiSelect);
    // Renders, then pairs each indicator picture with the grid row (1 to 3) whose column-0 cell
    // contains its anchor point.
    const auto pictures = [&p] {
        p.grid->Render();
        std::vector<std::pair<int, int>> result;  // (grid row, picture)
        for (const auto& pic : p.grid->Pictures) {
            if (pic.Kind != TgaGridPicture::Indicator) continue;
            for (int row = 1; row <= 3; ++row)
                if (p.grid->GetCellRect(0, row).contains(pic.At))
                    result.emplace_back(row, pic.Index);
        }
        return result;
    };
    using V = std::vector<std::pair<int, int>>;
    EXPECT_EQ(pictures(), (V{{1, giArrow}}));
    // Selects records 1 and 3 and goes back to the first, so row 1 is both current and selected
    // (giMultiArrow) and row 3 is only selected (giMultiDot).
    p.grid->SelectedRows().SetCurrentRowSelected(true);
    p.ds.Last();
    p.grid->SelectedRows().SetCurrentRowSelected(true);
    p.ds.First();
    EXPECT_EQ(pictures(), (V{{1, giMultiArrow}, {3, giMultiDot}}));
    EXPECT_EQ(p.grid->IndicatorRow(), 1);
    p.ds.Edit();
    // While the dataset is in edit state, both selected rows show giEdit, not only the current
    // one.
    EXPECT_EQ(pictures(), (V{{1, giEdit}, {3, giEdit}}));
    p.ds.Cancel();
    // A handler that empties the text leaves the picture alone.
    p.grid->OnGetDisplayLineText = [](TgaCustomDBGrid&, QString& t) { t.clear(); };
    EXPECT_EQ(pictures(), (V{{1, giMultiArrow}, {3, giMultiDot}}));
    // No row-number text containing "1" remains, yet the pictures above were unchanged.
    EXPECT_TRUE(p.grid->TextsIn(0).filter(u"1"_s).isEmpty());
}

TEST(DbGridPaint, SortArrowAndTitleTexts) {
    Picker p;
    p.grid->Columns()[1].SetColumnOptions(gcoVisible | gcoShowSortIcon);
    // Appends "*" to the Name title only, so the recorded title text becomes "单位名称*".
    p.grid->OnGetDisplayTitleText = [](TgaCustomDBGrid&, TgaColumn& c, QString& t) {
        if (c.FieldName() == u"Name") t += u"*"_s;
    };
    p.grid->Render();
    EXPECT_NE(p.grid->Find(u"单位名称*"_s), nullptr);
    // Before any sorting, even with gcoShowSortIcon set, the grid draws only indicator pictures.
    for (const auto& pic : p.grid->Pictures)
        EXPECT_EQ(pic.Kind, TgaGridPicture::Indicator);
    for (const int order : {1, 2}) {
        p.grid->GetDataController().ClearSorting();
        p.grid->GetDataController().SortColumn(p.grid->Columns()[1], order);
        p.grid->Render();
        int arrows = 0;
        for (const auto& pic : p.grid->Pictures) {
            if (pic.Kind != TgaGridPicture::Sort) continue;
            ++arrows;
            const QRect cell = p.grid->GetCellRect(2, 0).adjusted(1, 1, -1, -1);
            EXPECT_EQ(pic.Index, order == 1 ? gsUp : gsDown);
            // The arrow sits 15 pixels in from the right of the inset title cell and 5 above its
            // middle. For an inset cell with right 280, top 1 and height 19, it would be at (266,
            // 5).
            EXPECT_EQ(pic.At, QPoint(cell.right() + 1 - 15, cell.top() + cell.height() / 2 - 5));
        }
        EXPECT_EQ(arrows, 1);
    }
}

TEST(DbGridPaint, OwnDrawingPaintsOnItsBrush) {
    Picker p;
    // Sets a yellow brush on the grid's canvas and then calls the default drawing, so the fill and
    // the text use that brush.
    p.grid->OnDrawColumnCell = [](TgaCustomDBGrid& g, const QRect& rect, int dataCol,
                                  TgaColumn& column, TgaGridDrawState state) {
        g.Canvas().setBrush(QColor(Qt::yellow));
        g.DefaultDrawColumnCell(rect, dataCol, column, state);
    };
    const QImage image = p.grid->Render();
    EXPECT_EQ(p.Pixel(image, 1, 2), QColor(Qt::yellow));
    // Default text first, then the handler's: each cell text twice, the second on yellow.
    EXPECT_EQ(p.grid->TextsIn(1),
              (QStringList{u"A01"_s, u"A01"_s, u"A02"_s, u"A02"_s, u"A03"_s, u"A03"_s}));
    // Find returns the first recorded A02; the entry after it is the handler's pass, painted on
    // the yellow brush.
    EXPECT_EQ(p.grid->Find(u"A02"_s)[1].Brush, QColor(Qt::yellow));
}

TEST(DbGridPaint, AFailingHandlerEndsThePaintAndReachesTheGuardAfterIt) {
    Picker p;
    int handled = 0;
    // Registers a handler for runtime_error that counts how many exceptions reach it.
    const auto reg =
        RegisterExceptionHandler<std::runtime_error>([&](const std::runtime_error&) { ++handled; });
    p.grid->OnGetDisplayLineText = [](TgaCustomDBGrid&, QString&) {
        throw std::runtime_error("bad");
    };
    p.grid->Render();
    // The exception does not come out of Render and is not handled yet; it reaches the registered
    // handler only after the event loop runs.
    EXPECT_EQ(handled, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 1);
}

TEST(DbGridPaint, TextPainterInsetsAlignmentAndWrap) {
    QImage image(60, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(QColor(Qt::blue));
    painter.setPen(QColor(Qt::black));
    // Paints "W" right-aligned into the 40×50 rect at (10,10), which covers x 10 to 49 and y 10 to
    // 59.
    WriteText(painter, QRect(10, 10, 40, 50), 2, false, false, taRightJustify, u"W"_s, 2);
    painter.end();
    // Filled over the whole cell, nothing outside it.
    EXPECT_EQ(image.pixelColor(10, 59), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(9, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::white));
    // Right-aligned text from the top inset: dark pixels only in the right part.
    int leftmost = 60;
    int topmost = 70;
    // Finds the leftmost and topmost dark pixel that is not the blue fill, so only the glyph's ink
    // counts.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 60; ++x)
            if (image.pixelColor(x, y).lightness() < 40 &&
                image.pixelColor(x, y) != QColor(Qt::blue)) {
                leftmost = std::min(leftmost, x);
                topmost = std::min(topmost, y);
            }
    // Over 30 is in the right quarter of the 10 to 49 span, and 12 to 21 is the top of the cell,
    // not its middle.
    EXPECT_GT(leftmost, 30);
    EXPECT_GE(topmost, 12);
    EXPECT_LT(topmost, 22);  // centred it would start near 30
}

TEST(DbGridPaint, ColumnAndTitleFontsAndColours) {
    Picker p;
    TgaColumn& name = p.grid->Columns()[1];
    QFont bold = p.grid->font();
    bold.setBold(true);
    // Sets a bold font and a dark green pen for the Name data cells, and a yellow background that
    // the checks below show is never painted.
    name.SetFont(bold, Qt::darkGreen);
    name.SetColor(Qt::yellow);
    name.Title().SetColor(Qt::cyan);
    name.Title().SetFont(bold, Qt::darkRed);
    const QImage image = p.grid->Render();
    const PaintGrid::Text* cell = p.grid->Find(u"乙"_s);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Pen, QColor(Qt::darkGreen));
    EXPECT_TRUE(cell->Font.bold());
    EXPECT_EQ(cell->Brush, active(*p.grid, QPalette::Base)) << "a column colour never shows";
    // The Code column keeps the palette text pen and the plain font, so the column settings stay
    // on their own column.
    EXPECT_EQ(p.grid->Find(u"A02"_s)->Pen, active(*p.grid, QPalette::Text));
    EXPECT_FALSE(p.grid->Find(u"A02"_s)->Font.bold());
    const PaintGrid::Text* title = p.grid->Find(u"单位名称"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Brush, QColor(Qt::cyan));
    EXPECT_EQ(title->Pen, QColor(Qt::darkRed));
    EXPECT_TRUE(title->Font.bold());
    EXPECT_EQ(p.Pixel(image, 2, 0), QColor(Qt::cyan));
    // The Code title has no colour of its own, so its brush falls back to the grid's fixed colour.
    EXPECT_EQ(p.grid->Find(u"单位编号"_s)->Brush, p.grid->FixedColor());

    // A copied column keeps what was set.
    TgaColumn& copy = p.grid->Columns().Add();
    // Assign copies both the data and title colours; a column without its own colours reports the
    // grid's Color and FixedColor.
    copy.Assign(name);
    EXPECT_EQ(copy.FontColor(), QColor(Qt::darkGreen));
    EXPECT_EQ(copy.Color(), QColor(Qt::yellow));
    EXPECT_EQ(copy.Title().Color(), QColor(Qt::cyan));
    EXPECT_EQ(copy.Title().FontColor(), QColor(Qt::darkRed));
    EXPECT_EQ(p.grid->Columns()[0].Color(), p.grid->Color());
    EXPECT_EQ(p.grid->Columns()[0].Title().Color(), p.grid->FixedColor());
}

TEST(DbGridPaint, WhileLoadingOnlyTheGridColour) {
    Picker p;
    p.grid->SetColor(Qt::red);
    // While loading, the grid records no text and no picture, and paints every cell, titles and
    // indicator included, in the grid colour.
    p.grid->BeginLoading();
    QImage image = p.grid->Render();
    EXPECT_TRUE(p.grid->Texts.empty());
    EXPECT_TRUE(p.grid->Pictures.empty());
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}})
        EXPECT_EQ(p.Pixel(image, column, row), QColor(Qt::red)) << column << "," << row;
    // After EndLoading, normal painting comes back with the palette Base fill.
    p.grid->EndLoading();
    image = p.grid->Render();
    EXPECT_EQ(p.grid->TextsIn(1), (QStringList{u"A01"_s, u"A02"_s, u"A03"_s}));
    EXPECT_EQ(p.Pixel(image, 1, 1), active(*p.grid, QPalette::Base));
}

TEST(DbGridPaint, TheFooterBandShowsFooterTexts) {
    Picker p;
    p.grid->Columns()[1].SetFooterText(u"合计"_s);
    // The row count is taken before the footer is shown, to prove later that the footer takes the
    // place of a data row.
    const int rowsWithout = p.grid->DbView().VisibleCount();
    p.grid->Render();
    // A footer text alone does not show the footer; dgFooter must be set in the options.
    EXPECT_FALSE(p.grid->FooterVisible());
    EXPECT_EQ(p.grid->Find(u"合计"_s), nullptr);

    p.grid->SetOptions(p.grid->Options() | dgFooter);
    EXPECT_TRUE(p.grid->FooterVisible());
    const QImage image = p.grid->Render();
    const PaintGrid::Text* footer = p.grid->Find(u"合计"_s);
    ASSERT_NE(footer, nullptr);
    // Row -1 addresses the footer band; its bottom edge is the viewport's last pixel row.
    const QRect cell = p.grid->GetCellRect(2, -1);
    EXPECT_EQ(footer->Rect, cell.adjusted(1, 1, -1, -1));
    EXPECT_EQ(cell.bottom(), p.grid->viewport()->height() - 1) << "pinned to the bottom";
    EXPECT_EQ(footer->Brush, p.grid->FixedColor());
    // The other columns' footer cells are blank.
    const QRect blank = p.grid->GetCellRect(1, -1);
    EXPECT_EQ(image.pixelColor(blank.center()), p.grid->FixedColor());
    EXPECT_EQ(image.pixelColor(p.grid->GetCellRect(0, -1).center()), p.grid->FixedColor());
    EXPECT_LT(p.grid->DbView().VisibleCount(), rowsWithout) << "the footer takes a row's place";
    // Column lines run through the footer: black in the fixed part, silver between data cells.
    const int y = blank.center().y();
    // The line after the indicator's footer cell is black, and the line between the Code and Name
    // footer cells is silver (192,192,192).
    EXPECT_EQ(image.pixelColor(p.grid->GetCellRect(0, -1).right() + 1, y), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(blank.right() + 1, y), QColor(192, 192, 192));

    // Removing dgFooter hides the band and its text again.
    p.grid->SetOptions(p.grid->Options() & ~dgFooter);
    p.grid->Render();
    EXPECT_FALSE(p.grid->FooterVisible());
    EXPECT_EQ(p.grid->Find(u"合计"_s), nullptr);
}

TEST(DbGridPaint, WordWrapAndRightToLeft) {
    Picker p;
    p.grid->Render();
    EXPECT_FALSE(p.grid->Find(u"甲"_s)->Wrap);
    // With dgWordWrap, data texts, both kinds of title and row numbers are all recorded with Wrap
    // set.
    p.grid->SetOptions(p.grid->Options() | dgWordWrap);
    p.grid->Render();
    for (const QString& text : {u"甲"_s, u"行号"_s, u"单位名称"_s, u"1.."_s})
        EXPECT_TRUE(p.grid->Find(text)->Wrap) << text.toStdString();

    // Right to left: the indicator on the right, data cells read right to left, row numbers not.
    p.grid->setLayoutDirection(Qt::RightToLeft);
    p.grid->Render();
    const int width = p.grid->viewport()->width();
    EXPECT_EQ(p.grid->GetCellRect(0, 1).right(), width - 1);
    EXPECT_EQ(p.grid->GetCellRect(1, 1).right(), width - 1 - 40 - 1);
    EXPECT_TRUE(p.grid->Find(u"甲"_s)->RightToLeft);
    EXPECT_TRUE(p.grid->Find(u"单位名称"_s)->RightToLeft);
    // Row numbers and their title keep left-to-right text while data cells and data titles are
    // mirrored.
    EXPECT_FALSE(p.grid->Find(u"行号"_s)->RightToLeft);
    EXPECT_FALSE(p.grid->Find(u"2"_s)->RightToLeft);
}

// The rows of an image that hold dark pixels inside a rectangle.
std::pair<int, int> inkRows(const QImage& image, const QRect& area) {
    // Starts with top past the area and bottom before it, so an area with no dark pixel returns
    // top greater than bottom.
    int top = area.bottom() + 1;
    int bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

TEST(DbGridPaint, TextPainterWrapsFromTheTopAndMirrors) {
    const QRect cell(0, 0, 40, 80);
    const auto paint = [&](bool wrap, Qt::LayoutDirection direction, TAlignment alignment,
                           const QString& text = u"W W W W W W"_s) {
        QImage image(cell.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        painter.setBrush(QColor(Qt::white));
        painter.setPen(QColor(Qt::black));
        WriteText(painter, cell, 2, wrap, false, alignment, text, 2);
        return image;
    };
    // One line of the default font's height is the bound for telling one line from several.
    const int line = QFontMetrics(QFont()).height();
    const auto [top, bottom] = inkRows(paint(false, Qt::LeftToRight, taLeftJustify), cell);
    EXPECT_LT(bottom - top, line) << "one line";
    const auto [wrapTop, wrapBottom] = inkRows(paint(true, Qt::LeftToRight, taLeftJustify), cell);
    EXPECT_GT(wrapBottom - wrapTop, line) << "broken into lines";
    // Wrapped text starts within a line of the top, not vertically centred.
    EXPECT_LT(wrapTop, 2 + line) << "from the top inset";

    // A left-aligned short text lands on the right on a right-to-left canvas.
    const QImage mirrored = paint(false, Qt::RightToLeft, taLeftJustify, u"W"_s);
    const QImage plain = paint(false, Qt::LeftToRight, taLeftJustify, u"W"_s);
    // Scans column by column and returns the first x with ink, or the width if there is none.
    const auto firstInkColumn = [](const QImage& image) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).lightness() < 60) return x;
        return image.width();
    };
    EXPECT_LT(firstInkColumn(plain), 6);
    // A left-justified "W" starts in the first 6 pixels left to right, but past the middle on a
    // right-to-left painter.
    EXPECT_GT(firstInkColumn(mirrored), cell.width() / 2);
}

TEST(DbGridPaint, FooterShowsTheTotalColumnsSummary) {
    TClientDataSet ds;
    TDataSource source(&ds);
    ds.SetData(test::PacketOf({{u"Name"_s, ftString, 10}, {u"Fee"_s, ftFloat, 0}},
                              {{u"a"_s, 1.5}, {u"b"_s, VarNull()}, {u"c"_s, 2.0}}));
    PaintGrid grid;
    grid.SetOptions(kCommon | dgFooter);
    for (const QString& name : {u"Name"_s, u"Fee"_s}) {
        grid.Columns().Add().SetFieldName(name);
    }
    TgaColumn& fee = grid.Columns()[1];
    fee.SetTotalColumn(true);
    grid.SetDataSource(&source);
    grid.resize(400, 300);
    grid.show();
    grid.Render();
    // Collects every recorded text at or below the top of the footer row; grid column 2 is Fee
    // because column 0 is the indicator.
    const QStringList footers = [&grid] {
        QStringList texts;
        const int footerTop = grid.GetCellRect(2, -1).top();
        for (const auto& t : grid.Texts)
            if (t.Rect.top() >= footerTop) texts << t.Value;
        return texts;
    }();
    EXPECT_EQ(footers, (QStringList{u""_s, u"3.50"_s}));
    EXPECT_EQ(FooterCellText(fee), u"3.50"_s);

    // A column copied from a total column totals too; copied back from a plain one, not.
    TgaColumn& name = grid.Columns()[0];
    TgaColumn& copy = grid.Columns().Add();
    // Assigning from a total column makes the copy total as well; assigning from the plain Name
    // column removes its summary.
    copy.Assign(fee);
    EXPECT_EQ(FooterCellText(copy), u"3.50"_s);
    copy.Assign(name);
    EXPECT_EQ(copy.GetDataControllerField()->Summary(), nullptr);

    // A footer text of the column's own comes first; a column without total shows nothing.
    fee.SetFooterText(u"合计"_s);
    // The column's own footer text wins over the total; clearing it and turning off the total
    // leaves an empty text and no summary.
    EXPECT_EQ(FooterCellText(fee), u"合计"_s);
    fee.SetFooterText({});
    fee.SetTotalColumn(false);
    EXPECT_EQ(FooterCellText(fee), u""_s);
    EXPECT_EQ(fee.GetDataControllerField()->Summary(), nullptr);
}

}  // namespace
}  // namespace yb
