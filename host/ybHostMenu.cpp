/*
 * Implements the C menu-item interface over Qt menus. Each THostMenuItem holds a record whose
 * first member is the interface and whose second points back to the item, so every vtable function
 * recovers the item with From and forwards to a member. The root wraps a menu of the host. AddItem
 * puts a QAction into the parent's menu, first giving an action parent a QMenu of its own so it
 * becomes a submenu head. Children live in their parent's items_, so counting is off and Clear or
 * destruction deletes a subtree.
 */
#include "host/ybHostMenu.h"

#include "platform/win/GbkCodec.h"

#include <QAction>
#include <QMenu>

#include <cstring>

namespace yb {

namespace {

// Answers 0 and self only for the menu-item IID, adding no reference since counting is off; a null
// or other iid gives 1 and null.
int32_t queryInterface(IybMenuItem* self, const TybGuid* iid, void** object) {
    static const TybGuid menuItemIid = YB_IID_IYBMENUITEM;
    if (iid && std::memcmp(iid, &menuItemIid, sizeof(TybGuid)) == 0) {
        *object = self;
        return 0;
    }
    *object = nullptr;
    return 1;
}

// Serves both AddRef and Release: items are freed by their parent's items_, never by a count.
uint32_t noCount(IybMenuItem*) {
    return 1;
}

// The child stays owned by self's items_; the caller's later Release is noCount, so nothing frees
// it early.
IybMenuItem* addItem(IybMenuItem* self) {
    return THostMenuItem::From(self)->AddItem()->Intf();
}

int32_t getCount(IybMenuItem* self) {
    return THostMenuItem::From(self)->Count();
}

IybMenuItem* getItem(IybMenuItem* self, int32_t index) {
    THostMenuItem* item = THostMenuItem::From(self)->Item(index);
    return item ? item->Intf() : nullptr;
}

// A null caption becomes an empty byte array, the contract's empty text.
void setCaption(IybMenuItem* self, const char* caption) {
    THostMenuItem::From(self)->SetCaption(caption ? QByteArray(caption) : QByteArray());
}

void setOnClick(IybMenuItem* self, TybMenuClickProc onClick) {
    THostMenuItem::From(self)->SetOnClick(onClick);
}

// Points into caption_, so it is valid until the next SetCaption on this item; empty before any
// caption.
const char* getCaption(IybMenuItem* self) {
    return THostMenuItem::From(self)->Caption().constData();
}

void setEnabled(IybMenuItem* self, int32_t enabled) {
    THostMenuItem::From(self)->SetEnabled(enabled != 0);
}

void setVisible(IybMenuItem* self, int32_t visible) {
    THostMenuItem::From(self)->SetVisible(visible != 0);
}

void setChecked(IybMenuItem* self, int32_t checked) {
    THostMenuItem::From(self)->SetChecked(checked != 0);
}

void clear(IybMenuItem* self) {
    THostMenuItem::From(self)->Clear();
}

// Filled by position, so the order must match the IybMenuItemVtbl fields: noCount takes both the
// AddRef and Release slots.
const IybMenuItemVtbl menuItemVtbl = {
    queryInterface, noCount,    noCount,    addItem,    getCount,   getItem, setCaption,
    setOnClick,     getCaption, setEnabled, setVisible, setChecked, clear,
};

// Recursive, two blanks deeper per submenu. Example: a menu with "A", whose submenu holds a
// separator, gives "A\n  -\n".
void dump(const QMenu& menu, const QString& indent, QString& out) {
    for (const QAction* action : menu.actions()) {
        out += indent + (action->isSeparator() ? QStringLiteral("-") : action->text()) + u'\n';
        if (const QMenu* sub = action->menu()) dump(*sub, indent + QStringLiteral("  "), out);
    }
}

}  // namespace

// intf_ stores this, so an item must not move; copying is deleted in the header.
THostMenuItem::THostMenuItem(QMenu* menu) : intf_{{&menuItemVtbl}, this}, menu_(menu) {}

// The int only selects this overload. The action has empty text until SetCaption, and a click runs
// the procedure only when one is set, so separators and heads do nothing.
THostMenuItem::THostMenuItem(QMenu* parentMenu, int)
    : intf_{{&menuItemVtbl}, this}, action_(parentMenu->addAction(QString())) {
    QObject::connect(action_, &QAction::triggered, [this] {
        if (onClick_) onClick_();
    });
}

// Children go first, then a menu made by ownMenu, then this item's action; the root never deletes
// the host's menu. The QPointers turn deletes of objects Qt already destroyed into no-ops.
THostMenuItem::~THostMenuItem() {
    items_.clear();
    if (ownsMenu_) delete menu_.data();
    delete action_.data();
}

THostMenuItem* THostMenuItem::From(IybMenuItem* item) {
    // The interface is the first member of a standard-layout record that names its owner.
    return reinterpret_cast<TIntf*>(item)->owner;
}

// An action item gets its submenu on its first child, titled with its current text; the root
// already has menu_.
QMenu* THostMenuItem::ownMenu() {
    if (!menu_) {
        menu_ = new QMenu(action_->text());
        ownsMenu_ = true;
        action_->setMenu(menu_.data());
    }
    return menu_;
}

THostMenuItem* THostMenuItem::AddItem() {
    items_.push_back(std::unique_ptr<THostMenuItem>(new THostMenuItem(ownMenu(), 0)));
    return items_.back().get();
}

// A negative index or one at or past Count gives null, which getItem passes on.
THostMenuItem* THostMenuItem::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

// The raw GBK bytes are kept for GetCaption, while Qt gets the decoded text. The root renames its
// menu instead.
void THostMenuItem::SetCaption(const QByteArray& caption) {
    caption_ = caption;
    const QString text = fromGbk(caption);
    if (action_) {
        const bool separator = text == u"-";
        action_->setSeparator(separator);
        // Styles draw a separator's text beside its line, as a section title.
        action_->setText(separator ? QString() : text);
    } else if (menu_) {
        menu_->setTitle(text);
    }
}

QAction* THostMenuItem::stateAction() const {
    if (action_) return action_;
    // The root's flags act on its menu's own action, the entry in the menu bar.
    return menu_ ? menu_->menuAction() : nullptr;
}

void THostMenuItem::SetEnabled(bool enabled) {
    if (QAction* action = stateAction()) action->setEnabled(enabled);
}

void THostMenuItem::SetVisible(bool visible) {
    if (QAction* action = stateAction()) action->setVisible(visible);
}

void THostMenuItem::SetChecked(bool checked) {
    if (QAction* action = stateAction()) {
        // Made checkable on the first call, so even SetChecked(false) leaves a check box.
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

// Deleting the children removes their actions from the menu; a menu made by ownMenu stays, leaving
// an empty submenu head.
void THostMenuItem::Clear() {
    items_.clear();
}

QString DumpMenu(const QMenu& menu) {
    QString out;
    dump(menu, QString(), out);
    return out;
}

}  // namespace yb
