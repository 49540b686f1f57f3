#pragma once

// The library's side of the host contract: what the five exports of ybMenuIntf.h do, for
// the exports themselves and for tests that call them in-process.

#include "client/service/uSmsCom.h"
#include "client/shell/ybCommands.h"
#include "client/shell/ybWindows.h"
#include "client/ybMenuIntf.h"
#include "platform/ui/ExceptionGuard.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace yb {

// A reference to a host menu item, released when it goes.
struct TMenuItemRelease {
    void operator()(IybMenuItem* item) const noexcept { item->lpVtbl->Release(item); }
};
using TMenuItemRef = std::unique_ptr<IybMenuItem, TMenuItemRelease>;

// The host's main window given to YBInit, when it is a window of this process; it owns the
// library's windows. Null without one.
QWidget* ApplicationWindow();

// AddItem on the parent, then SetCaption and SetOnClick on the new item (the caption "-"
// makes a separator; separators and submenu heads pass no procedure).
TMenuItemRef AddDockedMenuItem(IybMenuItem* parent, const QString& caption,
                               TybMenuClickProc onClick);

// Adds the entries below the parent, in order, each submenu below its head.
void AddDockedMenuEntries(IybMenuItem* parent, const std::vector<TDockedMenuEntry>& entries);

// Puts the windows of the library's modules into the window registry (ybWindows.h), one per
// slot; the exports run it once. A window not wired yet leaves its commands stopping after
// their gates.
void WireWindows(TybWindows& windows);

// Run mode 2: DockedMenu below the host's item. Other modes: nothing.
void BuildDockedMenu(IybMenuItem* menuItem, TRunMode runMode);

// The bodies of the exports; they throw, the exports don't. Null texts are empty.
void InitLibrary(quintptr handle, const QString& initText1, const QString& initText2,
                 const QString& initText3, const QString& host, std::uint8_t mode);
void SetTrelmInfo(const QString& erpInfo1, const QString& erpUser, const QString& erpPassword);
void ShowMainForm();

}  // namespace yb
