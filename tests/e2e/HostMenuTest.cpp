// The library's docked entries placed into the stand-in host's Qt menu through IybMenuItem.

#include "client/ybClient.h"
#include "host/ybHostMenu.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/GbkCodec.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace yb {
namespace {

// Shared by the tests of this file. DockedEntriesBecomeActionsAndSubmenus sets it to zero right
// before it triggers actions, so clicks counted elsewhere can't change its expected 2.
int clicks = 0;
void countClick() {
    ++clicks;
}
// Throws instead of counting. FailingCommandIsShownAndStaysInTheLibrary expects this text back as
// one message box, and trigger() must not let the exception out.
void failClick() {
    throw Exception(QStringLiteral("命令失败"));
}

// A function-local static, so it is built on first use and shared by every test. The layout the
// tests index into has four top-level entries: a command, a "-" separator, the submenu head 帐号管理
// (null command, three children, the last of which fails), and a closing command.
const std::vector<TDockedMenuEntry>& sampleEntries() {
    static const std::vector<TDockedMenuEntry> entries = {
        {QStringLiteral("申请短信帐号"), &DockedCommand<&countClick>, {}},
        {QStringLiteral("-"), nullptr, {}},
        {QStringLiteral("帐号管理"),
         nullptr,
         {{QStringLiteral("修改密码"), &DockedCommand<&countClick>, {}},
          {QStringLiteral("-"), nullptr, {}},
          {QStringLiteral("帐号充值"), &DockedCommand<&failClick>, {}}}},
        {QStringLiteral("短信帮助"), &DockedCommand<&countClick>, {}},
    };
    return entries;
}

// DumpMenu puts one line per action and indents submenu children by two spaces. The four top-level
// lines match actions.size() == 4.
TEST(HostMenu, DockedEntriesBecomeActionsAndSubmenus) {
    QMenu menu(QStringLiteral("短信"));
    THostMenuItem root(&menu);

    AddDockedMenuEntries(root.Intf(), sampleEntries());

    EXPECT_EQ(DumpMenu(menu), "申请短信帐号\n-\n帐号管理\n  修改密码\n  -\n  帐号充值\n短信帮助\n");
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_NE(actions[2]->menu(), nullptr);
    // Separators are bare lines, without a text the style would show beside them.
    EXPECT_EQ(actions[1]->text(), QString());
    EXPECT_EQ(actions[2]->menu()->actions()[1]->text(), QString());

    // Trace: actions[0] adds 1, the submenu's first child adds 1, and the head adds nothing, so
    // clicks ends at 2.
    clicks = 0;
    actions[0]->trigger();
    actions[2]->menu()->actions()[0]->trigger();
    actions[2]->trigger();  // a submenu head runs nothing
    EXPECT_EQ(clicks, 2);
}

// The test reads back what the library showed through boxes: exactly one box whose text is the
// message failClick threw.
TEST(HostMenu, FailingCommandIsShownAndStaysInTheLibrary) {
    TRecordedMessageBoxes boxes;
    QMenu menu;
    THostMenuItem root(&menu);
    AddDockedMenuEntries(root.Intf(), sampleEntries());

    // actions[2] is the 帐号管理 head, and child 2 of its menu is 帐号充值, the entry bound to failClick.
    EXPECT_NO_THROW(menu.actions()[2]->menu()->actions()[2]->trigger());

    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().Text, "命令失败");
}

// v is read from intf before anything is docked. QueryInterface gives 0 and sets object to intf
// only for YB_IID_IYBMENUITEM; any other guid gives non-zero and null.
TEST(HostMenu, OtherMethodsOfTheItem) {
    QMenu menu;
    THostMenuItem root(&menu);
    IybMenuItem* intf = root.Intf();
    const IybMenuItemVtbl& v = *intf->lpVtbl;
    AddDockedMenuEntries(intf, sampleEntries());

    void* object = nullptr;
    const TybGuid iid = YB_IID_IYBMENUITEM;
    EXPECT_EQ(v.QueryInterface(intf, &iid, &object), 0);
    EXPECT_EQ(object, intf);
    const TybGuid other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_NE(v.QueryInterface(intf, &other, &object), 0);
    EXPECT_EQ(object, nullptr);

    EXPECT_EQ(v.GetCount(intf), 4);
    // GetItem counts only top-level entries here: 4 of them, so index 2 is the head, and index 4,
    // one past the end, gives null.
    IybMenuItem* head = v.GetItem(intf, 2);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(fromGbk(v.GetCaption(head)), "帐号管理");
    EXPECT_EQ(v.GetCount(head), 3);
    EXPECT_EQ(v.GetItem(intf, 4), nullptr);

    // Each setter is checked through the QAction state of the same index in the Qt menu.
    v.SetEnabled(head, 0);
    v.SetChecked(v.GetItem(intf, 0), 1);
    v.SetVisible(v.GetItem(intf, 3), 0);
    EXPECT_FALSE(menu.actions()[2]->isEnabled());
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[3]->isVisible());

    // Clearing the head empties only its submenu, and actions[2] stays in place. Clearing the root
    // then removes every top-level action.
    v.Clear(head);
    EXPECT_EQ(v.GetCount(head), 0);
    EXPECT_TRUE(menu.actions()[2]->menu()->actions().isEmpty());
    v.Clear(intf);
    EXPECT_TRUE(menu.actions().isEmpty());
}

// BuildDockedMenu adds nothing for the two non-docked run modes, leaving the host's menu empty.
TEST(HostMenu, NothingIsDockedOutsideDockedMode) {
    for (const TRunMode mode : {rmStandAlone, rmToolWindow}) {
        QMenu menu;
        THostMenuItem root(&menu);
        BuildDockedMenu(root.Intf(), mode);
        EXPECT_TRUE(menu.actions().isEmpty());
    }
}

}  // namespace
}  // namespace yb
