// The SMS-group console and its dialogs on the demo server.

#include "client/messaging/groups/fuSMSGroupCfg.h"

#include "client/messaging/groups/fuHistoryMessage.h"
#include "client/messaging/groups/fuMemberEdit.h"
#include "client/messaging/groups/uSMSGroupApply.h"
#include "client/messaging/send/uSmsSelContactor.h"
#include "client/shell/ybCommands.h"
#include "tests/client/messaging/SmsGroupTestSupport.h"
#include "tests/support/FixedSize.h"
#include "tests/support/WheelTurns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <tuple>
#include <vector>

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

// Drives the real SMS-group console and its dialogs against the demo server provided by
// SmsGroupTest, checking widgets, message boxes, per-method call counts, the outbox and the
// server's own records. The fixture installs the console and member-edit factories into the shared
// window table for each test and resets the table afterwards, so ShowSmsGroupConsole and the edit
// button build the real windows. Modal dialogs are driven from ScopedModalHook callbacks that
// receive each dialog as it is shown, and Handling routes them by dynamic type to per-dialog
// handlers. The server-reading helpers call the service functions directly, so what they report
// does not depend on the console's grid. Where earlier steps would inflate a count, the server's
// call log is cleared first.
class GroupConsoleTest : public SmsGroupTest {
protected:
    GroupConsoleTest() {
        // Starts from a fresh window table so settings from an earlier test cannot leak in; only
        // the two factories this file relies on are set.
        Windows() = TybWindows();
        Windows().EditSMSGroupMember = &EditSMSGroupMember;
        Windows().CreateSmsGroupConsole = [] {
            return std::unique_ptr<QDialog>(new TfmSMSGroupCfg);
        };
    }
    // Restores a fresh table so later fixtures inherit neither these factories nor any picker a
    // test put into SelectContactors.
    ~GroupConsoleTest() override { Windows() = TybWindows(); }

    // A console shown as the user sees it.
    static std::unique_ptr<TfmSMSGroupCfg> Open() {
        auto console = std::make_unique<TfmSMSGroupCfg>();
        // Shown and given one event pass, so checks on isVisible and on painted cells see the
        // window as laid out.
        console->show();
        QApplication::processEvents();
        return console;
    }

    // The user picks the group from the choice.
    static void Choose(TfmSMSGroupCfg& console, const QString& name) {
        QComboBox& choice = *console.cbbGroupList;
        const int index = choice.findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand to run the console's choosing code. The ASSERT_GE above
        // only leaves this helper, not the calling test.
        choice.setCurrentIndex(index);
        emit choice.activated(index);
    }

    static QStringList Items(const QComboBox& choice) {
        QStringList items;
        for (int i = 0; i < choice.count(); ++i)
            items << choice.itemText(i);
        return items;
    }

    // Dialogs opened from the console are handled by type; a dialog without a handler is
    // left open and so rejected.
    struct TDialogs {
        std::function<void(TfrmSMSGroupApply&)> Name;
        std::function<void(TfmMeberEdit&)> Member;
        std::function<void(TfmHistoryMessage&)> History;
    };
    static ScopedModalHook Handling(TDialogs dialogs) {
        // Each handler is tried in turn through dynamic_cast; a dialog whose handler is unset is
        // passed over untouched.
        return ScopedModalHook([dialogs = std::move(dialogs)](QDialog& dialog) {
            if (auto* name = dynamic_cast<TfrmSMSGroupApply*>(&dialog); name && dialogs.Name)
                dialogs.Name(*name);
            if (auto* member = dynamic_cast<TfmMeberEdit*>(&dialog); member && dialogs.Member)
                dialogs.Member(*member);
            if (auto* history = dynamic_cast<TfmHistoryMessage*>(&dialog);
                history && dialogs.History)
                dialogs.History(*history);
        });
    }

    QStringList Boxes() const {
        QStringList boxes;
        // Formatted as "caption: text" so expectations read like the box the user sees.
        for (const TMessageBoxRequest& request : boxes_.Requests())
            boxes << request.Caption + u": "_s + request.Text;
        return boxes;
    }

    // The members as the service keeps them: "name|mobile|AllowSend|Enabled".
    QStringList ServerMembers(int groupId) {
        QVariant data;
        QString error;
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value; a failed read records a failure and yields an empty list.
        EXPECT_TRUE(UserGroupGetMembers(groupId, data, error));
        TClientDataSet members;
        members.SetData(data);
        QStringList rows;
        for (members.First(); !members.Eof(); members.Next())
            rows << QStringList{members.FieldByName(u"Name").AsString(),
                                members.FieldByName(u"Mobile").AsString(),
                                members.FieldByName(u"AllowSend").AsString(),
                                members.FieldByName(u"Enabled").AsString()}
                        .join(u'|');
        return rows;
    }
    int MemberId(int groupId, const QString& name) {
        QVariant data;
        QString error;
        EXPECT_TRUE(UserGroupGetMembers(groupId, data, error));
        TClientDataSet members;
        members.SetData(data);
        for (members.First(); !members.Eof(); members.Next())
            if (members.FieldByName(u"Name").AsString() == name)
                return members.FieldByName(u"Id").AsInteger();
        // -1 means no member of that name is on the server.
        return -1;
    }
    QStringList ServerGroups() {
        QVariant data;
        QString error;
        EXPECT_TRUE(UserGroupInfo(data, error));
        TClientDataSet groups;
        groups.SetData(data);
        QStringList rows;
        for (groups.First(); !groups.Eof(); groups.Next())
            rows << groups.FieldByName(u"GroupName").AsString() + u'|' +
                        (groups.FieldByName(u"Enabled").AsBoolean() ? u"on"_s : u"off"_s);
        return rows;
    }

    // Double-click on a cell of the member grid.
    static void DoubleClick(TfmSMSGroupCfg& console, int col, int row) {
        TStringGrid& grid = *console.sgdMembers;
        // The model's cursor is moved first so currentIndex names the wanted cell; the view's
        // doubleClicked signal is then emitted in place of a real mouse event.
        grid.Model().MoveTo(col, row);
        emit grid.doubleClicked(grid.currentIndex());
    }
    static void Press(QAbstractButton& button) { button.click(); }
};

// ---- Opening and choosing ----

TEST_F(GroupConsoleTest, OpensOnTheFirstGroupWithItsMembers) {
    QString title, spCode, caption, memo;
    QStringList items, titles, rows, afterOld, afterService;
    bool spVisible = false, fifthHidden = false, oldSpVisible = true, addShown = true;
    int current = -1, infoCalls = 0, memberCalls = 0;
    QString oldCaption, oldMemo, counter;
    {
        // The console runs modally under ShowSmsGroupConsole, so every look at it happens inside
        // the hook and is checked only after the call returns.
        const ScopedModalHook hook([&](QDialog& dialog) {
            auto* console = dynamic_cast<TfmSMSGroupCfg*>(&dialog);
            ASSERT_NE(console, nullptr);
            title = console->windowTitle();
            items = Items(*console->cbbGroupList);
            current = console->cbbGroupList->currentIndex();
            caption = console->btnIsEnable->text();
            spVisible = console->lblSPCode->isVisible();
            spCode = console->lblSPCode->text();
            const TStringGridModel& grid = console->Members();
            for (int col = 0; col < grid.ColCount(); ++col)
                titles << grid.Cells(col, 0);
            fifthHidden = console->sgdMembers->isColumnHidden(gmcEnabled);
            rows = GridRows(grid);
            // The add button counts as shown if it is either visible or enabled; it is expected to
            // be neither.
            addShown = console->btnAdd->isVisible() || console->btnAdd->isEnabled();
            infoCalls = Calls("YBUserGroupInfo");
            // Read before any choosing: one group-list call and one member list per group, three
            // in all.
            memberCalls = Calls("YBUserGroupGetMembers");

            // Text entered before choosing another group, to show that the choice clears the
            // notice and resets its counter.
            console->mmoSMSContent->setPlainText(u"x"_s);
            Choose(*console, u"旧群"_s);
            oldCaption = console->btnIsEnable->text();
            oldSpVisible = console->lblSPCode->isVisible();
            afterOld = GridRows(console->Members());
            oldMemo = console->mmoSMSContent->toPlainText();
            counter = console->lblContent->text();
            // The third group has no members and shows a single blank row.
            Choose(*console, u"客服"_s);
            afterService = GridRows(console->Members());
        });
        ShowSmsGroupConsole();
    }
    EXPECT_EQ(title, u"电网");
    EXPECT_EQ(items, (QStringList{u"销售部"_s, u"旧群"_s, u"客服"_s}));
    EXPECT_EQ(current, 0);
    EXPECT_EQ(caption, u"停用");
    EXPECT_TRUE(spVisible);
    EXPECT_EQ(spCode, u"电网号码："_s + SpCodeOf(salesId));
    EXPECT_EQ(titles.mid(0, 4), (QStringList{u"序号"_s, u"姓名"_s, u"手机号"_s, u"允许发送"_s}));
    EXPECT_EQ(titles.size(), 5);
    EXPECT_TRUE(fifthHidden);
    EXPECT_EQ(rows, (QStringList{u"1|张三|13912345601|√|True"_s, u"2|李四|13912345602|√|True"_s}));
    EXPECT_FALSE(addShown);
    EXPECT_EQ(infoCalls, 1);
    EXPECT_EQ(memberCalls, 3);
    EXPECT_EQ(oldCaption, u"启用");
    EXPECT_FALSE(oldSpVisible);
    EXPECT_EQ(afterOld, QStringList{u"1|王五|13912345603|√|True"_s});
    EXPECT_EQ(oldMemo, u"");
    EXPECT_EQ(counter, u"录入短信：字数 0/400，条数 0");
    EXPECT_EQ(afterService, QStringList{u"||||"_s});
    // Still three: choosing a group shows the members loaded at opening without asking the service
    // again.
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 3) << "choosing lists the loaded members";
    EXPECT_TRUE(boxes_.Requests().empty()) << Boxes().join(u'\n').toStdString();
    EXPECT_EQ(GetSMSGroups(), nullptr) << "a console closed normally leaves no list";
}

// A failing load shows the service's text and no console; nothing is held.
TEST_F(GroupConsoleTest, CannotBeResizedByTheUser) {
    const auto console = Open();
    EXPECT_TRUE(ShowsWithAFixedSize(*console));
}

TEST_F(GroupConsoleTest, FailingLoadShowsNoConsole) {
    // The group-list call fails with this message; the hook would record any dialog shown.
    Fail("YBUserGroupInfo", u"未开通电网"_s);
    bool shown = false;
    const ScopedModalHook hook([&](QDialog&) { shown = true; });
    RunGuarded([] { ShowSmsGroupConsole(); });
    EXPECT_FALSE(shown);
    EXPECT_EQ(Boxes(), QStringList{u"提示: 未开通电网"_s});
    EXPECT_EQ(GetSMSGroups(), nullptr);
}

// The counter follows the memo as it is typed.
TEST_F(GroupConsoleTest, CounterFollowsTheMemo) {
    const auto console = Open();
    // Key clicks fire the memo's change signal; the surrounding spaces are not counted, giving 2
    // characters in 1 part.
    QTest::keyClicks(console->mmoSMSContent, u"  ab "_s);
    EXPECT_EQ(console->lblContent->text(), u"录入短信：字数 2/400，条数 1");
    // setPlainText and clear update the caption as well; 61 characters is the first length that
    // needs two 55-character parts.
    console->mmoSMSContent->setPlainText(QString(61, u'字'));
    EXPECT_EQ(console->lblContent->text(), u"录入短信：字数 61/400，条数 2 (55字/条)");
    console->mmoSMSContent->clear();
    EXPECT_EQ(console->lblContent->text(), u"录入短信：字数 0/400，条数 0");
}

// A wheel turned over the group choice while the user types the notice leaves the group and
// the notice as they are; once the choice has the focus, the wheel picks the next group.
TEST_F(GroupConsoleTest, WheelOverTheUnfocusedChoiceKeepsTheTypedNotice) {
    const auto console = Open();
    // The window must be active for the memo to hold keyboard focus, which the first wheel turn
    // has to leave in place.
    console->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(console.get()));
    console->mmoSMSContent->setFocus();
    QTest::keyClicks(console->mmoSMSContent, u"Meeting at 9"_s);
    TurnWheelOver(*console->cbbGroupList);
    EXPECT_EQ(console->cbbGroupList->currentText(), u"销售部");
    EXPECT_EQ(console->mmoSMSContent->toPlainText(), u"Meeting at 9");
    EXPECT_TRUE(console->mmoSMSContent->hasFocus());

    console->cbbGroupList->setFocus();
    // With the choice focused, the wheel moves to the next group, and the change of group clears
    // the typed notice.
    TurnWheelOver(*console->cbbGroupList);
    EXPECT_EQ(console->cbbGroupList->currentText(), u"旧群");
    EXPECT_EQ(console->mmoSMSContent->toPlainText(), u"");
}

// ---- Group notices ----

TEST_F(GroupConsoleTest, SendsTheTrimmedNoticeToTheGroup) {
    struct Case {
        QString Group;
        QString Content;
        QStringList Boxes;
        int Sent;
    };
    // All cases share one console: blank text and 401 characters are refused before any send, 400
    // characters and a padded text are sent, and the disabled second group refuses even valid
    // text.
    const Case cases[] = {
        {u"销售部"_s, u"   "_s, {u"提示: 短信内容为空,不能发送"_s}, 0},
        {u"销售部"_s, QString(401, u'会'), {u"提示: 短信内容超过400字，不能发送！"_s}, 0},
        {u"销售部"_s, QString(400, u'会'), {u"系统提示: 短信发送成功"_s}, 1},
        {u"销售部"_s, u" 开会 "_s, {u"系统提示: 短信发送成功"_s}, 1},
        {u"旧群"_s, u"开会"_s, {u"提示: 电网已停用，不能发送短信"_s}, 0},
    };
    const auto console = Open();
    for (const Case& c : cases) {
        Choose(*console, c.Group);
        console->mmoSMSContent->setPlainText(c.Content);
        // Calls, outbox and boxes are cleared for every case so its counts stand alone.
        server_.Control(u"clear-calls"_s);
        server_.Control(u"clear-outbox"_s);
        boxes_.Clear();
        Press(*console->btnSendSMS);
        EXPECT_EQ(Boxes(), c.Boxes) << c.Content.left(10).toStdString();
        EXPECT_EQ(Calls("YBUserGroupSend"), c.Sent) << c.Content.left(10).toStdString();
        // ASSERT before reading Outbox()[0], so an empty outbox ends the test rather than indexing
        // past the end.
        ASSERT_EQ(Outbox().size(), c.Sent);
        if (c.Sent == 0) continue;
        const QJsonObject sent = Outbox()[0].toObject();
        EXPECT_EQ(sent[u"kind"].toString(), u"group");
        // The notice goes to the first group's two member mobiles joined by a comma, and its
        // content is the trimmed text.
        EXPECT_EQ(sent[u"mobiles"].toString(), u"13912345601,13912345602");
        EXPECT_EQ(sent[u"content"].toString(), c.Content.trimmed());
    }
}

// "默认通知" fills in the current group's welcome text.
TEST_F(GroupConsoleTest, DefaultNoticeNamesTheGroup) {
    const auto console = Open();
    // Compared with the rule function, so the caption must have been refreshed after the memo was
    // filled.
    Press(*console->btnDefaultSMS);
    EXPECT_EQ(console->mmoSMSContent->toPlainText(), GroupWelcomeText(u"销售部"_s));
    EXPECT_EQ(console->lblContent->text(),
              GroupNoticeCounterText(console->mmoSMSContent->toPlainText()));
}

// ---- Groups ----

TEST_F(GroupConsoleTest, ApplyAddsAndSelectsTheNewGroup) {
    const auto console = Open();
    QStringList seen;
    int tries = 0;
    {
        // The handler first confirms a blank name, which must leave the dialog open behind a box,
        // then a padded name, which is trimmed and accepted.
        const auto hook = Handling({.Name = [&](TfrmSMSGroupApply& dialog) {
            seen << dialog.windowTitle() << dialog.edtGroupName->text();
            dialog.edtGroupName->setText(u"   "_s);
            Press(*dialog.btnOK);
            seen << (dialog.isVisible() ? u"open"_s : u"closed"_s);
            dialog.edtGroupName->setText(u" 新群 "_s);
            Press(*dialog.btnOK);
            ++tries;
        }});
        Press(*console->btnApply);
    }
    // The handler ran once, so the refused OK kept the same modal dialog running rather than
    // closing and reopening it.
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(seen, (QStringList{u"申请电网"_s, u""_s, u"open"_s}));
    EXPECT_EQ(Calls("YBUserGroupApply"), 1);
    const QStringList groups = ServerGroups();
    // The new group is added last on the server and starts enabled.
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[3], u"新群|on");
    // The new group's id is read from the console to know which SP code the success text must
    // name.
    const int newId = console->CurrentGroup()->Id();
    EXPECT_EQ(Boxes(), (QStringList{u"提示: 电网名称不能空！"_s,
                                    u"系统提示: 你的电网“新群”已申请成功，请用手机发送短信到"_s +
                                        SpCodeOf(newId) + u"号码，实现群内短信群发"_s}));
    EXPECT_EQ(Items(*console->cbbGroupList),
              (QStringList{u"销售部"_s, u"旧群"_s, u"客服"_s, u"新群"_s}));
    EXPECT_EQ(console->cbbGroupList->currentText(), u"新群");
    EXPECT_EQ(console->CurrentGroup()->GroupName(), u"新群");
    EXPECT_EQ(console->btnIsEnable->text(), u"停用");
    EXPECT_EQ(console->lblSPCode->text(), u"电网号码："_s + SpCodeOf(newId));
    // After a successful apply the notice is filled with the new group's welcome text.
    EXPECT_EQ(console->mmoSMSContent->toPlainText(),
              u"您已经加入了“新群”电网，以后您可以发送短信到本号码，实现电网内短信群发。");

    Choose(*console, u"销售部"_s);
    // Choosing another group clears that notice and shows that group's two members.
    EXPECT_EQ(console->mmoSMSContent->toPlainText(), u"");
    EXPECT_EQ(GridRows(console->Members()).size(), 2);

    // Cancel and the window's close button confirm nothing.
    server_.Control(u"clear-calls"_s);
    // Cancelling or closing the dialog after typing a name makes no apply call and leaves the four
    // groups as they are.
    for (const bool cancel : {true, false}) {
        const auto hook = Handling({.Name = [&](TfrmSMSGroupApply& dialog) {
            dialog.edtGroupName->setText(u"别的"_s);
            if (cancel)
                Press(*dialog.btnCancel);
            else
                dialog.close();
        }});
        Press(*console->btnApply);
    }
    EXPECT_EQ(Calls("YBUserGroupApply"), 0);
    EXPECT_EQ(console->cbbGroupList->count(), 4);
}

TEST_F(GroupConsoleTest, RenameAndEnableTheCurrentGroup) {
    const auto console = Open();
    QStringList seen;
    {
        const auto hook = Handling({.Name = [&](TfrmSMSGroupApply& dialog) {
            // Renaming uses the same dialog type as applying, titled for modifying and prefilled
            // with the current name.
            seen << dialog.windowTitle() << dialog.edtGroupName->text();
            dialog.edtGroupName->setText(u"销售一部"_s);
            Press(*dialog.btnOK);
        }});
        Press(*console->btnModify);
    }
    EXPECT_EQ(seen, (QStringList{u"修改电网"_s, u"销售部"_s}));
    EXPECT_EQ(Calls("YBUserGroupModify"), 1);
    // The renamed entry is updated in place and stays current, and the server holds the new name.
    EXPECT_EQ(console->cbbGroupList->itemText(0), u"销售一部");
    EXPECT_EQ(console->cbbGroupList->currentIndex(), 0);
    EXPECT_EQ(ServerGroups()[0], u"销售一部|on");

    // Each press calls disable or enable by the current state; disabling turns the caption to
    // enable and hides the SP code, enabling restores both.
    Press(*console->btnIsEnable);
    EXPECT_EQ(Calls("YBUserGroupDisable"), 1);
    EXPECT_EQ(console->btnIsEnable->text(), u"启用");
    EXPECT_FALSE(console->lblSPCode->isVisible());
    EXPECT_EQ(ServerGroups()[0], u"销售一部|off");
    Press(*console->btnIsEnable);
    EXPECT_EQ(Calls("YBUserGroupEnable"), 1);
    EXPECT_EQ(console->btnIsEnable->text(), u"停用");
    EXPECT_TRUE(console->lblSPCode->isVisible());
    EXPECT_EQ(console->lblSPCode->text(), u"电网号码："_s + SpCodeOf(salesId));
    EXPECT_EQ(ServerGroups()[0], u"销售一部|on");
    EXPECT_TRUE(boxes_.Requests().empty()) << Boxes().join(u'\n').toStdString();
}

// The name flag goes to the service on every change of the box, also when choosing a group
// whose flag differs turns it; the group it goes to is the chosen one.
TEST_F(GroupConsoleTest, NameFlagFollowsTheBox) {
    QString error;
    // The third group's flag is set on the server before opening, and the log is cleared so only
    // the console's calls are counted.
    ASSERT_TRUE(UserGroupSetGroupNameSend(serviceId, true, error));
    server_.Control(u"clear-calls"_s);
    const auto console = Open();
    EXPECT_FALSE(console->chkShowGroupName->isChecked());
    // A click sends one call and updates the current group's own flag.
    console->chkShowGroupName->click();
    EXPECT_EQ(Calls("ybUserGroupSetGroupNameSend"), 1);
    EXPECT_TRUE(console->CurrentGroup()->GroupNameSend());

    // The box stays checked on the third group because its flag is already on, so no call goes
    // out.
    Choose(*console, u"客服"_s);
    EXPECT_TRUE(console->chkShowGroupName->isChecked());
    EXPECT_EQ(Calls("ybUserGroupSetGroupNameSend"), 1) << "the flags agree: no change";
    // The second group's flag is off, so choosing it unchecks the box; that change sends a call
    // addressed to the newly chosen group, which already had that value.
    Choose(*console, u"旧群"_s);
    EXPECT_FALSE(console->chkShowGroupName->isChecked());
    EXPECT_EQ(Calls("ybUserGroupSetGroupNameSend"), 2);
    EXPECT_FALSE(console->CurrentGroup()->GroupNameSend());
    // The service's flags: 销售部 on, 客服 on, 旧群 off.
    QVariant data;
    ASSERT_TRUE(UserGroupInfo(data, error));
    TClientDataSet groups;
    groups.SetData(data);
    QList<bool> flags;
    for (groups.First(); !groups.Eof(); groups.Next())
        flags << groups.FieldByName(u"GroupNameSend").AsBoolean();
    EXPECT_EQ(flags, (QList<bool>{true, false, true}));
}

// ---- Members ----

TEST_F(GroupConsoleTest, InviteAddsThePickedUntilOneFails) {
    std::vector<std::tuple<int, bool, int>> asked;
    bool answer = true;
    // The stub records what the console asks for and returns three picks; the second pick's mobile
    // already belongs to a member of the first group.
    Windows().SelectContactors = [&](TSmsRec2& recs, int groupId, bool erp, int mode) {
        asked.emplace_back(groupId, erp, mode);
        recs.Items = {{0, u"王五"_s, u"13912345603"_s},
                      {0, u"赵六"_s, u"13912345601"_s},
                      {0, u"孙七"_s, u"13912345604"_s}};
        return answer;
    };
    const auto console = Open();
    Press(*console->btnSelect);
    // The picker was asked once, with a group id of 0, true and mode 0.
    EXPECT_EQ(asked, (std::vector<std::tuple<int, bool, int>>{{0, true, 0}}));
    // Two add calls: the first pick is added, the second fails and shows the box, and the third is
    // never tried.
    EXPECT_EQ(Calls("YBUserGroupAddMember"), 2);
    EXPECT_EQ(Boxes(), QStringList{u"提示: 手机号码13912345601已经是电网成员！"_s});
    EXPECT_EQ(GridRows(console->Members()),
              (QStringList{u"1|张三|13912345601|√|True"_s, u"2|李四|13912345602|√|True"_s,
                           u"3|王五|13912345603|√|True"_s}));
    EXPECT_EQ(ServerMembers(salesId).size(), 3);

    // When the picker reports a cancel, nothing is added, though the picker was asked a second
    // time.
    answer = false;
    server_.Control(u"clear-calls"_s);
    Press(*console->btnSelect);
    EXPECT_EQ(Calls("YBUserGroupAddMember"), 0);
    EXPECT_EQ(asked.size(), 2U);
}

// The members are loaded once for the whole list, not after each addition.
TEST_F(GroupConsoleTest, InviteReloadsTheMembersOnceForTheList) {
    Windows().SelectContactors = [&](TSmsRec2& recs, int, bool, int) {
        recs.Items = {{0, u"王五"_s, u"13912345603"_s},
                      {0, u"孙七"_s, u"13912345604"_s},
                      {0, u"周八"_s, u"13912345605"_s}};
        return true;
    };
    const auto console = Open();
    // Cleared after opening so only the invite's calls count: three adds followed by a single
    // member reload.
    server_.Control(u"clear-calls"_s);
    Press(*console->btnSelect);
    EXPECT_EQ(Calls("YBUserGroupAddMember"), 3);
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 1);
    EXPECT_EQ(GridRows(console->Members()).size(), 5);
    EXPECT_EQ(ServerMembers(salesId).size(), 5);
}

// The send window's real picker, asked for the address book and driven as the user would.
TEST_F(GroupConsoleTest, InviteThroughTheContactPicker) {
    // Signs in to the demo account so the real picker has an address book to show.
    SignIn(u"13800138000"_s, u"demo123"_s);
    Windows().SelectContactors = &SelectContactors;
    const auto console = Open();
    bool local = false;
    {
        const ScopedModalHook hook([&](QDialog& dialog) {
            auto* picker = dynamic_cast<TfrmSelContactor*>(&dialog);
            ASSERT_NE(picker, nullptr) << dialog.windowTitle().toStdString();
            // The picker is expected to open on its local address book.
            local = picker->LocalActive();
            TStringGridModel& grid = picker->Grid();
            // Rows start at 1 below the titles; the row with the wanted mobile is made current and
            // selected before OK confirms the pick.
            for (int row = 1; row < grid.RowCount(); ++row) {
                if (grid.Cells(sccMobile, row) != u"13912345603") continue;
                grid.MoveTo(sccName, row);
                picker->btnSelect->click();
            }
            picker->btnOK->click();
        });
        Press(*console->btnSelect);
    }
    EXPECT_TRUE(local);
    EXPECT_EQ(Calls("YBUserGroupAddMember"), 1);
    // The added member takes the name stored in the address book and is numbered third.
    EXPECT_EQ(GridRows(console->Members()).value(2), u"3|李娜|13912345603|√|True");
    EXPECT_TRUE(boxes_.Requests().empty()) << Boxes().join(u'\n').toStdString();
}

TEST_F(GroupConsoleTest, DeleteAsksFirst) {
    // Read before deleting, to prove the member existed; afterwards the same lookup gives -1.
    const int liId = MemberId(salesId, u"李四"_s);
    const auto console = Open();
    // The cursor sits on the second member, the row that delete acts on.
    console->Members().MoveTo(gmcName, 2);
    // The first confirmation is answered No, so no delete call is made.
    boxes_.Answer(IDNO);
    Press(*console->btnDelete);
    ASSERT_EQ(boxes_.Count(), 1U);
    EXPECT_EQ(boxes_.Last().Caption, u"提示");
    EXPECT_EQ(boxes_.Last().Text, u"确定要删除该成员吗？");
    EXPECT_EQ(boxes_.Last().Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Calls("YBUserGroupDeleteMember"), 0);

    // The second press deletes the member at the cursor, leaving only the first in both the grid
    // and the server.
    Press(*console->btnDelete);
    EXPECT_EQ(Calls("YBUserGroupDeleteMember"), 1);
    EXPECT_EQ(GridRows(console->Members()), QStringList{u"1|张三|13912345601|√|True"_s});
    EXPECT_EQ(ServerMembers(salesId), QStringList{u"张三|13912345601|True|True"_s});
    EXPECT_EQ(MemberId(salesId, u"李四"_s), -1);
    EXPECT_GT(liId, 0);
}

TEST_F(GroupConsoleTest, DoubleClickSwitchesAllowSendOfEnabledMembers) {
    const auto console = Open();
    // A double-click in the Name column does nothing; one in AllowSend switches the tick and
    // writes it to the server at once.
    DoubleClick(*console, gmcName, 1);
    EXPECT_EQ(Calls("YBUserGroupModifyMember"), 0);
    DoubleClick(*console, gmcAllowSend, 1);
    EXPECT_EQ(Calls("YBUserGroupModifyMember"), 1);
    EXPECT_EQ(console->Members().Cells(gmcAllowSend, 1), u"");
    EXPECT_EQ(ServerMembers(salesId),
              (QStringList{u"张三|13912345601|False|True"_s, u"李四|13912345602|True|True"_s}));
    DoubleClick(*console, gmcAllowSend, 1);
    EXPECT_EQ(console->Members().Cells(gmcAllowSend, 1), u"√");
    EXPECT_EQ(ServerMembers(salesId)[0], u"张三|13912345601|True|True");
    EXPECT_TRUE(boxes_.Requests().empty()) << Boxes().join(u'\n').toStdString();

    // A switch whose call is lost changes nothing, and the next one switches.
    server_.Control(u"raise"_s,
                    {{u"method"_s, u"YBUserGroupModifyMember"_s}, {u"message"_s, u"断开"_s}});
    DoubleClick(*console, gmcAllowSend, 1);
    // The failed call shows one box and leaves the tick as it was; only that call fails, so the
    // next double-click switches.
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(console->Members().Cells(gmcAllowSend, 1), u"√");
    DoubleClick(*console, gmcAllowSend, 1);
    EXPECT_EQ(console->Members().Cells(gmcAllowSend, 1), u"");
    EXPECT_EQ(ServerMembers(salesId)[0], u"张三|13912345601|False|True");
}

// A member the service switched off: drawn on the button face in blue and left alone by
// double-clicks; the enabled one on the window colour in black.
TEST_F(GroupConsoleTest, DisabledMemberIsDrawnApartAndNotSwitched) {
    // The second member's Enabled flag is turned off on the server before the console loads.
    server_.Control(
        u"group-member"_s,
        {{u"groupId"_s, salesId}, {u"mobile"_s, u"13912345602"_s}, {u"enabled"_s, false}});
    const auto console = Open();
    // Sized so both rows' cells are on screen when the viewport is grabbed.
    console->resize(600, 640);
    TStringGrid& grid = *console->sgdMembers;
    grid.Model().MoveTo(gmcName, 2);  // the highlight is painted over too
    QApplication::processEvents();
    const QImage image = grid.viewport()->grab().toImage();
    const QPalette palette = console->palette();
    // The colours at the cell's corner (background) and where its text begins.
    const auto background = [&](int col, int row) {
        // The view's row is one less than the grid row, whose row 0 holds the titles; the pixel
        // two in from the corner keeps clear of grid lines and text.
        const QRect rect = grid.visualRect(grid.model()->index(row - 1, col));
        return image.pixelColor(rect.bottomRight() - QPoint(2, 2));
    };
    // Whether the cell holds text in black (dark greys once smoothed) or in blue.
    const auto ink = [&](int col, int row, bool blue) {
        const QRect rect = grid.visualRect(grid.model()->index(row - 1, col));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Red and green below 0x40 mark a dark pixel; its blue then tells blue ink (above
                // 0xC0) from black (below 0x40), allowing for smoothed edges.
                const bool dark = c.red() < 0x40 && c.green() < 0x40;
                if (dark && (blue ? c.blue() > 0xc0 : c.blue() < 0x40)) return true;
            }
        }
        return false;
    };
    // Backgrounds are checked in three columns, ink only in the name and mobile columns.
    for (const int col : {gmcName, gmcMobile, gmcAllowSend}) {
        EXPECT_EQ(background(col, 1), palette.color(QPalette::Active, QPalette::Base)) << col;
        EXPECT_EQ(background(col, 2), palette.color(QPalette::Active, QPalette::Button)) << col;
        if (col == gmcAllowSend) continue;
        EXPECT_TRUE(ink(col, 2, true)) << col;
        EXPECT_FALSE(ink(col, 2, false)) << col;
        EXPECT_TRUE(ink(col, 1, false)) << col;
        EXPECT_FALSE(ink(col, 1, true)) << col;
    }
    // A double-click on the disabled member's tick makes no call and leaves the tick set.
    DoubleClick(*console, gmcAllowSend, 2);
    EXPECT_EQ(Calls("YBUserGroupModifyMember"), 0);
    EXPECT_EQ(console->Members().Cells(gmcAllowSend, 2), u"√");
}

TEST_F(GroupConsoleTest, EditMemberThroughTheDialog) {
    const auto console = Open();
    // Edit acts on the member at the cursor, here the first.
    console->Members().MoveTo(gmcMobile, 1);
    QStringList seen;
    {
        const auto hook = Handling({.Member = [&](TfmMeberEdit& dialog) {
            seen << dialog.windowTitle() << dialog.edtName->text() << dialog.edtMobile->text()
                 << (dialog.edtMobile->isReadOnly() ? u"read-only"_s : u"editable"_s);
            // An empty name is refused with a box and the dialog stays open; the second OK, with a
            // new name, is accepted.
            dialog.edtName->clear();
            Press(*dialog.btnOK);
            seen << (dialog.isVisible() ? u"open"_s : u"closed"_s);
            dialog.edtName->setText(u"张三丰"_s);
            Press(*dialog.btnOK);
        }});
        Press(*console->btnEdit);
    }
    EXPECT_EQ(seen,
              (QStringList{u"成员信息"_s, u"张三"_s, u"13912345601"_s, u"read-only"_s, u"open"_s}));
    EXPECT_EQ(Boxes(), QStringList{u"提示: 姓名不能为空！"_s});
    // One modify call writes the new name; the mobile was read-only and stays the same.
    EXPECT_EQ(Calls("YBUserGroupModifyMember"), 1);
    EXPECT_EQ(GridRows(console->Members())[0], u"1|张三丰|13912345601|√|True");
    EXPECT_EQ(ServerMembers(salesId)[0], u"张三丰|13912345601|True|True");

    server_.Control(u"clear-calls"_s);
    {
        const auto hook = Handling({.Member = [&](TfmMeberEdit& dialog) {
            dialog.edtName->setText(u"别人"_s);
            // Cancel after typing a name sends nothing and leaves the grid as it was.
            Press(*dialog.btnCancel);
        }});
        Press(*console->btnEdit);
    }
    EXPECT_EQ(Calls("YBUserGroupModifyMember"), 0);
    EXPECT_EQ(GridRows(console->Members())[0], u"1|张三丰|13912345601|√|True");
}

// A member invited from the address book may have a longer name than the dialog lets one
// type: opening and confirming it keeps the name whole.
TEST_F(GroupConsoleTest, AMemberNameLongerThanTheDialogsLimitStaysWhole) {
    const QString longName = u"长江国际贸易有限公司采购部总经理王大明先生"_s;
    // The name must exceed 20 characters, the name box's maxLength checked in MemberDialogChecks.
    ASSERT_GT(longName.size(), 20);
    QString name = longName;
    QString mobile = u"13966667777"_s;
    QString shown;
    {
        const auto hook = Handling({.Member = [&](TfmMeberEdit& dialog) {
            shown = dialog.edtName->text();
            Press(*dialog.btnOK);
        }});
        // EditSMSGroupMember is called directly with references it may change; confirming without
        // edits must hand both back unchanged.
        ASSERT_TRUE(EditSMSGroupMember(name, mobile));
    }
    EXPECT_EQ(shown, longName);
    EXPECT_EQ(name, longName);
    EXPECT_EQ(mobile, u"13966667777"_s);
}

// The member dialog's checks and its mobile keys, on its own.
TEST_F(GroupConsoleTest, MemberDialogChecks) {
    struct Case {
        QString Name, Mobile;
        QString Box;
        QString Shown;
    };
    // A blank name or mobile is refused with a box; a trailing comma after the mobile is stripped
    // and the dialog accepted.
    const Case cases[] = {
        {u" "_s, u"13912345601"_s, u"提示: 姓名不能为空！"_s, {}},
        {u"张三"_s, u" "_s, u"提示: 手机号不能为空！"_s, {}},
        {u"张三"_s, u"13912345601,"_s, {}, u"13912345601"_s},
    };
    for (const Case& c : cases) {
        boxes_.Clear();
        // A fresh dialog per case, since an accepted dialog keeps its result.
        TfmMeberEdit dialog;
        dialog.edtName->setText(c.Name);
        dialog.edtMobile->setText(c.Mobile);
        dialog.show();
        Press(*dialog.btnOK);
        EXPECT_EQ(Boxes(), c.Box.isEmpty() ? QStringList() : QStringList{c.Box});
        // Accepted exactly when no box was expected.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Box.isEmpty());
        if (!c.Shown.isEmpty()) {
            EXPECT_EQ(dialog.edtMobile->text(), c.Shown);
        }
    }
    TfmMeberEdit dialog;
    dialog.show();
    // Made editable for the key test, as the console's edit dialog shows the mobile read-only.
    dialog.edtMobile->setReadOnly(false);
    dialog.edtMobile->setFocus();
    // The filter drops the letter and the minus sign, keeping digits and the comma.
    QTest::keyClicks(dialog.edtMobile, u"1a3,-9"_s);
    EXPECT_EQ(dialog.edtMobile->text(), u"13,9");
    dialog.edtName->setText(u"张三"_s);
    dialog.edtMobile->setText(u"13912345601"_s);
    // Enter with both fields valid accepts the dialog.
    QTest::keyClick(dialog.edtMobile, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Enter in the mobile presses the default OK";
    EXPECT_EQ(dialog.edtName->maxLength(), 20);
    EXPECT_EQ(dialog.edtMobile->maxLength(), 12);
}

// On a group without members the member buttons and double-clicks do nothing.
TEST_F(GroupConsoleTest, EmptyGroupLeavesMemberButtonsIdle) {
    const auto console = Open();
    // The third group has no members, so its grid holds only the blank row.
    Choose(*console, u"客服"_s);
    bool dialogShown = false;
    const ScopedModalHook hook([&](QDialog&) { dialogShown = true; });
    Press(*console->btnEdit);
    Press(*console->btnDelete);
    DoubleClick(*console, gmcAllowSend, 1);
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(boxes_.Requests().empty()) << Boxes().join(u'\n').toStdString();
    // Neither a modify nor a delete call goes out, and no confirmation box appears.
    EXPECT_EQ(Calls("YBUserGroupModifyMember") + Calls("YBUserGroupDeleteMember"), 0);
}

// ---- History ----

TEST_F(GroupConsoleTest, HistoryOfTheGroupByDays) {
    // Client and server clocks read the same moment, so the message is dated then and the history
    // range ends that day.
    const ScopedClockOverride clock([] { return StrToDateTime(u"2024-05-17 10:30:00"); });
    server_.Control(u"clock"_s, {{u"time"_s, u"2024-05-17 10:30:00"_s}});
    server_.Control(
        u"group-message"_s,
        {{u"groupId"_s, salesId}, {u"mobile"_s, u"13912345601"_s}, {u"content"_s, u"收到"_s}});
    const auto console = Open();
    QStringList seen, rows;
    int callsAfterRefusal = -1;
    {
        // The window opens on the first of the month through today; a begin after the end is
        // refused with a box and no service call, then a valid range loads one message.
        const auto hook = Handling({.History = [&](TfmHistoryMessage& window) {
            seen << window.windowTitle() << window.dtpBeginDate->text()
                 << window.dtpEndDate->text();
            window.dtpBeginDate->setDate(QDate(2024, 5, 18));
            Press(*window.btnOK);
            callsAfterRefusal = Calls("YBUserGroupGetMessages");
            window.dtpBeginDate->setDate(QDate(2024, 5, 1));
            Press(*window.btnOK);
            rows = GridRows(window.Messages());
            QStringList titles;
            for (int col = 0; col < window.Messages().ColCount(); ++col)
                titles << window.Messages().Cells(col, 0);
            seen << titles.join(u',') << QString::number(window.Messages().ColWidth(0));
        }});
        Press(*console->btnHistoryMessage);
    }
    EXPECT_EQ(seen, (QStringList{u"历史消息查询"_s, u"2024年05月01日"_s, u"2024年05月17日"_s,
                                 u"序号,发送时间,发送人,内容"_s, u"30"_s}));
    EXPECT_EQ(callsAfterRefusal, 0);
    EXPECT_EQ(Boxes(), QStringList{u"提示: 开始时间必须比结束时间小！"_s});
    EXPECT_EQ(Calls("YBUserGroupGetMessages"), 1);
    // The row holds the number, the send time, the sender's member name and the content.
    EXPECT_EQ(rows, QStringList{u"1|2024-05-17 10:30:00|张三|收到"_s});
}

// ---- Without groups ----

TEST_F(GroupConsoleTest, AccountWithoutGroupsDoesNothing) {
    // A new account with an administrator operator and no groups, signed in so the console loads
    // an empty group list.
    const qint64 account = server_
                               .Control(u"account"_s, {{u"account"_s, u"13700000000"_s},
                                                       {u"password"_s, u"acc123"_s},
                                                       {u"name"_s, u"新公司"_s},
                                                       {u"mobile"_s, u"13700000000"_s}})[u"id"]
                               .toInteger();
    server_.Control(u"operator"_s, {{u"accountId"_s, account},
                                    {u"mobile"_s, u"13700000001"_s},
                                    {u"password"_s, u"op123"_s},
                                    {u"name"_s, u"新人"_s},
                                    {u"isAdmin"_s, true}});
    SignIn(u"13700000001"_s, u"op123"_s);
    bool picked = false;
    // The picker stub only records whether it was ever asked.
    Windows().SelectContactors = [&](TSmsRec2&, int, bool, int) { return picked = true; };
    const auto console = Open();
    // Cleared after opening, so any later service call shows up in the counts.
    server_.Control(u"clear-calls"_s);
    bool dialogShown = false;
    const ScopedModalHook hook([&](QDialog&) { dialogShown = true; });

    EXPECT_EQ(console->cbbGroupList->count(), 0);
    EXPECT_EQ(GridRows(console->Members()), QStringList{u"||||"_s});
    // Without groups there is no current group, and the grid keeps one blank row.
    EXPECT_FALSE(console->CurrentGroup().Assigned());
    console->mmoSMSContent->setPlainText(u"开会"_s);
    // Every listed control is pressed; none may open a dialog, show a box, ask the picker, change
    // the notice or call the service.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(console->btnDefaultSMS),
                                    static_cast<QAbstractButton*>(console->btnIsEnable),
                                    static_cast<QAbstractButton*>(console->chkShowGroupName),
                                    static_cast<QAbstractButton*>(console->btnModify),
                                    static_cast<QAbstractButton*>(console->btnSelect),
                                    static_cast<QAbstractButton*>(console->btnHistoryMessage),
                                    static_cast<QAbstractButton*>(console->btnSendSMS)})
        Press(*button);
    EXPECT_EQ(console->mmoSMSContent->toPlainText(), u"开会");
    EXPECT_FALSE(dialogShown);
    EXPECT_FALSE(picked);
    EXPECT_TRUE(boxes_.Requests().empty()) << Boxes().join(u'\n').toStdString();
    const QJsonObject counts = server_.Control(u"calls"_s)[u"counts"].toObject();
    // The counts object must be empty: not one method was called after the clear.
    EXPECT_TRUE(counts.isEmpty()) << QJsonDocument(counts).toJson().toStdString();
}

}  // namespace
}  // namespace yb::test
