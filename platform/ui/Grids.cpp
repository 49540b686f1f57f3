#include "platform/ui/Grids.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/KeyPress.h"
#include "platform/win/Finally.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace yb {

namespace {
constexpr int kWheelStep = 120;  // angle units of one wheel notch
}  // namespace

// ---- Model ----

TStringGridModel::TStringGridModel(int colCount, int rowCount)
    : colCount_(std::max(colCount, 1)),
      rowCount_(std::max(rowCount, 1)),
      colWidths_(static_cast<std::size_t>(colCount_), kDefaultColWidth),
      rows_(static_cast<std::size_t>(rowCount_)) {}

void TStringGridModel::SetColCount(int count) {
    count = std::max(count, 1);
    if (count == colCount_) return;
    colCount_ = count;
    colWidths_.resize(static_cast<std::size_t>(count), kDefaultColWidth);
    clampCursor();
    if (view_) view_->GridColCountChanged();
}

void TStringGridModel::SetRowCount(int count) {
    count = std::max(count, 1);
    if (count == rowCount_) return;
    rowCount_ = count;
    if (rows_.size() > static_cast<std::size_t>(count))
        rows_.resize(static_cast<std::size_t>(count));
    clampCursor();
    if (view_) view_->GridRowCountChanged();
}

void TStringGridModel::clampCursor() {
    const int col = std::clamp(col_, fixedCols_, std::max(colCount_ - 1, fixedCols_));
    const int row = std::clamp(row_, fixedRows_, std::max(rowCount_ - 1, fixedRows_));
    const int top = std::clamp(topRow_, fixedRows_, std::max(rowCount_ - 1, fixedRows_));
    if (col == col_ && row == row_ && top == topRow_) return;
    col_ = col;
    row_ = row;
    topRow_ = top;
    selection_ = {col, row, col, row};
    if (view_) view_->GridCursorChanged();
}

void TStringGridModel::SetFixedCols(int count) {
    count = std::clamp(count, 0, 1);
    if (count == fixedCols_) return;
    fixedCols_ = count;
    clampCursor();
    if (view_) view_->GridLayoutChanged();
}

void TStringGridModel::SetFixedRows(int count) {
    count = std::clamp(count, 0, 1);
    if (count == fixedRows_) return;
    fixedRows_ = count;
    if (view_) view_->GridFixedRowsChanged();
    clampCursor();
}

void TStringGridModel::SetDefaultRowHeight(int height) {
    if (height == defaultRowHeight_) return;
    defaultRowHeight_ = height;
    if (view_) view_->GridLayoutChanged();
}

int TStringGridModel::ColWidth(int col) const {
    if (col < 0 || col >= colCount_) return kDefaultColWidth;
    return colWidths_[static_cast<std::size_t>(col)];
}

void TStringGridModel::SetColWidth(int col, int width) {
    if (col < 0 || col >= colCount_)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    colWidths_[static_cast<std::size_t>(col)] = std::max(width, 0);
    if (view_) view_->GridLayoutChanged();
}

void TStringGridModel::MoveTo(int col, int row) {
    if (col < FixedCols() || col >= colCount_ || row < FixedRows() || row >= rowCount_)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    col_ = col;
    row_ = row;
    selection_ = {col, row, col, row};
    if (view_) view_->GridCursorChanged();
}

void TStringGridModel::SetTopRow(int row) {
    row = std::clamp(row, fixedRows_, std::max(rowCount_ - 1, fixedRows_));
    topRow_ = row;
    if (view_) view_->GridCursorChanged();
}

void TStringGridModel::SetOptions(TGridOptions options) {
    if (options == options_) return;
    options_ = options;
    if (view_) view_->GridLayoutChanged();
}

void TStringGridModel::SetSelection(const TGridRect& selection) {
    selection_ = selection;
    if (view_) view_->GridCursorChanged();
}

std::vector<int> TStringGridModel::SelectedRows() const {
    std::vector<int> rows;
    for (int row = std::max(selection_.Top, fixedRows_);
         row <= std::min(selection_.Bottom, rowCount_ - 1); ++row)
        rows.push_back(row);
    return rows;
}

QString TStringGridModel::Cells(int col, int row) const {
    if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
    return rows_[static_cast<std::size_t>(row)].value(col);
}

void TStringGridModel::SetCells(int col, int row, const QString& text) {
    if (row < 0 || col < 0) throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    if (static_cast<std::size_t>(row) >= rows_.size()) {
        if (text.isEmpty()) return;
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    QStringList& cells = rows_[static_cast<std::size_t>(row)];
    if (col >= cells.size()) {
        if (text.isEmpty()) return;
        cells.resize(col + 1);
    }
    if (cells[col] == text) return;
    cells[col] = text;
    if (view_ && row < rowCount_ && col < colCount_) view_->GridCellChanged(col, row);
}

// ---- Widget ----

// The model as Qt's views see it: grid row r is view row r - FixedRows (a fixed row 0 is the
// header).
class TStringGridAdapter : public QAbstractTableModel {
public:
    explicit TStringGridAdapter(TStringGridModel& grid)
        : grid_(grid), rows_(grid.RowCount() - grid.FixedRows()), cols_(grid.ColCount()) {}

    // Rows of the grid and of the view.
    int GridRow(int viewRow) const { return viewRow + grid_.FixedRows(); }
    int ViewRow(int gridRow) const { return gridRow - grid_.FixedRows(); }
    // Everything changes when the title row comes or goes.
    void Reset() {
        beginResetModel();
        rows_ = grid_.RowCount() - grid_.FixedRows();
        cols_ = grid_.ColCount();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : cols_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return grid_.Cells(index.column(), GridRow(index.row()));
        if (role == Qt::BackgroundRole && index.column() < grid_.FixedCols())
            return QApplication::palette().button();
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal)
            return grid_.FixedRows() > 0 ? grid_.Cells(section, 0) : QString();
        return section + 1;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() >= grid_.FixedCols() && grid_.HasOption(goEditing) &&
            !grid_.HasOption(goRowSelect))
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        grid_.SetCells(index.column(), GridRow(index.row()), value.toString());
        return true;
    }

    void SyncRows() {
        const int wanted = grid_.RowCount() - grid_.FixedRows();
        if (wanted > rows_) {
            beginInsertRows({}, rows_, wanted - 1);
            rows_ = wanted;
            endInsertRows();
        } else if (wanted < rows_) {
            beginRemoveRows({}, wanted, rows_ - 1);
            rows_ = wanted;
            endRemoveRows();
        }
    }
    void SyncCols() {
        const int wanted = grid_.ColCount();
        if (wanted > cols_) {
            beginInsertColumns({}, cols_, wanted - 1);
            cols_ = wanted;
            endInsertColumns();
        } else if (wanted < cols_) {
            beginRemoveColumns({}, wanted, cols_ - 1);
            cols_ = wanted;
            endRemoveColumns();
        }
    }
    void CellChanged(int col, int row) {
        if (row < grid_.FixedRows()) {
            emit headerDataChanged(Qt::Horizontal, col, col);
        } else if (ViewRow(row) < rows_ && col < cols_) {
            const QModelIndex at = index(ViewRow(row), col);
            emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
        }
    }

private:
    TStringGridModel& grid_;
    int rows_;
    int cols_;
};

namespace {

// The line editor in place: it writes into the model as it changes and hands every typed
// character to the grid's key hook first.
class TGridEditorDelegate : public QStyledItemDelegate {
public:
    explicit TGridEditorDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);  // NOLINT: the view owns its editors
        editor->setObjectName(QStringLiteral("InplaceEditor"));
        editor->setFrame(false);
        const int col = index.column();
        const int row = index.row() + grid_->Model().FixedRows();
        TStringGrid* grid = grid_;
        QObject::connect(editor, &QLineEdit::textEdited, editor,
                         [grid, col, row](const QString& text) {
                             if (row >= grid->Model().RowCount()) return;
                             grid->Model().SetCells(col, row, text);
                             if (grid->OnCellEdited) grid->OnCellEdited(col, row);
                         });
        return editor;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (grid_->OnDrawCell) {
            const TStringGridModel& model = grid_->Model();
            const int col = index.column();
            const int row = index.row() + model.FixedRows();
            TGridDrawState state = 0;
            if (option.state & QStyle::State_Selected) state |= gdSelected;
            if (option.state & QStyle::State_HasFocus) state |= gdFocused;
            if (col < model.FixedCols()) state |= gdFixed;
            // A failing hook is reported and the cell drawn as usual.
            bool drawn = false;
            painter->save();
            RunGuarded([&] { drawn = grid_->OnDrawCell(*painter, col, row, option.rect, state); });
            painter->restore();
            if (drawn) return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);  // NOLINT: created above
        const QString text = index.data(Qt::EditRole).toString();
        if (edit->text() != text) edit->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const QString text = static_cast<QLineEdit*>(editor)->text();  // NOLINT: created above
        if (index.data(Qt::EditRole).toString() != text) model->setData(index, text);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (!edit || forwarding_) return QStyledItemDelegate::eventFilter(object, event);
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* keyEvent = static_cast<QKeyEvent*>(event);  // NOLINT: by its type
                if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab) {
                    grid_->FocusNextControl(keyEvent->key() == Qt::Key_Tab &&
                                            !(keyEvent->modifiers() & Qt::ShiftModifier));
                    return true;
                }
                QChar key = GridKeyChar(*keyEvent);
                if (key != QChar(0)) {
                    const bool enter = key == u'\r';
                    if (!grid_->DispatchKey(key)) return true;
                    if (enter) return true;
                }
                break;
            }
            case QEvent::ContextMenu:
                showMenu(*edit, static_cast<QContextMenuEvent*>(event)->globalPos());  // NOLINT
                return true;
            // A drop pastes; a refused drag is refused as it enters, so that its source is not
            // told the text moved and drops its copy.
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop: {
                QChar key(22);
                if (grid_->DispatchKey(key)) break;
                event->ignore();
                return true;
            }
            case QEvent::InputMethod:
                return inputMethod(*edit, *static_cast<QInputMethodEvent*>(event));  // NOLINT
            default:
                break;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // The editor's own menu, its editing commands run only when their keys pass the hook.
    void showMenu(QLineEdit& edit, const QPoint& at) const {
        struct TKeyedCommand {
            const char* Name;
            const char* Text;  // as the line edit's menu names it
            char16_t Key;
            void (QLineEdit::*Run)();
        };
        static const TKeyedCommand commands[] = {
            {"edit-undo", QT_TRANSLATE_NOOP("QLineEdit", "&Undo"), 26, &QLineEdit::undo},
            {"edit-redo", QT_TRANSLATE_NOOP("QLineEdit", "&Redo"), 25, &QLineEdit::redo},
            {"edit-cut", QT_TRANSLATE_NOOP("QLineEdit", "Cu&t"), 24, &QLineEdit::cut},
            {"edit-paste", QT_TRANSLATE_NOOP("QLineEdit", "&Paste"), 22, &QLineEdit::paste}};
        QMenu* menu = edit.createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        TStringGrid* grid = grid_;
        QLineEdit* editor = &edit;
        for (QAction* action : menu->actions()) {
            const QString text = action->text().section(u'\t', 0, 0);
            for (const TKeyedCommand& command : commands) {
                if (action->objectName() != QLatin1String(command.Name) &&
                    text != QLineEdit::tr(command.Text))
                    continue;
                action->setObjectName(QLatin1String(command.Name));
                QObject::disconnect(action, &QAction::triggered, editor, nullptr);
                QObject::connect(action, &QAction::triggered, editor, [grid, editor, command] {
                    QChar key(command.Key);
                    if (grid->DispatchKey(key)) (editor->*command.Run)();
                });
            }
        }
        menu->popup(at);
    }

    // Committed text goes in one character at a time, each as its key; the composition
    // itself passes unchanged.
    bool inputMethod(QLineEdit& edit, QInputMethodEvent& event) {
        const QString commit = event.commitString();
        if (commit.isEmpty()) return false;
        forwarding_ = true;
        const Finally done([this] { forwarding_ = false; });
        for (const QChar c : commit) {
            QChar key = c;
            if (!grid_->DispatchKey(key)) continue;
            QInputMethodEvent typed;
            typed.setCommitString(QString(key));
            QApplication::sendEvent(&edit, &typed);
        }
        QInputMethodEvent rest(event.preeditString(), event.attributes());
        QApplication::sendEvent(&edit, &rest);
        return true;
    }

    TStringGrid* grid_;
    bool forwarding_ = false;
};

}  // namespace

QChar GridKeyChar(const QKeyEvent& event) {
    if (event.matches(QKeySequence::Paste)) return QChar(22);
    if (event.matches(QKeySequence::Copy)) return QChar(3);
    if (event.matches(QKeySequence::Cut)) return QChar(24);
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(u'\r');
        case Qt::Key_Backspace:
            return QChar(u'\b');
        case Qt::Key_Escape:
            return QChar(27);
        default:
            break;
    }
    if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A &&
        event.key() <= Qt::Key_Z)
        return QChar(static_cast<char16_t>(event.key() - Qt::Key_A + 1));
    const QString text = event.text();
    if (text.isEmpty() || !text[0].isPrint()) return QChar(0);
    return text[0];
}

TStringGrid::TStringGrid(QWidget* parent)
    : QTableView(parent), adapter_(std::make_unique<TStringGridAdapter>(model_)) {
    setModel(adapter_.get());
    setItemDelegate(new TGridEditorDelegate(this));  // NOLINT: parented to the grid
    setTabKeyNavigation(false);
    // A text wider than its cell is cut at the cell's edge, on one line: "…" would take the
    // room of the characters that do fit (a 30-pixel column shows "…" instead of "合计"), and
    // a text wrapped at a word break would hide the rest in a line below the row.
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    // The title row is the grid's fixed row: a click on it neither selects the column nor
    // moves the current cell.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    model_.SetView(this);
    connect(this, &QAbstractItemView::clicked, this, [this] {
        clickedSincePress_ = true;
        if (OnClick) OnClick();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int /*old*/, int width) { columnResized(col, width); });
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget* old, QWidget* now) { focusMoved(old, now); });
    GridLayoutChanged();
    GridCursorChanged();
}

TStringGrid::~TStringGrid() {
    // Focus moves while the widget goes; the handlers must not run on a grid half gone.
    disconnect(focusConnection_);
    model_.SetView(nullptr);
    setModel(nullptr);
}

bool TStringGrid::owns(const QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

void TStringGrid::focusMoved(QWidget* old, QWidget* now) {
    const bool was = owns(old);
    const bool is = owns(now);
    if (was == is) return;
    if (is) {
        if (OnEnter) OnEnter();
        return;
    }
    // The typed text is in the model before anyone reads it on the way out.
    if (state() == EditingState && old != this && owns(old)) commitData(old);
    if (OnExit) OnExit();
}

void TStringGrid::columnResized(int col, int width) {
    // The user's widths are the model's, so moves over visible columns see them.
    if (syncing_ || !model_.HasOption(goColSizing) || col < 0 || col >= model_.ColCount() ||
        isColumnHidden(col))
        return;
    model_.colWidths_[static_cast<std::size_t>(col)] = width;
}

void TStringGrid::ShowEditor() {
    const QModelIndex current = currentIndex();
    if (!model_.HasOption(goAlwaysShowEditor) || state() == EditingState || !current.isValid() ||
        !(adapter_->flags(current) & Qt::ItemIsEditable))
        return;
    edit(current);
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    ShowEditor();
}

void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Escape reverts the text; the editor stays shown while the grid has the focus.
    if (hint == QAbstractItemDelegate::RevertModelCache && hasFocus()) ShowEditor();
}

// The view's own delayed edit after a click on the selected cell refuses every other edit while
// it waits, so a key typed in that time opened no editor and went to the view's type-to-find,
// which moved the cursor to a row starting with the key; the editor then opened there and the
// typed digits replaced that row's number. The grid keeps that delay itself, and a typed key
// or a double click in the meantime takes over from it.
bool TStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const EditTrigger lastTrigger = std::exchange(lastEditTrigger_, trigger);
    if (trigger != SelectedClicked) {
        clickEdit_.stop();
        return QTableView::edit(index, trigger, event);
    }
    // The release that ends a double click, or a click the view would not edit.
    if (lastTrigger == DoubleClicked || !(editTriggers() & SelectedClicked) ||
        state() == EditingState || !(adapter_->flags(index) & Qt::ItemIsEditable) ||
        !selectionModel()->isSelected(index))
        return false;
    clickEditIndex_ = index;
    clickEdit_.start(QApplication::doubleClickInterval(), this);
    return true;
}

void TStringGrid::timerEvent(QTimerEvent* event) {
    if (event->timerId() != clickEdit_.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    clickEdit_.stop();
    // Not when the user has gone on to another control meanwhile: the editor would take the
    // focus and the keys meant for that control.
    if (hasFocus() && clickEditIndex_.isValid() && clickEditIndex_ == currentIndex() &&
        state() != EditingState)
        QTableView::edit(currentIndex(), AllEditTriggers, nullptr);
}

namespace {

// Only the left button moves the current cell and the selection; the others leave them (the
// right one for the grid's menu, which the view asks for on its own). True when the event
// is taken here and goes no further; the release of a press passed over is not a click.
bool passOverOtherButtons(QMouseEvent& event) {
    if (event.button() == Qt::LeftButton) return false;
    event.accept();
    return true;
}

}  // namespace

// A range taken with the mouse (a Shift+press, or a drag) moves its far end; the current cell
// stays where the range began, so that an action on the current row takes the row picked first.
void TStringGrid::mousePressEvent(QMouseEvent* event) {
    if (passOverOtherButtons(*event)) return;
    const QModelIndex kept = currentIndex();
    selectingFromPress_ = !model_.HasOption(goEditing) && indexAt(event->pos()).isValid();
    clickedSincePress_ = false;
    QTableView::mousePressEvent(event);
    if (event->modifiers() & Qt::ShiftModifier && takesRangeWithMouse()) restoreCurrent(kept);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex kept = currentIndex();
    QTableView::mouseMoveEvent(event);
    if (event->buttons() & Qt::LeftButton && takesRangeWithMouse()) restoreCurrent(kept);
}

bool TStringGrid::takesRangeWithMouse() const {
    return model_.HasOption(goRangeSelect) && !model_.HasOption(goEditing);
}

void TStringGrid::restoreCurrent(const QModelIndex& kept) {
    if (!kept.isValid() || currentIndex() == kept) return;
    // Back without scrolling to it: the view stays with the far end under the mouse.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(kept, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!passOverOtherButtons(*event)) QTableView::mouseDoubleClickEvent(event);
}

// A press that selected ends in a click wherever the mouse is let go; the view clicks only
// when the press and the release are on one cell, so a drag across rows is clicked here.
void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (passOverOtherButtons(*event)) return;
    QTableView::mouseReleaseEvent(event);
    const bool dragged = selectingFromPress_ && !clickedSincePress_;
    selectingFromPress_ = false;
    if (dragged && OnClick) OnClick();
}

// A notch of the wheel moves the current row by one, as Down and Up do, and the row comes into
// view; the rows do not scroll by themselves. A sideways turn scrolls sideways.
void TStringGrid::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QTableView::wheelEvent(event);
        return;
    }
    event->accept();
    wheelDelta_ += delta;
    for (; wheelDelta_ <= -kWheelStep; wheelDelta_ += kWheelStep)
        moveCurrentRow(1);
    for (; wheelDelta_ >= kWheelStep; wheelDelta_ -= kWheelStep)
        moveCurrentRow(-1);
}

// The current cell one row down (or up) in its column, selected alone; nothing past the first
// or the last row.
void TStringGrid::moveCurrentRow(int step) {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    const QModelIndex target = adapter_->index(current.row() + step, current.column());
    if (!target.isValid()) return;
    QItemSelectionModel::SelectionFlags command = QItemSelectionModel::ClearAndSelect;
    if (model_.HasOption(goRowSelect)) command |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(target, command);
    scrollTo(target);
    if (OnClick) OnClick();
}

// Shift extends a range from the current cell, but in a grid that edits, where a press moves
// the current cell alone; Ctrl picks nothing out one by one. A mouse action with a modifier
// that does nothing is one without it.
QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    if (event == nullptr) return QTableView::selectionCommand(index, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);  // NOLINT: by its type
            Qt::KeyboardModifiers idle = Qt::ControlModifier;
            if (model_.HasOption(goEditing)) idle |= Qt::ShiftModifier;
            const Qt::KeyboardModifiers modifiers = mouse.modifiers() & ~idle;
            QItemSelectionModel::SelectionFlags command;
            if (modifiers == mouse.modifiers()) {
                command = QTableView::selectionCommand(index, event);
            } else {
                const QMouseEvent plain(mouse.type(), mouse.position(), mouse.scenePosition(),
                                        mouse.globalPosition(), mouse.button(), mouse.buttons(),
                                        modifiers, mouse.pointingDevice());
                command = QTableView::selectionCommand(index, &plain);
            }
            // A plain press on a selected row starts a new range there, as on any other row:
            // the view would keep the selection for dragging the rows out, and a drag would
            // then add to the rows selected before.
            if (event->type() == QEvent::MouseButtonPress && index.isValid() &&
                command == QItemSelectionModel::NoUpdate &&
                !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
                command = QItemSelectionModel::ClearAndSelect;
                if (selectionBehavior() == SelectRows) command |= QItemSelectionModel::Rows;
            }
            return command;
        }
        default:
            break;
    }
    return QTableView::selectionCommand(index, event);
}

bool TStringGrid::DispatchKey(QChar& key) {
    if (OnKeyPress) OnKeyPress(key);
    return key != QChar(0);
}

void TStringGrid::FocusNextControl(bool next) {
    QWidget* candidate = this;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    } while (candidate != this &&
             (owns(candidate) || !candidate->isVisible() || !candidate->isEnabled() ||
              (candidate->focusPolicy() & Qt::TabFocus) == 0 || candidate->window() != window()));
    if (candidate != this) candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool TStringGrid::focusNextPrevChild(bool next) {
    FocusNextControl(next);
    return true;
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    QChar key = GridKeyChar(*event);
    // A grid that does not edit leaves Enter to the window's default button.
    if (key == u'\r' && !model_.HasOption(goEditing) && IsDialogKey(*this, key)) {
        event->ignore();
        return;
    }
    const QModelIndex current = currentIndex();
    const bool startsEditing = state() != EditingState && key.isPrint() && current.isValid() &&
                               (adapter_->flags(current) & Qt::ItemIsEditable);
    // A key that opens the editor reaches the hook through the editor.
    if (key != QChar(0) && !startsEditing) {
        const bool enter = key == u'\r';
        if (!DispatchKey(key) || enter) {
            event->accept();
            return;
        }
    }
    // There is no select-all: an action takes the current row, or the range the user drew.
    if (event->matches(QKeySequence::SelectAll)) {
        event->ignore();
        return;
    }
    // Selecting rows, the keys that move between columns move between rows, as in the class
    // library: Home and End to the first and last row, Left and Right to the previous and next.
    const int pressed = event->key();
    const bool rowKeys = model_.HasOption(goRowSelect) && current.isValid() &&
                         !(event->modifiers() & Qt::ControlModifier);
    if (rowKeys && (pressed == Qt::Key_Home || pressed == Qt::Key_End)) {
        const QModelIndex target = adapter_->index(
            pressed == Qt::Key_Home ? 0 : adapter_->rowCount() - 1, current.column());
        setCurrentIndex(target);
        scrollTo(target);
        event->accept();
    } else if (rowKeys && (pressed == Qt::Key_Left || pressed == Qt::Key_Right)) {
        QKeyEvent rowMove(QEvent::KeyPress, pressed == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                          event->modifiers());
        QTableView::keyPressEvent(&rowMove);
        event->setAccepted(rowMove.isAccepted());
    } else {
        QTableView::keyPressEvent(event);
    }
    if (currentIndex() != current && OnClick) OnClick();
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid()) return;
    model_.col_ = current.column();
    model_.row_ = current.row() + model_.FixedRows();
    if (model_.col_ < model_.FixedCols()) model_.col_ = model_.FixedCols();
}

void TStringGrid::selectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (syncing_) return;
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty()) return;
    const int fixedRows = model_.FixedRows();
    TGridRect rect{indexes.front().column(), indexes.front().row() + fixedRows,
                   indexes.front().column(), indexes.front().row() + fixedRows};
    for (const QModelIndex& index : indexes) {
        rect.Left = std::min(rect.Left, index.column());
        rect.Right = std::max(rect.Right, index.column());
        rect.Top = std::min(rect.Top, index.row() + fixedRows);
        rect.Bottom = std::max(rect.Bottom, index.row() + fixedRows);
    }
    model_.selection_ = rect;
}

void TStringGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (syncing_) return;
    const int top = rowAt(0);
    if (top >= 0) model_.topRow_ = top + model_.FixedRows();
}

void TStringGrid::GridRowCountChanged() {
    adapter_->SyncRows();
}

void TStringGrid::GridFixedRowsChanged() {
    adapter_->Reset();
    horizontalHeader()->setVisible(model_.FixedRows() > 0);
}

void TStringGrid::GridColCountChanged() {
    const bool wasSyncing = syncing_;
    syncing_ = true;
    adapter_->SyncCols();
    syncing_ = wasSyncing;
    GridLayoutChanged();
}

void TStringGrid::GridCellChanged(int col, int row) {
    adapter_->CellChanged(col, row);
}

void TStringGrid::GridLayoutChanged() {
    const bool wasSyncing = syncing_;
    syncing_ = true;
    for (int col = 0; col < model_.ColCount(); ++col) {
        const int width = model_.ColWidth(col);
        setColumnHidden(col, width == 0);
        if (width > 0) setColumnWidth(col, width);
    }
    verticalHeader()->setDefaultSectionSize(model_.DefaultRowHeight());
    horizontalHeader()->setSectionResizeMode(
        model_.HasOption(goColSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(model_.HasOption(goRowSizing) ? QHeaderView::Interactive
                                                                         : QHeaderView::Fixed);
    const bool rowSelect = model_.HasOption(goRowSelect);
    const SelectionBehavior behaviour = rowSelect ? SelectRows : SelectItems;
    const bool behaviourChanged = behaviour != selectionBehavior();
    setSelectionBehavior(behaviour);
    setSelectionMode(model_.HasOption(goRangeSelect) ? ContiguousSelection : SingleSelection);
    EditTriggers triggers = NoEditTriggers;
    if (model_.HasOption(goEditing) && !rowSelect) {
        triggers = DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked;
        if (model_.HasOption(goAlwaysShowEditor)) triggers |= CurrentChanged;
    }
    setEditTriggers(triggers);
    syncing_ = wasSyncing;
    // The view keeps what it selected under the old behaviour: a row or a cell.
    if (behaviourChanged) selectCursorBlock();
}

// Selects the model's block in the view, whole rows with row selection.
void TStringGrid::selectCursorBlock() {
    if (!selectionModel() || model_.RowCount() <= model_.FixedRows()) return;
    const TGridRect sel = model_.Selection();
    const int right = model_.HasOption(goRowSelect) ? model_.ColCount() - 1 : sel.Right;
    const int left = model_.HasOption(goRowSelect) ? 0 : sel.Left;
    const QItemSelection block(adapter_->index(adapter_->ViewRow(sel.Top), left),
                               adapter_->index(adapter_->ViewRow(sel.Bottom), right));
    const bool wasSyncing = std::exchange(syncing_, true);
    selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
    syncing_ = wasSyncing;
}

void TStringGrid::GridCursorChanged() {
    if (model_.RowCount() <= model_.FixedRows()) return;
    syncing_ = true;
    const QModelIndex current = adapter_->index(adapter_->ViewRow(model_.Row()), model_.Col());
    if (current != currentIndex()) setCurrentIndex(current);
    selectCursorBlock();
    // The top row goes to the top; sideways the view only moves as far as the current cell
    // needs (scrolling to the top would also make the cell's column the leftmost one).
    const int left = horizontalScrollBar()->value();
    scrollTo(adapter_->index(adapter_->ViewRow(model_.TopRow()), model_.Col()), PositionAtTop);
    horizontalScrollBar()->setValue(left);
    // A hidden view has no final size yet: bringing the cell into a view that narrow would leave
    // the grid scrolled sideways once it is shown.
    if (current.isValid() && isVisible()) scrollTo(current, EnsureVisible);
    syncing_ = false;
}

}  // namespace yb
