/*
 * Drives the survey windows through their buttons against a test server: the survey list, the
 * editor it opens for adding and changing, the send window, the result window and the draw window.
 * SurveyWindowTest opens the list through ShowSmsInvestigate with a modal hook. The hook runs each
 * test's action on the list and passes every other dialog, recorded by title, to a second
 * callback, so nested windows are driven while the list is open. Server calls are counted with
 * Calls and made to fail with Fail, and message boxes are read back from boxes_. DrawWindowTest
 * builds the draw window directly on twelve repliers and steps it by calling AwardTimerTimer, with
 * the random index set by an override.
 */
#include "tests/client/business/SurveyTestSupport.h"

#include "client/business/surveys/uSmsInvestigateAward.h"
#include "client/business/surveys/uSmsInvestigateEdit.h"
#include "client/business/surveys/uSmsInvestigateResult.h"
#include "client/messaging/send/uSmsSend.h"
#include "platform/ui/FileDialog.h"
#include "platform/win/Random.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

namespace yb {
namespace {

using namespace test;
using namespace Qt::StringLiterals;

// Finds the QLabel child with the given object name and returns its text.
QString LabelText(QWidget& form, const QString& name) {
    return Control<QLabel>(form, name.toLatin1().constData()).text();
}
// Texts of lblMobile1 up to lblMobile10 (kAwardMobileLabels), in label order.
QStringList MobileLabels(QWidget& form) {
    QStringList texts;
    for (int i = 1; i <= kAwardMobileLabels; ++i)
        texts << LabelText(form, u"lblMobile%1"_s.arg(i));
    return texts;
}
bool Enabled(QWidget& form, const char* name) {
    return Control<QAbstractButton>(form, name).isEnabled();
}

// Adds a way to drive the modal survey list and to record which other dialogs it opened.
class SurveyWindowTest : public SurveyTest {
protected:
    // Opens the list, makes the survey current and runs the action inside it.
    void OnList(int id, const std::function<void(TfrmSmsInvestigate&)>& action,
                const std::function<void(QDialog&)>& others = {}) {
        // The list runs the action on the survey located by id. Every other dialog has its title
        // appended to opened_ and goes to others when one was given.
        const ScopedModalHook hook([&](QDialog& dialog) {
            if (auto* list = dynamic_cast<TfrmSmsInvestigate*>(&dialog)) {
                // An id of 0 leaves the current record where the list put it, for an account with
                // no survey to find.
                if (id != 0) {
                    EXPECT_TRUE(list->cdsInvestigate.Locate(u"Id", id));
                }
                action(*list);
            } else {
                opened_ << dialog.windowTitle();
                if (others) others(dialog);
            }
        });
        // The action and others run during this call, so values they gather can be checked once
        // OnList returns.
        ShowSmsInvestigate();
    }

    // Titles of the dialogs other than the list, in the order the hook saw them. Tests clear it
    // between calls.
    QStringList opened_;
};

TEST_F(SurveyWindowTest, TheListShowsTheSurveysWithTheirReplyNumbers) {
    OnList(lunch_, [&](TfrmSmsInvestigate& list) {
        EXPECT_EQ(list.windowTitle(), u"短信调查"_s);
        // The current row shows the lunch survey with its reply number, the base number followed
        // by the survey's SP code.
        TSMSDbGrid& grid = list.grdInvestigate();
        EXPECT_EQ(Titles(grid), (QStringList{u"标题"_s, u"内容"_s, u"调查分配号码"_s}));
        EXPECT_EQ(Widths(grid)[1], 285);
        EXPECT_EQ(Widths(grid)[2], 163);
        EXPECT_EQ(grid.DefaultRowHeight(), 24);
        EXPECT_EQ(grid.Options(), TSMSDbGrid::CommonOptions);
        EXPECT_EQ(CurrentTexts(grid), (QStringList{u"午餐"_s, u"明天午餐：A面条 B米饭 C饺子"_s,
                                                   u"10657001"_s + SPCodeOf(lunch_)}));
        // Nothing is edited, added or deleted through the grid.
        const int rows = list.cdsInvestigate.RecordCount();
        // On the last row a Down key would move past the end.
        list.cdsInvestigate.Last();
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Down, Qt::NoModifier}, std::pair{Qt::Key_Insert, Qt::NoModifier},
              std::pair{Qt::Key_Delete, Qt::AltModifier}, std::pair{Qt::Key_F2, Qt::NoModifier}}) {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(&grid, &press);
        }
        Type(grid, u"x"_s);
        EXPECT_EQ(list.cdsInvestigate.RecordCount(), rows);
        EXPECT_EQ(list.cdsInvestigate.State(), dsBrowse);
        EXPECT_EQ(boxes_.Count(), 0u);
    });
}

TEST_F(SurveyWindowTest, AnAccountWithoutSurveysCreatesItsFirst) {
    // A fresh account and its admin operator are created through the server's control calls, so
    // the user signed in here has no surveys.
    const qint64 account = server_
                               .Control(u"account"_s, {{u"account"_s, u"20249999"_s},
                                                       {u"password"_s, u"pw-new"_s},
                                                       {u"name"_s, u"新客户"_s},
                                                       {u"mobile"_s, u"13812340000"_s}})[u"id"]
                               .toInteger();
    server_.Control(u"operator"_s, {{u"accountId"_s, account},
                                    {u"mobile"_s, u"13812340000"_s},
                                    {u"password"_s, u"pw-new"_s},
                                    {u"name"_s, u"管理员"_s},
                                    {u"isAdmin"_s, true}});
    SignIn(u"13812340000"_s, u"pw-new"_s);
    int rowsBefore = -1, rowsAfter = -1;
    QStringList steps;
    // The apply count before the add, so the final check counts only the one save made here.
    const int applied = Calls("YBInvestigateApply");
    OnList(
        0,
        [&](TfrmSmsInvestigate& list) {
            rowsBefore = list.cdsInvestigate.RecordCount();
            Click(list, "btnAdd");
            rowsAfter = list.cdsInvestigate.RecordCount();
            // The new row holds the trimmed title and content.
            list.cdsInvestigate.First();
            EXPECT_EQ(CurrentTexts(list.grdInvestigate()).mid(0, 2),
                      (QStringList{u"午餐"_s, u"吃什么"_s}));
        },
        [&](QDialog& dialog) {
            auto* editorPtr = dynamic_cast<TfrmInvestigateEdit*>(&dialog);
            if (editorPtr == nullptr) return;
            auto& editor = *editorPtr;
            EXPECT_EQ(LabelText(editor, u"lblTitle"_s), u"新建短信调查"_s);
            // OK with both fields empty shows the title error first and keeps the editor open.
            Click(editor, "btnOK");
            steps << BoxTexts().join(u'|') << (editor.isVisible() ? u"open"_s : u"closed"_s);
            // Fields are trimmed before the check, so the padded title passes and content of
            // spaces alone fails.
            SetText(editor, "edtTitle", u" 午餐 "_s);
            Control<QPlainTextEdit>(editor, "memContent").setPlainText(u"  "_s);
            Click(editor, "btnOK");
            steps << boxes_.Last().Text << (editor.isVisible() ? u"open"_s : u"closed"_s);
            Control<QPlainTextEdit>(editor, "memContent").setPlainText(u" 吃什么 "_s);
            EXPECT_EQ(editor.Title(), u"午餐"_s);
            EXPECT_EQ(editor.Content(), u"吃什么"_s);
            // With both fields filled the editor closes and the survey is saved.
            Click(editor, "btnOK");
            steps << (editor.isVisible() ? u"open"_s : u"closed"_s);
        });
    EXPECT_EQ(opened_, QStringList{u"新建短信调查"_s});
    EXPECT_EQ(steps, (QStringList{u"调查标题必须填写！"_s, u"open"_s, u"调查内容必须填写！"_s,
                                  u"open"_s, u"closed"_s}));
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"系统提示"_s);
    // The list had no rows before the add and one after it.
    EXPECT_EQ(rowsBefore, 0);
    EXPECT_EQ(rowsAfter, 1);
    EXPECT_EQ(Calls("YBInvestigateApply"), applied + 1);
}

TEST_F(SurveyWindowTest, TheEditorKeepsItsLimitsWhicheverWayTextComesIn) {
    TfrmInvestigateEdit editor;
    QLineEdit& title = Edit(editor, "edtTitle");
    auto& content = Control<QPlainTextEdit>(editor, "memContent");
    // The 120 characters are cut to MaxTitleLength on insert, as a paste would be.
    title.insert(QString(120, u'题'));  // a paste
    EXPECT_EQ(title.text().size(), TfrmInvestigateEdit::MaxTitleLength);
    // The 390 characters leave room for ten more, so only the first ten of the 30 pasted are kept.
    content.insertPlainText(QString(390, u'问'));
    QApplication::clipboard()->setText(QString(30, u'答'));
    content.paste();  // over the limit
    const QString full = QString(390, u'问') + QString(10, u'答');
    EXPECT_EQ(content.toPlainText(), full);
    // An input method commit on full content adds nothing.
    QInputMethodEvent commit;
    commit.setCommitString(u"多"_s);
    QApplication::sendEvent(&content, &commit);
    EXPECT_EQ(content.toPlainText(), full);
    // Typing at the front of the full question takes nothing off its end.
    content.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&content, u"XY"_s);
    EXPECT_EQ(content.toPlainText(), full);
    // Content is cut to 400 characters before it is trimmed. Ten spaces plus 390 x remain, and
    // trimming leaves 390 x.
    editor.SetTexts(u"  t  "_s, QString(10, u' ') + QString(400, u'x'));
    EXPECT_EQ(editor.Title(), u"t"_s);
    EXPECT_EQ(editor.Content(), QString(390, u'x'));
}

TEST_F(SurveyWindowTest, AnOpenSurveyIsChangedAndClosedAFinishedOneOnlyCountedAndDrawn) {
    // One reply gives the survey a result for the clearing question to act on.
    Reply(lunch_, u"13900000001"_s, u"a"_s);
    QStringList editorTexts;
    OnList(
        lunch_,
        [&](TfrmSmsInvestigate& list) {
            Click(list, "btnModify");
            EXPECT_TRUE(list.cdsInvestigate.Locate(u"Id", lunch_));
            EXPECT_EQ(list.cdsInvestigate.FieldByName(u"Title").AsString(), u"午饭"_s);
        },
        [&](QDialog& dialog) {
            auto* editorPtr = dynamic_cast<TfrmInvestigateEdit*>(&dialog);
            if (editorPtr == nullptr) return;
            auto& editor = *editorPtr;
            // The editor opens titled for a change and filled with the survey's current title and
            // content.
            editorTexts << editor.windowTitle() << editor.Title() << editor.Content();
            SetText(editor, "edtTitle", u"午饭"_s);
            Click(editor, "btnOK");
        });
    EXPECT_EQ(editorTexts,
              (QStringList{u"修改短信调查"_s, u"午餐"_s, u"明天午餐：A面条 B米饭 C饺子"_s}));
    // Saving a change asks once, as a Yes/No question, whether to clear the results.
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Caption, u"系统提示"_s);
    EXPECT_EQ(boxes_.Last().Text,
              u"调查修改之后，之前的调查结果可能失效，是否需要清除已有的调查结果?"_s);
    EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Question);
    EXPECT_EQ(boxes_.Last().Buttons, TMsgButtons::YesNo);
    QVariant data;
    QString error;
    ASSERT_TRUE(InvestigateResult(lunch_, data, error));
    TClientDataSet counts;
    counts.SetData(data);
    EXPECT_EQ(counts.RecordCount(), 0);  // Yes cleared the results

    // Closing asks nothing.
    boxes_.Clear();
    OnList(lunch_, [&](TfrmSmsInvestigate& list) {
        Click(list, "btnFinish");
        EXPECT_TRUE(list.cdsInvestigate.Locate(u"Id", lunch_));
        // Finishing needs no confirmation, and the located survey reads as finished afterwards.
        EXPECT_TRUE(InvestigateFinished(list.cdsInvestigate));
    });
    EXPECT_EQ(boxes_.Count(), 0u);
    EXPECT_EQ(Calls("YBInvestigateFinish"), 2);

    // A finished survey: the three buttons call and open nothing; results and draw work.
    opened_.clear();
    // Counts before the finished survey's buttons are pressed, so the checks show Modify and
    // Finish make no server call.
    const int modify = Calls("YBInvestigateModify"), finish = Calls("YBInvestigateFinish");
    OnList(old_, [&](TfrmSmsInvestigate& list) {
        // Modify, Finish and Send on a finished survey open no window.
        for (const char* button : {"btnModify", "btnFinish", "btnSend"})
            Click(list, button);
        Click(list, "btnResult");
        // The draw is refused with a message box, and no draw window opens.
        Click(list, "btnAward");
    });
    EXPECT_EQ(Calls("YBInvestigateModify"), modify);
    EXPECT_EQ(Calls("YBInvestigateFinish"), finish);
    EXPECT_EQ(opened_, QStringList{u"短信调查结果"_s});
    EXPECT_EQ(BoxTexts(), QStringList{u"还没有调查数据，不能抽奖！"_s});
    EXPECT_EQ(Calls("YBInvestigateResult"), 3);  // the check above, the window, the draw
}

TEST_F(SurveyWindowTest, TheSurveyIsSentUnderItsCodeAndItsRepliesCounted) {
    QStringList seen;
    OnList(
        lunch_, [&](TfrmSmsInvestigate& list) { Click(list, "btnSend"); },
        [&](QDialog& dialog) {
            auto* sendPtr = dynamic_cast<TfrmSmsSend*>(&dialog);
            if (sendPtr == nullptr) return;
            auto& send = *sendPtr;
            QStringList names, numbers;
            // The send window starts with no receivers and its history button hidden.
            CollectReceivers(send.Receivers(), names, numbers);
            seen << Control<QPlainTextEdit>(send, "memContent").toPlainText()
                 << QString::number(numbers.size())
                 << (Control<QAbstractButton>(send, "btnSmsRec").isHidden() ? u"no history"_s
                                                                            : u"history"_s);
            // One number is added so the send has a receiver.
            MergeReceivers(send.Receivers(), {{QString(), u"13900000001"_s}});
            Click(send, "btnSend");
        });
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].startsWith(u"明天午餐：A面条 B米饭 C饺子"_s)) << seen[0].toStdString();
    EXPECT_EQ(seen.mid(1), (QStringList{u"0"_s, u"no history"_s}));
    // The single message goes out as an spcode message carrying the survey's own SP code.
    const QJsonArray outbox = Outbox();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0][u"kind"].toString(), u"spcode"_s);
    EXPECT_EQ(outbox[0][u"spCode"].toString(), SPCodeOf(lunch_));

    ReplyLunch();
    QList<QStringList> rows;
    opened_.clear();
    OnList(
        lunch_, [&](TfrmSmsInvestigate& list) { Click(list, "btnResult"); },
        [&](QDialog& dialog) {
            auto* resultPtr = dynamic_cast<TfrmInvestigateResult*>(&dialog);
            if (resultPtr == nullptr) return;
            auto& result = *resultPtr;
            EXPECT_EQ(Titles(result.grdResult()), (QStringList{u"答案项"_s, u"计数"_s}));
            EXPECT_EQ(Widths(result.grdResult()), (std::vector<int>{69, 98}));
            EXPECT_EQ(result.grdResult().DefaultRowHeight(), 24);
            // Each row holds its row number, the answer and its count, with the highest count
            // first.
            rows = ShownRows(result.grdResult());
            // A refused refresh keeps the rows.
            Fail("YBInvestigateResult", u"调查不存在"_s);
            // The refresh fails, so the grid keeps its rows and the server's message is shown.
            Click(result, "btnRefresh");
            EXPECT_EQ(ShownRows(result.grdResult()), rows);
        });
    EXPECT_EQ(opened_, QStringList{u"短信调查结果"_s});
    EXPECT_EQ(rows,
              (QList<QStringList>{
                  {u"1"_s, u"B"_s, u"3"_s}, {u"2"_s, u"A"_s, u"2"_s}, {u"3"_s, u"C"_s, u"1"_s}}));
    EXPECT_EQ(BoxTexts().last(), u"调查不存在"_s);
}

TEST_F(SurveyWindowTest, TheDrawOpensForTheMostFrequentAnswer) {
    // Answer B has the most replies (3, then A 2, C 1), so the draw is for B.
    ReplyLunch();
    QStringList candidates;
    OnList(
        lunch_, [&](TfrmSmsInvestigate& list) { Click(list, "btnAward"); },
        [&](QDialog& dialog) {
            auto* awardPtr = dynamic_cast<TfrmSmsInvestigateAward*>(&dialog);
            if (awardPtr == nullptr) return;
            auto& award = *awardPtr;
            for (award.cdsMobiles.First(); !award.cdsMobiles.Eof(); award.cdsMobiles.Next())
                candidates << award.cdsMobiles.FieldByName(u"Mobile").AsString();
        });
    EXPECT_EQ(opened_, QStringList{u"短信调查抽奖"_s});
    // Only the B repliers are candidates, in this order, loaded with one call when the window
    // opens.
    EXPECT_EQ(candidates, (QStringList{u"13900000003"_s, u"13900000005"_s, u"13900000006"_s}));
    EXPECT_EQ(Calls("YBInvestigateGetMobiles"), 1);

    opened_.clear();
    // When the result call fails, no draw window opens and the server's message is shown.
    Fail("YBInvestigateResult", u"调查不存在"_s);
    OnList(lunch_, [&](TfrmSmsInvestigate& list) { Click(list, "btnAward"); });
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_EQ(BoxTexts(), QStringList{u"调查不存在"_s});
}

TEST_F(SurveyWindowTest, AFailedLoadKeepsTheListOrOpensItEmpty) {
    Fail("YBGetInvestigates", u"服务忙"_s);
    int rows = -1;
    OnList(0, [&](TfrmSmsInvestigate& list) {
        // A failed load may leave the data set closed. A closed set counts as no rows here.
        rows = list.cdsInvestigate.Active() ? list.cdsInvestigate.RecordCount() : 0;
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(BoxTexts(), QStringList{u"服务忙"_s});
    boxes_.Clear();
    // This load succeeds. A refused finish then keeps the rows and leaves the survey open.
    OnList(lunch_, [&](TfrmSmsInvestigate& list) {
        rows = list.cdsInvestigate.RecordCount();
        Fail("YBInvestigateFinish", u"不能结束"_s);
        Click(list, "btnFinish");
        EXPECT_EQ(list.cdsInvestigate.RecordCount(), rows);
        EXPECT_FALSE(InvestigateFinished(list.cdsInvestigate));
    });
    EXPECT_EQ(BoxTexts(), QStringList{u"不能结束"_s});
    EXPECT_EQ(rows, 3);  // the demo survey and the two of the test
}

// As the messenger's command opens it, on the demo data alone.
TEST_F(AccountServerTest, TheSurveyCommandListsTheDemoSurvey) {
    // Signs in as administrator and routes the messenger's window entry to the list.
    SignInAdmin();
    Windows().ShowSmsInvestigate = [] { ShowSmsInvestigate(); };
    QStringList titles;
    // Once the list opens, every title in it is read.
    const auto hook = Acting<TfrmSmsInvestigate>([&](TfrmSmsInvestigate& list) {
        for (list.cdsInvestigate.First(); !list.cdsInvestigate.Eof(); list.cdsInvestigate.Next())
            titles << list.cdsInvestigate.FieldByName(u"Title").AsString();
    });
    CmdInvestigates();
    EXPECT_EQ(titles, QStringList{u"服务满意度"_s});
}

// ---- The draw window ----

class DrawWindowTest : public SurveyTest {
protected:
    // Twelve numbers answer b on the lunch survey, so a draw on key b has twelve candidates.
    DrawWindowTest() {
        for (const QString& mobile : Mobiles(12))
            Reply(lunch_, mobile, u"b"_s);
    }
    // Loads the candidates for the key. Processing events lets the shown window apply its state
    // and layout before tests read it.
    void Open(TfrmSmsInvestigateAward& form, const QString& key = u"b"_s) {
        form.Open(lunch_, key);
        form.show();
        QCoreApplication::processEvents();
    }
    // Start, three ticks and a draw answered by the seam.
    static QString Draw(TfrmSmsInvestigateAward& form, int answer, int ticks = 3) {
        Click(form, "btnStart");
        for (int i = 0; i < ticks; ++i)
            form.AwardTimerTimer();
        const ScopedRandomOverride random([answer](int) { return answer; });
        Click(form, "btnAward");
        // Empty when no winner has been drawn yet.
        return form.Awards().isEmpty() ? QString() : form.Awards().last();
    }
};

TEST_F(DrawWindowTest, TheLabelsRollAndTheDrawTakesAShownOne) {
    TfrmSmsInvestigateAward form;
    Open(form);
    EXPECT_EQ(form.windowTitle(), u"短信调查抽奖"_s);
    // The draw window opens maximized.
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(MobileLabels(form), Mobiles(10));
    EXPECT_FALSE(Enabled(form, "btnAward"));
    for (int i = 1; i <= kMaxAwards; ++i)
        EXPECT_TRUE(Control<QLabel>(form, u"lblAward%1"_s.arg(i).toLatin1()).isHidden()) << i;
    EXPECT_FALSE(form.AwardTimer.isActive());

    // Start runs the timer at 50 ms and swaps which of Start and Award can be pressed.
    Click(form, "btnStart");
    EXPECT_TRUE(form.AwardTimer.isActive());
    EXPECT_EQ(form.AwardTimer.interval(), 50);
    EXPECT_FALSE(Enabled(form, "btnStart"));
    EXPECT_TRUE(Enabled(form, "btnAward"));
    for (int i = 0; i < 3; ++i)
        form.AwardTimerTimer();
    // Three ticks show records 3 to 12 and leave record 4 current.
    EXPECT_EQ(MobileLabels(form), Mobiles(10, 3));

    std::vector<int> asked;
    {
        // The seam is asked once, with ten, the number of filled labels. Answer 9 picks label 10,
        // which holds record 12.
        const ScopedRandomOverride random([&](int bound) {
            asked.push_back(bound);
            return 9;
        });
        Click(form, "btnAward");
    }
    EXPECT_EQ(asked, std::vector<int>{10});
    EXPECT_EQ(form.Awards(), Mobiles(1, 12));
    // A draw stops the timer.
    EXPECT_FALSE(form.AwardTimer.isActive());
    auto& first = Control<QLabel>(form, "lblAward1");
    EXPECT_EQ(first.text(), Mobiles(1, 12)[0]);
    EXPECT_FALSE(first.isHidden());
    EXPECT_TRUE(Control<QLabel>(form, "lblAward2").isHidden());
    // The labels are built again from record 4 without record 12: 4 to 11, then 1 and 2.
    EXPECT_EQ(MobileLabels(form), Mobiles(8, 4) + Mobiles(2, 1));
    EXPECT_TRUE(Enabled(form, "btnStart"));
    EXPECT_FALSE(Enabled(form, "btnAward"));
}

// Numbers longer than a mobile's eleven digits, as phones send them, show whole.
TEST_F(DrawWindowTest, LongNumbersShowWhole) {
    // A fourteen-character and a twelve-character number answer c and become the first two labels
    // for key c.
    for (const QString& mobile : {u"+8613700000099"_s, u"075512345678"_s})
        Reply(lunch_, mobile, u"c"_s);
    TfrmSmsInvestigateAward form;
    Open(form, u"c"_s);
    // At 1024 by 768 each label must still be at least as wide as its text.
    form.resize(1024, 768);
    QCoreApplication::processEvents();
    ASSERT_EQ(MobileLabels(form).mid(0, 2), (QStringList{u"+8613700000099"_s, u"075512345678"_s}));
    for (const char* name : {"lblMobile1", "lblMobile2"}) {
        const auto& label = Control<QLabel>(form, name);
        EXPECT_GE(label.contentsRect().width(), label.fontMetrics().horizontalAdvance(label.text()))
            << name;
    }
    // With no ticks, answer 0 takes the first shown number, which must fit its winner label.
    Draw(form, 0, 0);
    const auto& winner = Control<QLabel>(form, "lblAward1");
    EXPECT_GE(winner.contentsRect().width(), winner.fontMetrics().horizontalAdvance(winner.text()));
}

TEST_F(DrawWindowTest, RefusalsOfStartAndExport) {
    {
        // No candidates: a refused load, and a key nobody answered.
        Fail("YBInvestigateGetMobiles", u"调查不存在"_s);
        // The failed load shows its message when the window opens. Start on either window then
        // shows the same no-candidates message.
        TfrmSmsInvestigateAward failed;
        Open(failed);
        TfrmSmsInvestigateAward nobody;
        Open(nobody, u"z"_s);
        Click(failed, "btnStart");
        Click(nobody, "btnStart");
        EXPECT_EQ(BoxTexts(), (QStringList{u"调查不存在"_s, u"没有待抽奖的手机号码！"_s,
                                           u"没有待抽奖的手机号码！"_s}));
        EXPECT_FALSE(failed.AwardTimer.isActive());
        EXPECT_FALSE(nobody.AwardTimer.isActive());
        // The failed window's ten labels stay empty.
        EXPECT_EQ(MobileLabels(failed), QStringList(10));
    }
    boxes_.Clear();
    TfrmSmsInvestigateAward form;
    Open(form);
    TRecordedFileDialogs dialogs;
    // With no winners the export is refused before any file dialog is requested.
    Click(form, "btnExportAwards");
    EXPECT_EQ(BoxTexts(), QStringList{u"没有要导出的抽奖结果！"_s});
    EXPECT_TRUE(dialogs.Requests().empty());
    // Each draw uses one tick and answer 0, until every winner label is filled.
    for (int i = 0; i < kMaxAwards; ++i)
        Draw(form, 0, 1);
    EXPECT_EQ(form.Awards().size(), kMaxAwards);
    EXPECT_TRUE(Control<QLabel>(form, "lblAward5").isVisibleTo(&form));
    // One more Start is refused with the limit message, leaving the timer off and Start enabled.
    Click(form, "btnStart");
    EXPECT_EQ(boxes_.Last().Text, u"一次只能抽5个奖！"_s);
    EXPECT_FALSE(form.AwardTimer.isActive());
    EXPECT_TRUE(Enabled(form, "btnStart"));
}

TEST_F(DrawWindowTest, TheWinnersAreExportedInDrawnOrder) {
    TfrmSmsInvestigateAward form;
    Open(form);
    // After three ticks, answer 9 takes label 10, record 12, as in the roll test.
    EXPECT_EQ(Draw(form, 9), u"13900000012"_s);
    EXPECT_EQ(Draw(form, 1, 0), u"13900000005"_s);  // label 2 after m04

    QTemporaryDir dir;
    TRecordedFileDialogs dialogs;
    // The answered name has no extension. The txt default extension is added to the file written.
    dialogs.Answer(dir.filePath(u"结果"_s));
    Click(form, "btnExportAwards");
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const TFileDialogRequest& request = dialogs.Requests()[0];
    EXPECT_EQ(request.FileName, u"中奖结果"_s);
    EXPECT_EQ(request.DefaultExt, u"txt"_s);
    EXPECT_EQ(request.Filter, u"文本文件(*.txt)|*.txt"_s);
    QFile file(dir.filePath(u"结果.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Winners are written in drawn order, each line ending in CR LF.
    EXPECT_EQ(file.readAll(), QByteArray("13900000012\r\n13900000005\r\n"));

    // A folder that isn't there: the guard shows the error naming the file.
    const QString missing = dir.filePath(u"none/结果.txt"_s);
    dialogs.Answer(missing);
    // The window catches the failed save and shows its message, and nothing is created at the
    // path.
    Click(form, "btnExportAwards");
    ASSERT_FALSE(boxes_.Requests().empty());
    EXPECT_TRUE(boxes_.Last().Text.contains(QDir::toNativeSeparators(missing)))
        << boxes_.Last().Text.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(DrawWindowTest, ATickWhileOneRunsIsDropped) {
    TfrmSmsInvestigateAward form;
    Open(form);
    int nested = 0;
    // Something inside the tick that lets the event loop run would let the next tick in.
    form.cdsMobiles.AfterScroll = [&](TDataSet&) {
        // Only the first scroll calls a tick from inside the running one, so the nesting stops at
        // one level.
        if (nested++ == 0) form.AwardTimerTimer();
    };
    // The outer tick shows records 1 to 10 and moves to record 2. The nested tick is dropped, so
    // the record moves only once.
    form.AwardTimerTimer();
    form.cdsMobiles.AfterScroll = nullptr;
    // Confirms the nested tick was actually attempted.
    EXPECT_GT(nested, 0);
    EXPECT_EQ(MobileLabels(form), Mobiles(10));
    EXPECT_EQ(form.cdsMobiles.FieldByName(u"Mobile").AsString(), Mobiles(1, 2)[0]);
}

}  // namespace
}  // namespace yb
