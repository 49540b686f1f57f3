/*
 * Tests the reminder editor dialog that a new-reminder editor opens. The fixture pins the clock
 * and signs in. AddNew runs the editor under a modal hook that passes the tab dialog to each
 * test's action and any contact picker to onSelect_. Saved reloads the year's reminders from the
 * fake server to count them, and rules_ then reads the first one. The tests flip between the
 * one-time and recurring pages with the time-type box, drive fields directly and with synthesized
 * key presses, then check what was shown, asked of the server and stored. The last test runs
 * without the fixture and checks the typing limits of the text and receivers fields.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/notices/fuMultiNotifiesCfg.h"
#include "client/business/notices/fuSingleNotifyCfg.h"
#include "client/business/notices/ybNotifiesUtils.h"
#include "client/shell/fuConfigTabs.h"
#include "client/shell/fuSelectList.h"
#include "platform/win/Clock.h"
#include "platform/win/SysUtils.h"
#include "support/TimeEditClicks.h"
#include "tests/support/FixedSize.h"
#include "tests/support/FocusChain.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>

#include <vector>

namespace yb {
namespace {

using namespace test;

class ReminderEditorTest : public AccountServerTest {
protected:
    // The fixed clock of 2024-05-15 10:20:30 is why new reminders open on that day at 10时20分.
    // FLoginMobile set to kDemoAccount is why the receivers field starts with that number. Binding
    // rules_ to source_ lets a test call Saved() and source_.First() and then read the stored
    // reminder through rules_.
    ReminderEditorTest() : clock_([] { return EncodeDateTime(2024, 5, 15, 10, 20, 30); }) {
        SignInAdmin();
        GetClientAppInfo().FLoginMobile = kDemoAccount;
        rules_.SetDataSource(&source_);
    }

    // Casts the form of the tab shown now; the reference cast throws std::bad_cast if it is no
    // TfmNotifiesCfg. A click on chkNotifyTimeType replaces the shown form, so callers call Page
    // again after each flip instead of keeping an old reference.
    static TfmNotifiesCfg& Page(TfmConfigTabs& dialog) {
        return dynamic_cast<TfmNotifiesCfg&>(*dialog.CurrentInfo()->Form());
    }
    // Sends one key press, without a release, straight to the control. The text argument carries
    // what the key would type, so control keys can be sent with their control characters.
    static void Key(QWidget& control, int key, Qt::KeyboardModifiers modifiers, QString text) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&control, &press);
    }

    // Runs the editor of a new reminder with the action inside its dialog.
    void AddNew(std::function<void(TfmConfigTabs&)> action) {
        // Every modal dialog opened while the editor runs passes through here. The tab dialog goes
        // to action and a contact picker to onSelect_. Calling an empty onSelect_ throws
        // std::bad_function_call, so a test that clicks btnSelect must set it first.
        const ScopedModalHook hook([&](QDialog& dialog) {
            if (auto* tabs = dynamic_cast<TfmConfigTabs*>(&dialog))
                action(*tabs);
            else if (auto* select = dynamic_cast<TfmSelectList*>(&dialog))
                onSelect_(*select);
        });
        // The hook fires for each showing of the dialog, so an editor that opens its dialog again
        // runs the action again. Tests count showings where that matters.
        TNotifyRuleEditer editor;
        editor.AddNew();
    }

    // Loads all of 2024 from the server into source_ and counts the records. Each call asks the
    // server afresh, so it reflects only what was saved.
    int Saved() {
        source_.LoadReminders(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
        return source_.RecordCount();
    }

    // Members are built in declaration order and destroyed in reverse. So the clock is overridden
    // before source_ and rules_ exist and is restored only after they are gone.
    ScopedClockOverride clock_;
    TRulesDataSource source_;
    TNotifyRules rules_;
    // Set by a test before AddNew when the contact picker is expected to open.
    std::function<void(TfmSelectList&)> onSelect_;
};

TEST_F(ReminderEditorTest, NewReminderPagesFlipOncePerClick) {
    QStringList seen;
    AddNew([&](TfmConfigTabs& dialog) {
        auto& single = dynamic_cast<TfmSingleNotifyCfg&>(Page(dialog));
        // The one-time page opens first, filled from the fixed clock: seconds are dropped from the
        // shown time. An empty text counts as 0 characters and 0 messages.
        EXPECT_EQ(dialog.windowTitle(), u"提醒设置"_qs);
        EXPECT_EQ(single.dtpNotifyDate->date(), QDate(2024, 5, 15));
        EXPECT_EQ(single.dtpNotifyTime->text(), u"10时20分"_qs);
        EXPECT_EQ(single.dtpNotifyDate->text(), u"2024年05月15日"_qs);
        EXPECT_TRUE(single.chkScheduleNotify->isChecked());
        EXPECT_FALSE(single.chkNotifyTimeType->isChecked());
        EXPECT_EQ(single.edtReceives->text(), kDemoAccount);
        EXPECT_EQ(single.lblWordCount->text(), u"字数：0，条数：0（60字/条）"_qs);

        // One click must change the page exactly once; a second flip would land back on the
        // one-time page and make the cast below null.
        single.chkNotifyTimeType->click();
        auto* multi = dynamic_cast<TfmMultiNotifiesCfg*>(&Page(dialog));
        ASSERT_NE(multi, nullptr) << "one click, one page change";
        EXPECT_TRUE(multi->chkNotifyTimeType->isChecked());
        // The recurring page starts on daily frequency, so only Panel4 shows, with interval 1 and
        // today as the begin date.
        EXPECT_TRUE(multi->rbFreqDay->isChecked());
        EXPECT_TRUE(multi->Panel4->isVisibleTo(multi));
        EXPECT_FALSE(multi->Panel5->isVisibleTo(multi));
        EXPECT_FALSE(multi->Panel6->isVisibleTo(multi));
        EXPECT_EQ(multi->seDayInterval->value(), 1);
        EXPECT_EQ(multi->dtpNotifyBeginDate->date(), QDate(2024, 5, 15));

        multi->chkNotifyTimeType->click();
        auto* back = dynamic_cast<TfmSingleNotifyCfg*>(&Page(dialog));
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->chkNotifyTimeType->isChecked());

        // 61 characters at 60 per message need 2 messages: 61 / 60 rounded up.
        back->mmoContent->setPlainText(QString(61, u'字'));
        EXPECT_EQ(back->lblWordCount->text(), u"字数：61，条数：2（60字/条）"_qs);

        QLineEdit& receives = *back->edtReceives;
        receives.setFocus();
        receives.setText(u"1380"_qs);
        receives.setCursorPosition(4);
        // Ctrl+V and the letter a both leave the text at "1380". The digit and the comma are
        // taken, giving "13805,", and Backspace then removes the comma.
        Key(receives, Qt::Key_V, Qt::ControlModifier, u"\x16"_qs);
        Key(receives, Qt::Key_A, Qt::NoModifier, u"a"_qs);
        seen << receives.text();
        Key(receives, Qt::Key_5, Qt::NoModifier, u"5"_qs);
        Key(receives, Qt::Key_Comma, Qt::NoModifier, u","_qs);
        seen << receives.text();
        Key(receives, Qt::Key_Backspace, Qt::NoModifier, QString());
        seen << receives.text();
    });
    EXPECT_EQ(seen, (QStringList{u"1380"_qs, u"13805,"_qs, u"13805"_qs}));
    // The action never pressed OK, so nothing may reach the server.
    EXPECT_EQ(Saved(), 0) << "cancel saves nothing";
}

// Tab goes down the editor as it is laid out: the page's own fields at the top, then the text,
// the receivers, the two boxes and the dialog's buttons; Shift+Tab goes the same way back.
// The editor fits itself to each page, never below what the page's layout needs, and the user
// cannot resize it on either.
TEST_F(ReminderEditorTest, CannotBeResizedByTheUserOnEitherPage) {
    QList<QSize> sizes, fits;
    AddNew([&](TfmConfigTabs& dialog) {
        for (int page = 0; page < 2; ++page) {
            EXPECT_TRUE(ShowsWithAFixedSize(dialog)) << "page " << page;
            sizes << dialog.size();
            const TFormInfo& shown = *dialog.CurrentInfo();
            // Expected size is the page form's size plus 10 by 20, grown to the dialog's minimum
            // size hint where the layout needs more. For example, a 400x300 form gives 410x320
            // unless the hint is larger.
            fits << (QSize(shown.Width(), shown.Height()) + QSize(10, 20))
                        .expandedTo(dialog.minimumSizeHint());
            // Flips to the other page, so the loop checks the one-time page first and the
            // recurring page second.
            Page(dialog).chkNotifyTimeType->click();
        }
    });
    EXPECT_EQ(sizes, fits);
}

TEST_F(ReminderEditorTest, TabGoesDownThePageThenToTheButtons) {
    // Fields that follow every page's own fields in Tab order, ending at the dialog's two buttons.
    const QStringList shared{u"mmoContent"_qs,        u"edtReceives"_qs,       u"btnSelect"_qs,
                             u"chkScheduleNotify"_qs, u"chkNotifyTimeType"_qs, u"btnOk"_qs,
                             u"btnCancel"_qs};
    // Tab enters the frequency buttons once; the arrow keys move among them.
    const QStringList dates{u"dtpNotifyBeginDate"_qs, u"dtpNotifyEndDate"_qs, u"dtpNotifyTime"_qs,
                            u"rbFreqDay"_qs};
    struct Case {
        const char* Frequency;  // the recurring page in this frequency; null: the one-time page
        QStringList Fields;
    };
    // Each case lists only its page's own fields; ExpectTabOrder gets them with shared appended.
    // The weekly case walks all seven day boxes in place of an interval box.
    const Case cases[] = {
        {nullptr, {u"dtpNotifyDate"_qs, u"dtpNotifyTime"_qs}},
        {"rbFreqDay", dates + QStringList{u"seDayInterval"_qs}},
        {"rbFreqWeek", dates + QStringList{u"chkSun"_qs, u"chkMon"_qs, u"chkTues"_qs, u"chkWedn"_qs,
                                           u"chkThus"_qs, u"chkFri"_qs, u"chkSat"_qs}},
        {"rbFreqMonth", dates + QStringList{u"seMonthInterval"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Frequency != nullptr ? c.Frequency : "one-time");
        // Counts the action's runs; each case must show the dialog exactly once.
        int walked = 0;
        AddNew([&](TfmConfigTabs& dialog) {
            if (c.Frequency != nullptr) {
                Page(dialog).chkNotifyTimeType->click();
                auto& multi = dynamic_cast<TfmMultiNotifiesCfg&>(Page(dialog));
                Control<QRadioButton>(multi, c.Frequency).click();
                // Focus is placed on the begin date, the recurring page's first field, before the
                // walk starts.
                multi.dtpNotifyBeginDate->setFocus(Qt::TabFocusReason);
            }
            ExpectTabOrder(dialog, c.Fields + shared);
            ++walked;
        });
        EXPECT_EQ(walked, 1);
    }
}

TEST_F(ReminderEditorTest, KeysThatTypeNothingStillActInTheReceivers) {
    // A keyboard's Delete, Tab and Escape carry control characters as their text.
    QString afterDelete;
    bool focusLeft = false;
    bool rejected = false;
    AddNew([&](TfmConfigTabs& dialog) {
        QLineEdit& receives = *Page(dialog).edtReceives;
        receives.setFocus();
        receives.setText(u"13800,"_qs);
        receives.setCursorPosition(5);
        // With the cursor before the comma of "13800,", Delete removes the comma, leaving "13800".
        Key(receives, Qt::Key_Delete, Qt::NoModifier, u"\x7f"_qs);
        afterDelete = receives.text();
        Key(receives, Qt::Key_Tab, Qt::NoModifier, u"\t"_qs);
        focusLeft = dialog.focusWidget() != &receives;
        receives.setFocus();
        Key(receives, Qt::Key_Escape, Qt::NoModifier, u"\x1b"_qs);
        rejected = dialog.result() == QDialog::Rejected && !dialog.isVisible();
        // If Escape left the dialog open, it is rejected here so that AddNew can return and the
        // failed expectation is reported.
        if (!rejected) dialog.reject();
    });
    EXPECT_EQ(afterDelete, u"13800"_qs);
    EXPECT_TRUE(focusLeft) << "Tab moves to the next field";
    EXPECT_TRUE(rejected) << "Escape cancels the dialog";
}

TEST_F(ReminderEditorTest, ATimeTypedAfterAClickIntoTheHourIsTaken) {
    QStringList typed;
    AddNew([&](TfmConfigTabs& dialog) {
        auto& single = dynamic_cast<TfmSingleNotifyCfg&>(Page(dialog));
        // The digits 0830 typed after the click fill the hour and the minute, giving 08时30分. The
        // same is then checked on the recurring page with 0915.
        ClickAndType(*single.dtpNotifyTime, 1, u"0830"_qs);
        typed << single.dtpNotifyTime->text();
        single.chkNotifyTimeType->click();
        auto& multi = dynamic_cast<TfmMultiNotifiesCfg&>(Page(dialog));
        ClickAndType(*multi.dtpNotifyTime, 1, u"0915"_qs);
        typed << multi.dtpNotifyTime->text();
    });
    EXPECT_EQ(typed, (QStringList{u"08时30分"_qs, u"09时15分"_qs}));
}

TEST_F(ReminderEditorTest, WeeklyReminderIsSavedWithItsValues) {
    AddNew([&](TfmConfigTabs& dialog) {
        Page(dialog).chkNotifyTimeType->click();
        auto& multi = dynamic_cast<TfmMultiNotifiesCfg&>(Page(dialog));
        multi.rbFreqWeek->click();
        EXPECT_TRUE(multi.Panel5->isVisibleTo(&multi));
        // Box indexes 1 and 5 set the second and sixth characters of mWeeks, giving "0100010".
        multi.WeekdayBoxes[1]->click();
        multi.WeekdayBoxes[5]->click();
        multi.mmoContent->setPlainText(u"周会"_qs);
        dialog.btnOk->click();
    });
    EXPECT_EQ(Calls("YBAddCalendarRule"), 1);
    ASSERT_EQ(Saved(), 1);
    source_.First();
    EXPECT_TRUE(rules_.IsMulti());
    // Weekly frequency is stored as mode 1. Begin and end both keep the default date, 2024-05-15,
    // and the interval keeps its default of 1.
    EXPECT_EQ(rules_.mTimeMode(), 1);
    EXPECT_EQ(rules_.mWeeks(), u"0100010"_qs);
    EXPECT_EQ(rules_.mInterval(), 1);
    EXPECT_EQ(DateToStr(rules_.mBeginDate()), u"2024-05-15"_qs);
    EXPECT_EQ(DateToStr(rules_.mEndDate()), u"2024-05-15"_qs);
    EXPECT_TRUE(rules_.IsSmsSend());
    EXPECT_EQ(rules_.Mobiles(), kDemoAccount);
    EXPECT_EQ(rules_.Content(), u"周会"_qs);
}

TEST_F(ReminderEditorTest, InputErrorsKeepTheDialogOpen) {
    struct Case {
        QString Receivers;
        QString Content;
        QString Box;
    };
    // Each case fails one check: empty receivers, empty text, and the same number twice, separated
    // by full-width commas.
    const std::vector<Case> cases = {
        {QString(), u"周会"_qs, u"接收人不能为空！"_qs},
        {kDemoAccount, QString(), u"短消息不能为空！"_qs},
        {u"13912345601，13912345601，"_qs, u"周会"_qs, u"第1个与第2个手机号码重复。"_qs},
    };
    for (const Case& c : cases) {
        // Cleared per case so that the count covers this case only.
        boxes_.Clear();
        QStringList state;
        AddNew([&](TfmConfigTabs& dialog) {
            TfmNotifiesCfg& page = Page(dialog);
            page.edtReceives->setText(c.Receivers);
            page.mmoContent->setPlainText(c.Content);
            dialog.btnOk->click();
            state << (dialog.isVisible() ? u"open"_qs : u"closed"_qs) << page.edtReceives->text();
        });
        // A refused OK leaves the dialog open and the receivers text unchanged, with exactly one
        // box captioned 提示.
        EXPECT_EQ(state, (QStringList{u"open"_qs, c.Receivers})) << c.Box.toStdString();
        ASSERT_EQ(boxes_.Count(), 1u) << c.Box.toStdString();
        EXPECT_EQ(boxes_.Last().Text, c.Box);
        EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    }
    EXPECT_EQ(Calls("YBAddCalendarRule"), 0);

    AddNew([&](TfmConfigTabs& dialog) {
        // A full-width comma and a trailing comma are both accepted. The numbers are stored joined
        // by plain commas with the trailing comma removed.
        Page(dialog).edtReceives->setText(u"13912345601，13912345602,"_qs);
        Page(dialog).mmoContent->setPlainText(u"复诊"_qs);
        dialog.btnOk->click();
    });
    ASSERT_EQ(Saved(), 1);
    source_.First();
    EXPECT_EQ(rules_.Mobiles(), u"13912345601,13912345602"_qs);
    // The one-time moment keeps the clock's seconds, 10:20:30, though the page shows only hours
    // and minutes.
    EXPECT_EQ(DateTimeToStr(rules_.sDateTime()), u"2024-05-15 10:20:30"_qs);
}

// A moment before 1899-12-30 (a negative serial) keeps its day and time. The server refuses
// it for a one-time reminder; made recurring, the reminder is saved with the one-time page's
// value kept as typed.
TEST_F(ReminderEditorTest, AMomentBeforeTheSerialsStartKeepsItsDayAndTime) {
    int shown = 0;
    AddNew([&](TfmConfigTabs& dialog) {
        ++shown;
        // First showing: a date in 1800, which the server refuses with 提醒时间无效. The editor then
        // shows the dialog again with the input, and the second showing switches to recurring and
        // saves. A third showing would mean that save failed; it cancels so the test ends.
        if (shown == 1) {
            auto& page = dynamic_cast<TfmSingleNotifyCfg&>(Page(dialog));
            page.dtpNotifyDate->setDate(QDate(1800, 1, 1));
            page.dtpNotifyTime->setTime(QTime(20, 0));
            page.mmoContent->setPlainText(u"旧"_qs);
        } else if (shown == 2) {
            Page(dialog).chkNotifyTimeType->click();
        } else {
            dialog.btnCancel->click();
            return;
        }
        dialog.btnOk->click();
    });
    EXPECT_EQ(boxes_.Last().Text, u"提醒时间无效！"_qs);
    EXPECT_EQ(shown, 2) << "the recurring reminder is saved";
    ASSERT_EQ(Saved(), 1);
    source_.First();
    EXPECT_TRUE(rules_.IsMulti());
    EXPECT_EQ(DateTimeToStr(rules_.sDateTime()), u"1800-01-01 20:00:00"_qs);
}

// The refusal is shown once the dialog has closed; the dialog then opens again with what was
// entered, to correct or cancel.
TEST_F(ReminderEditorTest, ServerRefusalIsShownAndTheDialogOpensAgainWithTheInput) {
    // The fake server fails the next YBAddCalendarRule with the given message.
    server_.Control(u"fail"_qs,
                    {{u"method"_qs, u"YBAddCalendarRule"_qs}, {u"lastError"_qs, u"日程已满"_qs}});
    boxes_.Clear();
    std::vector<std::size_t> boxesInside;
    QStringList reopened;
    AddNew([&](TfmConfigTabs& dialog) {
        // The box count is recorded at each showing. Expecting 0 then 1 proves the refusal box
        // came between the two showings, after the first dialog closed.
        boxesInside.push_back(boxes_.Count());
        if (boxesInside.size() == 1) {
            Page(dialog).mmoContent->setPlainText(u"复诊"_qs);
            dialog.btnOk->click();
        } else {
            reopened << Page(dialog).mmoContent->toPlainText();
            dialog.btnCancel->click();
        }
    });
    // The second showing kept the typed text, and cancelling it stored nothing.
    EXPECT_EQ(boxesInside, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(reopened, QStringList{u"复诊"_qs});
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Text, u"日程已满"_qs);
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    EXPECT_EQ(Saved(), 0);
}

TEST_F(ReminderEditorTest, ReceiversPickedFromTheContacts) {
    QStringList seen;
    onSelect_ = [&](TfmSelectList& select) {
        // Records the picker's title, its label, each column's header and width, and every listed
        // name in order. It then selects two entries and confirms.
        seen << select.windowTitle() << select.lblTitle->text();
        QTreeWidget& list = *select.lvMemberList;
        seen << list.headerItem()->text(0) << QString::number(list.columnWidth(0))
             << list.headerItem()->text(1) << QString::number(list.columnWidth(1));
        QStringList names;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            names << list.topLevelItem(i)->text(0);
            if (names.last() == u"王芳"_qs || names.last() == u"刘洋"_qs)
                list.topLevelItem(i)->setSelected(true);
        }
        seen << names.join(u' ');
        select.btnOk->click();
    };
    QString receivers;
    AddNew([&](TfmConfigTabs& dialog) {
        Page(dialog).btnSelect->click();
        receivers = Page(dialog).edtReceives->text();
    });
    EXPECT_EQ(seen, (QStringList{u"提醒接收人列表"_qs, u"请选择提醒接收人（可多选）："_qs,
                                 u"联系人"_qs, u"60"_qs, u"手机号"_qs, u"200"_qs,
                                 u"张伟 王芳 李娜 刘洋 陈静 赵磊"_qs}));
    // The picked entries come back as their mobiles, in list order, joined by a comma.
    EXPECT_EQ(receivers, u"13912345602,13912345604"_qs);
}

TEST_F(ReminderEditorTest, PickedReceiversBeyondTheEditLimitAreKept) {
    // Eight receivers: longer than the user may type.
    QStringList mobiles;
    // Eight 11-digit numbers plus 7 commas make 95 characters, which the assertion requires to
    // exceed kReceivesLimit.
    for (int i = 1; i <= 8; ++i)
        mobiles << QStringLiteral("1391234560%1").arg(i);
    const QString all = mobiles.join(u',');
    ASSERT_GT(all.size(), TfmNotifiesCfg::kReceivesLimit);
    onSelect_ = [&](TfmSelectList& select) {
        select.lvMemberList->clear();
        for (const QString& mobile : mobiles) {
            auto* item = new QTreeWidgetItem(select.lvMemberList, {mobile, mobile});
            // Each item holds its mobile under TfmSelectList::ItemDataRole and shows it in both
            // columns.
            item->setData(0, TfmSelectList::ItemDataRole, mobile);
            item->setSelected(true);
        }
        select.btnOk->click();
    };
    QString shown;
    AddNew([&](TfmConfigTabs& dialog) {
        Page(dialog).btnSelect->click();
        shown = Page(dialog).edtReceives->text();
        Page(dialog).mmoContent->setPlainText(u"周会"_qs);
        dialog.btnOk->click();
    });
    // All 95 characters are shown and stored, since the limit binds only what the user types.
    EXPECT_EQ(shown.size(), all.size());
    ASSERT_EQ(Saved(), 1);
    source_.First();
    EXPECT_EQ(rules_.Mobiles(), all);
}

TEST(ReminderEditorLimitsTest, LimitsBindTheUsersInputNotTheProgramsText) {
    TfmSingleNotifyCfg page;
    QPlainTextEdit& memo = *page.mmoContent;
    // Text set by the program may pass kContentLimit by 5 and is kept whole.
    memo.setPlainText(QString(TfmNotifiesCfg::kContentLimit + 5, u'字'));
    EXPECT_EQ(memo.toPlainText().size(), TfmNotifiesCfg::kContentLimit + 5) << "set by the program";
    memo.setPlainText(QString(TfmNotifiesCfg::kContentLimit - 1, u'字'));
    memo.moveCursor(QTextCursor::End);
    // With one character of room, typing "ab" takes only "a"; Enter at the limit then adds
    // nothing.
    Type(memo, u"ab"_qs);
    EXPECT_EQ(memo.toPlainText().size(), TfmNotifiesCfg::kContentLimit);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
    QApplication::sendEvent(&memo, &enter);
    EXPECT_EQ(memo.toPlainText().size(), TfmNotifiesCfg::kContentLimit) << "a line break is input";
    memo.setPlainText(QString(TfmNotifiesCfg::kContentLimit - 2, u'字'));
    memo.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(u"12345"_qs);
    // With two characters of room, pasting "12345" takes "12".
    memo.paste();
    EXPECT_EQ(memo.toPlainText().size(), TfmNotifiesCfg::kContentLimit);
    EXPECT_TRUE(memo.toPlainText().endsWith(u"12"_qs));

    QLineEdit& receives = *page.edtReceives;
    const QString long90 = QString(90, u'1');
    receives.setText(long90);
    EXPECT_EQ(receives.text(), long90) << "picked receivers may be longer";
    receives.setText(QString(TfmNotifiesCfg::kReceivesLimit - 1, u'1'));
    receives.end(false);
    // With one character of room, typing "23" takes only "2".
    Type(receives, u"23"_qs);
    EXPECT_EQ(receives.text().size(), TfmNotifiesCfg::kReceivesLimit);
    EXPECT_TRUE(receives.text().endsWith(u"2"_qs));
    // Ctrl+Left jumps to the start of the all-digit text, position 0, and types nothing.
    QKeyEvent wordLeft(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier);
    QApplication::sendEvent(&receives, &wordLeft);
    EXPECT_EQ(receives.cursorPosition(), 0) << "Ctrl with a moving key types nothing and moves";
}

}  // namespace
}  // namespace yb
