/*
 * Drives the template manager, the template picker and their editors against the demo server, and
 * checks SQL texts, captions, stored rows, server call counts and the message boxes shown. A test
 * queues one action per modal window through Next, in the order the windows will open, then makes
 * the call that opens them. Each action records what it sees into locals, and the test checks
 * those locals after the modal call returns. TemplateTest seeds types and templates through the
 * server's seed-sql control and reads stored rows back with its own queries. Those queries count
 * as ybOpenSql calls too. TWindow shows the form without a modal loop, so later steps can click on
 * it directly.
 */
#include "tests/client/messaging/templates/TemplateTestSupport.h"
#include "tests/support/FocusChain.h"

#include "client/messaging/templates/USmsTemplate.h"
#include "client/messaging/templates/uSmsTemplateEdit.h"
#include "client/messaging/templates/uSmsTemplateTypeEdit.h"
#include "lib/mivra/mvLog.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/win/GbkCodec.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace yb {
namespace {

using namespace test;

// Texts of public demo templates. The opening test sees kNewYear as the first row of the first
// public type, and the picker cases reach kMidAutumn and kNationalDay at rows 2 and 3 of that
// type.
const QString kNewYear = QStringLiteral("新春佳节，祝您和家人身体健康，万事如意！");
const QString kMidAutumn = QStringLiteral("中秋月圆，祝您阖家团圆，幸福美满！");
const QString kNationalDay = QStringLiteral("国庆快乐！感谢您一直以来的支持与厚爱。");

// Each pair is (built text, expected text). The SQL builders double a quote inside the text, so
// 明天'开会 becomes '明天''开会'. DeleteTypeSql joins two statements with "\rGO\r", so a type's templates
// are deleted with it. TemplateHint yields the same sentence for 10 and for 61, with only the
// count changed.
TEST(TemplateRulesTest, SqlTextsAndCaptions) {
    const std::pair<QString, QString> cases[] = {
        {PrivateTypesSql(), " SELECT TypeId AS Id, TypeName AS Name FROM sms_Template_Type "},
        {PrivateTemplatesSql(7),
         " SELECT TemplateId AS Id, TypeId, Content + '' AS Content FROM sms_Template  WHERE "
         "TypeId = 7 "},
        {UpdateTemplateSql(3, u"明天'开会"_qs, 12),
         " UPDATE sms_Template SET TypeId=3,Content='明天''开会' WHERE TemplateId=12 "},
        {DeleteTemplateSql(12), " DELETE FROM sms_Template WHERE TemplateId=12 "},
        {RenameTypeSql(u"节'日"_qs, 4),
         " UPDATE sms_Template_Type SET TypeName='节''日' WHERE TypeId=4 "},
        {DeleteTypeSql(4),
         " DELETE FROM sms_Template_Type WHERE TypeId=4 \rGO\r DELETE FROM sms_Template WHERE "
         "TypeId=4 "},
        {DetailCaption(20), "详细内容(字数 20)："},
        {TemplateHint(61), "短信字数多于60个字将被拆分为多条，当前字数61个"},
        {TemplateHint(10), "短信字数多于60个字将被拆分为多条，当前字数10个"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

// The memo's limit binds typing only: a longer template (a public one saved as private, or
// one stored longer) is edited and saved whole.
TEST(TemplateRulesTest, ALongerTemplateIsKeptWholeByTheEditor) {
    TfrmSmsTemplateEdit editor;
    auto* memo = editor.findChild<QPlainTextEdit*>(u"memContent"_qs);
    ASSERT_NE(memo, nullptr);
    // Gives 2 + 296 + 2 = 300 characters, longer than the memo lets a user type, so the hint shows
    // TemplateHint(300).
    const QString longer = u"开头"_qs + QString(296, u'中') + u"结尾"_qs;
    editor.SetTemplate(true, {{7, u"节日"_qs}}, 7, longer);
    EXPECT_EQ(editor.Content(), longer);
    EXPECT_EQ(editor.findChild<QLabel*>(u"lblHint"_qs)->text(), TemplateHint(300));
    // The cursor goes to the end so the key would append. Content staying equal shows the key is
    // dropped, not the stored text cut down.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, u"x"_qs);
    EXPECT_EQ(editor.Content(), longer) << "nothing is added past the limit";

    // One character below the limit, typing "bc" lets only "b" in, so Content ends at exactly
    // kTemplateMaxLength characters.
    editor.SetTemplate(false, {{7, u"节日"_qs}}, 7, QString(kTemplateMaxLength - 1, u'a'));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, u"bc"_qs);
    EXPECT_EQ(editor.Content(), QString(kTemplateMaxLength - 1, u'a') + u"b"_qs);
}

class TemplateTest : public ModalQueueTest {
protected:
    // The window shown as the manager, opened.
    struct TWindow {
        TfrmSmsTemplate form;
        // The form is shown before Open so its controls can take clicks. A failing Open only marks
        // the test failed through EXPECT_TRUE; the constructor still completes.
        TWindow() {
            form.show();
            EXPECT_TRUE(RunGuarded([this] { form.Open(); }));
        }
        QListWidget& Public() { return Control<QListWidget>(form, "lstPublicTypes"); }
        QListWidget& Private() { return Control<QListWidget>(form, "lstPrivateTypes"); }
        QTabWidget& Pages() { return Control<QTabWidget>(form, "pcTemplates"); }
        QAbstractScrollArea& Grid() { return Control<QAbstractScrollArea>(form, "grdTemplates"); }
        QString Detail() { return Control<QPlainTextEdit>(form, "memDetail").toPlainText(); }
        QString DetailLabel() { return Control<QLabel>(form, "lblDetail").text(); }
        // The rows' texts in order; the cursor is kept.
        QStringList Rows() {
            // The rows come from the form's own dataset. DisableControls keeps the grid and detail
            // from following each Next, and the bookmark restores the cursor, so Detail and
            // Current read afterwards still describe the user's row. An inactive dataset yields an
            // empty list.
            QStringList rows;
            TClientDataSet& ds = form.Templates();
            if (!ds.Active()) return rows;
            const TBookmark here = ds.GetBookmark();
            ds.DisableControls();
            for (ds.First(); !ds.Eof(); ds.Next())
                rows << ds.FieldByName(u"Content").AsString();
            // BookmarkValid covers a bookmarked row that no longer exists, such as after the list
            // emptied.
            if (ds.BookmarkValid(here)) ds.GotoBookmark(here);
            ds.EnableControls();
            return rows;
        }
        QString Current() {
            TClientDataSet& ds = form.Templates();
            // Yields an empty string when the dataset is closed or has no rows, so an empty page
            // compares against "" instead of reading a field that is not there.
            return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(u"Content").AsString() : QString();
        }
        // The key goes to the grid itself, so the cursor moves through the grid's own navigation
        // as a keyboard user's would.
        void Key(int key) { QTest::keyClick(&Grid(), static_cast<Qt::Key>(key)); }
    };

    // The name is quoted by SqlStr. The new type's id is taken as max(TypeId), read right after
    // the insert.
    int SeedType(const QString& name) {
        server_.Control(u"seed-sql"_qs,
                        {{u"sql"_qs, u"INSERT INTO sms_Template_Type (TypeName) VALUES (%1)"_qs.arg(
                                         SqlStr(name))}});
        return Count(u"select max(TypeId) from sms_Template_Type"_qs);
    }
    // Same pattern as SeedType: the quoted content is inserted under typeId, and max(TemplateId)
    // is returned as the new row's id.
    int SeedTemplate(int typeId, const QString& content) {
        server_.Control(
            u"seed-sql"_qs,
            {{u"sql"_qs,
              u"INSERT INTO sms_Template (TypeId, Content) VALUES (%1, %2)"_qs.arg(typeId).arg(
                  SqlStr(content))}});
        return Count(u"select max(TemplateId) from sms_Template"_qs);
    }
    // Rows of a private type as "id:content".
    QStringList Stored(int typeId) {
        // A fresh dataset, ordered by TemplateId, so the rows come in insertion order. Each row is
        // field 1, the content alone. Each call adds one ybOpenSql call to the server's count.
        TClientDataSet ds;
        OpenSql(
            u"select TemplateId, Content from sms_Template where TypeId = %1 order by "
            u"TemplateId"_qs.arg(typeId),
            ds);
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << ds.Field(1).AsString();
        return rows;
    }
    int TypeCount(const QString& name) {
        return Count(
            u"select count(*) from sms_Template_Type where TypeName = %1"_qs.arg(SqlStr(name)));
    }
    // The template editor's visible state, then OK with the text.
    void NextTemplateEdit(const QString& text, QString* seen = nullptr, int chooseRow = -1) {
        // Captures by value because the action runs later, inside the editor's modal loop. The
        // string that seen points to must still exist when the editor opens. A chooseRow of -1
        // leaves the type combo as the editor set it.
        Next<TfrmSmsTemplateEdit>([=](TfrmSmsTemplateEdit& edit) {
            auto& combo = Control<QComboBox>(edit, "cmbType");
            if (seen)
                *seen = edit.windowTitle() + u'|' + combo.currentText() + u'|' +
                        Control<QPlainTextEdit>(edit, "memContent").toPlainText();
            if (chooseRow >= 0) combo.setCurrentIndex(chooseRow);
            // The given text replaces whatever the editor showed before OK is clicked.
            Control<QPlainTextEdit>(edit, "memContent").setPlainText(text);
            Click(edit, "btnOK");
        });
    }
    void NextTypeEdit(const QString& name) {
        // Sets the type editor's name field, then clicks OK. Like NextTemplateEdit, it captures by
        // value because it runs only when the type editor opens.
        Next<TfrmSmsTemplateTypeEdit>([=](TfrmSmsTemplateTypeEdit& edit) {
            Control<QLineEdit>(edit, "edtTypeName").setText(name);
            Click(edit, "btnOK");
        });
    }
};

// Opening on the public page: one call of each kind; a click on a type and a key in the grid.
TEST_F(TemplateTest, ManagerOpensOnThePublicTypesFirstTemplates) {
    // Everything is recorded inside the action, because the window exists only while
    // ShowTemplateManager runs. The checks follow once it returns.
    struct TSeen {
        QString Page, Caption, Title;
        QStringList Types, Rows, Buttons;
        int Selected = -1;
        QString Detail, Label;
        bool CloseDefault = false;
        int TypeCalls = 0, OpenCalls = 0, TemplateCalls = 0;
        QString ClickedLabel, DownDetail, DownLabel;
        int TemplateCallsAfterClick = 0;
    } seen;
    Next<TfrmSmsTemplate>([&](TfrmSmsTemplate& form) {
        auto& pages = Control<QTabWidget>(form, "pcTemplates");
        auto& types = Control<QListWidget>(form, "lstPublicTypes");
        seen.Page = pages.currentWidget()->objectName();
        seen.Caption = form.windowTitle();
        seen.Title = Control<QLabel>(form, "lblTitle").text();
        seen.Types = Items(types);
        seen.Selected = types.currentRow();
        seen.Rows.clear();
        seen.Detail = Control<QPlainTextEdit>(form, "memDetail").toPlainText();
        seen.Label = Control<QLabel>(form, "lblDetail").text();
        seen.Buttons = VisibleButtons(form);
        seen.CloseDefault = Control<QPushButton>(form, "btnClose").isDefault();
        // These counts are read once the window has opened, so they cover the opening alone: one
        // type list, one template fetch for the first type, and one ybOpenSql relative to
        // openBefore.
        seen.TypeCalls = Calls(u"YBGetPublicTemplateTypes");
        seen.OpenCalls = Calls(u"ybOpenSql");
        seen.TemplateCalls = Calls(u"YBGetPublicTemplates");
        // Rows holds the record count as text, "3" for the first public type.
        seen.Rows << QString::number(form.Templates().RecordCount());
        // Clicking the second type fetches templates again, so the count reaches 2. The label then
        // shows the length of that type's first row, 27.
        ClickItem(types, 1);
        seen.TemplateCallsAfterClick = Calls(u"YBGetPublicTemplates");
        seen.ClickedLabel = Control<QLabel>(form, "lblDetail").text();
        // One row down: the detail and its length label follow the cursor, to the 26-character
        // meeting notice.
        QTest::keyClick(&Control<QAbstractScrollArea>(form, "grdTemplates"), Qt::Key_Down);
        seen.DownDetail = Control<QPlainTextEdit>(form, "memDetail").toPlainText();
        seen.DownLabel = Control<QLabel>(form, "lblDetail").text();
    });
    // Read before opening, so only the window's own ybOpenSql call is counted.
    const int openBefore = Calls(u"ybOpenSql");
    ShowTemplateManager();
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(seen.Page, "tsPublic");
    EXPECT_EQ(seen.Caption, "短信模板");
    EXPECT_EQ(seen.Types, (QStringList{"节日祝福", "会议通知", "催款提醒"}));
    EXPECT_EQ(seen.Selected, 0);
    EXPECT_EQ(seen.Rows, QStringList{"3"});
    EXPECT_EQ(seen.Detail, kNewYear);
    EXPECT_EQ(seen.Label, "详细内容(字数 20)：");
    EXPECT_EQ(seen.Buttons, (QStringList{"保存为个人模板", "关闭"}));
    EXPECT_TRUE(seen.CloseDefault);
    EXPECT_EQ(seen.TypeCalls, 1);
    EXPECT_EQ(seen.OpenCalls - openBefore, 1);
    EXPECT_EQ(seen.TemplateCalls, 1);
    EXPECT_EQ(seen.TemplateCallsAfterClick, 2);
    EXPECT_EQ(seen.ClickedLabel, "详细内容(字数 27)：");
    EXPECT_EQ(seen.DownDetail, "本周五下午2点召开销售例会，请各部门负责人准时出席。");
    EXPECT_EQ(seen.DownLabel, "详细内容(字数 26)：");
    EXPECT_EQ(boxes_.Count(), 0U);
}

// Either failure of the opening shows its text and the window never appears.
TEST_F(TemplateTest, OpeningFailureShowsItsTextAndNoWindow) {
    // With "fail", the box shows the service's lastError. With "raise", the box shows a fixed
    // text, and the raised message is not shown.
    struct TCase {
        const char* Control;
        const char16_t* Method;
        const char* Box;
    };
    const TCase cases[] = {
        {"fail", u"YBGetPublicTemplateTypes", "模板服务暂停"},
        {"raise", u"ybOpenSql", "加载数据错误！"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Box);
        // Cleared for each case so BoxTexts holds only this case's box.
        boxes_.Clear();
        server_.Control(QString::fromLatin1(c.Control),
                        {{u"method"_qs, QString::fromUtf16(c.Method)},
                         {u"lastError"_qs, u"模板服务暂停"_qs},
                         {u"message"_qs, u"select failed: secret"_qs}});
        ShowTemplateManager();
        // No modal window is counted: the load fails before the window would open.
        EXPECT_EQ(Opened(), 0);
        EXPECT_EQ(BoxTexts(), QStringList{QString::fromUtf8(c.Box)});
        EXPECT_EQ(boxes_.Last().Caption, "系统提示");
    }
}

TEST_F(TemplateTest, PrivatePageWithoutTypesOffersOnlyNewType) {
    TWindow w;
    // On the public page, saving as private with no private type only shows the box and opens no
    // editor.
    Click(w.form, "btnSaveAsPrivate");
    EXPECT_EQ(BoxTexts(), QStringList{"尚未建立个人模板分类，请先创建！"});
    EXPECT_EQ(boxes_.Last().Caption, "系统提示");
    ClickTab(w.Pages(), 1);
    EXPECT_EQ(w.Pages().currentWidget()->objectName(), "tsPrivate");
    EXPECT_EQ(VisibleButtons(w.form),
              (QStringList{"修改", "修改分类", "关闭", "删除", "删除分类", "新建", "新建分类"}));
    EXPECT_EQ(w.Rows(), QStringList());
    EXPECT_EQ(w.Detail(), "");
    EXPECT_EQ(w.DetailLabel(), "详细内容(字数 0)：");
    // On the private page with no type and no rows, every button shows, yet none of them opens a
    // window or adds a box. The count stays at the single earlier box.
    for (const char* button : {"btnNew", "btnEditType", "btnDeleteType", "btnEdit", "btnDelete"})
        Click(w.form, button);
    EXPECT_EQ(Opened(), 0);
    EXPECT_EQ(boxes_.Count(), 1U);
}

// New types and a new template through the editors, with their refusals.
TEST_F(TemplateTest, NewTypesAndANewTemplateOfTheSelectedType) {
    TWindow w;
    ClickTab(w.Pages(), 1);
    bool openAfterRefusal = false;
    QString caption;
    // The first OK with a blank name is refused by a box while the editor stays open. The second
    // OK saves the name trimmed, so TypeCount finds "节假日" without spaces.
    Next<TfrmSmsTemplateTypeEdit>([&](TfrmSmsTemplateTypeEdit& edit) {
        caption = edit.windowTitle();
        Control<QLineEdit>(edit, "edtTypeName").setText(u"   "_qs);
        Click(edit, "btnOK");
        openAfterRefusal = edit.isVisible();
        Control<QLineEdit>(edit, "edtTypeName").setText(u"  节假日 "_qs);
        Click(edit, "btnOK");
    });
    Click(w.form, "btnNewType");
    EXPECT_EQ(caption, "新建模板分类");
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(BoxTexts(), QStringList{"模板分类名称不能为空！"});
    EXPECT_EQ(TypeCount(u"节假日"_qs), 1);
    EXPECT_EQ(Items(w.Private()), QStringList{"节假日"});
    // A new type becomes the selected row: row 0 after the first, row 1 after the second.
    EXPECT_EQ(w.Private().currentRow(), 0);

    NextTypeEdit(u"会议"_qs);
    Click(w.form, "btnNewType");
    EXPECT_EQ(Items(w.Private()), (QStringList{"节假日", "会议"}));
    EXPECT_EQ(w.Private().currentRow(), 1);
    // The type's id lives in the item's UserRole data; it is the id that Stored queries by.
    const int meeting = w.Private().currentItem()->data(Qt::UserRole).toInt();

    boxes_.Clear();
    QString opened, hint0, hint61, typed, pasted;
    // At 61 characters, the hint already gives the split warning with the count. At 250
    // characters, neither a typed "x" nor a paste adds anything. A blank text is refused with a
    // box, and the padded text is then saved trimmed.
    Next<TfrmSmsTemplateEdit>([&](TfrmSmsTemplateEdit& edit) {
        auto& memo = Control<QPlainTextEdit>(edit, "memContent");
        auto& hint = Control<QLabel>(edit, "lblHint");
        opened = edit.windowTitle() + u'|' + Control<QComboBox>(edit, "cmbType").currentText();
        hint0 = hint.text();
        memo.setPlainText(QString(61, u'字'));
        hint61 = hint.text();
        memo.setPlainText(QString(250, u'字'));
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, u"x"_qs);
        typed = QString::number(memo.toPlainText().size()) + u'|' + hint.text();
        QApplication::clipboard()->setText(u"粘贴"_qs);
        memo.paste();
        pasted = QString::number(memo.toPlainText().size());
        memo.setPlainText(u"  "_qs);
        Click(edit, "btnOK");
        memo.setPlainText(u"  开会通知  "_qs);
        Click(edit, "btnOK");
    });
    Click(w.form, "btnNew");
    // The editor opens with the selected type, 会议, in its combo.
    EXPECT_EQ(opened, "新建短信模板|会议");
    EXPECT_EQ(hint0, "短信字数多于60个字将被拆分为多条，当前字数0个");
    EXPECT_EQ(hint61, "短信字数多于60个字将被拆分为多条，当前字数61个");
    EXPECT_EQ(typed, "250|短信字数多于60个字将被拆分为多条，当前字数250个");
    EXPECT_EQ(pasted, "250");
    EXPECT_EQ(BoxTexts(), QStringList{"模板内容不能为空！"});
    EXPECT_EQ(Stored(meeting), QStringList{"开会通知"});
    EXPECT_EQ(w.Current(), "开会通知");
    // The new template becomes current, and the label counts its 4 characters.
    EXPECT_EQ(w.DetailLabel(), "详细内容(字数 4)：");
}

// A template made under another type than the selected one leaves the list as it is.
TEST_F(TemplateTest, NewTemplateOfAnotherTypeLeavesTheList) {
    const int holiday = SeedType(u"节假日"_qs);
    const int meeting = SeedType(u"会议"_qs);
    SeedTemplate(meeting, u"周会"_qs);
    TWindow w;
    ClickTab(w.Pages(), 1);
    // The second type, 会议, is selected. The editor then picks row 0, 节假日, so the template is
    // stored under holiday while the list stays on 会议 and is not reloaded.
    ClickItem(w.Private(), 1);
    ASSERT_EQ(w.Rows(), QStringList{"周会"});
    const int opens = Calls(u"ybOpenSql");
    QString seen;
    NextTemplateEdit(u"  放假通知 "_qs, &seen, 0);
    Click(w.form, "btnNew");
    EXPECT_EQ(seen, "新建短信模板|会议|");
    EXPECT_EQ(Stored(holiday), QStringList{"放假通知"});
    EXPECT_EQ(Calls(u"ybOpenSql") - opens, 1);  // Stored's own query
    EXPECT_EQ(w.Rows(), QStringList{"周会"});
    EXPECT_EQ(w.Private().currentRow(), 1);
}

// Change and delete of a template; a failed delete keeps the rows.
TEST_F(TemplateTest, ChangeAndDeleteTheCurrentTemplate) {
    const int meeting = SeedType(u"会议"_qs);
    SeedTemplate(meeting, u"周会"_qs);
    const int id = SeedTemplate(meeting, u"开会通知"_qs);
    TWindow w;
    ClickTab(w.Pages(), 1);
    // One row down from 周会 reaches 开会通知.
    w.Key(Qt::Key_Down);
    ASSERT_EQ(w.Current(), "开会通知");
    QString seen;
    NextTemplateEdit(u" 明天开会 "_qs, &seen);
    const int doSql = Calls(u"ybDoSql");
    Click(w.form, "btnEdit");
    EXPECT_EQ(seen, "修改短信模板|会议|开会通知");
    // A single ybDoSql updates the row. The grid row and the detail show the new trimmed text
    // without a reload.
    EXPECT_EQ(Calls(u"ybDoSql") - doSql, 1);
    EXPECT_EQ(Stored(meeting), (QStringList{"周会", "明天开会"}));
    EXPECT_EQ(w.Current(), "明天开会");
    EXPECT_EQ(w.Detail(), "明天开会");

    // Only the next ybDoSql raises, as the second delete below succeeds. The failed delete shows
    // its box and keeps both rows, in the grid and on the server.
    server_.Control(u"raise"_qs, {{u"method"_qs, u"ybDoSql"_qs}, {u"message"_qs, u"locked"_qs}});
    Click(w.form, "btnDelete");
    EXPECT_EQ(BoxTexts(), QStringList{"删除失败！"});
    EXPECT_EQ(w.Rows(), (QStringList{"周会", "明天开会"}));
    EXPECT_EQ(Stored(meeting).size(), 2);

    Click(w.form, "btnDelete");
    EXPECT_EQ(boxes_.Count(), 1U);  // no question
    EXPECT_EQ(Stored(meeting), QStringList{"周会"});
    EXPECT_EQ(w.Rows(), QStringList{"周会"});
    EXPECT_EQ(Count(u"select count(*) from sms_Template where TemplateId = %1"_qs.arg(id)), 0);
}

// Deleting a type asks only when it has templates, and takes them along.
TEST_F(TemplateTest, DeleteTypeAsksWhenItHasTemplates) {
    // Types at rows 0, 1 and 2: 节假日 and 会议 with one template each, then 空 with none.
    const int holiday = SeedType(u"节假日"_qs);
    const int meeting = SeedType(u"会议"_qs);
    SeedTemplate(holiday, u"放假通知"_qs);
    SeedTemplate(meeting, u"开会通知"_qs);
    const int empty = SeedType(u"空"_qs);
    TWindow w;
    ClickTab(w.Pages(), 1);

    // Deleting the empty type asks nothing and runs one ybDoSql. Selection moves to row 1, 会议,
    // whose template is then shown.
    ClickItem(w.Private(), 2);
    int doSql = Calls(u"ybDoSql");
    Click(w.form, "btnDeleteType");
    EXPECT_EQ(boxes_.Count(), 0U);
    EXPECT_EQ(Calls(u"ybDoSql") - doSql, 1);
    EXPECT_EQ(TypeCount(u"空"_qs), 0);
    EXPECT_EQ(Items(w.Private()), (QStringList{"节假日", "会议"}));
    EXPECT_EQ(w.Private().currentRow(), 1);
    EXPECT_EQ(w.Rows(), QStringList{"开会通知"});
    (void)empty;

    doSql = Calls(u"ybDoSql");
    // Answer sets the reply to the next question. IDNO leaves the type and its templates, and no
    // ybDoSql runs.
    boxes_.Answer(IDNO);
    Click(w.form, "btnDeleteType");
    ASSERT_EQ(boxes_.Count(), 1U);
    EXPECT_EQ(boxes_.Last().Text,
              "该分类下面的短信模板不为空，如果删除分类会将其一并删除，是否继续？");
    EXPECT_EQ(boxes_.Last().Caption, "系统提示");
    EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Question);
    EXPECT_EQ(boxes_.Last().Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Calls(u"ybDoSql"), doSql);

    // IDYES runs one ybDoSql carrying both statements of DeleteTypeSql. Selection falls to row 0,
    // and its template fills the detail.
    boxes_.Answer(IDYES);
    Click(w.form, "btnDeleteType");
    EXPECT_EQ(Calls(u"ybDoSql") - doSql, 1);
    EXPECT_EQ(TypeCount(u"会议"_qs), 0);
    EXPECT_EQ(Stored(meeting), QStringList());
    EXPECT_EQ(Items(w.Private()), QStringList{"节假日"});
    EXPECT_EQ(w.Private().currentRow(), 0);
    EXPECT_EQ(w.Rows(), QStringList{"放假通知"});
    EXPECT_EQ(w.Detail(), "放假通知");

    // The last type gone: the list of templates empties.
    boxes_.Answer(IDYES);
    // 节假日 still has a template, so the question is asked again and answered yes.
    Click(w.form, "btnDeleteType");
    EXPECT_EQ(Items(w.Private()), QStringList());
    EXPECT_EQ(w.Rows(), QStringList());
    EXPECT_EQ(w.DetailLabel(), "详细内容(字数 0)：");
}

TEST_F(TemplateTest, RenameTypeShowsTheNewName) {
    const int holiday = SeedType(u"节假日"_qs);
    TWindow w;
    ClickTab(w.Pages(), 1);
    QString seen;
    Next<TfrmSmsTemplateTypeEdit>([&](TfrmSmsTemplateTypeEdit& edit) {
        // The editor shows the type's current name and a 100-character limit. The padded name is
        // saved trimmed.
        seen = edit.windowTitle() + u'|' + Control<QLineEdit>(edit, "edtTypeName").text() + u'|' +
               QString::number(Control<QLineEdit>(edit, "edtTypeName").maxLength());
        Control<QLineEdit>(edit, "edtTypeName").setText(u" 假期 "_qs);
        Click(edit, "btnOK");
    });
    Click(w.form, "btnEditType");
    EXPECT_EQ(seen, "修改模板分类|节假日|100");
    EXPECT_EQ(Items(w.Private()), QStringList{"假期"});
    EXPECT_EQ(TypeCount(u"假期"_qs), 1);
    (void)holiday;
}

// A public template saved as a private one; a failed insert keeps the window as it was.
TEST_F(TemplateTest, PublicTemplateSavedAsPrivate) {
    const int holiday = SeedType(u"节假日"_qs);
    const int meeting = SeedType(u"会议"_qs);
    TWindow w;
    // The third public type's current row is the dunning text.
    ClickItem(w.Public(), 2);
    const QString dunning = w.Current();
    ASSERT_EQ(dunning, "您好，贵公司本月货款尚未结清，请尽快安排付款，谢谢！");
    QString seen;
    NextTemplateEdit(dunning, &seen);
    Click(w.form, "btnSaveAsPrivate");
    // The editor opens on the first private type holding the public text. OK keeps both, so the
    // text is stored under holiday.
    EXPECT_EQ(seen, u"新建短信模板|节假日|"_qs + dunning);
    EXPECT_EQ(Stored(holiday), QStringList{dunning});

    // The insert call raises. Row 1 (会议) is chosen, yet nothing is stored there, and the manager
    // keeps its window and current row.
    server_.Control(u"raise"_qs,
                    {{u"method"_qs, u"ybDatasetInsertIdentity"_qs}, {u"message"_qs, u"full"_qs}});
    NextTemplateEdit(u"另存"_qs, nullptr, 1);
    Click(w.form, "btnSaveAsPrivate");
    EXPECT_EQ(BoxTexts(), QStringList{"保存短信模板失败！"});
    EXPECT_EQ(Stored(meeting), QStringList());
    EXPECT_TRUE(w.form.isVisible());
    EXPECT_EQ(w.Current(), dunning);
}

// A failed reload leaves the old rows, and the detail still follows the cursor.
TEST_F(TemplateTest, FailedReloadKeepsTheDetailFollowingTheRows) {
    const int holiday = SeedType(u"节假日"_qs);
    const int meeting = SeedType(u"会议"_qs);
    SeedTemplate(holiday, u"放假通知"_qs);
    SeedTemplate(holiday, u"国庆放假七天"_qs);
    SeedTemplate(meeting, u"开会通知"_qs);
    TWindow w;
    ClickTab(w.Pages(), 1);
    ASSERT_EQ(w.Rows(), (QStringList{"放假通知", "国庆放假七天"}));
    const TempDir logs;
    // The log base folder points at a fresh temporary folder while logFolder lives.
    const ScopedLogBaseFolder logFolder(logs.path());
    server_.Control(u"raise"_qs,
                    {{u"method"_qs, u"ybOpenSql"_qs}, {u"message"_qs, u"select failed"_qs}});
    // Selecting the second type makes the reload fail.
    ClickItem(w.Private(), 1);
    EXPECT_EQ(BoxTexts(), QStringList{"数据加载失败！"});
    // Logged as the SQL channel logs its failures: the call and the error, not the SQL.
    const QString log = fromGbk(readFile(GetLog().GetLogFilePath()));
    EXPECT_TRUE(log.contains(u"ybOpenSql: "_qs)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"select failed"_qs)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"sms_Template"_qs)) << log.toStdString();
    EXPECT_EQ(w.Rows(), (QStringList{"放假通知", "国庆放假七天"}));
    // The old rows stay usable: one row down moves the detail to the second row, with its 6
    // characters.
    w.Key(Qt::Key_Down);
    EXPECT_EQ(w.Detail(), "国庆放假七天");
    EXPECT_EQ(w.DetailLabel(), "详细内容(字数 6)：");
}

// The picker: "选择", a double click and "取消".
TEST_F(TemplateTest, PickerGivesTheChosenText) {
    struct TCase {
        int Row;
        const char* How;
        bool Result;
        QString Text;
    };
    // Row counts from 1, so row 2 takes one Key_Down. A cancel returns false and empties the text.
    const TCase cases[] = {{2, "select", true, kMidAutumn},
                           {3, "double", true, kNationalDay},
                           {2, "cancel", false, QString()}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.How);
        QString seen;
        Next<TfrmSmsTemplate>([&](TfrmSmsTemplate& form) {
            seen = form.windowTitle() + u'|' + Control<QLabel>(form, "lblTitle").text() + u'|' +
                   Control<QPushButton>(form, "btnClose").text() + u'|' +
                   QString::number(Control<QPushButton>(form, "btnSelect").isDefault()) + u'|' +
                   QString::number(Control<QPushButton>(form, "btnClose").isDefault()) + u'|' +
                   VisibleButtons(form).join(u',');
            auto& grid = Control<QAbstractScrollArea>(form, "grdTemplates");
            for (int row = 1; row < c.Row; ++row)
                QTest::keyClick(&grid, Qt::Key_Down);
            if (c.How == std::string_view("select")) Click(form, "btnSelect");
            // Below the last row: the grid's double click, on the current row.
            if (c.How == std::string_view("double"))
                QTest::mouseDClick(
                    grid.viewport(), Qt::LeftButton, {},
                    QPoint(grid.viewport()->width() / 2, grid.viewport()->height() - 4));
            if (c.How == std::string_view("cancel")) Click(form, "btnClose");
        });
        // Starts as "旧", so the check shows whether the call overwrote the text.
        QString text = u"旧"_qs;
        EXPECT_EQ(SelectTemplate(text), c.Result);
        EXPECT_EQ(text, c.Text);
        // The same in every mode: the picker's caption, Close reading "取消", and Select, not Close,
        // as the default button.
        EXPECT_EQ(seen, "选择短信模板|选择短信模板|取消|1|0|保存为个人模板,取消,选择");
    }
}

class SendTemplateTest : public TemplateTest {
protected:
    // The send window's template button then opens the picker through SelectTemplate.
    SendTemplateTest() { Windows().SelectTemplate = &SelectTemplate; }
};

// The send window's "短信模板(&M)": the picked text replaces the content and the counters
// follow; "取消" keeps the content.
TEST_F(SendTemplateTest, PickedTextReplacesTheSendWindowsContent) {
    QString caption, picked, pickedCounter, typedCounter, firstCounter, kept;
    Next<TfrmSmsSend>([&](TfrmSmsSend& form) {
        auto& memo = Control<QPlainTextEdit>(form, "memContent");
        auto& counter = Control<QGroupBox>(form, "gbContent");
        caption = Control<QPushButton>(form, "btnTemplate").text();
        memo.setPlainText(u"原来的内容"_qs);
        firstCounter = counter.title();
        // Queued inside the send window's action, so it matches the picker opened next. One row
        // down from the first public template gives kMidAutumn.
        Next<TfrmSmsTemplate>([&](TfrmSmsTemplate& picker) {
            QTest::keyClick(&Control<QAbstractScrollArea>(picker, "grdTemplates"), Qt::Key_Down);
            Click(picker, "btnSelect");
        });
        Click(form, "btnTemplate");
        picked = memo.toPlainText();
        pickedCounter = counter.title();
        Next<TfrmSmsTemplate>([&](TfrmSmsTemplate& picker) { Click(picker, "btnClose"); });
        Click(form, "btnTemplate");
        kept = memo.toPlainText();
        memo.setPlainText(u"原来的内容"_qs);
        // Typing the same text by hand gives the same counter title, so a picked text updates the
        // counters as typing does.
        memo.setPlainText(kMidAutumn);
        typedCounter = counter.title();
    });
    ShowSmsSendForm({}, {}, {}, true, {});
    // Three modal windows: the send window and the picker twice.
    EXPECT_EQ(Opened(), 3);
    EXPECT_EQ(caption, "短信模板(&M)");
    EXPECT_EQ(picked, kMidAutumn);
    EXPECT_NE(pickedCounter, firstCounter);
    EXPECT_EQ(pickedCounter, typedCounter);
    EXPECT_EQ(kept, kMidAutumn);
}

// Tab goes once around the window as a keyboard user opens it: from the tab strip to the type
// list of the page shown, the grid, the detail and the buttons that show, and back to the
// strip.
TEST_F(TemplateTest, TabGoesOnceAroundTheWindowFromTheTabStrip) {
    // A private type with one template, so the private page's grid has a row to visit.
    SeedTemplate(SeedType(u"节日"_qs), kNewYear);
    const QStringList top{u"pcTemplates"_qs};
    const QStringList middle{u"grdTemplates"_qs, u"memDetail"_qs};
    const QStringList publicButtons{u"btnSaveAsPrivate"_qs};
    const QStringList privateButtons{u"btnNewType"_qs, u"btnEditType"_qs, u"btnDeleteType"_qs,
                                     u"btnNew"_qs,     u"btnEdit"_qs,     u"btnDelete"_qs};
    struct Case {
        bool Picker;
        int Page;
        QStringList Order;
    };
    const Case cases[] = {
        {false, 0,
         top + QStringList{u"lstPublicTypes"_qs} + middle + publicButtons +
             QStringList{u"btnClose"_qs}},
        {false, 1,
         top + QStringList{u"lstPrivateTypes"_qs} + middle + privateButtons +
             QStringList{u"btnClose"_qs}},
        {true, 0,
         top + QStringList{u"lstPublicTypes"_qs} + middle + publicButtons +
             QStringList{u"btnSelect"_qs, u"btnClose"_qs}},
        {true, 1,
         top + QStringList{u"lstPrivateTypes"_qs} + middle + privateButtons +
             QStringList{u"btnSelect"_qs, u"btnClose"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.Picker ? "picker" : "manager") << ", page " << c.Page);
        int walked = 0;
        Next<TfrmSmsTemplate>([&](TfrmSmsTemplate& form) {
            QTabWidget& pages = Control<QTabWidget>(form, "pcTemplates");
            // The window opens on page 0, so the tab is clicked only for page 1.
            if (pages.currentIndex() != c.Page) ClickTab(pages, c.Page);
            ASSERT_EQ(pages.currentIndex(), c.Page);
            ExpectTabOrder(form, c.Order);
            ++walked;
        });
        QString text;
        if (c.Picker)
            SelectTemplate(text);
        else
            ShowTemplateManager();
        // Confirms the queued action ran exactly once for the case.
        EXPECT_EQ(walked, 1);
    }
}

}  // namespace
}  // namespace yb
