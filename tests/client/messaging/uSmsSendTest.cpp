/*
 * Drives the SMS send window through the SendWindowTest fixture. Each test gives Acting a callback
 * that receives the TfrmSmsSend, then opens the form with ShowSmsSendForm or ShowSmsGroupSendForm.
 * It then checks what the callback captured together with the fake server's outbox, the message
 * boxes raised and the local SMS log. The tests cover the counters and the remaining count,
 * cutting content to fit beside a signature, and the order of the checks before a send. They also
 * cover SP code and group sends, remembering the signature choice, merging picked receivers with
 * switching between person and group mode, and typing numbers into the receiver grid.
 */
#include "MessagingTestSupport.h"

#include "client/messaging/uProgress.h"
#include "platform/win/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace yb {
namespace {

using test::Control;
using test::SendWindowTest;

// Content of count copies of one character, so only the length matters to the checks.
QString chars(int count, char16_t c = u'字') {
    return QString(count, QChar(c));
}

// A character typed on the keyboard (one an input method could send as well).
void TypeText(QWidget& widget, const QString& text) {
    // Key code 0 with the character carried only as the event's text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
}

// Reads cols cells of one grid row; Cells takes the column first.
QStringList Row(const TStringGridModel& grid, int row, int cols) {
    QStringList cells;
    for (int col = 0; col < cols; ++col)
        cells << grid.Cells(col, row);
    return cells;
}

TEST_F(SendWindowTest, CountersOfFourNumbersAndAHundredCharacters) {
    SignatureOff();
    QString mobile, phs, caption;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        mobile = Text(form, "lblMobile");
        phs = Text(form, "lblTelecom");
        caption = Text(form, "gbContent");
    });
    // With 100 characters the three mobiles show [6] and the single 0755 number [2], twice the
    // number count on each counter.
    ShowSmsSendForm(u"13900000001,13900000002,13900000003,075512345678"_qs, chars(100), {}, true,
                    {});
    EXPECT_EQ(mobile, "手  机 [6]");
    EXPECT_EQ(phs, "小灵通 [2]");
    EXPECT_EQ(caption, "内容:(字数:100;最多400字)");
}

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
        // Seventy characters to one mobile and one 0755 number: each counter shows [2], the
        // remaining count drops from 1000 to 996, and the outbox charge is 4, their sum.
        ShowSmsSendForm(u"13900000001,075512345678"_qs, chars(70), {}, true, {});
    }
    EXPECT_EQ(seen, (QStringList{"剩余 1000 条", "手  机 [2]", "小灵通 [2]", "剩余 996 条"}));
    // No message box may appear during the send; on failure their texts are printed.
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"charged"].toInteger(), 4);

    struct Case {
        std::function<void()> arm;
        QString remaining;
    };
    // Each case arms the fake server, opens an empty form and reads only the remaining label; a
    // quota of -1 together with a failing ybAccTotal call shows 0.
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

TEST_F(SendWindowTest, ContentIsCutSoThatContentAndSignatureFit400) {
    QStringList seen;
    QList<int> lengths;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        QPlainTextEdit& memo = Content(form);
        lengths << static_cast<int>(memo.toPlainText().size());
        // Of the 450 characters, 395 are kept because the signature adds 5: a space and the 4
        // characters of 【演示】, as the sent content in the signature test shows.
        EXPECT_EQ(memo.toPlainText(), chars(395));
        // The caption counts 400 while the memo holds 395, so the signature is included in the
        // count.
        seen << Text(form, "cbSign") << Text(form, "gbContent");
        memo.moveCursor(QTextCursor::End);
        TypeText(memo, u"多"_qs);          // no room left
        memo.insertPlainText(u"多多"_qs);  // nor for a paste
        lengths << static_cast<int>(memo.toPlainText().size());

        // Switching the signature off frees its 5 characters, and the caption drops to 395.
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
    // The lengths trace 395 after the cut, 395 after the refused typing and paste, and 400 after
    // the paste with the signature off.
    EXPECT_EQ(lengths, (QList<int>{395, 395, 400}));
}

TEST_F(SendWindowTest, SendingToPersonsLogsTheMessageAndEmptiesTheContent) {
    SignatureOff();
    // The local clock and the fake server's clock are fixed to the same moment, so the history
    // line and the log's SendTime can be compared as text.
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
    // The duplicate 13912345601 goes out once: a single ybSendMulti call lists it once, and the
    // remaining count drops by 2.
    EXPECT_TRUE(ShowSmsSendForm(u"13912345601,13912345601,13912345602"_qs, {}, {}, true, {}));
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    EXPECT_EQ(server_.CallCount(u"ybSendMulti"_qs), 1);
    ASSERT_EQ(Outbox().size(), 1);
    const QJsonObject sent = Outbox()[0].toObject();
    EXPECT_EQ(sent[u"kind"].toString(), "send");
    EXPECT_EQ(sent[u"mobiles"].toString(), "13912345601,13912345602");
    EXPECT_EQ(sent[u"content"].toString(), "会议改到三点");
    EXPECT_EQ(QString::number(sent[u"operatorId"].toInteger()), OperatorId());
    // The history and the log show the receivers shortened to 13912345601,13... rather than the
    // full list.
    EXPECT_TRUE(history.endsWith(u"2024-05-17 10:30:00 发给:13912345601,13...\n会议改到三点"_qs))
        << history.toStdString();
    EXPECT_EQ(content, "");
    EXPECT_EQ(remaining, "剩余 998 条");

    // The last row of the local SMS log holds this send, with Type 1 and the operator id.
    TStringDataset& log = GetSmsLog().Dataset();
    log.Last();
    EXPECT_EQ(
        (QStringList{log.FieldByName(u"Mobile").AsString(), log.FieldByName(u"Content").AsString(),
                     log.FieldByName(u"SendTime").AsString(), log.FieldByName(u"Type").AsString(),
                     log.FieldByName(u"OperID").AsString()}),
        (QStringList{"13912345601,13...", "会议改到三点", "2024-05-17 10:30:00", "1",
                     OperatorId()}));
}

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
    // Cases follow the order in which the form checks: content, then receivers, then number
    // length, and a server refusal last. Each case passes every earlier check and fails only its
    // own.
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
        // Boxes are cleared per case so exactly one box is expected from each.
        boxes_.Clear();
        if (c.Arm) c.Arm();
        // Row count of the log before the send; a failed send must not add a row.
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
        // A blank content is emptied by the failed send, while any other content is left as it
        // was.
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

TEST_F(SendWindowTest, SpCodeAndSmsGroupSends) {
    SignatureOff();
    // Starts true, so the check proves the form hid the history button for this SP code send with
    // false as the fourth argument.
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
    // Applies for groups until the returned id reaches 7, since the group send below addresses
    // group 7.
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
    // The grid in group mode has four columns: the last has width 0 and holds the group id 7. It
    // is not editable and selects whole rows.
    ShowSmsGroupSendForm(u"7"_qs, {}, u"10657001234"_qs, true, u"销售部"_qs);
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
    // The group send carries the SP code the service reports for group 7.
    EXPECT_EQ(Outbox()[1][u"spCode"].toString(), groupNumber);
    EXPECT_TRUE(history.contains(u" 发给:销售部\n周会"_qs)) << history.toStdString();
    // Unlike a send to persons, a group send keeps the content.
    EXPECT_EQ(content, "周会");
}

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
    // After the send, the chosen signature's id and the checkbox state as the text True are
    // stored.
    EXPECT_EQ(StoredSignChoice(), std::pair(QString::number(demo), u"True"_qs));
    ASSERT_EQ(Outbox().size(), 1);
    // The signature is appended after a space.
    EXPECT_EQ(Outbox()[0][u"content"].toString(), "你好 【演示】");

    // Stores another choice directly; the next form opens with it and, since nothing is sent,
    // leaves it stored as is.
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
        // An empty callback: only the message box and the stored choice are checked.
        const auto hook = Acting([](TfrmSmsSend&) {});
        ShowSmsSendForm({}, {}, {}, true, {});
    }
    EXPECT_EQ(BoxTexts(), QStringList{"签名不可用"});
    EXPECT_EQ(StoredSignChoice(), std::pair(QString::number(zhang), u"False"_qs));
}

TEST_F(SendWindowTest, PickedReceiversMergeAndModesSwitch) {
    SignatureOff();
    std::vector<TSmsRec> picked;
    int pickedMode = 0;
    // The stub checks the arguments the form passes and returns whatever picked holds at the time
    // of the click.
    SmsPickers().SelectContactors = [&](TSmsRec2& recs, int groupId, bool erpAllowed, int mode) {
        EXPECT_EQ(groupId, -1);
        EXPECT_TRUE(erpAllowed);
        pickedMode = mode;
        recs.Items = picked;
        return true;
    };
    SmsPickers().SelectSmsGroup = [](TSmsGroupRec& group) {
        group = {7, u"销售部"_qs, u"10657001234"_qs};
        return true;
    };
    QStringList rows;
    bool progressLeft = true;
    QStringList titles;
    bool groupMode = true;
    const auto hook = Acting([&](TfrmSmsSend& form) {
        TStringGridModel& grid = Grid(form);
        // The grid ends with the preset 13900000002 (without 李四's name), 王五 alone on 13900000003,
        // and an empty row. A number already present is therefore skipped, and of two equal
        // numbers the first is kept.
        picked = {{0, u"王五"_qs, u"13900000003"_qs},
                  {0, u"赵六"_qs, u"13900000003"_qs},
                  {0, u"李四"_qs, u"13900000002"_qs},
                  {0, {}, {}}};
        Click(form, "btnAddContactor");
        // Read right after the click: no progress window remains once the picked receivers are
        // merged.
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
        // Deleting the only row of the group leaves the form in person mode with the three person
        // column titles.
        Click(form, "btnDeleteContactor");  // the only receiver goes
        groupMode = form.GroupMode;
        titles = Row(grid, 0, grid.ColCount());
    });
    ShowSmsSendForm(u"13900000002"_qs, {}, {}, true, {});
    EXPECT_EQ(rows, (QStringList{"1||13900000002", "2|王五|13900000003", "3||"}));
    EXPECT_FALSE(progressLeft);
    // pickedMode keeps only the last picker call's mode, which comes from btnAddTrelm.
    EXPECT_EQ(pickedMode, 2);
    EXPECT_FALSE(groupMode);
    EXPECT_EQ(titles, (QStringList{"行号", "姓名", "手机号码"}));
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
            QTest::keyClick(&grid, keys.front().toLatin1());  // opens the editor
            auto* editor = grid.findChild<QLineEdit*>(u"InplaceEditor"_qs);
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, keys.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
            // Deletes the closed editor at once, so the next findChild cannot return it instead of
            // the new one.
            QCoreApplication::sendPostedEvents(nullptr,
                                               QEvent::DeferredDelete);  // the closed editor
        };
        model.MoveTo(2, 1);
        // Letters, spaces and the x are dropped, leaving the 11 digits 13912345601. The commit
        // moves the cursor to row 2 and numbers that row.
        type(u"13a9 1234 5601x"_qs);  // only digits (and commas) pass
        numbers << model.Cells(2, 1);
        mobileCounter = Text(form, "lblMobile");
        EXPECT_EQ(std::pair(model.Col(), model.Row()), std::pair(2, 2));
        EXPECT_EQ(model.Cells(0, 2), "2");
        type(u"13912345601,7"_qs);  // at 11 characters only digits pass
        // The cell reads 139123456017, 12 digits, which raises the digit-count box.
        numbers << model.Cells(2, 2);
        EXPECT_EQ(model.Row(), 2) << "a bad number keeps the cursor";

        // Names row 1 so that the popup's first action saves it as a contact; the second trigger
        // is refused because the name already exists.
        model.SetCells(1, 1, u"新朋友"_qs);
        model.MoveTo(1, 1);
        QAction* save = Control<QMenu>(form, "popReceiver").actions().at(0);
        save->trigger();
        save->trigger();
    });
    ShowSmsSendForm({}, {}, {}, true, {});
    EXPECT_EQ(numbers, (QStringList{"13912345601", "139123456017"}));
    EXPECT_EQ(mobileCounter, "手  机 [1]");
    EXPECT_EQ(BoxTexts(), (QStringList{"手机号码位数不正确。", "保存联系人成功！",
                                       "姓名不能与已有联系人重复！"}));
    // Exactly one contact with that name, mobile and operator shows that the refused second save
    // inserted nothing.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from sms_Contactor where FullName = '新朋友' "
                                   "and Mobile = '13912345601' and OperId = %1")
                        .arg(OperatorId())),
              1);
}

}  // namespace
}  // namespace yb
