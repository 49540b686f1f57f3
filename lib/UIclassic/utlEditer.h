#pragma once

// In-place editors: the text editor a grid shows over its current cell, the editor with an
// ellipsis button or a pick list, and the pick list's drop-down. They reach their owner only
// through a view (IgaGridView); without one they are ordinary edit boxes.

#include "lib/UIclassic/core/utlGridGeometry.h"
#include "lib/UIclassic/utlGridsIntf.h"

#include <QLineEdit>
#include <QListWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QKeyEvent;
class QMenu;

namespace yb {

// The character a key event types, as the platform's character message would carry it
// (Enter '\r', Backspace '\b', Tab '\t', Esc 27); null for keys that type nothing and for
// shortcuts.
QChar TypedChar(const QKeyEvent* event);

class TgaByteLimit;
class TgaPopupListbox;

class TgaInplaceEdit : public QLineEdit {
public:
    explicit TgaInplaceEdit(QWidget* parent = nullptr);
    ~TgaInplaceEdit() override;
    TgaInplaceEdit(const TgaInplaceEdit&) = delete;
    TgaInplaceEdit& operator=(const TgaInplaceEdit&) = delete;

    // Reloads mask, text and maximum length of the bound cell from the view.
    virtual void UpdateContents();

    // Shows the editor on a rectangle of its parent; an empty one hides it.
    void MoveTo(const QRect& rect, bool redraw);
    // Hides the editor; an attached editor that had the focus hands it to its owner.
    void Hide();
    // The caret after the last character, nothing selected.
    void CaretToEnd();
    // Time stamp (ms) of the owner's last left press; a press within the double-click time
    // after it counts as a double click.
    void SetClickTime(std::uint64_t time) { clickTime_ = time; }
    std::uint64_t ClickTime() const { return clickTime_; }

    IgaGridViewPtr GetView();
    void SetView(IgaGridViewPtr view);
    bool IsAttached() { return GetView()->IsAttached(); }

    // 0: no limit; -1: no limit and no modifying; else the most GBK bytes the text may take.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    // Whether cutting, pasting and typing may change the text.
    bool MayModify();

    // A character typed to the owner while the editor was hidden: the editor's own character
    // rules apply and it goes into the text.
    void TypeCharacter(QChar ch);
    // The owner's gesture was cancelled.
    virtual void CancelMode() {}

protected:
    virtual void BoundsChanged();
    virtual IgaGridViewPtr GetDefaultView();

    // The character step of a key; answers the character that is left (null: consumed).
    QChar KeyPressStep(QChar ch, bool offerToOwner);
    // The context menu; cut, paste and delete only when the editor may modify.
    std::unique_ptr<QMenu> CreateContextMenu();

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::uint64_t clickTime_ = 0;
    IgaGridViewPtr view_;
    int maxLength_ = 0;
    TgaByteLimit* limit_;  // owned as a child object
};

// The drop-down of a pick list: a frameless tool window that never takes the keyboard; keys
// reach it through its editor.
class TgaPopupListbox : public QListWidget {
public:
    explicit TgaPopupListbox(QWidget* parent = nullptr);

    // Tells the owner to close, accepting when true.
    std::function<void(bool)> OnCloseUp;
    // The clock of the incremental search, in ms.
    static std::int64_t TickCount();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TgaListSearch search_;
};

class TgaInplaceEditList : public TgaInplaceEdit {
public:
    explicit TgaInplaceEditList(QWidget* parent = nullptr);
    ~TgaInplaceEditList() override;

    // Events.
    std::function<void(TgaInplaceEditList&)> OnEditButtonClick;
    std::function<void(int column, int row, QStringList& items)> OnGetPickListItems;

    int DropDownRows() const { return dropDownRows_; }
    void SetDropDownRows(int value) { dropDownRows_ = value; }
    int EditStyle() const { return editStyle_; }
    void SetEditStyle(int value);
    bool ListVisible() const { return listVisible_; }
    TgaPopupListbox* PickList();
    QListWidget* ActiveList() const { return activeList_; }
    // The button inside the editor; empty without one.
    QRect ButtonRect() const;

    void UpdateContents() override;
    void CancelMode() override { CloseUp(false); }

    virtual void CloseUp(bool accept);
    virtual void LoadPickListItems();
    virtual void DropDown();

protected:
    // A list of a derived editor takes the pick list's place while the editor is bound.
    void SetActiveList(QListWidget* list) { activeList_ = list; }
    virtual void HandleDropDownKeys(int& key, Qt::KeyboardModifiers shift);
    virtual void ClickEditButton();

    void BoundsChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Draws the button over the edit when it has the focus.
    void PaintButton();
    void TrackButton(const QPoint& point);
    void StopTracking();
    // Puts a chosen value into the text and hands it to the owner.
    void TakeValue(const QString& value);
    bool OwnsWidget(const QObject* object) const;

    QListWidget* activeList_ = nullptr;
    int buttonWidth_;
    int dropDownRows_ = 0;
    int editStyle_ = 0;
    bool listVisible_ = false;
    std::unique_ptr<TgaPopupListbox> pickList_;
    bool itemsLoaded_ = false;
    bool pressed_ = false;
    bool tracking_ = false;
};

}  // namespace yb
