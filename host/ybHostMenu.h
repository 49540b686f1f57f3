#pragma once

// The host's menu items for the plug-in: IybMenuItem over Qt menus. The root item stands
// for a menu of the host; every added item is an action in its parent's menu, which turns
// into a submenu head when it gets items of its own. Items belong to their parent (the
// root to the host), so reference counting is off.

#include "client/ybMenuIntf.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace yb {

class THostMenuItem {
public:
    // The root: the host's menu, which the item never deletes.
    explicit THostMenuItem(QMenu* menu);
    ~THostMenuItem();
    THostMenuItem(const THostMenuItem&) = delete;
    THostMenuItem& operator=(const THostMenuItem&) = delete;

    IybMenuItem* Intf() { return &intf_.base; }
    static THostMenuItem* From(IybMenuItem* item);

    THostMenuItem* AddItem();
    int Count() const { return static_cast<int>(items_.size()); }
    THostMenuItem* Item(int index) const;
    void SetCaption(const QByteArray& caption);
    const QByteArray& Caption() const { return caption_; }
    void SetOnClick(TybMenuClickProc onClick) { onClick_ = onClick; }
    void SetEnabled(bool enabled);
    void SetVisible(bool visible);
    void SetChecked(bool checked);
    void Clear();

    QAction* Action() const { return action_; }

private:
    THostMenuItem(QMenu* parentMenu, int);
    QMenu* ownMenu();
    QAction* stateAction() const;

    struct TIntf {
        IybMenuItem base;
        THostMenuItem* owner;
    };
    TIntf intf_;
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
    bool ownsMenu_ = false;
    QByteArray caption_;
    TybMenuClickProc onClick_ = nullptr;
    std::vector<std::unique_ptr<THostMenuItem>> items_;
};

// The menu as text, one line per action: its text ("-" for a separator), submenu entries
// indented by two blanks.
QString DumpMenu(const QMenu& menu);

}  // namespace yb
