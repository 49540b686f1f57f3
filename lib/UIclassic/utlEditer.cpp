/*
 * In-place cell editors built on QLineEdit and QListWidget. TgaInplaceEdit reaches its owner only
 * through a view, falling back to a default view when none is set, and caps the text by GBK bytes
 * with a validator. A key goes through RouteEditorKey when attached, then KeyPressStep, which lets
 * the owner veto characters, then QLineEdit. TgaInplaceEditList adds a button, where style 1 draws
 * dots and calls OnEditButtonClick and style 2 drops down a TgaPopupListbox. While the list is
 * open, an application-wide event filter closes it on an outside press, and an accepted choice
 * goes back to the view through TakeValue.
 */
#include "lib/UIclassic/utlEditer.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/win/Clock.h"
#include "platform/win/GbkCodec.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace yb {

// Refuses an edit whose text would take more GBK bytes than the limit (0: no limit), as the
// field sizes the limit comes from count bytes.
class TgaByteLimit : public QValidator {
public:
    explicit TgaByteLimit(QObject* parent) : QValidator(parent) {}
    // Most GBK bytes allowed. The test requires Limit > 0, so 0 accepts any text; SetMaxLength
    // clamps negative values to 0.
    int Limit = 0;
    State validate(QString& input, int& /*pos*/) const override {
        // For example, with Limit 4, two CJK characters take 4 GBK bytes and pass, while a third
        // makes 6 and is Invalid, so QLineEdit refuses that keystroke or paste.
        return Limit > 0 && toGbk(input).size() > Limit ? Invalid : Acceptable;
    }
};

namespace {

// Field order is shift, control, alt; the Meta modifier is not carried.
TgaShift ShiftOf(Qt::KeyboardModifiers modifiers) {
    return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier),
            modifiers.testFlag(Qt::AltModifier)};
}

}  // namespace

// The named keys are mapped before any modifier test, so Ctrl+Enter still yields '\r' and
// Shift+Tab yields '\t'.
QChar TypedChar(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return u'\r';
        case Qt::Key_Backspace:
            return u'\b';
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return u'\t';
        case Qt::Key_Escape:
            return QChar(0x1B);
        default:
            break;
    }
    const QString text = event->text();
    // Anything other than exactly one character, such as composed multi-character input, or any
    // Ctrl, Alt or Meta chord, types nothing.
    if (text.size() != 1 ||
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    // Delete's text is the control character 0x7F: a key, not a typed character.
    return text.at(0) >= u' ' && text.at(0) != QChar(0x7F) ? text.at(0) : QChar();
}

namespace {

// Right and Bottom are exclusive, so Left 10 and Right 30 give a width of 20. An empty TgaRect
// becomes a null QRect, which MoveTo treats as hide.
QRect ToQRect(const TgaRect& r) {
    if (r.IsEmpty()) return {};
    return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

}  // namespace

// --- Text editor ------------------------------------------------------------------------------

TgaInplaceEdit::TgaInplaceEdit(QWidget* parent)
    : QLineEdit(parent), limit_(new TgaByteLimit(this)) {
    // A validator covers every edit path (typing, pasting, cutting), so the byte limit holds
    // however the text changes.
    setValidator(limit_);
    // QLineEdit's own character cap is set high, so the byte validator decides the length rather
    // than a character count.
    setMaxLength(32767);
}

TgaInplaceEdit::~TgaInplaceEdit() = default;

// GetView falls back to this, so every caller of GetView can dereference the result without a null
// check.
IgaGridViewPtr TgaInplaceEdit::GetDefaultView() {
    return std::make_shared<TgaEmptyGridView>();
}

IgaGridViewPtr TgaInplaceEdit::GetView() {
    // Created lazily through the virtual GetDefaultView, so a derived editor can supply its own
    // fallback.
    if (!view_) SetView(GetDefaultView());
    return view_;
}

void TgaInplaceEdit::SetView(IgaGridViewPtr view) {
    // Passing the same pointer again leaves frame and focus policy untouched.
    if (view == view_) return;
    view_ = std::move(view);
    // A free-standing editor looks and tabs like an edit box; an attached one is part of
    // its owner.
    const bool attached = view_ && view_->IsAttached();
    setFrame(!attached);
    // ClickFocus keeps Tab focus chains from landing on an attached editor; the user reaches it
    // through the owner.
    setFocusPolicy(attached ? Qt::ClickFocus : Qt::StrongFocus);
}

void TgaInplaceEdit::SetMaxLength(int value) {
    maxLength_ = value;
    // -1 gives a validator limit of 0, so nothing is checked; the negative value stays in
    // maxLength_ for MaxLength().
    limit_->Limit = std::max(value, 0);
}

bool TgaInplaceEdit::MayModify() {
    const IgaGridViewPtr view = GetView();
    // A detached editor may always modify. An attached one asks the owner each time, which may
    // start editing the record.
    return !view->IsAttached() || view->CanEditorModify();
}

void TgaInplaceEdit::UpdateContents() {
    const IgaGridViewPtr view = GetView();
    const int column = view->Column();
    const int row = view->Row();
    // Clearing before setting the mask keeps the previous cell's text from being reformatted
    // against the new mask.
    setText(QString());
    setInputMask(view->GetEditorMask(column, row));
    setText(view->GetEditorText(column, row));
    SetMaxLength(view->GetEditorMaxLength());
}

void TgaInplaceEdit::BoundsChanged() {
    // The text starts 2 pixels in from the left, top and right edges.
    setTextMargins(2, 2, 2, 0);
}

void TgaInplaceEdit::MoveTo(const QRect& rect, bool redraw) {
    if (rect.isEmpty()) {
        Hide();
        return;
    }
    // An editor that was hidden is always repainted once it is shown.
    redraw = redraw || !isVisible();
    setGeometry(rect);
    if (!isVisible()) show();
    // Margins are reapplied after every geometry change, as the derived version depends on the
    // height and focus.
    BoundsChanged();
    if (redraw) update();
    const IgaGridViewPtr view = GetView();
    // The editor takes the focus only when the owner is focused, so moving an editor does not
    // steal focus from elsewhere.
    if (view->IsAttached() && view->Focused()) setFocus(Qt::OtherFocusReason);
}

void TgaInplaceEdit::Hide() {
    const IgaGridViewPtr view = GetView();
    // The owner takes the focus first, so hiding does not pass it down the focus chain.
    if (view->IsAttached() && hasFocus() && view->Handle() != nullptr)
        view->Handle()->setFocus(Qt::OtherFocusReason);
    hide();
}

void TgaInplaceEdit::CaretToEnd() {
    deselect();
    setCursorPosition(static_cast<int>(text().size()));
}

// Order matters: the owner sees the character first, then may refuse a printable one. Backspace,
// Ctrl+V (0x16), Ctrl+X (0x18) and printable characters are dropped when MayModify is false. Tab
// and Esc are always consumed here, and the owner handles them through its key routing.
QChar TgaInplaceEdit::KeyPressStep(QChar ch, bool offerToOwner) {
    const IgaGridViewPtr view = GetView();
    if (offerToOwner) view->KeyPress(ch);
    if (ch >= u' ' && !view->CanEditorAcceptKey(ch)) {
        ch = QChar();
        QApplication::beep();
    }
    if ((ch == u'\b' || ch == QChar(0x16) || ch == QChar(0x18) || ch >= u' ') && !MayModify())
        ch = QChar();
    if (ch == u'\t' || ch == QChar(0x1B)) ch = QChar();
    if (ch == u'\r') {
        // Enter goes between everything selected and the caret at the end.
        if (hasSelectedText() && selectedText().size() == text().size())
            CaretToEnd();
        else
            selectAll();
        ch = QChar();
    }
    return ch;
}

void TgaInplaceEdit::TypeCharacter(QChar ch) {
    // The character came from the owner, so it is not offered back to it.
    ch = KeyPressStep(ch, false);
    if (ch.isNull()) return;
    // Backspace keeps its key code so QLineEdit deletes. Other characters travel only as text,
    // which QLineEdit inserts.
    QKeyEvent typed(QEvent::KeyPress, ch == u'\b' ? Qt::Key_Backspace : Qt::Key_unknown,
                    Qt::NoModifier, QString(ch));
    QLineEdit::keyPressEvent(&typed);
}

void TgaInplaceEdit::keyPressEvent(QKeyEvent* event) {
    RunGuarded([&] {
        int key = event->key();
        Qt::KeyboardModifiers shift = event->modifiers();
        // Backtab is treated as Shift+Tab, so routing sees a single Tab key.
        if (key == Qt::Key_Backtab) {
            key = Qt::Key_Tab;
            shift |= Qt::ShiftModifier;
        }
        const IgaGridViewPtr view = GetView();
        // Accepted up front, so the key stays here unless a later step ignores it, as for Esc on a
        // detached editor.
        event->accept();
        if (view->IsAttached()) {
            // Asking whether the editor may modify starts editing the record: only the keys
            // that change the text by themselves ask.
            const bool asksModify = (key == Qt::Key_Insert && shift == Qt::ShiftModifier) ||
                                    (key == Qt::Key_Delete && !shift.testFlag(Qt::ControlModifier));
            const TgaEditorKeyRoute route = RouteEditorKey(
                {key, ShiftOf(shift), cursorPosition(), static_cast<int>(text().size()),
                 static_cast<int>(selectedText().size()), view->MovesWithEditor(),
                 asksModify && view->CanEditorModify()});
            // Grid keys, such as moving between cells, go wholly to the owner; Cleared keys are
            // dropped.
            if (route == TgaEditorKeyRoute::Grid) {
                view->KeyDown(key, shift);
                return;
            }
            if (route == TgaEditorKeyRoute::Cleared) return;
            view->FireKeyDownEvent(key, shift);
            // A key of zero after FireKeyDownEvent means the owner's handler consumed it.
            if (key == 0) return;
        }
        // Keys the edit leaves alone go no further than an attached editor.
        const bool keep = view->IsAttached();
        // Cutting and pasting change the text as typing does. Ctrl+V and Ctrl+X are typed
        // control characters that go through the character step, so the owner may clear them.
        const bool ctrlOnly = shift == Qt::ControlModifier;
        if (ctrlOnly && (key == Qt::Key_V || key == Qt::Key_X)) {
            if (KeyPressStep(QChar(key == Qt::Key_V ? 0x16 : 0x18), view->IsAttached()).isNull())
                return;
        } else if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) &&
                   !MayModify()) {
            return;
        }
        const QChar typed = TypedChar(event);
        if (!typed.isNull()) {
            const QChar left = KeyPressStep(typed, view->IsAttached());
            if (left.isNull()) {
                // Esc in a detached editor is ignored, so it propagates to the parent widget.
                if (typed == QChar(0x1B) && !view->IsAttached()) event->ignore();
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
        if (keep) event->accept();
    });
}

void TgaInplaceEdit::keyReleaseEvent(QKeyEvent* event) {
    RunGuarded([&] {
        const IgaGridViewPtr view = GetView();
        // Detached, the edit handles its own release. Attached, only the owner's KeyUp sees it.
        if (!view->IsAttached()) {
            QLineEdit::keyReleaseEvent(event);
            return;
        }
        int key = event->key();
        view->KeyUp(key, event->modifiers());
    });
}

void TgaInplaceEdit::mousePressEvent(QMouseEvent* event) {
    RunGuarded([&] {
        // The owner's press on the cell and this one make a double click together.
        if (event->button() == Qt::LeftButton && clickTime_ != 0 &&
            event->timestamp() >= clickTime_ &&
            event->timestamp() - clickTime_ <
                static_cast<std::uint64_t>(QApplication::doubleClickInterval())) {
            clickTime_ = 0;
            mouseDoubleClickEvent(event);
            return;
        }
        QLineEdit::mousePressEvent(event);
    });
}

void TgaInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    RunGuarded([&] {
        const IgaGridViewPtr view = GetView();
        if (view->IsAttached())
            view->DoubleClick();
        else
            QLineEdit::mouseDoubleClickEvent(event);
    });
}

// The wheel always goes to the owner's window procedure and is accepted, so it never scrolls a
// parent.
void TgaInplaceEdit::wheelEvent(QWheelEvent* event) {
    RunGuarded([&] { GetView()->WindowProc(event); });
    event->accept();
}

void TgaInplaceEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    RunGuarded([&] { BoundsChanged(); });
}

std::unique_ptr<QMenu> TgaInplaceEdit::CreateContextMenu() {
    // The caller owns the returned menu.
    if (MayModify()) return std::unique_ptr<QMenu>(createStandardContextMenu());
    // A read-only edit's menu has no entries that change the text.
    const bool readOnly = isReadOnly();
    // The read-only flag is set only for as long as QLineEdit builds its menu, so the menu omits
    // editing entries; the editor's own flag is restored at once.
    setReadOnly(true);
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    setReadOnly(readOnly);
    return menu;
}

void TgaInplaceEdit::contextMenuEvent(QContextMenuEvent* event) {
    RunGuarded([&] {
        const std::unique_ptr<QMenu> menu = CreateContextMenu();
        menu->exec(event->globalPos());
    });
}

bool TgaInplaceEdit::focusNextPrevChild(bool next) {
    // Attached, Tab moves between the owner's cells, not to the next control.
    if (GetView()->IsAttached()) return false;
    return QLineEdit::focusNextPrevChild(next);
}

// --- Drop-down list ---------------------------------------------------------------------------

TgaPopupListbox::TgaPopupListbox(QWidget* parent) : QListWidget(parent) {
    // A tool-tip window is one no platform activates on showing, so the editor keeps the
    // keyboard while the list is open.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // Uniform item sizes let sizeHintForRow(0) in DropDown stand for every row.
    setUniformItemSizes(true);
    // No horizontal bar is needed, because DropDown widens the list to its longest item.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

std::int64_t TgaPopupListbox::TickCount() {
    // Treats Now().Value as days, scaling by 86,400,000 ms per day.
    return std::llround(Now().Value * 86'400'000.0);
}

void TgaPopupListbox::keyPressEvent(QKeyEvent* event) {
    RunGuarded([&] {
        const QChar ch = TypedChar(event);
        // Backspace and Esc reset the incremental search rather than closing the list. The editor
        // handles closing before it forwards keys.
        if (ch == u'\b' || ch == QChar(0x1B)) {
            search_.Text.clear();
            event->accept();
            return;
        }
        if (ch >= u' ') {
            QStringList items;
            items.reserve(count());
            for (int i = 0; i < count(); ++i)
                items.append(item(i)->text());
            // The search gets every item's text and the current time. A negative answer leaves the
            // current row unchanged.
            const int found = ListSearchKey(search_, ch, TickCount(), items);
            if (found >= 0) setCurrentRow(found);
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    });
}

void TgaPopupListbox::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first, so the selection is updated before the owner reads the current
    // item. A release outside the viewport closes without accepting.
    QListWidget::mouseReleaseEvent(event);
    RunGuarded([&] {
        if (OnCloseUp) OnCloseUp(viewport()->rect().contains(event->position().toPoint()));
    });
}

// --- Editor with a button or a pick list ------------------------------------------------------

TgaInplaceEditList::TgaInplaceEditList(QWidget* parent)
    : TgaInplaceEdit(parent), buttonWidth_(style()->pixelMetric(QStyle::PM_ScrollBarExtent)) {
    // Tracking without a pressed button lets mouseMoveEvent switch the cursor over the button.
    setMouseTracking(true);
}

TgaInplaceEditList::~TgaInplaceEditList() {
    // The application filter is only installed while the list is open, so it is removed only then.
    if (listVisible_) qApp->removeEventFilter(this);
}

void TgaInplaceEditList::SetEditStyle(int value) {
    if (value == editStyle_) return;
    editStyle_ = value;
    BoundsChanged();
    update();
}

TgaPopupListbox* TgaInplaceEditList::PickList() {
    // Created once and parented to the editor; its close request is routed to CloseUp.
    if (!pickList_) {
        pickList_ = std::make_unique<TgaPopupListbox>(this);
        pickList_->OnCloseUp = [this](bool accept) { CloseUp(accept); };
    }
    return pickList_.get();
}

QRect TgaInplaceEditList::ButtonRect() const {
    return ToQRect(EditButtonRect(width(), height(), editStyle_, isReadOnly(), isRightToLeft(),
                                  hasFrame(), buttonWidth_));
}

void TgaInplaceEditList::UpdateContents() {
    // Resetting the active list and the loaded flag makes the next drop-down ask for the new
    // cell's items. A detached editor keeps whatever style was set.
    activeList_ = nullptr;
    itemsLoaded_ = false;
    const IgaGridViewPtr view = GetView();
    if (view->IsAttached()) SetEditStyle(view->GetEditorStyle(view->Column(), view->Row()));
    if (editStyle_ == 2) activeList_ = PickList();
    TgaInplaceEdit::UpdateContents();
}

void TgaInplaceEditList::BoundsChanged() {
    TgaInplaceEdit::BoundsChanged();
    // The button is only drawn while focused, so space is reserved only then.
    if (editStyle_ == 0 || !hasFocus()) return;
    // The text keeps clear of the button.
    const QMargins m = textMargins();
    if (isRightToLeft())
        setTextMargins(m.left() + buttonWidth_ - 2, m.top(), m.right(), m.bottom());
    else
        setTextMargins(m.left(), m.top(), m.right() + (editStyle_ == 1 ? height() : buttonWidth_),
                       m.bottom());
}

void TgaInplaceEditList::paintEvent(QPaintEvent* event) {
    TgaInplaceEdit::paintEvent(event);
    RunGuarded([&] { PaintButton(); });
}

void TgaInplaceEditList::PaintButton() {
    // The button is drawn only on a focused, writable editor whose style is 1 or 2, matching the
    // margins BoundsChanged reserves.
    if (isReadOnly() || editStyle_ == 0 || !hasFocus()) return;
    const QRect button = ButtonRect();
    if (button.isEmpty()) return;
    QPainter painter(this);
    QStyleOptionButton panel;
    panel.initFrom(this);
    panel.rect = button;
    panel.state |= pressed_ ? QStyle::State_Sunken : QStyle::State_Raised;
    if (editStyle_ == 1) {
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &panel, &painter, this);
        // Three square dots, the middle one centred.
        const int dot = button.width() <= 7 ? 1 : button.width() / 8;
        // A pressed button offsets the dots by one pixel, down and right.
        const int shift = pressed_ ? 1 : 0;
        const QPoint centre = button.center();
        for (int i = -1; i <= 1; ++i)
            painter.fillRect(centre.x() - dot / 2 + i * 2 * dot + shift,
                             centre.y() - dot / 2 + shift, dot, dot, Qt::black);
    } else {
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &panel, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = button.adjusted(3, 3, -3, -3);
        // The arrow is greyed when there is no list to drop down.
        if (activeList_ == nullptr) arrow.state &= ~QStyle::State_Enabled;
        if (pressed_) arrow.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    }
}

// Sets key to 0 when the key is consumed. Alt+Up or Alt+Down toggles the list; with the list open,
// Enter accepts and Esc cancels.
void TgaInplaceEditList::HandleDropDownKeys(int& key, Qt::KeyboardModifiers shift) {
    const bool alt = shift.testFlag(Qt::AltModifier);
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (alt) {
                if (listVisible_)
                    CloseUp(true);
                else
                    DropDown();
                key = 0;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            if (listVisible_ && !alt) {
                CloseUp(key != Qt::Key_Escape);
                key = 0;
            }
            break;
        default:
            break;
    }
}

void TgaInplaceEditList::ClickEditButton() {
    if (OnEditButtonClick) OnEditButtonClick(*this);
}

void TgaInplaceEditList::keyPressEvent(QKeyEvent* event) {
    RunGuarded([&] {
        int key = event->key();
        if (editStyle_ == 2) {
            HandleDropDownKeys(key, event->modifiers());
            if (key == 0) {
                event->accept();
                return;
            }
            if (listVisible_ && activeList_ != nullptr) {
                // While open, other keys go to the list, so arrows move its selection and typed
                // characters search it.
                QCoreApplication::sendEvent(activeList_, event);
                event->accept();
                return;
            }
        }
        // Ctrl+Enter stands for clicking the ellipsis button.
        if (editStyle_ == 1 && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            event->modifiers().testFlag(Qt::ControlModifier)) {
            ClickEditButton();
            event->accept();
            return;
        }
        TgaInplaceEdit::keyPressEvent(event);
    });
}

void TgaInplaceEditList::TrackButton(const QPoint& point) {
    const bool over = ButtonRect().contains(point);
    // pressed_ follows whether the pointer is over the button, and only the button area is
    // repainted.
    if (over != pressed_) {
        pressed_ = over;
        update(ButtonRect());
    }
}

void TgaInplaceEditList::StopTracking() {
    if (!tracking_) return;
    // (-1,-1) lies outside any button, so pressed_ is cleared.
    TrackButton({-1, -1});
    tracking_ = false;
}

void TgaInplaceEditList::mousePressEvent(QMouseEvent* event) {
    RunGuarded([&] {
        const QPoint point = event->position().toPoint();
        if (event->button() == Qt::LeftButton && editStyle_ != 0 && ButtonRect().contains(point)) {
            // A press on the button while the list is open closes it unaccepted. Otherwise it
            // starts tracking and, for a list style, drops the list down.
            if (listVisible_) {
                CloseUp(false);
            } else {
                tracking_ = true;
                TrackButton(point);
                if (activeList_ != nullptr) DropDown();
            }
            event->accept();
            return;
        }
        TgaInplaceEdit::mousePressEvent(event);
    });
}

void TgaInplaceEditList::mouseMoveEvent(QMouseEvent* event) {
    RunGuarded([&] {
        const QPoint point = event->position().toPoint();
        setCursor(editStyle_ != 0 && ButtonRect().contains(point) ? Qt::ArrowCursor
                                                                  : Qt::IBeamCursor);
        if (!tracking_) {
            TgaInplaceEdit::mouseMoveEvent(event);
            return;
        }
        TrackButton(point);
        // Dragging from the button into the open list hands the press over, so the drag continues
        // inside the list and the release there closes it through OnCloseUp.
        if (listVisible_ && activeList_ != nullptr) {
            const QPoint global = event->globalPosition().toPoint();
            QWidget* port = activeList_->viewport();
            const QPoint inList = port->mapFromGlobal(global);
            if (port->rect().contains(inList)) {
                // The press goes on in the list.
                StopTracking();
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(inList), QPointF(global),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(port, &press);
            }
        }
    });
}

void TgaInplaceEditList::mouseReleaseEvent(QMouseEvent* event) {
    RunGuarded([&] {
        if (tracking_) TrackButton(event->position().toPoint());
        // Read before StopTracking clears pressed_, so a release over the button still counts as a
        // click.
        const bool wasPressed = pressed_;
        StopTracking();
        if (event->button() == Qt::LeftButton && editStyle_ == 1 && wasPressed) {
            ClickEditButton();
            return;
        }
        TgaInplaceEdit::mouseReleaseEvent(event);
    });
}

void TgaInplaceEditList::mouseDoubleClickEvent(QMouseEvent* event) {
    RunGuarded([&] {
        // A double click on the button does nothing more, because its presses already acted.
        if (editStyle_ != 0 && ButtonRect().contains(event->position().toPoint())) return;
        switch (editStyle_) {
            case 1:
                ClickEditButton();
                break;
            case 2: {
                LoadPickListItems();
                if (activeList_ == nullptr || activeList_->count() == 0) break;
                QStringList items;
                for (int i = 0; i < activeList_->count(); ++i)
                    items.append(activeList_->item(i)->text());
                // Style 2 cycles through the pick list: each double click takes the item
                // NextPickItem chooses from the current text.
                const int next = NextPickItem(items, text());
                activeList_->setCurrentRow(next);
                TakeValue(items[next]);
                selectAll();
                break;
            }
            default:
                TgaInplaceEdit::mouseDoubleClickEvent(event);
                break;
        }
    });
}

void TgaInplaceEditList::TakeValue(const QString& value) {
    // An editor that may not modify takes no value from its list either.
    if (!MayModify()) return;
    setText(value);
    const IgaGridViewPtr view = GetView();
    // The owner gets the value here; the editor holds nothing more to write back.
    setModified(false);
    view->SetEditorText(view->Column(), view->Row(), value);
}

void TgaInplaceEditList::LoadPickListItems() {
    // Items are loaded only for the editor's own pick list, and once per binding. With no handler,
    // the list keeps its previous items.
    if (itemsLoaded_ || activeList_ != PickList()) return;
    QStringList items;
    if (OnGetPickListItems) {
        const IgaGridViewPtr view = GetView();
        OnGetPickListItems(view->Column(), view->Row(), items);
        pickList_->clear();
        pickList_->addItems(items);
    }
    // With no items, the flag stays false, so the next drop-down asks again.
    itemsLoaded_ = pickList_->count() > 0;
}

void TgaInplaceEditList::DropDown() {
    if (listVisible_ || activeList_ == nullptr) return;
    QListWidget* list = activeList_;
    if (list == pickList_.get()) {
        LoadPickListItems();
        // The list takes the editor's base colour and font so it matches the text.
        QPalette pal = list->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Base));
        list->setPalette(pal);
        list->setFont(font());
    }
    // An empty list falls back to the font height, so DropDownHeight still gets a row size.
    const int itemHeight = list->count() > 0 ? list->sizeHintForRow(0) : fontMetrics().height();
    const int height = DropDownHeight(list->count(), dropDownRows_, itemHeight);
    // The one equal to the text is chosen; none for an empty text.
    list->setCurrentRow(-1);
    if (!text().isEmpty())
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text()) {
                list->setCurrentRow(i);
                break;
            }
    // The list is at least as wide as the editor and widens to the longest item plus 8 pixels.
    int width = this->width();
    const QFontMetrics metrics(list->font());
    for (int i = 0; i < list->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(list->item(i)->text()) + 8);
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const QScreen* screen = this->screen();
    const int screenBottom =
        screen != nullptr ? screen->availableGeometry().bottom() + 1 : topLeft.y() + 10000;
    // DropDownTop chooses between below the editor and above it, from the list height and the
    // screen bottom.
    const int top = DropDownTop(topLeft.y(), topLeft.y() + this->height(), height, screenBottom);
    // Reparenting keeps the list's window flags, so it stays a tool window.
    if (list->parentWidget() != this) list->setParent(this, list->windowFlags());
    list->setGeometry(topLeft.x(), top, width, height);
    list->show();
    listVisible_ = true;
    // The application-wide filter lets outside presses close the list; CloseUp removes it.
    qApp->installEventFilter(this);
    update();
    // The focus stays on the editor, so keys arrive here and are forwarded to the list.
    setFocus(Qt::OtherFocusReason);
}

void TgaInplaceEditList::CloseUp(bool accept) {
    if (!listVisible_ || activeList_ == nullptr) return;
    QListWidget* list = activeList_;
    // Any mouse grab, such as the list's during a drag, is released so the hidden list no longer
    // captures the mouse.
    if (QWidget::mouseGrabber() != nullptr) QWidget::mouseGrabber()->releaseMouse();
    QString value;
    const bool selected = list->currentItem() != nullptr && list->currentItem()->isSelected();
    if (selected) value = list->currentItem()->text();
    list->hide();
    listVisible_ = false;
    qApp->removeEventFilter(this);
    update();
    // The value is taken only when accepted, an item is selected, and it differs from the text,
    // which avoids a write-back with no effect.
    if (accept && selected && value != text()) TakeValue(value);
}

bool TgaInplaceEditList::OwnsWidget(const QObject* object) const {
    // Walks the parent chain. The activeList_ test covers a derived editor's list, which DropDown
    // does not reparent before this check.
    for (; object != nullptr; object = object->parent())
        if (object == this || object == activeList_) return true;
    return false;
}

bool TgaInplaceEditList::eventFilter(QObject* watched, QEvent* event) {
    // A press anywhere else, or the program losing the front, closes the list unaccepted.
    if (listVisible_ && (event->type() == QEvent::ApplicationDeactivate ||
                         ((event->type() == QEvent::MouseButtonPress ||
                           event->type() == QEvent::MouseButtonDblClick) &&
                          watched->isWidgetType() && !OwnsWidget(watched))))
        RunGuarded([&] { CloseUp(false); });
    // The filter never consumes events; it only closes the list.
    return TgaInplaceEdit::eventFilter(watched, event);
}

void TgaInplaceEditList::focusInEvent(QFocusEvent* event) {
    TgaInplaceEdit::focusInEvent(event);
    RunGuarded([&] {
        // Gaining the focus makes room for the button and draws it.
        BoundsChanged();
        update();
    });
}

void TgaInplaceEditList::focusOutEvent(QFocusEvent* event) {
    TgaInplaceEdit::focusOutEvent(event);
    RunGuarded([&] {
        BoundsChanged();
        // Losing the focus closes an open list without taking its value.
        CloseUp(false);
        update();
    });
}

}  // namespace yb
