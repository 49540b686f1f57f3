/*
 * Drives the signature manager against the demo service through adding, refused adds, a change and
 * a delete. The window's rows must match the service's list afterwards. SignTest renders a
 * dataset's rows as "id:sign" while keeping its cursor. ServerRows loads the service's list into a
 * fresh dataset, in the same form for comparison. Each modal editor is answered by an action
 * queued through Next, in opening order.
 */
#include "tests/client/messaging/templates/TemplateTestSupport.h"

#include "client/messaging/templates/uSmsSign.h"
#include "client/messaging/templates/uSmsSignEdit.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>

namespace yb {
namespace {

using namespace test;

class SignTest : public ModalQueueTest {
protected:
    // The rows as "id:sign".
    static QStringList Rows(TClientDataSet& ds) {
        QStringList rows;
        // The bookmark and DisableControls leave the caller's cursor, and anything that follows
        // it, where they were.
        const TBookmark here = ds.GetBookmark();
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << ds.FieldByName(u"Id").AsString() + u':' + ds.FieldByName(u"Sign").AsString();
        if (ds.BookmarkValid(here)) ds.GotoBookmark(here);
        ds.EnableControls();
        return rows;
    }
    // The service's list, as the rows.
    static QStringList ServerRows() {
        QVariant data;
        QString error;
        // The service's list is read apart from the window, so the comparison does not rest on the
        // window's own dataset.
        EXPECT_TRUE(GetSigns(data, error));
        TClientDataSet ds;
        ds.SetData(data);
        return Rows(ds);
    }
    void NextSignEdit(const QString& sign, QString* seen = nullptr) {
        Next<TfrmSmsSignEdit>([=](TfrmSmsSignEdit& edit) {
            auto& field = Control<QLineEdit>(edit, "edtSign");
            if (seen)
                *seen = edit.windowTitle() + u'|' + Control<QLabel>(edit, "lblTitle").text() +
                        u'|' + field.text() + u'|' + QString::number(field.maxLength());
            field.setText(sign);
            Click(edit, "btnOK");
        });
    }
};

TEST_F(SignTest, ManagerListsTheSignaturesAndKeepsTheServiceInStep) {
    // The demo service starts with two signatures.
    const QStringList demo = ServerRows();
    ASSERT_EQ(demo.size(), 2);
    QString title;
    bool closeDefault = false, selectShown = true;
    QStringList opened, added, refusedEmpty, refusedByService, changed, deleted;
    int addCalls = 0;
    QString newSeen, editSeen;
    Next<TfrmSmsSign>([&](TfrmSmsSign& form) {
        TClientDataSet& signs = form.Signs();
        title = form.windowTitle() + u'|' + Control<QLabel>(form, "lblTitle").text();
        closeDefault = Control<QPushButton>(form, "btnClose").isDefault();
        selectShown = Control<QPushButton>(form, "btnSelect").isVisible();
        opened = Rows(signs);

        // The blank OK is refused before any YBAddSign call. The padded signature is then saved
        // trimmed, under an id above the last demo id.
        Next<TfrmSmsSignEdit>([&](TfrmSmsSignEdit& edit) {
            newSeen = edit.windowTitle() + u'|' + Control<QLabel>(edit, "lblTitle").text();
            Control<QLineEdit>(edit, "edtSign").setText(u"  "_qs);
            Click(edit, "btnOK");
            refusedEmpty = BoxTexts();
            addCalls = Calls(u"YBAddSign");
            Control<QLineEdit>(edit, "edtSign").setText(u"  【李四】 "_qs);
            Click(edit, "btnOK");
        });
        Click(form, "btnNew");
        added = Rows(signs);

        boxes_.Clear();
        // With YBAddSign failing, its lastError shows in a system box and the rows stay as they
        // were.
        server_.Control(u"fail"_qs,
                        {{u"method"_qs, u"YBAddSign"_qs}, {u"lastError"_qs, u"签名已存在"_qs}});
        NextSignEdit(u"【王五】"_qs);
        Click(form, "btnNew");
        refusedByService = Rows(signs);

        NextSignEdit(u" 【李四公司】 "_qs, &editSeen);
        Click(form, "btnEdit");
        changed = Rows(signs);

        // The delete takes the first row, so deleted equals changed without its first entry.
        // Deleting asks no question.
        signs.First();
        Click(form, "btnDelete");
        deleted = Rows(signs);
    });
    ShowSignManager();
    EXPECT_EQ(title, "短信签名|短信签名");
    EXPECT_TRUE(closeDefault);
    EXPECT_FALSE(selectShown);
    EXPECT_EQ(opened, demo);
    EXPECT_EQ(newSeen, "新建短信签名|新建短信签名");
    EXPECT_EQ(refusedEmpty, QStringList{"短信签名不能为空！"});
    EXPECT_EQ(addCalls, 0);
    ASSERT_EQ(added.size(), 3);
    EXPECT_TRUE(added[2].endsWith(u":【李四】"_qs)) << added[2].toStdString();
    const QString newId = added[2].section(u':', 0, 0);
    EXPECT_GT(newId.toInt(), demo[1].section(u':', 0, 0).toInt());
    EXPECT_EQ(BoxTexts(), QStringList{"签名已存在"});
    EXPECT_EQ(boxes_.Last().Caption, "系统提示");
    EXPECT_EQ(refusedByService, added);
    EXPECT_EQ(editSeen, "修改短信签名|修改短信签名|【李四】|100");
    EXPECT_EQ(changed.last(), newId + u":【李四公司】"_qs);
    EXPECT_EQ(Calls(u"YBModifySign"), 1);
    EXPECT_EQ(deleted, changed.mid(1));
    EXPECT_EQ(Calls(u"YBDeleteSign"), 1);
    EXPECT_EQ(ServerRows(), deleted);
    EXPECT_EQ(boxes_.Count(), 1U);  // deleting asked nothing
}

TEST_F(SignTest, EmptyListAndGridKeysChangeNothing) {
    TfrmSmsSign form;
    form.show();
    ASSERT_TRUE(RunGuarded([&] { form.Open(); }));
    auto& grid = Control<QAbstractScrollArea>(form, "grdSign");
    const QStringList before = Rows(form.Signs());
    form.Signs().Last();
    grid.setFocus();
    // Insert, Down on the last row and Alt+Delete each leave the grid browsing with the same rows.
    // Neither key appends, inserts nor deletes.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Insert, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::NoModifier},
          std::pair{Qt::Key_Delete, Qt::AltModifier}}) {
        QTest::keyClick(&grid, key, modifiers);
        EXPECT_EQ(form.Signs().State(), dsBrowse);
        EXPECT_EQ(Rows(form.Signs()), before);
    }
    EXPECT_EQ(boxes_.Count(), 0U);

    // One YBDeleteSign per row, with no question asked.
    while (!form.Signs().IsEmpty())
        Click(form, "btnDelete");
    EXPECT_EQ(Calls(u"YBDeleteSign"), before.size());
    // With the list empty, Edit opens no editor and Delete calls nothing.
    Click(form, "btnEdit");
    Click(form, "btnDelete");
    EXPECT_EQ(Opened(), 0);
    EXPECT_EQ(Calls(u"YBDeleteSign"), before.size());
    EXPECT_EQ(Calls(u"YBModifySign"), 0);
    EXPECT_EQ(ServerRows(), QStringList());
}

TEST_F(SignTest, RefusedListShowsTheTextAndNoWindow) {
    // A refused list shows the service's lastError in a system box, and the window never opens.
    server_.Control(u"fail"_qs,
                    {{u"method"_qs, u"YBGetSigns"_qs}, {u"lastError"_qs, u"请先登录"_qs}});
    ShowSignManager();
    EXPECT_EQ(Opened(), 0);
    EXPECT_EQ(BoxTexts(), QStringList{"请先登录"});
    EXPECT_EQ(boxes_.Last().Caption, "系统提示");
}

}  // namespace
}  // namespace yb
