/*
 * Tests the query code manager: its exact SQL texts, the key filter of the mobile memo, the grid
 * layout and bulk state switching, then server-backed flows through the manager, mobile-list and
 * detail dialogs. A last group checks how the server answers text commands sent from phones. The
 * QueryCodeTest fixture signs in as admin. Its Acting hook hands each modal dialog to the action
 * for its type. Raise makes a named server method fail with the message 断开. PhoneCommandTest
 * builds on that fixture to send a text from a mobile and read back the server's reply.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/querycodes/uSmsSetMobil.h"
#include "client/business/querycodes/uSmsSimpleNameDetail.h"
#include "client/business/querycodes/uSmsSimpleNameSet.h"
#include "tests/support/FixedSize.h"

#include <QPlainTextEdit>
#include <QTableView>

namespace yb {
namespace {

using namespace test;

// Each case pairs a builder's output with its exact text. ReplaceCodeMobilesSql emits the delete,
// then one insert per comma-separated mobile, each followed by a GO batch separator. The delete's
// separator uses a bare CR and the inserts' separators use CR LF. An empty list yields the delete
// alone.
TEST(QueryCodeSqlTest, TextsAreExactAndQuoted) {
    const struct {
        QString Actual;
        QString Expected;
    } cases[] = {
        {QueryCodeListSql(),
         u"SELECT QRYCODE, QRYNAME, PARAMS, STATE, CONTENT FROM SMS_QUERYCODE_SET ORDER BY CODEID"_qs},
        {QueryCodeStateSql(u"KCCX"_qs, false),
         u"UPDATE SMS_QUERYCODE_SET SET STATE = 0 WHERE QRYCODE = 'KCCX'"_qs},
        {QueryCodeStateSql(u"O'K"_qs, true),
         u"UPDATE SMS_QUERYCODE_SET SET STATE = 1 WHERE QRYCODE = 'O''K'"_qs},
        {CodeMobilesSql(u"O'K"_qs),
         u" SELECT MOBIL FROM SMS_CODEMOBIL_SET WHERE QRYCODE = 'O''K' UNION\r\n SELECT MOBIL FROM "
         u"SMS_GROUPCODE_SET GC, SMS_GROUPMOBIL_SET GM\r\n  WHERE GC.GID = GM.GID AND GC.QRYCODE = "
         u"'O''K'"_qs},
        {GroupMobilesSql(7), u"SELECT MOBIL FROM SMS_GROUPMOBIL_SET WHERE GID = 7"_qs},
        {ReplaceCodeMobilesSql(u"KCCX"_qs, u"13800138001,13900000003"_qs),
         u"DELETE FROM SMS_CODEMOBIL_SET WHERE QRYCODE = 'KCCX'\rGO\rinsert into SMS_CODEMOBIL_SET "
         u"(QryCode,Mobil)values('KCCX','13800138001') \r\nGO\r\ninsert into SMS_CODEMOBIL_SET "
         u"(QryCode,Mobil)values('KCCX','13900000003') \r\nGO\r\n"_qs},
        {ReplaceCodeMobilesSql(u"O'K"_qs, u""_qs),
         u"DELETE FROM SMS_CODEMOBIL_SET WHERE QRYCODE = 'O''K'"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Actual, c.Expected);
}

// Digits, the ASCII comma and the control codes 3, 8 and 22 pass. Letters, CR, space, minus, the
// full-width comma and the codes 1 and 24 are rejected.
TEST(QueryCodeSqlTest, MemoPassesDigitsCommaAndEditingKeysOnly) {
    const struct {
        char16_t Key;
        bool Passes;
    } cases[] = {{u'0', true}, {u'9', true},  {u',', true},   {3, true},     {8, true},
                 {22, true},   {u'a', false}, {u'\r', false}, {u' ', false}, {u'，', false},
                 {1, false},   {24, false},   {u'-', false}};
    for (const auto& c : cases) {
        QChar key(c.Key);
        FilterMobileMemoKey(key);
        // The filter works in place: a rejected key becomes a null QChar, and a passing key must
        // come back unchanged.
        EXPECT_EQ(!key.isNull(), c.Passes) << int(c.Key);
        if (c.Passes) {
            EXPECT_EQ(key, QChar(c.Key));
        }
    }
}

TEST(QueryCodeGridTest, LayoutAndSwitchingAllStopsAtTheFirstUnnumberedRow) {
    TStringGridModel grid;
    SetupQueryCodeGrid(grid);
    EXPECT_EQ(Row(grid, 0), (QStringList{u"行号"_qs, u"短信代码"_qs, u"适用版本"_qs, u"功能名称"_qs,
                                         u"存储过程"_qs, u"参数定义"_qs, u"状态"_qs, u"功能说明"_qs,
                                         u"详细内容"_qs, u"查询手机"_qs}));
    QList<int> widths;
    for (int col = 0; col < grid.ColCount(); ++col)
        widths << grid.ColWidth(col);
    // Zero widths hide the version, procedure, description and content columns while keeping their
    // cells readable.
    EXPECT_EQ(widths, (QList<int>{30, 100, 0, 160, 0, 300, 60, 0, 0, 100}));
    EXPECT_EQ(grid.DefaultRowHeight(), 21);
    EXPECT_TRUE(grid.HasOption(goRowSelect));
    EXPECT_TRUE(grid.HasOption(goColSizing));
    EXPECT_EQ(grid.RowCount(), 2);

    // Rows 1-3 numbered, row 4 not (a leftover row), row 5 numbered again: never reached.
    grid.SetRowCount(6);
    for (int row : {1, 2, 3, 5}) {
        grid.SetCells(qcRowNo, row, QString::number(row));
        grid.SetCells(qcCode, row, u"C"_qs + QString::number(row));
        grid.SetCells(qcState, row, u"未启用"_qs);
    }
    QStringList sent;
    // The callback receives each UPDATE and its return value reports success. Failing the C2
    // statement leaves that cell at 未启用, while C1 and C3 become 已启用. The walk stops at row 4,
    // whose number cell is empty, so no statement for C5 is sent and row 5 keeps its old state.
    SetAllQueryCodeStates(grid, true, [&](const QString& sql) {
        sent << sql;
        return !sql.contains(u"'C2'"_qs);
    });
    EXPECT_EQ(sent,
              (QStringList{QueryCodeStateSql(u"C1"_qs, true), QueryCodeStateSql(u"C2"_qs, true),
                           QueryCodeStateSql(u"C3"_qs, true)}));
    EXPECT_EQ(Column(grid, qcState).mid(1),
              (QStringList{u"已启用"_qs, u"未启用"_qs, u"已启用"_qs, u""_qs, u"未启用"_qs}));
}

class QueryCodeTest : public AccountServerTest {
protected:
    QueryCodeTest() { SignInAdmin(); }

    struct TActions {
        std::function<void(TfrmSmsSimpleNameSet&)> Manager;
        std::function<void(TfrmSmsSetMobil&)> Mobiles;
        std::function<void(TfrmSmsSimpleNameDetail&)> Detail;
    };
    // Each action is optional. The hook tests all three types on every dialog and runs the action
    // whose type matches.
    static ScopedModalHook Acting(TActions actions) {
        return ScopedModalHook([actions = std::move(actions)](QDialog& dialog) {
            if (auto* form = dynamic_cast<TfrmSmsSimpleNameSet*>(&dialog); form && actions.Manager)
                actions.Manager(*form);
            if (auto* form = dynamic_cast<TfrmSmsSetMobil*>(&dialog); form && actions.Mobiles)
                actions.Mobiles(*form);
            if (auto* form = dynamic_cast<TfrmSmsSimpleNameDetail*>(&dialog);
                form && actions.Detail)
                actions.Detail(*form);
        });
    }
    // Same scan as the log test's helper, but over the qcCode column of the manager grid.
    static int RowOf(TStringGridModel& grid, const QString& code) {
        for (int row = 1; row < grid.RowCount(); ++row)
            if (grid.Cells(qcCode, row) == code) return row;
        return -1;
    }
    static QPlainTextEdit& Memo(QWidget& form) { return Control<QPlainTextEdit>(form, "Memo1"); }
    // Sends a press with no text, so it exercises navigation and editing keys rather than typed
    // characters.
    static void Key(QWidget& control, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&control, &press);
    }
    // The named method fails with 断开. In the state test below, only the next call fails, because
    // the updates after it succeed.
    void Raise(const char* method) {
        server_.Control(u"raise"_qs,
                        {{u"method"_qs, QString::fromLatin1(method)}, {u"message"_qs, u"断开"_qs}});
    }
};

TEST_F(QueryCodeTest, ListShowsTheServersCodesWithTheirMobiles) {
    std::vector<QStringList> rows;
    QString sp;
    QStringList titles;
    const auto hook = Acting({.Manager = [&](TfrmSmsSimpleNameSet& form) {
        sp = Control<QLabel>(form, "lbSP").text();
        TStringGridModel& grid = form.Grid();
        titles = Row(grid, 0);
        for (int row = 1; row < grid.RowCount(); ++row)
            rows.push_back(Row(grid, row));
        EXPECT_FALSE(Control<QWidget>(form, "btnHelp").isVisibleTo(&form));
        EXPECT_EQ(form.windowTitle(), u"手机查询设置"_qs);
    }});
    // As the tool window's command opens it.
    Windows().ShowQueryCodeManager = &ShowQueryCodeManager;
    // The command runs with the SMS account marked ready. The tool window's entry point is wired
    // into Windows() beforehand.
    GetClientAppInfo().FSmsAccountReady = true;
    CmdMobileQuery();
    EXPECT_EQ(sp, OperatorInfo());
    EXPECT_FALSE(sp.isEmpty());
    EXPECT_EQ(titles, (QStringList{u"行号"_qs, u"短信代码"_qs, u"适用版本"_qs, u"功能名称"_qs,
                                   u"存储过程"_qs, u"参数定义"_qs, u"状态"_qs, u"功能说明"_qs,
                                   u"详细内容"_qs, u"查询手机"_qs}));
    // Eight codes under the title row.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], (QStringList{u"1"_qs, u"DRJYBG"_qs, u""_qs, u"当日经营报告"_qs, u""_qs,
                                    u""_qs, u"已启用"_qs,
                                    u"发送当日的销售、收款、付款和费用汇总。"_qs, u""_qs, u""_qs}));
    // The KCCX row's last cell joins its mobiles with commas, as produced by the UNION in
    // CodeMobilesSql.
    EXPECT_EQ(rows[5], (QStringList{u"6"_qs, u"KCCX"_qs, u""_qs, u"库存查询"_qs, u""_qs,
                                    u"商品编号"_qs, u"已启用"_qs, u"回复指定商品的库存数量。"_qs,
                                    u""_qs, u"13800138000,13800138001"_qs}));
    EXPECT_EQ(rows[6].last(), u"13800138000"_qs);
}

// An unknown code and a failing query both yield an empty string, and neither shows a message box.
TEST_F(QueryCodeTest, CodeMobilesAreEmptyForAnUnknownCodeAndAFailingQuery) {
    EXPECT_EQ(GetCodeMobiles(u"O'K"_qs), u""_qs);
    EXPECT_EQ(GetCodeMobiles(u"KCCX"_qs), u"13800138000,13800138001"_qs);
    Raise("ybOpenSql");
    EXPECT_EQ(GetCodeMobiles(u"KCCX"_qs), u""_qs);
    EXPECT_EQ(boxes_.Count(), 0u);
}

// Button8 opens the mobile dialog for the current row, and the dialog's Button2 saves. The typed
// "a\r5," loses the a and the CR to the filter, appending "5,". Two Left keys put the cursor
// before the 5 and Delete removes it, leaving "...13800138001,". The save then takes full-width
// commas and a trailing comma as separators.
TEST_F(QueryCodeTest, MobilesOfACodeAreReplacedAndBound) {
    QString shown;
    QString afterKeys;
    QString cell;
    const auto hook = Acting({.Manager =
                                  [&](TfrmSmsSimpleNameSet& form) {
                                      TStringGridModel& grid = form.Grid();
                                      grid.MoveTo(qcCode, RowOf(grid, u"KCCX"_qs));
                                      Click(form, "Button8");
                                      cell = grid.Cells(qcMobiles, grid.Row());
                                  },
                              .Mobiles =
                                  [&](TfrmSmsSetMobil& form) {
                                      EXPECT_EQ(form.windowTitle(), u"指定查询手机"_qs);
                                      QPlainTextEdit& memo = Memo(form);
                                      shown = memo.toPlainText();
                                      memo.moveCursor(QTextCursor::End);
                                      Type(memo, u"a\r5,"_qs);
                                      Key(memo, Qt::Key_Left);
                                      Key(memo, Qt::Key_Left);
                                      Key(memo, Qt::Key_Delete);
                                      afterKeys = memo.toPlainText();
                                      memo.setPlainText(u"13800138001，13900000003，"_qs);
                                      Click(form, "Button2");
                                  }});
    ShowQueryCodeManager();
    EXPECT_EQ(shown, u"13800138000,13800138001"_qs);
    EXPECT_EQ(afterKeys, u"13800138000,13800138001,"_qs);
    // One SQL batch replaces the list and one binding call follows it.
    EXPECT_EQ(Calls("ybDoSql"), 1);
    EXPECT_EQ(Calls("ybBindingMobil"), 1);
    // The cell is read back after the save, so it also holds the group's 13800138000 besides the
    // two typed numbers.
    EXPECT_EQ(cell, u"13800138000,13800138001,13900000003"_qs);
    // The group's mobile stays a group mobile; the code's own rows are the two typed.
    EXPECT_EQ(JoinedMobiles(u"SELECT MOBIL FROM SMS_CODEMOBIL_SET WHERE QRYCODE = 'KCCX' "
                            u"ORDER BY MOBIL"_qs),
              u"13800138001,13900000003"_qs);
    EXPECT_TRUE(boxes_.Requests().empty());
}

// A duplicate number and a ten-digit number each show a box and keep the dialog open. Cancelling
// then returns false, leaves the caller's string untouched and sends no SQL.
TEST_F(QueryCodeTest, BadListsKeepTheDialogAndAFailedSaveChangesNothing) {
    const struct {
        QString Typed;
        QString Box;
    } cases[] = {
        {u"13900000001,13900000001"_qs, u"第2个手机号码 13900000001 与第1个的重复。"_qs},
        {u"13900000001,1390000000"_qs, u"第2个手机号位数不正确。"_qs},
    };
    std::vector<bool> openAfter;
    bool closed = true;
    const auto hook = Acting({.Mobiles = [&](TfrmSmsSetMobil& form) {
        for (const auto& c : cases) {
            Memo(form).setPlainText(c.Typed);
            Click(form, "Button2");
            // A result of 0 means the dialog has not finished yet.
            openAfter.push_back(form.result() == 0);
        }
        Click(form, "Button3");
        closed = form.result() == QDialog::Rejected;
    }});
    QString mobiles = u"unchanged"_qs;
    EXPECT_FALSE(EditMobileList(0, u"KCCX"_qs, mobiles));
    EXPECT_EQ(mobiles, u"unchanged"_qs);
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true}));
    EXPECT_TRUE(closed);
    EXPECT_EQ(BoxTexts(), (QStringList{cases[0].Box, cases[1].Box}));
    for (const TMessageBoxRequest& box : boxes_.Requests())
        EXPECT_EQ(box.Caption, u"提示"_qs);
    EXPECT_EQ(Calls("ybDoSql"), 0);
}

TEST_F(QueryCodeTest, EscapeInTheMobilesCancelsTheirDialog) {
    QString typed;
    bool closedByEscape = false;
    const auto hook = Acting({.Mobiles = [&](TfrmSmsSetMobil& form) {
        Memo(form).setPlainText(QString());
        Memo(form).setFocus();
        // This key event carries text, unlike Key, so the digit reaches the memo through the
        // filter.
        QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, u"1"_qs);
        QApplication::sendEvent(&Memo(form), &one);
        typed = Memo(form).toPlainText();
        Key(Memo(form), Qt::Key_Escape);
        closedByEscape = !form.isVisible();
        // Closes by Button3 if Escape failed, so the modal call still returns and the assertion
        // below reports the failure.
        if (!closedByEscape) Click(form, "Button3");
    }});
    QString mobiles = u"unchanged"_qs;
    EXPECT_FALSE(EditMobileList(0, u"KCCX"_qs, mobiles));
    EXPECT_EQ(typed, u"1"_qs) << "the digit filter still types";
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(mobiles, u"unchanged"_qs);
}

// Making ybDoSql fail before the save shows the retry box, skips binding, and leaves both the grid
// cell and the stored mobiles as they were.
TEST_F(QueryCodeTest, AFailedReplacementShowsItsBoxAndBindsNothing) {
    QString cell;
    const auto hook = Acting({.Manager =
                                  [&](TfrmSmsSimpleNameSet& form) {
                                      TStringGridModel& grid = form.Grid();
                                      grid.MoveTo(qcCode, RowOf(grid, u"KCCX"_qs));
                                      Raise("ybDoSql");
                                      Click(form, "Button8");
                                      cell = grid.Cells(qcMobiles, grid.Row());
                                  },
                              .Mobiles =
                                  [&](TfrmSmsSetMobil& form) {
                                      Memo(form).setPlainText(u"13900000003"_qs);
                                      Click(form, "Button2");
                                  }});
    ShowQueryCodeManager();
    EXPECT_EQ(BoxTexts(), QStringList{u"指定手机不成功，请稍候再试。"_qs});
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    EXPECT_EQ(Calls("ybBindingMobil"), 0);
    EXPECT_EQ(cell, u"13800138000,13800138001"_qs);
    EXPECT_EQ(GetCodeMobiles(u"KCCX"_qs), u"13800138000,13800138001"_qs);
}

// When reading the current mobiles fails, the error box carries the server's message. The dialog
// never opens, so nothing can overwrite the stored list with a shorter one.
TEST_F(QueryCodeTest, AnUnreadableListOpensNoDialogAndKeepsTheStoredMobiles) {
    bool dialogOpened = false;
    QString cell;
    const auto hook = Acting({.Manager =
                                  [&](TfrmSmsSimpleNameSet& form) {
                                      TStringGridModel& grid = form.Grid();
                                      grid.MoveTo(qcCode, RowOf(grid, u"KCCX"_qs));
                                      Raise("ybOpenSql");
                                      Click(form, "Button8");
                                      cell = grid.Cells(qcMobiles, grid.Row());
                                  },
                              .Mobiles =
                                  [&](TfrmSmsSetMobil& form) {
                                      // A user who saw an empty list types one number.
                                      dialogOpened = true;
                                      Memo(form).setPlainText(u"13900000003"_qs);
                                      Click(form, "Button2");
                                  }});
    ShowQueryCodeManager();
    EXPECT_FALSE(dialogOpened);
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].contains(u"断开"_qs)) << BoxTexts()[0].toStdString();
    EXPECT_EQ(Calls("ybDoSql"), 0);
    EXPECT_EQ(cell, u"13800138000,13800138001"_qs);
    EXPECT_EQ(GetCodeMobiles(u"KCCX"_qs), u"13800138000,13800138001"_qs);
}

// Button7 sets KCCX to 未启用. Button6 then fails under Raise, so the state stays. Button5 enables
// all eight. That gives 1 + 1 + 8 UPDATE calls and no binding. Double-clicking the code cell opens
// the read-only detail.
TEST_F(QueryCodeTest, StatesSwitchWithoutBindingAndTheDetailIsReadOnly) {
    QStringList states;
    QStringList detail;
    const auto hook =
        Acting({.Manager =
                    [&](TfrmSmsSimpleNameSet& form) {
                        TStringGridModel& grid = form.Grid();
                        const int kccx = RowOf(grid, u"KCCX"_qs);
                        grid.MoveTo(qcCode, kccx);
                        Click(form, "Button7");
                        states << grid.Cells(qcState, kccx);
                        Raise("ybDoSql");
                        Click(form, "Button6");
                        states << grid.Cells(qcState, kccx);
                        Click(form, "Button5");
                        states << Column(grid, qcState).mid(1, 8).join(u'|');
                        auto& view = Control<QTableView>(form, "StringGrid1");
                        emit view.doubleClicked(view.model()->index(kccx, qcCode));
                    },
                .Detail =
                    [&](TfrmSmsSimpleNameDetail& form) {
                        EXPECT_EQ(form.windowTitle(), u"查询代码功能说明"_qs);
                        for (const char* name : {"edtQryCode", "edtQryName", "edtParams"}) {
                            detail << Edit(form, name).text();
                            EXPECT_TRUE(Edit(form, name).isReadOnly());
                        }
                        detail << Control<QPlainTextEdit>(form, "mmContent").toPlainText();
                        EXPECT_TRUE(Control<QPlainTextEdit>(form, "mmContent").isReadOnly());
                        EXPECT_FALSE(Edit(form, "edtVersion").isVisibleTo(&form));
                        EXPECT_FALSE(Control<QWidget>(form, "Button2").isVisibleTo(&form));
                    }});
    ShowQueryCodeManager();
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states[0], u"未启用"_qs);
    EXPECT_EQ(states[1], u"未启用"_qs);
    EXPECT_EQ(states[2], QStringList(8, u"已启用"_qs).join(u'|'));
    EXPECT_EQ(detail, (QStringList{u"KCCX"_qs, u"库存查询"_qs, u"商品编号"_qs,
                                   u"回复指定商品的库存数量。"_qs}));
    EXPECT_EQ(Calls("ybDoSql"), 1 + 1 + 8);
    EXPECT_EQ(Calls("ybBindingMobil"), 0);
    EXPECT_TRUE(boxes_.Requests().empty());
}

// Each window is built directly rather than through a command, and only its fixed size is checked.
TEST_F(QueryCodeTest, WindowsCannotBeResizedByTheUser) {
    TfrmSmsSimpleNameSet manager;
    EXPECT_TRUE(ShowsWithAFixedSize(manager));
    TfrmSmsSimpleNameDetail detail;
    EXPECT_TRUE(ShowsWithAFixedSize(detail));
    TfrmSmsSetMobil mobiles;
    EXPECT_TRUE(ShowsWithAFixedSize(mobiles));
}

}  // namespace
}  // namespace yb

namespace yb {
namespace {

using namespace test;

class PhoneCommandTest : public QueryCodeTest {
protected:
    // Returns the server's JSON reply, which holds at least answered, response and the log row's
    // id.
    QJsonObject Command(const QString& mobile, const QString& text) {
        return server_.Control(u"phone-command"_qs, {{u"mobile"_qs, mobile}, {u"text"_qs, text}});
    }
    bool Answered(const QString& mobile, const QString& text) {
        return Command(mobile, text)[u"answered"_qs].toBool();
    }
};

TEST_F(PhoneCommandTest, OnlyBoundMobilesOfEnabledCodesAreAnswered) {
    // Leading and trailing spaces, repeated spaces and lowercase are all accepted, and the reply
    // gives the stock for 0101.
    const QJsonObject stock = Command(u"13800138001"_qs, u"  kccx   0101 "_qs);
    ASSERT_TRUE(stock[u"answered"_qs].toBool());
    EXPECT_EQ(stock[u"response"_qs].toString(), u"笔记本电脑：库存 12"_qs);
    // 9999 is answered, but with the parameter error naming 商品编号, and it still counts in the
    // outbox.
    EXPECT_EQ(Command(u"13800138000"_qs, u"KCCX 9999"_qs)[u"response"_qs].toString(),
              u"查询参数不正确：商品编号"_qs);
    const QJsonArray outbox = Outbox();
    ASSERT_EQ(outbox.size(), 2);
    EXPECT_EQ(outbox[0][u"kind"_qs].toString(), u"query"_qs);
    EXPECT_EQ(outbox[0][u"mobiles"_qs].toString(), u"13800138001"_qs);
    EXPECT_EQ(outbox[0][u"charged"_qs].toInt(), 1) << "charged to the account of the codes";
    TClientDataSet log;
    OpenSql(
        u"SELECT Content, SmsType, State, QryCode, Response FROM Sms_ReceiveLog WHERE ID = "_qs +
            SqlInt(stock[u"id"_qs].toInteger()),
        log);
    ASSERT_EQ(log.RecordCount(), 1);
    QStringList fields;
    for (int i = 0; i < log.FieldCount(); ++i)
        fields << log.Field(i).AsString();
    // The log row keeps the raw text and is stored with SmsType 2 and State 10, which
    // QueryLogSql's filter selects.
    EXPECT_EQ(fields, (QStringList{u"  kccx   0101 "_qs, u"2"_qs, u"10"_qs, u"KCCX"_qs,
                                   u"笔记本电脑：库存 12"_qs}));

    // Not bound, or bound only in the tables until the next binding: no answer, no row.
    EXPECT_FALSE(Answered(u"13900000009"_qs, u"drjybg"_qs));
    server_.Control(u"seed-sql"_qs, {{u"sql"_qs,
                                      u"INSERT INTO SMS_CODEMOBIL_SET (QryCode, Mobil) VALUES "
                                      u"('DRJYBG', '13900000009')"_qs}});
    // A row inserted straight into the table is not answered until BindingMobil runs.
    EXPECT_FALSE(Answered(u"13900000009"_qs, u"drjybg"_qs));
    BindingMobil();
    EXPECT_TRUE(Answered(u"13900000009"_qs, u"drjybg"_qs));
    // The mobile is bound to DRJYBG only, so a KCCX command from it is not answered, nor is an
    // unknown code.
    EXPECT_FALSE(Answered(u"13900000009"_qs, u"KCCX 0101"_qs));
    EXPECT_FALSE(Answered(u"13800138001"_qs, u"NOSUCH 1"_qs));
    // The unanswered commands add nothing, so the outbox holds the two KCCX replies plus the one
    // DRJYBG reply.
    EXPECT_EQ(Outbox().size(), 3);

    // A disabled code is answered to nobody.
    ASSERT_TRUE(DoSql(QueryCodeStateSql(u"DRJYBG"_qs, false)));
    EXPECT_FALSE(Answered(u"13900000009"_qs, u"drjybg"_qs));
    EXPECT_EQ(Outbox().size(), 3);
}

}  // namespace
}  // namespace yb
