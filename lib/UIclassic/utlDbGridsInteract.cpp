// Keys, mouse and wheel of the data-aware grid. Moves go through the view, so they follow the
// grid's own order; a few keys act on the dataset.

#include "lib/UIclassic/utlDbGrids.h"

#include "lib/UIclassic/utlEditer.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Finally.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yb {

namespace {
constexpr int kWheelStep = 120;
}

// Clears the base grid's selection and, only under dgMultiSelect, the selected rows as well. Most
// row moves call it first, so a move never carries an old multi-selection along.
void TgaCustomDBGrid::clearRowSelection() {
    ClearSelection();
    if ((options_ & dgMultiSelect) != 0) selectedRows_->Clear();
}

void TgaCustomDBGrid::keyPressEvent(QKeyEvent* event) {
    // Without editing, Esc belongs to the dialog's buttons; it still clears the selection,
    // which is all it does where no button takes it.
    if (event->key() == Qt::Key_Escape && (options_ & dgEditing) == 0) {
        RunGuarded([&] { clearRowSelection(); });
        event->ignore();
        return;
    }
    // The press is accepted by default. It is ignored again only when Enter goes to the dialog, so
    // that the parent then sees it.
    event->accept();
    bool toDialog = false;
    RunGuarded([&] {
        int key = event->key();
        // KeyDown runs before the typed character is looked at, so navigation for this press is
        // done before any typing.
        KeyDown(key, event->modifiers());
        QChar ch = TypedChar(event);
        if (ch.isNull()) return;
        KeyPress(ch);
        // KeyPress may have cleared ch, through the handler or dbKeyPress's Enter handling. A
        // cleared ch is neither typed nor passed to the dialog, because enterGoesToDialog needs ch
        // to be Enter.
        toDialog = enterGoesToDialog(ch);
        if (!ch.isNull() && !toDialog) TypeCharacter(ch);
    });
    if (toDialog) event->ignore();
}

// True only for Enter in a grid without dgEditing, and only when IsDialogKey agrees. KeyPress uses
// it to skip the grid's own handling, and keyPressEvent uses it to pass the event on.
bool TgaCustomDBGrid::enterGoesToDialog(QChar key) const {
    return key == u'\r' && (options_ & dgEditing) == 0 && IsDialogKey(*this, key);
}

void TgaCustomDBGrid::KeyPress(QChar& key) {
    // Every character clears the Esc mark, once it was handled.
    const Finally clearMark([this] { escMark_ = false; });
    // The handler sees the key first; clearing it stops the grid's own handling.
    if (OnKeyPress) OnKeyPress(*this, key);
    // Without editing, an Enter the handler left presses the dialog's default button.
    if (enterGoesToDialog(key)) return;
    // dbKeyPress gets the same reference. When it clears Enter, keyPressEvent doesn't type it.
    if (!key.isNull()) dbKeyPress(key);
}

// Shift+Tab arrives as Key_Backtab. Rewriting it to Tab plus Shift lets the handler and dbKeyDown
// test a single key. A key left at 0 after OnKeyDown skips the grid's handling.
void TgaCustomDBGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    if (OnKeyDown) OnKeyDown(*this, key, shift);
    if (key != 0) dbKeyDown(key, shift);
}

void TgaCustomDBGrid::dbKeyDown(int key, Qt::KeyboardModifiers shift) {
    // Nothing happens while the data link is inactive or CanGridAcceptKey refuses the key.
    if (!LinkIsActive() || !CanGridAcceptKey(key, shift)) return;
    // Under right-to-left layout the arrows swap, so each arrow keeps moving the way it points on
    // screen.
    if (isRightToLeft()) {
        if (key == Qt::Key_Left)
            key = Qt::Key_Right;
        else if (key == Qt::Key_Right)
            key = Qt::Key_Left;
    }
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    const bool alt = shift.testFlag(Qt::AltModifier);
    TgaCustomDbGridView& view = *view_;
    // Ctrl moves within the shown rows. Example: current row 3 of 10 shown; Ctrl+Up gives
    // MoveBy(-3) to row 0, and Ctrl+Down gives MoveBy(6) to row 9. Ctrl keys not listed here fall
    // through to the plain handling below.
    if (ctrl) {
        switch (key) {
            case Qt::Key_PageUp:
            case Qt::Key_Up:
                clearRowSelection();
                view.MoveBy(-view.CurrentRow());
                return;
            case Qt::Key_PageDown:
            case Qt::Key_Down:
                clearRowSelection();
                view.MoveBy(view.ShownRows() - 1 - view.CurrentRow());
                return;
            case Qt::Key_Home:
                clearRowSelection();
                view.First();
                return;
            case Qt::Key_End:
                clearRowSelection();
                view.Last();
                return;
            case Qt::Key_Left:
                MoveCol(indicatorOffset_, 1);
                return;
            case Qt::Key_Right:
                MoveCol(ColCount() - 1, -1);
                return;
            default:
                break;
        }
    }
    // Alt+Delete is checked before the plain switch, which has no Delete case, so Delete without
    // Alt does nothing here.
    if (alt && key == Qt::Key_Delete) {
        deleteRecords();
        return;
    }
    const bool rowSelect = (options_ & dgRowSelect) != 0;
    switch (key) {
        case Qt::Key_Tab:
            if (!alt) tabMove(!shift.testFlag(Qt::ShiftModifier));
            break;
        case Qt::Key_Escape: {
            // The mark is set only when SystemLanguage reports Korean. The next character's
            // KeyPress clears it.
            if (SystemLanguage && SystemLanguage() == QLocale::Korean) escMark_ = true;
            TDataSet* ds = dataLink_.DataSet();
            // While the link still holds a change, this Esc leaves the edit or insert alone and
            // only clears the selection and editor.
            if (!dataLink_.Modified() && ds != nullptr &&
                (ds->State() == dsEdit || ds->State() == dsInsert)) {
                ds->Cancel();
            }
            clearRowSelection();
            // Columns whose editor is always shown keep it.
            if (!IsEditorAlwaysShown(Col())) HideInplaceEditor();
            break;
        }
        case Qt::Key_PageUp:
            clearRowSelection();
            view.MoveBy(-view.ShownRows());
            break;
        case Qt::Key_PageDown:
            clearRowSelection();
            view.MoveBy(view.ShownRows());
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            // With one shown column or whole-row selection, Home and End go to the first or last
            // record; otherwise they go to the first or last column.
            if (shown_.size() == 1 || rowSelect) {
                clearRowSelection();
                if (key == Qt::Key_Home)
                    view.First();
                else
                    view.Last();
            } else if (key == Qt::Key_Home) {
                MoveCol(indicatorOffset_, 1);
            } else {
                MoveCol(ColCount() - 1, -1);
            }
            break;
        case Qt::Key_Left:
            // Under dgRowSelect, Left and Right step through records, through helpers that also
            // drop an untouched new record.
            if (rowSelect)
                datasetPrior();
            else
                MoveCol(Col() - 1, -1);
            break;
        case Qt::Key_Right:
            if (rowSelect)
                datasetNext();
            else
                MoveCol(Col() + 1, 1);
            break;
        case Qt::Key_Up:
            clearRowSelection();
            view.Prior();
            break;
        case Qt::Key_Down:
            clearRowSelection();
            view.Next();
            break;
        case Qt::Key_Insert: {
            TDataSet* ds = dataLink_.DataSet();
            // Inserting needs a modifiable dataset, a grid that isn't read-only, and Editing().
            if (ds != nullptr && ds->CanModify() && !readOnly_ && Editing()) {
                clearRowSelection();
                ds->Insert();
            }
            break;
        }
        case Qt::Key_F2:
            SetEditorMode(true);
            break;
        default:
            break;
    }
}

// Walks the columns from the current one, wrapping to the next or prior record at either end.
// Example: ColCount 5 with indicatorOffset_ 1 gives first 1 and last 4. Tabbing forward from
// column 4 reaches 5, which calls Next and then tries column 1.
void TgaCustomDBGrid::tabMove(bool forward) {
    const int first = indicatorOffset_;
    const int last = ColCount() - 1;
    int column = Col();
    // One full round without a reachable column stops.
    for (int steps = 0; steps <= ColCount(); ++steps) {
        column += forward ? 1 : -1;
        if (column > last || column < first) {
            const int before = view_->CurrentNumber();
            const bool wasInserting =
                dataLink_.DataSet() != nullptr && dataLink_.DataSet()->State() == dsInsert;
            clearRowSelection();
            if (forward)
                view_->Next();
            else
                view_->Prior();
            // Starting an insert counts as moving too, as when Next adds a record past the last
            // one.
            const bool moved = view_->CurrentNumber() != before ||
                               (!wasInserting && dataLink_.DataSet() != nullptr &&
                                dataLink_.DataSet()->State() == dsInsert);
            // At the first or last record with no new insert, the walk stops where it is.
            if (!moved) return;
            column = forward ? first : last;
        }
        // Only tab-stop columns with a width above zero can take the cell.
        if (TabStop(column) && GetColumnWidth(column) > 0) {
            MoveCol(column, 0);
            return;
        }
    }
}

// True for a record being inserted with no change, either in the dataset or pending in the link.
bool TgaCustomDBGrid::unchangedInsert() {
    TDataSet* ds = dataLink_.DataSet();
    return ds != nullptr && ds->State() == dsInsert && !ds->Modified() && !dataLink_.Modified();
}

void TgaCustomDBGrid::datasetNext() {
    clearRowSelection();
    if (unchangedInsert()) {
        // A new record nobody changed: stay on it at the end, else drop it.
        if (view_->CurrentNumber() < view_->Controller().RowCount()) dataLink_.DataSet()->Cancel();
        return;
    }
    view_->Next();
}

void TgaCustomDBGrid::datasetPrior() {
    clearRowSelection();
    // Going back from an unchanged new record at or past the last row cancels it instead of moving
    // up.
    if (unchangedInsert() && view_->CurrentNumber() >= view_->Controller().RowCount()) {
        dataLink_.DataSet()->Cancel();
        return;
    }
    view_->Prior();
}

void TgaCustomDBGrid::deleteRecords() {
    TDataSet* ds = dataLink_.DataSet();
    // Only an editing grid deletes: lists without editing keep rows that live elsewhere.
    if (readOnly_ || !Editing() || ds == nullptr || ds->IsEmpty() || !ds->CanModify()) return;
    const int selected = selectedRows_->Count();
    if ((options_ & dgConfirmDelete) != 0) {
        // The prompt wording depends on whether more than one row is selected. Any answer other
        // than yes leaves the records.
        const QString text = selected > 1 ? u"是否要删除选择的记录？"_s : u"确定要删除记录吗？"_s;
        if (ShowMessageBox({u"提示"_s, text, TMsgIcon::Question, TMsgButtons::YesNo}) != IDYES)
            return;
    }
    // Selected rows are deleted together; with none selected, only the focused record goes.
    if (selected > 0)
        selectedRows_->DeleteAll();
    else
        view_->Controller().DeleteFocused();
}

// Only Enter is handled. It toggles the editor, posts it, runs the column's Enter handler, then
// moves on as Tab would unless the grid is read-only.
void TgaCustomDBGrid::dbKeyPress(QChar& key) {
    if (key != u'\r') return;
    // The base grid's Enter: it opens and closes the editor, unless it is always shown.
    if (!IsEditorAlwaysShown(Col())) {
        if (EditorMode())
            HideInplaceEditor();
        else
            ShowInplaceEditor();
        // Cleared so keyPressEvent doesn't type the Enter into the cell.
        key = QChar();
    }
    if ((options_ & dgAlwaysShowEditor) == 0) PostEditor();
    if (TgaColumn* column = currentColumn(); column != nullptr && column->OnPressReturnKeyEvent)
        column->OnPressReturnKeyEvent(*column);
    if (!readOnly_) tabMove(true);
}

// ---- Vertical bar

void TgaCustomDBGrid::ScrollBy(Qt::Orientation axis, TgaScrollCode code, int position) {
    // Only the vertical bar moves records; the horizontal one is the base grid's.
    if (axis != Qt::Vertical) {
        TgaCustomGrid::ScrollBy(axis, code, position);
        return;
    }
    // The grid takes focus before scrolling, and scrolls nothing if focus is refused.
    if (isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus) != 0 && !hasFocus()) {
        setFocus(Qt::OtherFocusReason);
        if (!HasInputFocus()) return;
    }
    if (!LinkIsActive()) return;
    TgaCustomDbGridView& view = *view_;
    switch (code) {
        case scLineUp:
            // One row beyond the shown ones. Example: current row 3 of 10 shown; line up gives
            // MoveBy(-4), one above the top, and line down gives MoveBy(7), one below the bottom.
            view.MoveBy(-view.CurrentRow() - 1);
            break;
        case scLineDown:
            view.MoveBy(view.ShownRows() - view.CurrentRow());
            break;
        case scPageUp:
            view.MoveBy(-view.ShownRows());
            break;
        case scPageDown:
            view.MoveBy(view.ShownRows());
            break;
        case scTop:
            view.First();
            break;
        case scBottom:
            view.Last();
            break;
        case scPosition:
            // The bar shows the grid's order: the thumb names a row of it, not a record.
            view.GoToNumber(std::clamp(position, 1, std::max(view.Controller().RowCount(), 1)));
            break;
        default:  // the dragged thumb moves nothing until it is released
            break;
    }
}

// ---- Mouse

void TgaCustomDBGrid::mousePressEvent(QMouseEvent* event) {
    RunGuarded([&] { dbMouseDown(event); });
}

void TgaCustomDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    RunGuarded([&] { dbMouseDown(event); });
}

// Serves both press and double click.
void TgaCustomDBGrid::dbMouseDown(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (isVisible() && isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        if (!HasInputFocus()) return;
    }
    const TgaCoord cell = MouseCoord(p.x(), p.y());
    // Title rows are rows 0 to titleRows_-1.
    const bool title = cell.Y >= 0 && cell.Y < titleRows_;
    const int dataCol = cell.X - indicatorOffset_;
    // A double click on a sortable title sorts by that column, with the second argument false
    // while Ctrl is held. Elsewhere, including the indicator's title, it only calls DblClick and
    // doesn't move.
    if (button == Qt::LeftButton && event->type() == QEvent::MouseButtonDblClick) {
        if (title && dataCol >= 0) {
            TgaColumn& column = columns_.Items(dataCol);
            if ((column.ColumnOptions() & gcoSortable) != 0) view_->SortByColumn(column, !ctrl);
            return;
        }
        DblClick();
        return;
    }
    const TgaSizingInfo sizing = HitTestSizing(p.x(), p.y(), CalcColAxis(), CalcRowAxis());
    // A press on a sizing edge or outside the cells goes to the base grid. The editor is posted
    // first only when sizing starts.
    if (sizing.State != gsNormal || cell.X < 0 || cell.Y < 0) {
        if (sizing.State != gsNormal) PostEditor();
        TgaCustomGrid::mousePressEvent(event);
        return;
    }
    if (title) {
        // A title click reaches the base grid only for a data column when dgColumnResize is set.
        if ((options_ & dgColumnResize) != 0 && dataCol >= 0) {
            PostEditor();
            TgaCustomGrid::mousePressEvent(event);
        }
        return;
    }
    if (!LinkIsActive()) return;
    // Recorded before the move, so a second click on the current cell opens the editor.
    const bool wasCurrent = cell.X == Col() && cell.Y == Row();
    {
        BeginUpdate();
        // EndUpdate runs even when a step throws, so the update count stays balanced.
        const Finally unlock([this] { EndUpdate(); });
        PostEditor();
        HideInplaceEditor();
        const int dataRow = cell.Y - titleRows_;
        // Moves by the difference. Example: a click on data row 5 with the current row 2 gives
        // MoveBy(3).
        if (dataRow != view_->CurrentRow()) view_->MoveBy(dataRow - view_->CurrentRow());
        if (dataCol >= 0) MoveCol(cell.X, 0);
        if (button == Qt::LeftButton && (options_ & dgMultiSelect) != 0) {
            // Ctrl toggles the clicked row; a plain click leaves it as the only selected row.
            if (ctrl) {
                selectedRows_->SetCurrentRowSelected(!selectedRows_->CurrentRowSelected());
            } else {
                selectedRows_->Clear();
                selectedRows_->SetCurrentRowSelected(true);
            }
        }
    }
    InvalidateGrid();
    TgaColumn* column = currentColumn();
    // The editor opens only on a left click in an editable column, and only on the cell that was
    // already current or in a column whose editor is always shown.
    if (ColumnEditable() && button == Qt::LeftButton &&
        (wasCurrent || (column != nullptr && column->AlwaysShowEditor()))) {
        ShowInplaceEditor();
    } else {
        UpdateEditor();
    }
}

void TgaCustomDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    // A right click on a data column with its own menu opens that menu and skips the base grid's
    // handling.
    if (event->button() == Qt::RightButton) {
        // The column's own menu, at the mouse.
        const QPoint p = event->position().toPoint();
        const TgaCoord cell = MouseCoord(p.x(), p.y());
        const int dataCol = cell.X - indicatorOffset_;
        QMenu* menu = cell.Y >= 0 && dataCol >= 0 && dataCol < columns_.Count()
                          ? columns_.Items(dataCol).PopupMenu()
                          : nullptr;
        if (menu != nullptr) {
            RunGuarded([&] { CancelMode(); });
            menu->popup(viewport()->mapToGlobal(p));
            return;
        }
    }
    // Read before the base grid handles the release, so a release that ends column or row sizing
    // fires no click handlers.
    const TgaGridState before = GridState();
    TgaCustomGrid::mouseReleaseEvent(event);
    if (before == gsColSizing || before == gsRowSizing) return;
    if (event->button() != Qt::LeftButton) return;
    RunGuarded([&] {
        const QPoint p = event->position().toPoint();
        const TgaCoord cell = MouseCoord(p.x(), p.y());
        const int dataCol = cell.X - indicatorOffset_;
        if (cell.Y < 0 || dataCol < 0 || dataCol >= columns_.Count()) return;
        if (cell.Y < titleRows_) {
            if (OnTitleClick) OnTitleClick(columns_.Items(dataCol));
        } else if (TgaColumn* column = currentColumn(); column != nullptr && OnCellClick) {
            OnCellClick(*column);
        }
    });
}

void TgaCustomDBGrid::wheelEvent(QWheelEvent* event) {
    event->accept();
    RunGuarded([&] {
        if (!LinkIsActive()) return;
        // Deltas add up across events. Example: -300 gives two Next calls and keeps -60 for the
        // next event; wheeling toward the user moves down.
        wheelDelta_ += event->angleDelta().y();
        for (; wheelDelta_ <= -kWheelStep; wheelDelta_ += kWheelStep) {
            clearRowSelection();
            view_->Next();
        }
        for (; wheelDelta_ >= kWheelStep; wheelDelta_ -= kWheelStep) {
            clearRowSelection();
            view_->Prior();
        }
    });
}

// Up and down move one row beyond the shown ones, as the bar's line steps do; up wins when both
// are set, and other directions go to the base grid.
void TgaCustomDBGrid::ScrollByTimer(TgaScrollDirections directions) {
    if (!LinkIsActive()) return;
    if (directions.testFlag(sdUp)) {
        view_->MoveBy(-view_->CurrentRow() - 1);
    } else if (directions.testFlag(sdDown)) {
        view_->MoveBy(view_->ShownRows() - view_->CurrentRow());
    } else {
        TgaCustomGrid::ScrollByTimer(directions);
    }
}

void TgaCustomDBGrid::ScrollPositionChanged() {
    for (int row = 0; row < titleRows_; ++row)
        InvalidateRow(row);
    TgaCustomGrid::ScrollPositionChanged();
}

}  // namespace yb
