/*
 * Drives the SMS history window, its date-range dialog and the send-statistics window against a
 * seeded messaging backend, checking what they list, delete, back up, reload and open. Each test
 * installs a ScopedModalHook before calling ShowSmsHistory, ShowSmsSendForm or ShowSendStatistics,
 * and the hook's callback runs in turn for every dialog as it is shown. InHistory packages the
 * usual sequence: answer the range dialog with May 2024, then act in the history window.
 * HistoryTest seeds the messages, and SentRow and ReadRow give the grid rows that two of them
 * should produce. Message boxes and file dialogs are recorded and answered from queues in call
 * order, not shown.
 */
#include "tests/client/messaging/MessagingTestSupport.h"

#include "client/shell/FormKitTestSupport.h"
#include "support/XlsReadBack.h"

#include "client/messaging/history/uSmsRec.h"
#include "client/messaging/send/uSmsSendstat.h"
#include "client/messaging/uSmsSel.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ShellOpen.h"

#include <QDateEdit>
#include <QFile>
#include <QTest>

namespace yb {
namespace {

using test::Control;
using test::MessagesTest;

// Parses a YYYY-MM-DD text; a malformed text gives an invalid QDate.
QDate Day(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// QAbstractButton::click runs the button's handlers before it returns. Any modal window they open
// is handled by the active hook, so its effects can be checked on the next line.
void Click(QWidget& form, const char* name) {
    Control<QAbstractButton>(form, name).click();
}

// Reads columns 0 to 4 and 8 to 9 of one grid row, skipping 5 to 7. SentRow and ReadRow list their
// expected values in this same order.
QStringList GridRow(TStringGridModel& grid, int row) {
    QStringList cells;
    for (const int col : {0, 1, 2, 3, 4, 8, 9})
        cells << grid.Cells(col, row);
    return cells;
}

// Picks the range in the date dialog and confirms it.
void PickRange(QDialog& dialog, const char* begin, const char* end) {
    // Both pickers are set before OK, so the dialog checks the finished pair and not a
    // half-changed one.
    Control<QDateEdit>(dialog, "dtpBegin").setDate(Day(begin));
    Control<QDateEdit>(dialog, "dtpEnd").setDate(Day(end));
    // OK either accepts the dialog or, when the end is before the begin, leaves it open after a
    // warning box (see the first test).
    Click(dialog, "btnOK");
}

// Acts in each window as it is shown: the date dialog gets May 2024, the history window the
// action given (it stays open until the action closes it or returns).
ScopedModalHook InHistory(std::function<void(TfrmSmsRec&)> history,
                          std::function<void(TfrmSmsSend&)> send = {}) {
    // The callbacks are moved into the hook, so they live as long as it does. Dialogs are told
    // apart by dynamic type, and a send window is acted on only when a send callback was given.
    return ScopedModalHook([history = std::move(history), send = std::move(send)](QDialog& d) {
        if (dynamic_cast<TfrmSmsSel*>(&d)) {
            PickRange(d, "2024-05-01", "2024-05-31");
        } else if (auto* form = dynamic_cast<TfrmSmsRec*>(&d)) {
            history(*form);
        } else if (auto* sendForm = dynamic_cast<TfrmSmsSend*>(&d)) {
            if (send) send(*sendForm);
        }
    });
}

// Both pickers open on the day of the overridden clock, 2024-05-17. An end of the 16th after a
// begin of the 17th brings one warning box and keeps the dialog open. A valid pick in the same
// dialog is then accepted. Closing the dialog instead makes SelectDateRange return false and
// leaves the passed condition as it was.
TEST(DateRangeDialog, PickersStartTodayAndAnEndBeforeTheBeginIsRefused) {
    test::ScopedSettingsRoot settings;
    TRecordedMessageBoxes boxes;
    // Fixes the current time so that the pickers' starting date is known.
    const ScopedClockOverride clock([] { return StrToDateTime(u"2024-05-17 10:30:00"); });
    QStringList seen;
    bool stayed = false;
    TRecCondition range;
    {
        const ScopedModalHook hook([&](QDialog& dialog) {
            seen << Control<QDateEdit>(dialog, "dtpBegin").date().toString(Qt::ISODate)
                 << Control<QDateEdit>(dialog, "dtpEnd").date().toString(Qt::ISODate);
            PickRange(dialog, "2024-05-17", "2024-05-16");
            // Read right after the refused OK: a dialog that is still visible with result 0 has
            // been neither accepted nor rejected.
            stayed = dialog.isVisible() && dialog.result() == 0;
            PickRange(dialog, "2024-05-01", "2024-05-31");
        });
        EXPECT_TRUE(SelectDateRange(range, 0));
    }
    EXPECT_EQ(seen, (QStringList{"2024-05-17", "2024-05-17"}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().Caption, u"系统提示");
    EXPECT_EQ(boxes.Last().Text, u"结束日期不能小于开始日期！");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(range.BeginDate, u"2024-05-01");
    EXPECT_EQ(range.EndDate, u"2024-05-31");

    // This hook is for the second call only; the first hook was destroyed at the end of its block,
    // so it answers no more dialogs.
    const ScopedModalHook hook([](QDialog& dialog) { Click(dialog, "btnClose"); });
    // Sentinel values that any write by SelectDateRange would replace.
    TRecCondition untouched{u"a"_qs, u"b"_qs};
    EXPECT_FALSE(SelectDateRange(untouched, 0));
    EXPECT_EQ(untouched.BeginDate, u"a");
}

// Fixture for the history window. Within May, only the message sent on the 17th and the read
// message of the 16th belong in the range listing. The April message falls before the range, the
// state-1 message is still new, and the one filed under 9999 belongs to another operator.
class HistoryTest : public MessagesTest {
protected:
    HistoryTest() {
        oper_ = OperatorId();
        account_ = GetClientAppInfo().OperatorAccount();
        // Sent and Received return the new row's id. The tests treat the last argument of Received
        // as the state: 1 for new, 100 for read.
        sentId_ = Sent(u"13900000001"_qs, u"发出"_qs, u"2024-05-17 08:00:00"_qs, oper_);
        Sent(u"13900000009"_qs, u"早了"_qs, u"2024-04-30 23:59:59"_qs, oper_);
        readId_ = Received(u"13900000002"_qs, u"读过"_qs, u"2024-05-16 09:00:00"_qs, oper_, 100);
        newId_ = Received(u"13900000003"_qs, u"新的"_qs, u"2024-05-17 09:00:00"_qs, oper_, 1);
        Received(u"13900000004"_qs, u"别人的"_qs, u"2024-05-16 10:00:00"_qs, u"9999"_qs, 100);
    }

    // Expected grid row for the sent message, in GridRow's column order. Receiver is the phone
    // number, sender is the operator's account, and it ends with the log id and 1.
    QStringList SentRow() const {
        return {u"1"_qs,    u"13900000001"_qs,        account_, u"2024-05-17 08:00:00"_qs,
                u"发出"_qs, QString::number(sentId_), u"1"_qs};
    }
    // For a received message, sender and receiver swap places, and the row ends with 2 instead of
    // 1. The caller gives the row number because it is the row's position in the grid.
    QStringList ReadRow(int number) const {
        return {QString::number(number),
                account_,
                u"13900000002"_qs,
                u"2024-05-16 09:00:00"_qs,
                u"读过"_qs,
                QString::number(readId_),
                u"2"_qs};
    }

    // Ids and the account are kept so that tests can build expected rows and SQL checks against
    // them.
    QString oper_;
    QString account_;
    int sentId_ = 0;
    int readId_ = 0;
    int newId_ = 0;
};

// The grid's row 0 is a header, so a count of 3 means exactly the two in-range messages of this
// operator.
TEST_F(HistoryTest, OperatorSeesTheRangesSentAndReadMessages) {
    QList<QStringList> rows;
    int rowCount = 0;
    QString detail, range;
    const auto hook = InHistory([&](TfrmSmsRec& form) {
        rowCount = form.Grid().RowCount();
        rows << GridRow(form.Grid(), 1) << GridRow(form.Grid(), 2);
        // The detail box shows the content of the current row, which is the first data row when
        // the list opens.
        detail = Control<QPlainTextEdit>(form, "memDetail").toPlainText();
        range = Control<QLabel>(form, "lbDate").text();
        // Button7 and btnHelp exist but are hidden from the user;
        // HiddenButtonsOpenTheStatisticsAndTheHelpTopic clicks them from code anyway.
        EXPECT_FALSE(Control<QAbstractButton>(form, "Button7").isVisibleTo(&form));
        EXPECT_FALSE(Control<QAbstractButton>(form, "btnHelp").isVisibleTo(&form));
    });
    ShowSmsHistory(false);
    EXPECT_EQ(rowCount, 3);
    EXPECT_EQ(rows, (QList<QStringList>{SentRow(), ReadRow(2)}));
    EXPECT_EQ(detail, u"发出");
    EXPECT_EQ(range, u"查询时间：2024-05-01 至 2024-05-31");
    // Listing a range marks nothing read.
    EXPECT_EQ(Count(QStringLiteral("select State from Sms_ReceiveLog where ID = %1").arg(newId_)),
              1);
}

// As administrator, the only listed row is the orphan without an operator. The fixture's messages
// belong to the previous operator and are not shown to this account.
TEST_F(HistoryTest, AdministratorAlsoSeesMessagesWithoutOperator) {
    const int orphan =
        Received(u"13900000005"_qs, u"无主"_qs, u"2024-05-15 09:00:00"_qs, QString(), 100);
    // Switches the session, so OperatorId and the account now refer to the administrator.
    SignIn(u"13800138000"_qs, u"demo123"_qs);
    ASSERT_TRUE(GetClientAppInfo().IsAdmin());
    QStringList ids;
    const auto hook = InHistory([&](TfrmSmsRec& form) {
        for (int row = 1; row < form.Grid().RowCount(); ++row)
            ids << form.Grid().Cells(hcLogId, row);
    });
    ShowSmsHistory(false);
    EXPECT_EQ(ids, QStringList{QString::number(orphan)});
}

// The first question is cancelled and all three grid rows stay. The second is confirmed and both
// selected rows go, leaving one blank data row. A third delete with nothing left gives a notice
// instead of a question. Both records stay in their tables with Deleted set to 1.
TEST_F(HistoryTest, DeletingTwoSelectedRowsAfterTheQuestion) {
    // Answers are used in queue order: the first question gets Cancel, the second OK.
    boxes_.Answer(IDCANCEL);
    boxes_.Answer(IDOK);
    QList<QStringList> after;
    int rowsAfterCancel = 0;
    const auto hook = InHistory([&](TfrmSmsRec& form) {
        form.Grid().SetSelection({0, 1, 4, 2});
        Click(form, "btnDelete");
        rowsAfterCancel = form.Grid().RowCount();
        Click(form, "btnDelete");
        after << GridRow(form.Grid(), 1);
        EXPECT_EQ(form.Grid().RowCount(), 2);
        Click(form, "btnDelete");
    });
    ShowSmsHistory(false);
    ASSERT_EQ(boxes_.Count(), 3u);
    const TMessageBoxRequest& question = boxes_.Requests()[0];
    EXPECT_EQ(question.Caption, u"系统提示");
    EXPECT_EQ(question.Text, u"将有2条记录被删除，是否继续？");
    EXPECT_EQ(question.Buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(rowsAfterCancel, 3);
    EXPECT_EQ(boxes_.Requests()[2].Text, u"没有要删除的短信记录！");
    // With every message deleted, the grid keeps a single data row numbered 1 with empty cells.
    EXPECT_EQ(after, (QList<QStringList>{{u"1"_qs, "", "", "", "", "", ""}}));
    // Count returns the selected value, so 1 here is the Deleted flag of that row and not a row
    // count.
    EXPECT_EQ(Count(QStringLiteral("select Deleted from sms_log where LogID = %1").arg(sentId_)),
              1);
    EXPECT_EQ(
        Count(QStringLiteral("select Deleted from Sms_ReceiveLog where ID = %1").arg(readId_)), 1);
    // Exactly two rows are flagged across both tables, so nothing beyond the two listed rows was
    // touched.
    EXPECT_EQ(Count(u"select count(*) from sms_log where Deleted = 1"_qs) +
                  Count(u"select count(*) from Sms_ReceiveLog where Deleted = 1"_qs),
              2);
}

// A drag that begins on a selected row takes a new range from there: the row selected when the
// list was loaded is no longer deleted with it.
TEST_F(HistoryTest, ASecondDragDeletesOnlyTheRowsItCrossed) {
    // Adds sent messages on the 10th to the 14th of May, so with the two fixture rows the window
    // lists seven.
    for (int i = 0; i < 5; ++i)
        Sent(u"13900000001"_qs, QStringLiteral("多%1").arg(i),
             QStringLiteral("2024-05-1%1 07:00:00").arg(i), oper_);
    // Cancelling keeps the rows; the test checks only how many rows the question names.
    boxes_.Answer(IDCANCEL);
    const auto hook = InHistory([&](TfrmSmsRec& form) {
        auto& grid = Control<TStringGrid>(form, "grdSmsRec");
        // The model has no header row, so grid row N is model row N - 1.
        const auto rowCentre = [&](int gridRow) {
            return grid.visualRect(grid.model()->index(gridRow - 1, 1)).center();
        };
        const auto drag = [&](int fromRow, int toRow) {
            // Press, a move over each row in turn, then release: the same event order a real drag
            // produces.
            QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, rowCentre(fromRow));
            for (int row = fromRow; row <= toRow; ++row) {  // the mouse crosses each row
                QMouseEvent over(QEvent::MouseMove, rowCentre(row),
                                 grid.viewport()->mapToGlobal(rowCentre(row)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(grid.viewport(), &over);
            }
            QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, rowCentre(toRow));
        };
        // The first drag selects rows 1 to 3. The second begins on row 2, which is already
        // selected, and replaces the selection with 2 to 5. Row 1 is dropped, so the question
        // names 4 rows.
        drag(1, 3);
        drag(2, 5);
        EXPECT_EQ(form.Grid().SelectedRows(), (std::vector<int>{2, 3, 4, 5}));
        Click(form, "btnDelete");
    });
    ShowSmsHistory(false);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Text, u"将有4条记录被删除，是否继续？");
}

// The send window's history button opens this history window. Reply on a received row makes its
// number the receiver and keeps the typed text. Forward on a sent row leaves the receivers blank
// and replaces the text with that row's content.
TEST_F(HistoryTest, ReplyAndForwardFromTheSendWindowsHistoryButton) {
    // Routes the send window's history request to PickFromHistory for this test.
    Windows().PickFromHistory = PickFromHistory;
    struct Case {
        int row;
        const char* button;
        QStringList receivers;  // row 1: number, name
        QString content;
    };
    // Row 2 is the read message from 13900000002; row 1 is the sent message whose content is 发出.
    const Case cases[] = {
        {2, "btnReply", {u"13900000002"_qs, QString()}, u"留着"_qs},
        {1, "btnTransmit", {QString(), QString()}, u"发出"_qs},
    };
    for (const Case& c : cases) {
        QStringList receivers;
        QString content;
        int rows = 0;
        const ScopedModalHook hook([&](QDialog& d) {
            if (dynamic_cast<TfrmSmsSel*>(&d)) {
                PickRange(d, "2024-05-01", "2024-05-31");
            } else if (auto* history = dynamic_cast<TfrmSmsRec*>(&d)) {
                history->Grid().MoveTo(1, c.row);
                Click(*history, c.button);
            } else if (auto* send = dynamic_cast<TfrmSmsSend*>(&d)) {
                Control<QPlainTextEdit>(*send, "memContent").setPlainText(u"留着"_qs);
                Click(*send, "btnSmsRec");
                rows = send->Receivers().RowCount();
                // Receiver row 1 is read as number (column 2), then name (column 1), the order the
                // Case lists them in.
                receivers << send->Receivers().Cells(2, 1) << send->Receivers().Cells(1, 1);
                content = Control<QPlainTextEdit>(*send, "memContent").toPlainText();
            }
        });
        ShowSmsSendForm({}, {}, {}, true, {});
        EXPECT_EQ(receivers, c.receivers) << c.button;
        EXPECT_EQ(content, c.content) << c.button;
        EXPECT_EQ(rows, c.row == 2 ? 3 : 2) << c.button;
    }
}

// Reply on row 1, the sent message, addresses its receiver with empty content and hides the send
// window's own history button. After the send, the history window reloads its list.
TEST_F(HistoryTest, ReplyOpensTheSendWindowAndReloadsAfterASend) {
    QStringList seen;
    bool historyButton = true;
    int rowsAfter = 0;
    const auto hook = InHistory(
        [&](TfrmSmsRec& form) {
            form.Grid().MoveTo(1, 1);
            Click(form, "btnReply");
            // Read after the send window has closed, so it reflects the reload done after the
            // send.
            rowsAfter = form.Grid().RowCount();
        },
        [&](TfrmSmsSend& send) {
            seen << send.Receivers().Cells(2, 1)
                 << Control<QPlainTextEdit>(send, "memContent").toPlainText();
            historyButton = Control<QAbstractButton>(send, "btnSmsRec").isVisibleTo(&send);
            // Arrives while the send window is open, so only a reload after the send can list it.
            Received(u"13900000006"_qs, u"又来"_qs, u"2024-05-17 10:00:00"_qs, oper_, 100);
            Control<QPlainTextEdit>(send, "memContent").setPlainText(u"回你"_qs);
            Click(send, "btnSend");
        });
    ShowSmsHistory(false);
    EXPECT_EQ(seen, (QStringList{u"13900000001"_qs, QString()}));
    EXPECT_FALSE(historyButton);
    EXPECT_EQ(rowsAfter, 5);  // the reply and the new read message are listed now
}

// The file dialog's answer has no extension, and the workbook is written with .xls added. Its
// single sheet holds a caption row and the two listed messages, with receiver and sender in the
// grid's order.
TEST_F(HistoryTest, BackupWritesTheListToAWorkbook) {
    const test::TempDir dir;
    TRecordedFileDialogs dialogs;
    dialogs.Answer(dir.filePath(u"备份"_qs));
    const auto hook = InHistory([&](TfrmSmsRec& form) { Click(form, "btnBackup"); });
    ShowSmsHistory(false);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Filter, u"Excel文件(*.xls)|*.xls");
    const test::TXlsContent content = test::ReadXls(dir.filePath(u"备份.xls"_qs));
    ASSERT_EQ(content.Error, FREEXL_OK);
    EXPECT_EQ(content.SheetNames.size(), 1);
    EXPECT_EQ(content.Rows,
              (std::vector<QStringList>{
                  {u"接收人"_qs, u"发送人"_qs, u"发送接收时间"_qs, u"内容"_qs},
                  {u"13900000001"_qs, account_, u"2024-05-17 08:00:00"_qs, u"发出"_qs},
                  {account_, u"13900000002"_qs, u"2024-05-16 09:00:00"_qs, u"读过"_qs}}));
    EXPECT_EQ(BoxTexts(), QStringList{u"短信记录备份完成！"_qs});
}

// The target's folder is a regular file, so the export cannot create the workbook. The failure
// text goes to the hook recorder rather than a message box, and no file is left at the target
// path.
TEST_F(HistoryTest, FailedBackupIsReportedAndKeepsNoFile) {
    const test::TempDir dir;
    const QString blocker = dir.write(u"占用"_qs, "not a folder");
    const QString file = blocker + u"/备份.xls"_qs;
    TRecordedFileDialogs dialogs;
    dialogs.Answer(file);
    test::ScopedHookRecorder hookRecorder;
    const auto hook = InHistory([&](TfrmSmsRec& form) { Click(form, "btnBackup"); });
    ShowSmsHistory(false);
    ASSERT_EQ(hookRecorder.Messages.size(), 1u);
    // Only the start of the text is fixed; the system's reason follows it.
    EXPECT_TRUE(hookRecorder.Messages[0].startsWith(u"导出Excel文件“"_qs + file + u"”失败，"_qs))
        << hookRecorder.Messages[0].toStdString();
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

// btnQueryCond opens the range dialog again. The second answer, the 16th alone, replaces the
// caption and reloads the list, leaving only this operator's read message of that day.
TEST_F(HistoryTest, QueryConditionReplacesTheRangeAndReloads) {
    int ranges = 0;
    QString caption;
    QStringList ids;
    const ScopedModalHook hook([&](QDialog& d) {
        if (dynamic_cast<TfrmSmsSel*>(&d)) {
            // The first range dialog comes with the history window; the second is opened by
            // btnQueryCond.
            if (ranges++ == 0)
                PickRange(d, "2024-05-01", "2024-05-31");
            else
                PickRange(d, "2024-05-16", "2024-05-16");
        } else if (auto* form = dynamic_cast<TfrmSmsRec*>(&d)) {
            Click(*form, "btnQueryCond");
            caption = Control<QLabel>(*form, "lbDate").text();
            for (int row = 1; row < form->Grid().RowCount(); ++row)
                ids << form->Grid().Cells(hcLogId, row);
        }
    });
    ShowSmsHistory(false);
    EXPECT_EQ(caption, u"查询时间：2024-05-16 至 2024-05-16");
    EXPECT_EQ(ids, QStringList{QString::number(readId_)});
}

// Hidden buttons still act when clicked from code. Button7 asks for a range and then opens the
// statistics window. btnHelp opens a help page through the shell opener, which here only records
// the request.
TEST_F(HistoryTest, HiddenButtonsOpenTheStatisticsAndTheHelpTopic) {
    std::vector<TShellOpenRequest> opened;
    const ScopedShellOpener opener([&](const TShellOpenRequest& request) {
        opened.push_back(request);
        // Reports the open as successful.
        return true;
    });
    QStringList titles;
    const ScopedModalHook hook([&](QDialog& d) {
        titles << d.windowTitle();
        if (auto* form = dynamic_cast<TfrmSmsRec*>(&d)) {
            Click(*form, "Button7");
            Click(*form, "btnHelp");
        } else if (dynamic_cast<TfrmSmsSel*>(&d)) {
            PickRange(d, "2024-05-01", "2024-05-31");
        }
    });
    ShowSmsHistory(false);
    // The titles show the statistics window asking for its own range before it opens.
    EXPECT_EQ(titles,
              (QStringList{u"选择条件"_qs, u"短信使用记录"_qs, u"选择条件"_qs, u"发送量统计"_qs}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].Parameters.endsWith(u"/短信业务查询.htm"))
        << opened[0].Parameters.toStdString();
}

// Without a range only new messages are listed, and listing marks the operator's own read;
// a reload lists only what arrived since.
TEST_F(HistoryTest, NewOnlyListsNewMessagesAndMarksTheOperatorsOwnRead) {
    const int orphan = Received(u"13900000007"_qs, u"无主"_qs, u"2024-05-17 11:00:00"_qs, {}, 1);
    SignIn(u"13800138000"_qs, u"demo123"_qs);  // the administrator also sees rows without one
    const int own =
        Received(u"13900000008"_qs, u"管理员的"_qs, u"2024-05-17 11:30:00"_qs, OperatorId(), 1);
    QStringList listed, relisted;
    const ScopedModalHook hook([&](QDialog& d) {
        // With new-only on, no range dialog appears, so the first dialog is the history window
        // itself.
        auto& form = dynamic_cast<TfrmSmsRec&>(d);
        // The panel is hidden in the new-only listing.
        EXPECT_FALSE(Control<QWidget>(form, "Panel4").isVisibleTo(&form));
        for (int row = 1; row < form.Grid().RowCount(); ++row)
            listed << form.Grid().Cells(hcLogId, row);
        // Lists again in place, giving the rows that are still new after the first listing marked
        // some of them read.
        form.LoadHistory();
        for (int row = 1; row < form.Grid().RowCount(); ++row)
            relisted << form.Grid().Cells(hcLogId, row);
    });
    ShowSmsHistory(true);
    EXPECT_EQ(listed, (QStringList{QString::number(own), QString::number(orphan)}));
    // Not the administrator's own: still new, listed again.
    EXPECT_EQ(relisted, QStringList{QString::number(orphan)});
    // Count selects the State value: 1 means still new, 100 means read.
    EXPECT_EQ(Count(QStringLiteral("select State from Sms_ReceiveLog where ID = %1").arg(orphan)),
              1);
    EXPECT_EQ(Count(QStringLiteral("select State from Sms_ReceiveLog where ID = %1").arg(own)),
              100);
}

// Counts this operator's sent rows over May. The fixture's row on the 17th, the one at 00:00 on
// the 1st and the one at 23:59:59 on the 31st make 3. So both ends of the range count, a row
// flagged deleted still counts, and the April row and the other operator's row do not.
TEST_F(HistoryTest, SendStatisticsCountTheOperatorsSentRows) {
    Sent(u"13900000001"_qs, u"二"_qs, u"2024-05-01 00:00:00"_qs, oper_);
    const int deleted = Sent(u"13900000001"_qs, u"三"_qs, u"2024-05-31 23:59:59"_qs, oper_);
    // seed-sql runs the given SQL on the test server, here to flag the row as deleted.
    server_.Control(
        u"seed-sql"_qs,
        {{u"sql"_qs,
          QStringLiteral("UPDATE sms_log SET Deleted = 1 WHERE LogID = %1").arg(deleted)}});
    Sent(u"13900000001"_qs, u"别人"_qs, u"2024-05-10 00:00:00"_qs, u"9999"_qs);
    QString range;
    QList<QStringList> rows;
    int rowCount = 0;
    const auto hook = ScopedModalHook([&](QDialog& d) {
        if (dynamic_cast<TfrmSmsSel*>(&d)) {
            PickRange(d, "2024-05-01", "2024-05-31");
        } else if (auto* stat = dynamic_cast<TfrmSmsSendstat*>(&d)) {
            range = Control<QLabel>(*stat, "lbDate").text();
            rowCount = stat->Grid().RowCount();
            for (int row = 1; row < rowCount; ++row)
                rows << QStringList{stat->Grid().Cells(0, row), stat->Grid().Cells(1, row),
                                    stat->Grid().Cells(2, row)};
        }
    });
    ShowSendStatistics();
    EXPECT_EQ(range, u"查询时间：2024-05-01 至 2024-05-31");
    // One numbered row per operator account, followed by a 合计 total row with an empty middle cell.
    EXPECT_EQ(rows, (QList<QStringList>{{u"1"_qs, account_, u"3"_qs}, {u"合计"_qs, "", u"3"_qs}}));
}

}  // namespace
}  // namespace yb
