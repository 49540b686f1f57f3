// Interaction with the base grid: the in-place editor it hosts, keys and typed text, focus,
// and the mouse (selecting, sizing and moving columns and rows, the wheel, scrolling by
// timer while a button is held outside the cells).

#include "lib/UIclassic/utlGrids.h"

#include "lib/UIclassic/utlEditer.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

namespace yb {

namespace {

// This timer drives auto-scroll while selecting and the tracker while moving rows or columns,
// which keeps both going when the mouse is held still.
constexpr int kMouseTimerInterval = 60;  // ms
// Qt's angleDelta reports a standard notch as 120; smaller values from fine-grained wheels are
// summed in wheelDelta_.
constexpr int kWheelStep = 120;          // angle units of one wheel notch

}  // namespace

// --- Editor hosting ---------------------------------------------------------------------------

void TgaCustomGrid::UpdateEditor() {
    // The editor is created only on first need, parented to the viewport and kept hidden until it
    // is placed over a cell.
    if (!CanShowEditor()) return;
    // bind records which cell the editor serves, loads that cell's contents and selects them all.
    // A MaxLength of -1 turns canModify_ off.
    auto bind = [this] {
        editorCol_ = current_.X;
        editorRow_ = current_.Y;
        editor_->UpdateContents();
        canModify_ = editor_->MaxLength() != -1;
        editor_->selectAll();
    };
    if (!editor_) {
        editor_ = CreateInplaceEditor();
        // A null factory result leaves the grid without an editor, and nothing more happens.
        if (!editor_) return;
        editor_->hide();
        editor_->setParent(viewport());
        editor_->setFont(font());
        // The cell follows each edit of the user; a reload (which empties the text first)
        // writes nothing.
        QObject::connect(editor_.get(), &QLineEdit::textEdited, this,
                         Guarded([this](const QString&) { WriteBackEditorText(); }));
        bind();
    } else if (editorCol_ != current_.X || editorRow_ != current_.Y) {
        // Moving to another cell first writes any pending text back to the old cell, through
        // HideEditorWindow, and only then rebinds.
        HideEditorWindow();
        bind();
    }
    if (CanShowEditor()) editor_->MoveTo(GetCellRect(current_.X, current_.Y), true);
}

void TgaCustomGrid::HideEditorWindow() {
    // Without an editor only the binding is cleared.
    if (!editor_) {
        editorCol_ = -1;
        editorRow_ = -1;
        return;
    }
    auto unbind = [this] {
        editorCol_ = -1;
        editorRow_ = -1;
        editor_->Hide();
    };
    // The binding is cleared and the editor hidden even if the write-back throws; the exception
    // then goes on to the caller.
    try {
        WriteBackEditorText();
    } catch (...) {
        unbind();
        throw;
    }
    unbind();
}

void TgaCustomGrid::WriteBackEditorText() {
    // An editor that is not bound to a cell has nothing to write.
    if (!editor_ || editorCol_ == -1 || editorRow_ == -1) return;
    // Only what the user changed since the last write goes back; a write that fails stays
    // pending.
    if (!editor_->isModified()) return;
    // The modified flag is cleared only after SetEditorText returns, so a write that throws leaves
    // the text pending for the next attempt.
    SetEditorText(editorCol_, editorRow_, editor_->text());
    editor_->setModified(false);
}

void TgaCustomGrid::InvalidateEditor() {
    // Clearing the binding makes UpdateEditor rebind, and so reload, even the cell it already
    // served.
    editorCol_ = -1;
    editorRow_ = -1;
    UpdateEditor();
}

// --- Window changes ---------------------------------------------------------------------------

void TgaCustomGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (destroying_) return;
    RunGuarded([&] {
        // Loss of window activation abandons any drag, sizing or move in progress.
        if (event->type() == QEvent::FontChange && editor_) editor_->setFont(font());
        if (event->type() == QEvent::ActivationChange && !isActiveWindow()) CancelMode();
    });
}

// --- Keys -------------------------------------------------------------------------------------

void TgaCustomGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    // Backtab is turned into Shift+Tab, so navigation handles one key.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    // A rejected key is set to 0 through the reference, so neither navigation nor OnKeyDown sees
    // it, and the caller gets 0 back.
    if (!CanGridAcceptKey(key, shift)) key = 0;
    if (key == 0) return;
    NavigateKey(key, shift);
    if (OnKeyDown) OnKeyDown(*this, key, shift);
}

void TgaCustomGrid::NavigateKey(int key, Qt::KeyboardModifiers shift) {
    // The grid state is packed for GridKeyMove. The result is applied in order: editor mode, then
    // scroll, then the current cell, then a full repaint if asked for.
    const TgaAxisLayout cols = CalcColAxis();
    const TgaAxisLayout rows = CalcRowAxis();
    TgaKeyInput in;
    in.Key = key;
    in.Shift = {shift.testFlag(Qt::ShiftModifier), shift.testFlag(Qt::ControlModifier),
                shift.testFlag(Qt::AltModifier)};
    in.Current = current_;
    in.TopLeft = topLeft_;
    in.ColCount = colCount_;
    in.RowCount = rowCount_;
    in.FixedCols = fixedCols_;
    in.FixedRows = fixedRows_;
    in.LastFullVisible = {cols.LastFullVisibleCell, rows.LastFullVisibleCell};
    in.MaxTopLeft = {LargestFirstCell(cols), LargestFirstCell(rows)};
    in.RowSelect = options_.testFlag(goRowSelect);
    in.RightToLeft = isRightToLeft();
    in.TabStop = [this](int column) { return TabStop(column); };
    const TgaKeyResult r = GridKeyMove(in);
    if (r.EditorMode) SetEditorMode(true);
    if (!(r.TopLeft == topLeft_)) SetTopLeft(r.TopLeft.X, r.TopLeft.Y);
    // MoveAnchor from the result is passed on to FocusCell.
    if (!(r.Current == current_)) FocusCell(r.Current.X, r.Current.Y, r.MoveAnchor);
    if (r.RepaintAll) InvalidateGrid();
}

void TgaCustomGrid::KeyPress(QChar& key) {
    // Enter opens and closes the editor, unless it is always shown.
    if (key == u'\r' && !IsEditorAlwaysShown(current_.X)) {
        if (editorMode_)
            HideInplaceEditor();
        else
            ShowInplaceEditor();
        // A consumed Enter becomes a null character, so it is neither typed nor passed to
        // OnKeyPress.
        key = QChar();
    }
    if (!key.isNull() && OnKeyPress) OnKeyPress(*this, key);
}

void TgaCustomGrid::KeyUp(int& key, Qt::KeyboardModifiers shift) {
    if (OnKeyUp) OnKeyUp(*this, key, shift);
}

void TgaCustomGrid::DblClick() {
    if (OnDblClick) OnDblClick(*this);
}

void TgaCustomGrid::TypeCharacter(QChar ch) {
    // The first character typed starts editing and goes into the editor.
    if (!options_.testFlag(goEditing) || (ch != u'\b' && ch < u' ')) return;
    ShowInplaceEditor();
    // The character goes to the editor only when it is really shown.
    if (editor_ && editor_->isVisible()) editor_->TypeCharacter(ch);
}

void TgaCustomGrid::keyPressEvent(QKeyEvent* event) {
    if (destroying_) return;
    // Without editing, Enter and Esc belong to the dialog's buttons.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Escape) &&
        !options_.testFlag(goEditing)) {
        // An ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    RunGuarded([&] {
        int key = event->key();
        // KeyDown may zero the key, but the typed character is still read from the event.
        KeyDown(key, event->modifiers());
        QChar ch = TypedChar(event);
        if (ch.isNull()) return;
        KeyPress(ch);
        // KeyPress may consume the character by nulling it.
        if (!ch.isNull()) TypeCharacter(ch);
    });
}

void TgaCustomGrid::keyReleaseEvent(QKeyEvent* event) {
    if (destroying_) return;
    RunGuarded([&] {
        int key = event->key();
        KeyUp(key, event->modifiers());
    });
}

void TgaCustomGrid::inputMethodEvent(QInputMethodEvent* event) {
    if (destroying_) return;
    event->accept();
    // Committed text counts as typed.
    RunGuarded([&] {
        // Each committed character runs through KeyPress and TypeCharacter in turn, as a typed key
        // does.
        for (QChar ch : event->commitString()) {
            KeyPress(ch);
            if (!ch.isNull()) TypeCharacter(ch);
        }
    });
}

bool TgaCustomGrid::focusNextPrevChild(bool next) {
    // Tab moves between cells with goTabs.
    if (options_.testFlag(goTabs) && !options_.testFlag(goRowSelect)) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// --- Focus ------------------------------------------------------------------------------------

void TgaCustomGrid::DoEnter() {
    if (OnEnter) OnEnter(*this);
}

void TgaCustomGrid::DoExit() {
    if (OnExit) OnExit(*this);
    // On exit the editor is hidden, which writes its text back, unless the current column always
    // shows it.
    if (!IsEditorAlwaysShown(current_.X)) HideInplaceEditor();
}

void TgaCustomGrid::FocusChanged(QWidget* old, QWidget* now) {
    if (destroying_) return;
    // hadFocus_ remembers the last state, so DoEnter and DoExit run once per real change.
    const bool has = HasInputFocus();
    if (has != hadFocus_) {
        hadFocus_ = has;
        if (has)
            DoEnter();
        else
            DoExit();
    }
    QWidget* editor = editor_.get();
    // When focus moves between the grid and its own editor, the selection is not repainted and the
    // editor is not rebound or hidden.
    if (now == this && (old == nullptr || old != editor)) {
        InvalidateRect(Selection());
        UpdateEditor();
    } else if (old == this && (now == nullptr || now != editor)) {
        InvalidateRect(Selection());
        if (editor_) editor_->Hide();
    }
}

void TgaCustomGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Only an active drag, sizing or move is cancelled when the grid loses focus.
    if (destroying_ || gridState_ == gsNormal) return;
    // The grid's own editor takes the focus as a press shows it; the mouse stays the grid's.
    if (editor_ && QApplication::focusWidget() == editor_.get()) return;
    RunGuarded([&] { CancelMode(); });
}

void TgaCustomGrid::CancelMode() {
    if (editor_) editor_->CancelMode();
    // Each state undoes its own extras: a selection drag stops the timer, sizing hides its line,
    // and a move does both.
    switch (gridState_) {
        case gsSelecting:
            timer_.stop();
            break;
        case gsRowSizing:
        case gsColSizing:
            ShowLine(false);
            break;
        case gsRowMoving:
        case gsColMoving:
            ShowLine(false);
            timer_.stop();
            break;
        case gsNormal:
            break;
    }
    // The grid always returns to the normal state, and the cursor is refreshed for where the mouse
    // last was.
    gridState_ = gsNormal;
    UpdateCursor();
}

// --- Mouse ------------------------------------------------------------------------------------

void TgaCustomGrid::StartTimer() {
    timer_.start(kMouseTimerInterval, this);
}

void TgaCustomGrid::mousePressEvent(QMouseEvent* event) {
    if (destroying_) return;
    RunGuarded([&] { MouseDown(event); });
}

void TgaCustomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (destroying_) return;
    RunGuarded([&] { MouseDown(event); });
}

void TgaCustomGrid::MouseDown(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers shift = event->modifiers();
    // The press takes the focus first; if the grid still lacks input focus, the press is dropped,
    // including OnMouseDown.
    if (isVisible() && isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        if (!HasInputFocus()) return;
    }
    if (button == Qt::LeftButton) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            DblClick();
        } else {
            // Sizing borders are tested before cells, so a press on a border sizes rather than
            // selects.
            const TgaSizingInfo sizing = HitTestSizing(p.x(), p.y(), CalcColAxis(), CalcRowAxis());
            if (sizing.State != gsNormal) {
                gridState_ = sizing.State;
                sizingIndex_ = sizing.Index;
                sizingPos_ = sizing.Position;
                sizingOffset_ = sizing.Offset;
                ShowLine(true);
                return;
            }
            const TgaCoord cell = MouseCoord(p.x(), p.y());
            const bool fixedCol = cell.X < fixedCols_;
            const bool fixedRow = cell.Y < fixedRows_;
            if (cell.X < 0) {
                // Nowhere on the cells.
            } else if (fixedCol || fixedRow) {
                // On a fixed column the origin is a row index, and on a fixed row a column index.
                // The Begin calls may refuse the move or change the origin and the destination.
                int origin = fixedCol ? cell.Y : cell.X;
                int destination = origin;
                // Only a header cell of one axis can start a move; a corner cell, fixed on both
                // axes, starts nothing.
                if (options_.testFlag(goRowMoving) && fixedCol && !fixedRow &&
                    BeginRowMove(origin, destination, p)) {
                    gridState_ = gsRowMoving;
                } else if (options_.testFlag(goColMoving) && fixedRow && !fixedCol &&
                           BeginColumnMove(origin, destination, p)) {
                    gridState_ = gsColMoving;
                }
                if (gridState_ != gsNormal) {
                    moveOrigin_ = origin;
                    movePos_ = destination;
                    ShowLine(true);
                    StartTimer();
                }
            } else if (options_.testFlag(goEditing)) {
                // With editing, a click on the current cell opens the editor and a click elsewhere
                // moves the current cell; no drag selection starts.
                if (cell == current_) {
                    ShowInplaceEditor();
                } else {
                    MoveCurrentCell(cell.X, cell.Y, true, true);
                    UpdateEditor();
                }
                if (OnClick) OnClick(*this);
            } else {
                // Without editing, the press starts a drag selection; Shift extends the selection
                // from the anchor instead of moving the current cell.
                gridState_ = gsSelecting;
                StartTimer();
                if (shift.testFlag(Qt::ShiftModifier))
                    MoveAnchorCell(cell);
                else
                    MoveCurrentCell(cell.X, cell.Y, true, true);
            }
            if (CanShowEditor()) ShowInplaceEditor();
        }
        // The editor's own double-click detection counts from this press.
        if (editor_) editor_->SetClickTime(event->timestamp());
    }
    try {
        // Every button reaches OnMouseDown. If the handler throws during a move, the drawn line is
        // removed before the exception goes on.
        if (OnMouseDown) OnMouseDown(*this, button, shift, p.x(), p.y());
    } catch (...) {
        if (lineShown_ && (gridState_ == gsRowMoving || gridState_ == gsColMoving)) ShowLine(false);
        throw;
    }
}

void TgaCustomGrid::mouseMoveEvent(QMouseEvent* event) {
    if (destroying_) return;
    RunGuarded(
        [&] { MouseMove(event->button(), event->modifiers(), event->position().toPoint()); });
}

void TgaCustomGrid::MouseMove(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p) {
    // The point is kept so that UpdateCursor can hit-test it later.
    lastHitPoint_ = p;
    switch (gridState_) {
        case gsRowSizing:
        case gsColSizing: {
            ShowLine(false);
            // The sizing line follows the mouse, mirrored in right-to-left mode, plus the offset
            // between the press and the border recorded in MouseDown.
            const int x = isRightToLeft() ? viewport()->width() - 1 - p.x() : p.x();
            sizingPos_ = (gridState_ == gsColSizing ? x : p.y()) + sizingOffset_;
            ShowLine(true);
            break;
        }
        case gsSelecting: {
            const TgaCoord cell = MouseCoord(p.x(), p.y());
            const TgaAxisLayout cols = CalcColAxis();
            const TgaAxisLayout rows = CalcRowAxis();
            // The anchor moves only over scrolling cells, up to one past the last fully visible
            // cell. For example, with row 12 last fully visible, the drag can reach row 13.
            if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ &&
                cell.X <= cols.LastFullVisibleCell + 1 && cell.Y <= rows.LastFullVisibleCell + 1 &&
                !(cell == anchor_))
                MoveAnchorCell(cell);
            break;
        }
        case gsRowMoving:
        case gsColMoving:
            MoveTracker(p);
            break;
        case gsNormal:
            break;
    }
    UpdateCursor();
    // OnMouseMove is not called while a row or column is being sized.
    if (gridState_ != gsRowSizing && gridState_ != gsColSizing && OnMouseMove)
        OnMouseMove(*this, button, shift, p.x(), p.y());
}

void TgaCustomGrid::MoveTracker(QPoint p) {
    const bool columns = gridState_ == gsColMoving;
    TgaAxisLayout axis = columns ? CalcColAxis() : CalcRowAxis();
    const int mouse = columns ? (isRightToLeft() ? viewport()->width() - 1 - p.x() : p.x()) : p.y();
    const int mouseCell = AxisCellAt(axis, mouse);
    // MoveTrackerStep decides whether the line moves, and where, and whether the axis scrolls one
    // line first.
    const TgaMoveStep step = MoveTrackerStep(axis, movePos_, mouse, mouseCell);
    if (step.Target == TgaMoveStep::None) return;
    ShowLine(false);
    if (step.Scroll != 0) {
        ScrollBy(columns ? Qt::Horizontal : Qt::Vertical, step.Scroll < 0 ? scLineUp : scLineDown,
                 0);
        // After a scroll the axis is laid out again, so FirstGridCell and LastFullVisibleCell
        // refer to the new position.
        axis = columns ? CalcColAxis() : CalcRowAxis();
    }
    int target = mouseCell;
    if (step.Target == TgaMoveStep::FirstScrolling) target = axis.FirstGridCell;
    if (step.Target == TgaMoveStep::LastFullVisible) target = axis.LastFullVisibleCell;
    // A refused target keeps the previous movePos_, and the line is redrawn there.
    if (columns ? CheckColumnMove(moveOrigin_, target, p) : CheckRowMove(moveOrigin_, target, p))
        movePos_ = target;
    ShowLine(true);
}

void TgaCustomGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (destroying_) return;
    RunGuarded([&] {
        try {
            MouseUp(event);
        } catch (...) {
            // The state goes back to normal even when MouseUp throws.
            gridState_ = gsNormal;
            throw;
        }
        gridState_ = gsNormal;
        UpdateCursor();
    });
}

void TgaCustomGrid::MouseUp(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    switch (gridState_) {
        case gsSelecting:
            // A final move extends the selection to the release point before the timer stops.
            MouseMove(Qt::NoButton, event->modifiers(), p);
            timer_.stop();
            UpdateEditor();
            if (OnClick) OnClick(*this);
            break;
        case gsRowSizing:
        case gsColSizing: {
            ShowLine(false);
            const bool columns = gridState_ == gsColSizing;
            const TgaAxisLayout axis = columns ? CalcColAxis() : CalcRowAxis();
            // The new size comes from the sizing line and the start of the sized cell. A size of
            // zero or less is ignored, which leaves the old extent.
            const int size =
                SizingSize(sizingPos_, static_cast<int>(AxisCellStart(axis, sizingIndex_)));
            if (size > 0) {
                if (columns)
                    SetColWidth(sizingIndex_, size);
                else
                    SetRowHeight(sizingIndex_, size);
            }
            break;
        }
        case gsRowMoving:
        case gsColMoving: {
            // The line goes to where the button came up.
            MoveTracker(p);
            ShowLine(false);
            timer_.stop();
            const bool columns = gridState_ == gsColMoving;
            // The End call may refuse the move, and a move onto its own position changes nothing.
            if (columns ? EndColumnMove(moveOrigin_, movePos_, p)
                        : EndRowMove(moveOrigin_, movePos_, p)) {
                if (moveOrigin_ != movePos_) {
                    if (columns)
                        MoveColumn(moveOrigin_, movePos_);
                    else
                        MoveRow(moveOrigin_, movePos_);
                }
            }
            UpdateEditor();
            break;
        }
        case gsNormal:
            UpdateEditor();
            break;
    }
    if (OnMouseUp) OnMouseUp(*this, event->button(), event->modifiers(), p.x(), p.y());
}

void TgaCustomGrid::timerEvent(QTimerEvent* event) {
    // Timers other than timer_ go to the base class.
    if (event->timerId() != timer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    if (destroying_) return;
    RunGuarded([&] {
        // The cursor position is polled because no mouse moves arrive while the mouse is held
        // still.
        const QPoint p = viewport()->mapFromGlobal(Screen().CursorPos());
        if (gridState_ == gsSelecting) {
            // TimerDirections gives the directions in which the pointer lies outside the scrolling
            // cells; no direction means no scroll.
            const TgaScrollDirections directions = TimerDirections(
                CalcColAxis(), CalcRowAxis(), p.x(), p.y(), isRightToLeft(), viewport()->width());
            if (directions) ScrollByTimer(directions);
        } else if (gridState_ == gsRowMoving || gridState_ == gsColMoving) {
            MoveTracker(p);
        } else {
            // A tick that comes in the normal state stops the timer.
            timer_.stop();
        }
    });
}

void TgaCustomGrid::wheelEvent(QWheelEvent* event) {
    // Handled whether or not the current row moves; the bars do not scroll by themselves.
    event->accept();
    if (destroying_) return;
    RunGuarded([&] {
        // Deltas add up across events. Each full notch moves the current row one step, down for
        // negative and up for positive, and the remainder is kept. For example, +60 and then +60
        // give one step up.
        wheelDelta_ += event->angleDelta().y();
        for (; wheelDelta_ <= -kWheelStep; wheelDelta_ += kWheelStep)
            if (current_.Y < rowCount_ - 1) SetRow(current_.Y + 1);
        for (; wheelDelta_ >= kWheelStep; wheelDelta_ -= kWheelStep)
            if (current_.Y > fixedRows_) SetRow(current_.Y - 1);
    });
}

bool TgaCustomGrid::event(QEvent* event) {
    // A wheel event sent to the grid itself (an editor passes its own on) is handled as one
    // over the cells.
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void TgaCustomGrid::UpdateCursor() {
    // During sizing or moving the cursor follows the state. In the normal state, hovering over a
    // sizing border shows the split cursor.
    TgaGridState state = gridState_;
    if (state == gsNormal)
        state =
            HitTestSizing(lastHitPoint_.x(), lastHitPoint_.y(), CalcColAxis(), CalcRowAxis()).State;
    if (state == gsRowSizing)
        viewport()->setCursor(Qt::SplitVCursor);
    else if (state == gsColSizing)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

}  // namespace yb
