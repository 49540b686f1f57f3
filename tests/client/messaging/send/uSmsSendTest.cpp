/*
 * Drives the SMS send window end to end on the demo server. Each test installs an Acting hook that
 * works the shown TfrmSmsSend (typing, clicks, reading captions and grids) and then lets
 * ShowSmsSendForm or ShowSmsGroupSendForm return. The test then checks the values it recorded, the
 * message boxes, the server outbox and call counts, and the SMS log. Server Control requests arm
 * quotas, failures, the clock, procedures and seeded rows before a window opens. The window's
 * helpers for picking groups, contacts, templates and history are replaced through Windows() with
 * lambdas. The tests expect the show call to return true only when the history memo holds a line
 * at close.
 */
#include "tests/client/messaging/MessagingTestSupport.h"

#include "client/ClientTestSupport.h"
#include "client/shell/FormKitTestSupport.h"
#include "tests/support/FocusChain.h"

#include "client/messaging/uProgress.h"
#include "platform/win/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <optional>

namespace yb {
namespace {

using test::Control;
using test::SendWindowTest;

// '字' is one character and two bytes against the 400-character, 800-byte content limit.
QString chars(int count, char16_t c = u'字') {
    return QString(count, QChar(c));
}

// A character typed on the keyboard (one an input method could send as well).
void TypeText(QWidget& widget, const QString& text) {
    // A key press with key 0 and only text takes the path a committed input-method character would
    // take, not a named key's path.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
}

QStringList Row(const TStringGridModel& grid, int row, int cols) {
    QStringList cells;
    for (int col = 0; col < cols; ++col)
        cells << grid.Cells(col, row);
    return cells;
}

// Three mobiles and one PHS number with 100 characters: mobiles split at 64 (100 > 69), giving 2
// parts each and 6 in all; the PHS number splits at 53 (100 > 58), giving 2.
TEST_F(SendWindowTest, CountersOfFourNumbersAndAHundredCharacters) {
    SignatureOff();
    QString mobile, phs, caption;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        mobile = Text(form, "lblMobile");
        phs = Text(form, "lblTelecom");
        caption = Text(form, "gbContent");
    });
    ShowSmsSendForm(u"13900000001,13900000002,13900000003,075512345678"_qs, chars(100), {}, true,
                    {});
    EXPECT_EQ(mobile, "手  机 [6]");
    EXPECT_EQ(phs, "小灵通 [2]");
    EXPECT_EQ(caption, "内容:(字数:100;最多400字)");
}

// The send window has no cancel button: Escape typed while writing leaves the window open
// with its receivers and text.
TEST_F(SendWindowTest, EscapeKeepsTheWindowAndWhatWasTyped) {
    bool stillOpen = false;
    QString text;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        QPlainTextEdit& memo = Content(form);
        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_Escape);
        stillOpen = form.isVisible();
        text = memo.toPlainText();
    });
    ShowSmsSendForm(u"13900000001"_qs, u"明天开会"_qs, {}, true, {});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(text, u"明天开会"_qs);
}

// The account starts at 1000 messages. 70 characters to one mobile (70 > 69, so 2 parts) and one
// PHS number (70 > 58, so 2 parts) cost 4, leaving 996.
TEST_F(SendWindowTest, RemainingCountAfterASendAndFromTheQuota) {
    SignatureOff();
    QStringList seen;
    {
        const auto hook = Acting([&](TfrmSmsSend& form) {
            seen << Text(form, "lblRemaining") << Text(form, "lblMobile")
                 << Text(form, "lblTelecom");
            Click(form, "btnSend");
            seen << Text(form, "lblRemaining");
        });
        ShowSmsSendForm(u"13900000001,075512345678"_qs, chars(70), {}, true, {});
    }
    EXPECT_EQ(seen, (QStringList{"剩余 1000 条", "手  机 [2]", "小灵通 [2]", "剩余 996 条"}));
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"charged"].toInteger(), 4);

    struct Case {
        std::function<void()> arm;
        QString remaining;
    };
    const Case cases[] = {
        {[&] {
             server_.Control(u"quota"_qs,
                             {{u"operatorId"_qs, OperatorId().toInt()}, {u"remaining"_qs, 50}});
         },
         u"剩余 50 条"_qs},
        {[&] {
             server_.Control(u"quota"_qs,
                             {{u"operatorId"_qs, OperatorId().toInt()}, {u"remaining"_qs, -1}});
             server_.Control(u"fail"_qs,
                             {{u"method"_qs, u"ybAccTotal"_qs}, {u"lastError"_qs, u"拒绝"_qs}});
         },
         u"剩余 0 条"_qs},
    };
    for (const Case& c : cases) {
        c.arm();
        QString remaining;
        const auto hook =
            Acting([&](TfrmSmsSend& form) { remaining = Text(form, "lblRemaining"); });
        ShowSmsSendForm({}, {}, {}, true, {});
        EXPECT_EQ(remaining, c.remaining);
    }
}

// The content starts at 450 characters with the signature ticked. The signature's 4 characters
// plus a joining blank leave 395 for the content, and 395 + 1 + 4 makes the 400 in the caption.
TEST_F(SendWindowTest, ContentIsCutSoThatContentAndSignatureFit400) {
    QStringList seen;
    QList<int> lengths;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        QPlainTextEdit& memo = Content(form);
        lengths << static_cast<int>(memo.toPlainText().size());
        EXPECT_EQ(memo.toPlainText(), chars(395));
        seen << Text(form, "cbSign") << Text(form, "gbContent");
        memo.moveCursor(QTextCursor::End);
        // Typing at the end of a full memo is refused, and so is a paste.
        TypeText(memo, u"多"_qs);          // no room left
        memo.insertPlainText(u"多多"_qs);  // nor for a paste
        lengths << static_cast<int>(memo.toPlainText().size());

        // Unticking the signature frees its 5 characters; of the 10 inserted, 5 fit within 800
        // bytes, reaching 400.
        Control<QCheckBox>(form, "chkUserSign").click();
        seen << Text(form, "gbContent");
        memo.moveCursor(QTextCursor::End);
        memo.insertPlainText(chars(10, u'多'));  // 5 fit into 800 bytes
        lengths << static_cast<int>(memo.toPlainText().size());
        seen << Text(form, "gbContent");
    });
    ShowSmsSendForm(u"13900000001"_qs, chars(450), {}, true, {});
    EXPECT_EQ(seen, (QStringList{"【演示】", "内容:(字数:400;最多400字)",
                                 "内容:(字数:395;最多400字)", "内容:(字数:400;最多400字)"}));
    EXPECT_EQ(lengths, (QList<int>{395, 395, 400}));
}

TEST_F(SendWindowTest, SendingToPersonsLogsTheMessageAndEmptiesTheContent) {
    SignatureOff();
    // The client clock and the server clock are both fixed, so the history line and the log's
    // SendTime are known in advance.
    const ScopedClockOverride clock([] { return EncodeDateTime(2024, 5, 17, 10, 30, 0); });
    server_.Control(u"clock"_qs, {{u"time"_qs, u"2024-05-17 10:30:00"_qs}});
    QString history, content, remaining;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        Content(form).setPlainText(u"会议改到三点"_qs);
        Click(form, "btnSend");
        history = Text(form, "memSmsRecord");
        content = Text(form, "memContent");
        remaining = Text(form, "lblRemaining");
    });
    // The repeated number is sent once, so 2 messages are charged and 998 remain. The history line
    // and the log's Mobile field show the receivers shortened to "13912345601,13...".
    EXPECT_TRUE(ShowSmsSendForm(u"13912345601,13912345601,13912345602"_qs, {}, {}, true, {}));
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    EXPECT_EQ(server_.CallCount(u"ybSendMulti"_qs), 1);
    ASSERT_EQ(Outbox().size(), 1);
    const QJsonObject sent = Outbox()[0].toObject();
    EXPECT_EQ(sent[u"kind"].toString(), "send");
    EXPECT_EQ(sent[u"mobiles"].toString(), "13912345601,13912345602");
    EXPECT_EQ(sent[u"content"].toString(), "会议改到三点");
    EXPECT_EQ(QString::number(sent[u"operatorId"].toInteger()), OperatorId());
    EXPECT_TRUE(history.endsWith(u"2024-05-17 10:30:00 发给:13912345601,13...\n会议改到三点"_qs))
        << history.toStdString();
    EXPECT_EQ(content, "");
    EXPECT_EQ(remaining, "剩余 998 条");

    TStringDataset& log = GetSmsLog().Dataset();
    log.Last();
    EXPECT_EQ(
        (QStringList{log.FieldByName(u"Mobile").AsString(), log.FieldByName(u"Content").AsString(),
                     log.FieldByName(u"SendTime").AsString(), log.FieldByName(u"Type").AsString(),
                     log.FieldByName(u"OperID").AsString()}),
        (QStringList{"13912345601,13...", "会议改到三点", "2024-05-17 10:30:00", "1",
                     OperatorId()}));
}

// A message that went out is recorded and its content emptied even when the new remaining
// count can't be read: it must not look unsent and be sent again.
TEST_F(SendWindowTest, ASentMessageIsRecordedEvenWhenTheNewCountCannotBeRead) {
    SignatureOff();
    QString content, history;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        Content(form).setPlainText(u"会议改到三点"_qs);
        // The failure is armed only after the window has loaded, so it hits the remaining-count
        // read that follows the send.
        server_.Control(u"fail"_qs,
                        {{u"method"_qs, u"ybOperatorRemaining"_qs}, {u"lastError"_qs, u"拒绝"_qs}});
        Click(form, "btnSend");
        content = Text(form, "memContent");
        history = Text(form, "memSmsRecord");
    });
    ShowSmsSendForm(u"13912345601"_qs, {}, {}, true, {});
    EXPECT_EQ(Outbox().size(), 1);
    EXPECT_EQ(content, "");
    EXPECT_TRUE(history.endsWith(u"会议改到三点"_qs)) << history.toStdString();
    EXPECT_EQ(BoxTexts(), QStringList{u"拒绝"_qs});
}

// Return pressed in the history memo, the signature check box and the signature box must not send.
TEST_F(SendWindowTest, EnterOutsideTheSendButtonSendsNothing) {
    SignatureOff();
    const auto hook = Acting([&](TfrmSmsSend& form) {
        Content(form).setPlainText(u"明天开会"_qs);
        for (const char* name : {"memSmsRecord", "chkUserSign", "cbSign"}) {
            auto& control = Control<QWidget>(form, name);
            control.setFocus();
            QTest::keyClick(&control, Qt::Key_Return);
        }
    });
    EXPECT_FALSE(ShowSmsSendForm(u"13912345601"_qs, {}, {}, true, {})) << "no history line";
    EXPECT_EQ(server_.CallCount(u"ybSendMulti"_qs), 0) << "the window has no default button";
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
}

// Tab follows the layout from top to bottom and left to right: the history on the left, down
// the right half through the receivers, their buttons, the content and the send button, then
// along the bottom row; Shift+Tab goes the same way back.
TEST_F(SendWindowTest, TabFollowsTheLayoutTopToBottomLeftToRight) {
    // The bottom row leaves out btnSmsRec when the fourth argument hides the history button.
    const QStringList top{u"memSmsRecord"_qs,       u"grdReceiver"_qs,       u"btnAddContactor"_qs,
                          u"btnDeleteContactor"_qs, u"BtnSelectSmsGroup"_qs, u"btnAddTrelm"_qs,
                          u"btnImport"_qs,          u"memContent"_qs,        u"btnSend"_qs};
    const std::pair<bool, QStringList> cases[] = {
        {true,
         {u"btnClose"_qs, u"btnTemplate"_qs, u"btnHelp"_qs, u"btnSmsRec"_qs, u"cbSign"_qs,
          u"chkUserSign"_qs, u"BtnClearSmsRec"_qs}},
        {false,
         {u"btnClose"_qs, u"btnTemplate"_qs, u"btnHelp"_qs, u"cbSign"_qs, u"chkUserSign"_qs,
          u"BtnClearSmsRec"_qs}},
    };
    for (const auto& [historyButton, bottom] : cases) {
        SCOPED_TRACE(historyButton ? "with the history button" : "without the history button");
        int walked = 0;
        const auto hook = Acting([&](TfrmSmsSend& form) {
            test::ExpectTabOrder(form, top + bottom);
            ++walked;
        });
        ShowSmsSendForm(u"13912345601"_qs, {}, {}, historyButton, {});
        EXPECT_EQ(walked, 1);
    }
}

// Each case trips one check, in order: blank content comes before the empty grid, then the short
// number, then the server's refusal. Blank content is emptied while other content stays, and
// nothing reaches the history, the log or the outbox.
TEST_F(SendWindowTest, ChecksBeforeSendingInTheirOrder) {
    SignatureOff();
    struct Case {
        const char* Name;
        QString Mobiles;
        QString Content;
        std::function<void()> Arm;
        QString Caption;
        QString Box;
    };
    const Case cases[] = {
        {"empty content", u"13912345601"_qs, u"  "_qs, nullptr, u"系统提示"_qs,
         u"请录入短信内容！"_qs},
        {"empty grid", {}, u"你好"_qs, nullptr, u"系统提示"_qs, u"请先选择收信人！"_qs},
        {"short number", u"1391234560"_qs, u"你好"_qs, nullptr, u"提示"_qs,
         u"手机号位数不正确。"_qs},
        {"refused", u"13912345601"_qs, u"你好"_qs,
         [&] {
             server_.Control(u"fail"_qs, {{u"method"_qs, u"ybSendMulti"_qs},
                                          {u"lastError"_qs, u"余额不足"_qs}});
         },
         u"系统提示"_qs, u"余额不足"_qs},
    };
    for (const Case& c : cases) {
        boxes_.Clear();
        if (c.Arm) c.Arm();
        const int logRows = GetSmsLog().Dataset().RecordCount();
        QString before, after, history;
        const auto hook = Acting([&](TfrmSmsSend& form) {
            before = Text(form, "memContent");
            Click(form, "btnSend");
            after = Text(form, "memContent");
            history = Text(form, "memSmsRecord");
        });
        ShowSmsSendForm(c.Mobiles, c.Content, {}, true, {});
        ASSERT_EQ(boxes_.Count(), 1u) << c.Name << ": " << BoxTexts().join(u'|').toStdString();
        EXPECT_EQ(boxes_.Last().Text, c.Box) << c.Name;
        EXPECT_EQ(boxes_.Last().Caption, c.Caption) << c.Name;
        if (c.Content.trimmed().isEmpty()) {
            EXPECT_EQ(after, "") << c.Name;
        } else {
            EXPECT_EQ(after, before) << c.Name;
        }
        EXPECT_EQ(history, "") << c.Name;
        EXPECT_EQ(GetSmsLog().Dataset().RecordCount(), logRows) << c.Name;
    }
    EXPECT_TRUE(Outbox().isEmpty());
}

// The third argument is a special SP code for persons, sent as kind "spcode". The fourth argument
// false hides the history button.
TEST_F(SendWindowTest, SpCodeAndSmsGroupSends) {
    SignatureOff();
    bool historyButton = true;
    {
        const auto hook = Acting([&](TfrmSmsSend& form) {
            historyButton = !Control<QAbstractButton>(form, "btnSmsRec").isHidden();
            Content(form).setPlainText(u"调查"_qs);
            Click(form, "btnSend");
        });
        ShowSmsSendForm(u"13912345601"_qs, {}, u"106575551234"_qs, false, {});
    }
    EXPECT_FALSE(historyButton);
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"kind"].toString(), "spcode");
    EXPECT_EQ(Outbox()[0][u"spCode"].toString(), "106575551234");

    // Group 7 of the account, with one member.
    int groupId = 0;
    QString spCode, error;
    // Applies groups until the returned id reaches 7 or more, so that group 7 exists for the
    // member and the send.
    while (groupId < 7)
        ASSERT_TRUE(UserGroupApply(u"组"_qs, groupId, spCode, error)) << error.toStdString();
    int memberId = 0;
    ASSERT_TRUE(UserGroupAddMember(7, u"张伟"_qs, u"13912345601"_qs, memberId, error));

    QStringList titles, row;
    QList<int> widths;
    bool editable = true, rowSelect = false;
    QString history, content;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        TStringGridModel& grid = Grid(form);
        titles = Row(grid, 0, 4);
        row = Row(grid, 1, 4);
        for (int col = 0; col < 4; ++col)
            widths << grid.ColWidth(col);
        editable = grid.HasOption(goEditing);
        rowSelect = grid.HasOption(goRowSelect);
        Content(form).setPlainText(u"周会"_qs);
        Click(form, "btnSend");
        history = Text(form, "memSmsRecord");
        content = Text(form, "memContent");
    });
    ShowSmsGroupSendForm(u"7"_qs, {}, u"10657001234"_qs, true, u"销售部"_qs);
    // The group grid has a hidden fourth column for the id; it is read-only and selects whole
    // rows.
    EXPECT_EQ(titles, (QStringList{"行号", "电网名称", "电网号码", ""}));
    EXPECT_EQ(widths, (QList<int>{30, 100, 300, 0}));
    EXPECT_EQ(row, (QStringList{"1", "销售部", "10657001234", "7"}));
    EXPECT_FALSE(editable);
    EXPECT_TRUE(rowSelect);
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    ASSERT_EQ(Outbox().size(), 2);
    EXPECT_EQ(Outbox()[1][u"kind"].toString(), "group");
    QString groupNumber;
    ASSERT_TRUE(GetUserGroupSPCode(7, groupNumber, error));
    // The group message goes out with the server's SP code for group 7, not the number passed to
    // the window.
    EXPECT_EQ(Outbox()[1][u"spCode"].toString(), groupNumber);
    EXPECT_TRUE(history.contains(u" 发给:销售部\n周会"_qs)) << history.toStdString();
    // Unlike a send to persons, a group send leaves the content in the memo.
    EXPECT_EQ(content, "周会");
}

// The group's service number is the SMS-group window's own: once the group row is deleted,
// persons get an ordinary message. A special SP code given for persons stays through a group.
TEST_F(SendWindowTest, AGroupsNumberIsNotUsedForPersonsButASpecialSpCodeIs) {
    // The picker stub always returns group 7, so both windows can enter group mode without the
    // real picker.
    SignatureOff();
    Windows().SelectSmsGroup = [](TSmsGroupRec& group) {
        group = {7, u"销售部"_qs, u"10657001234"_qs};
        return true;
    };
    const auto sendToPerson = [](TfrmSmsSend& form) {
        TStringGridModel& grid = Grid(form);
        grid.MoveTo(1, 1);
        // Deleting the only group row puts the window back in person mode with the person columns.
        Click(form, "btnDeleteContactor");  // the group row goes: persons again
        ASSERT_FALSE(form.GroupMode);
        grid.SetCells(2, 1, u"13912345601"_qs);
        Content(form).setPlainText(u"你好"_qs);
        Click(form, "btnSend");
    };
    {
        const auto hook = Acting(sendToPerson);
        ShowSmsGroupSendForm(u"7"_qs, {}, u"10657001234"_qs, true, u"销售部"_qs);
    }
    {
        const auto hook = Acting([&](TfrmSmsSend& form) {
            Click(form, "BtnSelectSmsGroup");
            sendToPerson(form);
        });
        // The special SP code given for persons must survive picking a group and deleting it
        // again.
        ShowSmsSendForm({}, {}, u"106575551234"_qs, true, {});
    }
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    ASSERT_EQ(Outbox().size(), 2);
    EXPECT_EQ(Outbox()[0][u"kind"].toString(), "send");
    EXPECT_EQ(Outbox()[0][u"mobiles"].toString(), "13912345601");
    EXPECT_EQ(Outbox()[1][u"kind"].toString(), "spcode");
    EXPECT_EQ(Outbox()[1][u"spCode"].toString(), "106575551234");
}

// The first window restores the demo signature ticked, and its send stores that choice as (id,
// "True"). A stored choice of zhang and "False" is restored on the next window. A failed signature
// load shows the server's text and refuses the tick with "没有个人签名！", leaving the stored choice as
// it was.
TEST_F(SendWindowTest, SignatureChoiceIsRestoredUsedAndRemembered) {
    const int demo = SignId(u"【演示】"_qs);
    const int zhang = SignId(u"【张三】"_qs);
    ASSERT_GT(demo, 0);
    ASSERT_GT(zhang, 0);

    QString sign;
    bool used = false;
    {
        const auto hook = Acting([&](TfrmSmsSend& form) {
            sign = Text(form, "cbSign");
            used = Control<QCheckBox>(form, "chkUserSign").isChecked();
            Content(form).setPlainText(u"你好"_qs);
            Click(form, "btnSend");
        });
        ShowSmsSendForm(u"13912345601"_qs, {}, {}, true, {});
    }
    EXPECT_EQ(sign, "【演示】");
    EXPECT_TRUE(used);
    EXPECT_EQ(StoredSignChoice(), std::pair(QString::number(demo), u"True"_qs));
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"content"].toString(), "你好 【演示】");

    StoreSignChoice(QString::number(zhang), u"False"_qs);
    {
        const auto hook = Acting([&](TfrmSmsSend& form) {
            sign = Text(form, "cbSign");
            used = Control<QCheckBox>(form, "chkUserSign").isChecked();
        });
        ShowSmsSendForm({}, {}, {}, true, {});
    }
    EXPECT_EQ(sign, "【张三】");
    EXPECT_FALSE(used);
    EXPECT_EQ(StoredSignChoice(), std::pair(QString::number(zhang), u"False"_qs));

    // Signatures that could not be loaded leave the remembered choice alone.
    server_.Control(u"fail"_qs,
                    {{u"method"_qs, u"YBGetSigns"_qs}, {u"lastError"_qs, u"签名不可用"_qs}});
    {
        // Without signatures the box can't be ticked.
        const auto hook = Acting([&](TfrmSmsSend& form) {
            auto& box = Control<QCheckBox>(form, "chkUserSign");
            box.click();
            used = box.isChecked();
        });
        ShowSmsSendForm({}, {}, {}, true, {});
    }
    EXPECT_FALSE(used);
    EXPECT_EQ(BoxTexts(), (QStringList{"签名不可用", "没有个人签名！"}));
    EXPECT_EQ(StoredSignChoice(), std::pair(QString::number(zhang), u"False"_qs));
}

TEST_F(SendWindowTest, PickedReceiversMergeAndModesSwitch) {
    SignatureOff();
    std::vector<TSmsRec> picked;
    int pickedMode = 0;
    // Each picker call overwrites pickedMode, so the value checked at the end is the one from the
    // last call, made by btnAddTrelm.
    Windows().SelectContactors = [&](TSmsRec2& recs, int groupId, bool erpAllowed, int mode) {
        EXPECT_EQ(groupId, -1);
        EXPECT_TRUE(erpAllowed);
        pickedMode = mode;
        recs.Items = picked;
        return true;
    };
    Windows().SelectSmsGroup = [](TSmsGroupRec& group) {
        group = {7, u"销售部"_qs, u"10657001234"_qs};
        return true;
    };
    QStringList rows;
    bool progressLeft = true;
    QStringList titles;
    bool groupMode = true;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        TStringGridModel& grid = Grid(form);
        // Merging adds 王五's new number. 赵六 repeats that number, 李四's number is already in the
        // grid, and an empty pick adds nothing.
        picked = {{0, u"王五"_qs, u"13900000003"_qs},
                  {0, u"赵六"_qs, u"13900000003"_qs},
                  {0, u"李四"_qs, u"13900000002"_qs},
                  {0, {}, {}}};
        Click(form, "btnAddContactor");
        // The merge's progress window must be closed by the time the click returns.
        progressLeft = ProgressWindow() != nullptr;
        for (int row = 1; row < grid.RowCount(); ++row)
            rows << Row(grid, row, 3).join(u'|');

        Click(form, "BtnSelectSmsGroup");  // a group replaces the persons
        EXPECT_TRUE(form.GroupMode);
        EXPECT_EQ(Row(grid, 1, 4), (QStringList{"1", "销售部", "10657001234", "7"}));
        picked = {{0, u"钱七"_qs, u"13900000004"_qs}};
        Click(form, "btnAddTrelm");  // persons replace the group
        EXPECT_FALSE(form.GroupMode);
        EXPECT_EQ(Row(grid, 1, 3), (QStringList{"1", "钱七", "13900000004"}));

        Click(form, "BtnSelectSmsGroup");
        grid.MoveTo(1, 1);
        // Deleting the only receiver, a group row, leaves person mode with three column titles.
        Click(form, "btnDeleteContactor");  // the only receiver goes
        groupMode = form.GroupMode;
        titles = Row(grid, 0, grid.ColCount());
    });
    ShowSmsSendForm(u"13900000002"_qs, {}, {}, true, {});
    EXPECT_EQ(rows, (QStringList{"1||13900000002", "2|王五|13900000003", "3||"}));
    EXPECT_FALSE(progressLeft);
    EXPECT_EQ(pickedMode, 2);
    EXPECT_FALSE(groupMode);
    EXPECT_EQ(titles, (QStringList{"行号", "姓名", "手机号码"}));
}

// The receiver menu opens on the row under the mouse, marks it and acts on it.
TEST_F(SendWindowTest, TheReceiverMenuActsOnTheRowUnderTheMouse) {
    SignatureOff();
    bool menuShown = false;
    int menuRow = 0;
    bool rowSelect = false;
    QStringList numbers;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        auto& grid = Control<TStringGrid>(form, "grdReceiver");
        TStringGridModel& model = grid.Model();
        model.MoveTo(1, 1);
        // Lets the grid lay out before the cell's rectangle is read.
        QApplication::processEvents();
        const QPoint second = grid.visualRect(grid.model()->index(1, 1)).center();
        // Through the window, which asks for the menu after the right press.
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                          grid.viewport()->mapTo(&form, second));
        auto& menu = Control<QMenu>(form, "popReceiver");
        menuShown = menu.isVisible();
        menu.close();
        menuRow = model.Row();
        rowSelect = model.HasOption(goRowSelect);
        // Action 1 is the delete item, which removes the row the right click moved to.
        menu.actions().at(1)->trigger();  // 删除(&D)
        for (int row = 1; row < model.RowCount(); ++row)
            numbers << model.Cells(2, row);
    });
    ShowSmsSendForm(u"13900000001,13900000002,13900000003"_qs, {}, {}, true, {});
    EXPECT_TRUE(menuShown);
    // The right click on row 2 moved the cursor there from row 1.
    EXPECT_EQ(menuRow, 2);
    EXPECT_TRUE(rowSelect);
    EXPECT_EQ(numbers, (QStringList{"13900000001", "13900000003", ""}));
}

TEST_F(SendWindowTest, TypingNumbersIntoTheGridAndSavingAReceiver) {
    SignatureOff();
    QStringList numbers;
    QString mobileCounter;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        auto& grid = Control<TStringGrid>(form, "grdReceiver");
        TStringGridModel& model = grid.Model();
        Content(form).setPlainText(u"你好"_qs);
        grid.setFocus();
        const auto type = [&](const QString& keys) {
            // The first key opens the in-place editor on the grid; the rest of the keys go to that
            // editor.
            QTest::keyClick(&grid, keys.front().toLatin1());  // opens the editor
            auto* editor = grid.findChild<QLineEdit*>(u"InplaceEditor"_qs);
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, keys.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
            // Deletes the closed editor now, so that the next findChild finds the new editor
            // rather than the old one.
            QCoreApplication::sendPostedEvents(nullptr,
                                               QEvent::DeferredDelete);  // the closed editor
        };
        model.MoveTo(2, 1);
        // Letters and blanks are dropped, leaving 13912345601. Return then moves to a new row 2,
        // which is numbered.
        type(u"13a9 1234 5601x"_qs);  // only digits (and commas) pass
        numbers << model.Cells(2, 1);
        mobileCounter = Text(form, "lblMobile");
        EXPECT_EQ(std::pair(model.Col(), model.Row()), std::pair(2, 2));
        EXPECT_EQ(model.Cells(0, 2), "2");
        // At 11 characters the comma is refused but the digit 7 still passes, giving a 12-digit
        // number. Return on it shows no box and leaves the cursor on row 2.
        type(u"13912345601,7"_qs);  // at 11 characters only digits pass
        numbers << model.Cells(2, 2);
        EXPECT_EQ(model.Row(), 2) << "a bad number keeps the cursor";

        model.SetCells(1, 1, u"新朋友"_qs);
        model.MoveTo(1, 1);
        QAction* save = Control<QMenu>(form, "popReceiver").actions().at(0);
        // The first save stores the contact; the second is refused because the name already
        // exists, so the database holds one row.
        save->trigger();
        save->trigger();
    });
    ShowSmsSendForm({}, {}, {}, true, {});
    EXPECT_EQ(numbers, (QStringList{"13912345601", "139123456017"}));
    EXPECT_EQ(mobileCounter, "手  机 [1]");
    EXPECT_EQ(BoxTexts(), (QStringList{"保存联系人成功！", "姓名不能与已有联系人重复！"}))
        << "Enter on a bad number stops without a box";
    EXPECT_EQ(Count(QStringLiteral("select count(*) from sms_Contactor where FullName = '新朋友' "
                                   "and Mobile = '13912345601' and OperId = %1")
                        .arg(OperatorId())),
              1);
}

TEST_F(SendWindowTest, ControlsCarryTheirCaptionsAndHints) {
    struct Case {
        const char* Name;
        QString Text;
        QString Hint;
    };
    const Case cases[] = {
        {"lblTitle", u"发送短信"_qs, {}},
        {"lblRemainingTitle", u"可用短信条数"_qs, {}},
        {"gbSmsRecord", u"短信记录"_qs, {}},
        {"gbReceivers", u"收信人:"_qs, {}},
        {"btnAddContactor", u"从通讯录选择"_qs, {}},
        {"btnDeleteContactor", u"删除"_qs, {}},
        {"BtnSelectSmsGroup", u"选择电网"_qs, {}},
        {"btnAddTrelm", u"从Brellow选择"_qs, {}},
        {"btnImport", u"导入群发"_qs, {}},
        {"lblPartsTitle", u"本次短信条数："_qs, {}},
        {"lblMobile", u"手  机 [0]"_qs, u"手机短信长度69个字，拆分时按64个字拆分（添加序号）"_qs},
        {"lblTelecom", u"小灵通 [0]"_qs,
         u"小灵通短信长度58个字，拆分时按53个字拆分（添加序号）"_qs},
        {"lblSplitNote", u"拆分规则：手机短信按64个字拆分,小灵通短信按53个字拆分"_qs, {}},
        {"btnSend", u"发送(&S)"_qs, {}},
        {"btnClose", u"关闭(&C)"_qs, {}},
        {"btnTemplate", u"短信模板(&M)"_qs, {}},
        {"btnHelp", u"帮助"_qs, {}},
        {"btnSmsRec", u"短信历史记录(&H)"_qs, {}},
        {"chkUserSign", u"个人签名"_qs, u"使用签名"_qs},
        {"BtnClearSmsRec", u"清除短信记录"_qs, {}},
    };
    SignatureOff();
    bool checked = false;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        checked = true;
        EXPECT_EQ(form.windowTitle(), "发送短信");
        EXPECT_EQ(SmsSendForm(), &form);
        for (const Case& c : cases) {
            EXPECT_EQ(Text(form, c.Name), c.Text) << c.Name;
            if (!c.Hint.isEmpty()) {
                EXPECT_EQ(Control<QWidget>(form, c.Name).toolTip(), c.Hint) << c.Name;
            }
        }
        EXPECT_EQ(Control<QWidget>(form, "grdReceiver").toolTip(),
                  "支持鼠标右键，将联系电话添加到通讯录中。");
        EXPECT_EQ(Control<QWidget>(form, "cbSign").toolTip(), "选择签名");
        QStringList items;
        for (const QAction* action : Control<QMenu>(form, "popReceiver").actions())
            items << action->objectName() + u'=' + action->text();
        EXPECT_EQ(items, (QStringList{"nSaveReceiver=保存(&S)", "nDelete=删除(&D)"}));
        EXPECT_TRUE(Control<QPlainTextEdit>(form, "memSmsRecord").isReadOnly());
        // The grid starts with its title row and one row to type into.
        EXPECT_EQ(Grid(form).RowCount(), 2);
        EXPECT_EQ(Row(Grid(form), 0, Grid(form).ColCount()),
                  (QStringList{"行号", "姓名", "手机号码"}));
        // The right half stays half the window, down to the window's narrowest.
        const QWidget& left = Control<QWidget>(form, "pnlMainLeft");
        const QWidget& right = Control<QWidget>(form, "pnlMainRight");
        // At the current width, at the narrowest width and at 1200, the two halves stay within 1
        // pixel of each other and within 20 of half the window.
        for (const int width : {form.width(), form.minimumSizeHint().width(), 1200}) {
            form.resize(width, 500);
            QApplication::processEvents();
            SCOPED_TRACE(testing::Message() << "window width " << form.width());
            EXPECT_NEAR(right.width(), left.width(), 1);
            EXPECT_NEAR(right.width(), form.width() / 2, 20);
        }
    });
    // Nothing was sent, so the history memo is empty and the call returns false. The window is
    // gone once the call returns.
    EXPECT_FALSE(ShowSmsSendForm({}, {}, {}, true, {}));
    EXPECT_TRUE(checked);
    EXPECT_EQ(SmsSendForm(), nullptr);
}

// The partner button is enabled only while the server's YB_GetSuperUser procedure is available;
// disabling it greys the button on the next window.
TEST_F(SendWindowTest, ErpPartnersNeedTheQueryDatabaseAndItsSuperUserProcedure) {
    SignatureOff();
    QList<bool> enabled;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        enabled << Control<QAbstractButton>(form, "btnAddTrelm").isEnabled();
    });
    ShowSmsSendForm({}, {}, {}, true, {});
    server_.Control(u"procedure"_qs, {{u"name"_qs, u"YB_GetSuperUser"_qs}, {u"enabled"_qs, false}});
    ShowSmsSendForm({}, {}, {}, true, {});
    EXPECT_EQ(enabled, (QList<bool>{true, false}));
}

TEST_F(SendWindowTest, HistoryMemoShowsTheLogAndReceivedMessages) {
    SignatureOff();
    server_.Control(
        u"seed-sql"_qs,
        {{u"sql"_qs,
          QStringLiteral("INSERT INTO Sms_Logs (Mobile, Content, SendTime, Type, OperID) "
                         "VALUES ('13912345602', '收到了', '2024-05-16 09:00:00', '0', "
                         "'%1'), ('张伟', '好的', '2024-05-16 09:05:00', '1', '%1')")
              .arg(OperatorId())}});
    QString shown, cleared;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        form.AddReceivedMessage(u"13912345603"_qs, u"在吗"_qs, u"2024-05-17 08:00:00"_qs);
        shown = Text(form, "memSmsRecord");
        Click(form, "BtnClearSmsRec");
        cleared = Text(form, "memSmsRecord");
    });
    EXPECT_FALSE(ShowSmsSendForm({}, {}, {}, true, {})) << "the memo was cleared";
    // Type "0" rows read as "发自" and type "1" rows as "发给". The received message is appended last,
    // and entries are separated by a blank line.
    EXPECT_EQ(shown,
              "2024-05-16 09:00:00 发自:13912345602\n收到了\n\n"
              "2024-05-16 09:05:00 发给:张伟\n好的\n\n"
              "2024-05-17 08:00:00 发自:13912345603\n在吗");
    EXPECT_EQ(cleared, "");
    // Clearing empties the memo, the local log dataset and the operator's rows in Sms_Logs.
    EXPECT_EQ(GetSmsLog().Dataset().RecordCount(), 0);
    EXPECT_EQ(
        Count(
            QStringLiteral("select count(*) from Sms_Logs where OperID = '%1'").arg(OperatorId())),
        0);
}

TEST_F(SendWindowTest, NamesAndNumbersGivenAndPickedFromTemplatesAndHistory) {
    SignatureOff();
    Windows().SelectTemplate = [](QString& text) {
        text = u"模板内容"_qs;
        return true;
    };
    // Empty content makes the history pick a reply: only the receiver changes. Non-empty content
    // forwards, replacing both the receiver and the content.
    QString historyContent;  // empty: a reply
    Windows().PickFromHistory = [&](QString& mobiles, QString& content) {
        mobiles = u"13900000005"_qs;
        content = historyContent;
        return true;
    };
    QStringList rows;
    int rowCount = 0;
    std::pair<int, int> cell;
    QString templated, picked, repliedCounter;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        TStringGridModel& grid = Grid(form);
        for (int row = 1; row < grid.RowCount(); ++row)
            rows << Row(grid, row, 3).join(u'|');
        rowCount = grid.RowCount();
        cell = {grid.Col(), grid.Row()};
        Click(form, "btnTemplate");
        templated = Text(form, "memContent");
        Click(form, "btnSmsRec");  // a reply keeps the content
        repliedCounter = Text(form, "lblMobile");
        historyContent = u"转发的内容"_qs;
        Click(form, "btnSmsRec");
        picked = Text(form, "memContent") + u'/' + Row(grid, 1, 3).join(u'|') + u'/' +
                 QString::number(grid.RowCount());
    });
    // The quoted name keeps its blank. The cursor ends in the number column of the trailing empty
    // row.
    ShowSmsSendForm(u"13900000001,13900000002"_qs, {}, {}, true, u"\"张 三\",李四"_qs);
    EXPECT_EQ(rows, (QStringList{"1|张 三|13900000001", "2|李四|13900000002", "3||"}));
    EXPECT_EQ(rowCount, 4);
    EXPECT_EQ(cell, std::pair(2, 3));
    EXPECT_EQ(templated, "模板内容");
    // The reply leaves the replied number as the only receiver, so the counter shows 1 part.
    EXPECT_EQ(repliedCounter, "手  机 [1]") << "one part to the replied number alone";
    EXPECT_EQ(picked, "转发的内容/1||13900000005/3");
}

TEST_F(SendWindowTest, InputMethodTextIsCutAtTheMemoLimit) {
    int length = 0;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        QPlainTextEdit& memo = Content(form);
        memo.moveCursor(QTextCursor::End);
        QInputMethodEvent commit;
        commit.setCommitString(chars(20, u'多'));
        QApplication::sendEvent(&memo, &commit);
        length = static_cast<int>(memo.toPlainText().size());
    });
    // The signature "【演示】" is on: 395 characters fit.
    ShowSmsSendForm({}, chars(390), {}, true, {});
    EXPECT_EQ(length, 395);
}

TEST_F(SendWindowTest, ASettingsStoreThatCannotBeWrittenIsReportedAndTheWindowCloses) {
    StoreSignChoice(u"-1"_qs, u"False"_qs);
    const QString before = StoredSignChoice().second;
    // Makes the current user's settings file readable but not writable, so the close's settings
    // write must fail.
    test::MakeReadableOnly(TRegistry::RootFile(TRegistryRoot::CurrentUser));
    test::ScopedHookRecorder recorder;
    bool shown = false;
    // The window loads from the server as the server's own user (the token file is private to
    // it); only the close, which writes the settings, runs as a user who can't write them.
    std::optional<test::TScopedReader> reader;
    {
        const auto hook = Acting([&](TfrmSmsSend&) {
            shown = true;
            // Created while the window is shown, after loading, so only the close runs under the
            // reading user.
            reader.emplace();
        });
        ShowSmsSendForm({}, {}, {}, true, {});
    }
    ASSERT_TRUE(reader && reader->Ready());
    // Ends the reading user before the checks, which read the stored settings again.
    reader.reset();
    EXPECT_TRUE(shown);
    EXPECT_EQ(SmsSendForm(), nullptr);
    // Exactly one failure is reported on close, naming OperParams. The stored choice keeps its
    // earlier value, and the window still closes.
    ASSERT_EQ(recorder.Messages.size(), 1u);
    EXPECT_TRUE(recorder.Messages[0].contains(u"OperParams"_qs))
        << recorder.Messages[0].toStdString();
    EXPECT_EQ(StoredSignChoice().second, before);
}

}  // namespace
}  // namespace yb
