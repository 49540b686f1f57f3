/*
 * Builds a form holding a TTextGrid and a line edit below it; TTextGrid is a TgaCustomGrid whose
 * editor hooks read and write a text map and record keys, writes, moves and width changes. SetUp
 * sizes the grid until its viewport is exactly 300 x 200, waits for the form to be exposed and
 * gives the grid focus, and fails the test if any of these does not hold. Tests then drive the
 * grid with mouse events sent straight to the viewport, and Home resets the current cell and the
 * scroll position.
 */
#pragma once

// A shown, focused grid with a text per cell for the interaction tests: 10 x 100 cells, one
// fixed column and row, client 300 x 200, and a line edit after it in the tab order.

#include "lib/UIclassic/utlEditer.h"
#include "lib/UIclassic/utlGrids.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace yb::test {

// Each overridden hook reads or writes a public field, so a test sets those fields to steer the
// grid and reads the recording ones afterwards.
class TTextGrid : public TgaCustomGrid {
public:
    using TgaCustomGrid::GetColumnWidth;
    using TgaCustomGrid::HasInputFocus;
    using TgaCustomGrid::InplaceEditor;
    using TgaCustomGrid::MouseTimerId;
    using TgaCustomGrid::TgaCustomGrid;
    using TgaCustomGrid::timerEvent;

    using TWrite = std::tuple<int, int, QString>;
    std::map<std::pair<int, int>, QString> Texts;
    // Held through a shared pointer, so a test that copies the pointer can still read the writes
    // after the grid is destroyed.
    std::shared_ptr<std::vector<TWrite>> Written = std::make_shared<std::vector<TWrite>>();
    std::set<int> RefusedKeys;
    std::vector<int> OfferedKeys;
    int MaxLength = 0;
    int Style = 0;
    int WidthChanges = 0;
    bool EndMoveResult = true;
    // When set, SetEditorText throws before recording anything, so Written and Texts stay
    // unchanged.
    bool FailWrite = false;
    QString Mask;
    std::vector<std::pair<int, int>> MovedColumns, MovedRows;
    TgaGridViewClass ViewClass;
    std::function<void(TgaInplaceEditList&)> SetUpEditor;

    TgaInplaceEditList* Editor() const { return static_cast<TgaInplaceEditList*>(InplaceEditor()); }

protected:
    // Each new inplace editor first takes the grid's view, then SetUpEditor, if set, adjusts it.
    std::unique_ptr<TgaInplaceEdit> CreateInplaceEditor() override {
        auto editor = std::make_unique<TgaInplaceEditList>();
        editor->SetView(GetView());
        if (SetUpEditor) SetUpEditor(*editor);
        return editor;
    }
    void PaintCell(int, int, const QRect&, TgaGridDrawState) override {}
    // Every offered key is logged, refused ones included; only keys in RefusedKeys are refused.
    bool CanGridAcceptKey(int key, Qt::KeyboardModifiers) override {
        OfferedKeys.push_back(key);
        return !RefusedKeys.contains(key);
    }
    // operator[] inserts an empty text the first time a cell is read, so a read never fails but
    // does grow Texts.
    QString GetEditorText(int column, int row) override { return Texts[{column, row}]; }
    void SetEditorText(int column, int row, const QString& text) override {
        if (FailWrite) throw EgaInvalidGridOperation(QStringLiteral("write refused"));
        Written->emplace_back(column, row, text);
        Texts[{column, row}] = text;
    }
    int GetEditorMaxLength() override { return MaxLength; }
    QString GetEditorMask(int, int) override { return Mask; }
    TgaEditStyle GetEditorStyle(int, int) override { return static_cast<TgaEditStyle>(Style); }
    void ColumnWidthsChanged() override {
        ++WidthChanges;
        TgaCustomGrid::ColumnWidthsChanged();
    }
    void ColumnMoved(int from, int to) override { MovedColumns.emplace_back(from, to); }
    void RowMoved(int from, int to) override { MovedRows.emplace_back(from, to); }
    bool EndColumnMove(int, int, const QPoint&) override { return EndMoveResult; }
    // An empty ViewClass falls back to the base grid's view class.
    TgaGridViewClass GetViewClass() override {
        return ViewClass ? ViewClass : TgaCustomGrid::GetViewClass();
    }
};

class GridInteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<QWidget>();
        grid_ = new TTextGrid(form_.get());
        other_ = new QLineEdit(form_.get());
        other_->setObjectName(QStringLiteral("other"));
        other_->move(0, 500);
        grid_->SetColCount(10);
        grid_->SetRowCount(100);
        grid_->Texts[{1, 1}] = QStringLiteral("abc");
        grid_->Texts[{1, 2}] = QStringLiteral("def");
        form_->resize(800, 600);
        form_->show();
        // On a display server a window paints only once it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        // The form is made active so that setFocus below gives the grid real input focus, which
        // the ASSERT then checks.
        QApplication::setActiveWindow(form_.get());
        SetClient(300, 200);
        grid_->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(grid_->hasFocus());
    }

    void SetClient(int width, int height) {
        // Resizes by the gap between the viewport and the target, up to four times, because the
        // viewport's size settles only after events are processed; for example, a 300 x 200 grid
        // with a 284 x 184 viewport and a 300 x 200 target becomes 316 x 216.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            const QSize port = grid_->viewport()->size();
            if (port == QSize(width, height)) break;
            grid_->resize(grid_->width() + width - port.width(),
                          grid_->height() + height - port.height());
        }
        ASSERT_EQ(grid_->viewport()->size(), QSize(width, height));
    }

    // Sends a mouse event to the cells; `held` are the buttons down during a move.
    static void MouseTo(QWidget* target, QEvent::Type type, QPoint point,
                        Qt::KeyboardModifiers modifiers = {}, std::uint64_t time = 0,
                        Qt::MouseButtons held = Qt::LeftButton) {
        // Press and release report LeftButton as the changed button and a move reports none; the
        // held buttons are LeftButton on press, held on a move and none on release.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                         : type == QEvent::MouseMove        ? held
                                                                            : Qt::LeftButton;
        QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)), button,
                          buttons, modifiers);
        // The timestamp is set explicitly rather than left to the event, so tests control it.
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
    }
    void Mouse(QEvent::Type type, QPoint point, Qt::KeyboardModifiers modifiers = {},
               std::uint64_t time = 0, Qt::MouseButtons held = Qt::LeftButton) {
        MouseTo(grid_->viewport(), type, point, modifiers, time, held);
    }
    void Drag(QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, to);
        Mouse(QEvent::MouseButtonRelease, to);
    }

    // Puts the current cell and the first scrolling cell back at (1, 1).
    void Home() {
        grid_->FocusCell(1, 1, true);
        grid_->SetTopLeft(1, 1);
    }

    std::unique_ptr<QWidget> form_;
    TTextGrid* grid_ = nullptr;
    QLineEdit* other_ = nullptr;
};

}  // namespace yb::test
