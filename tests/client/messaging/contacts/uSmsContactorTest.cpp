/*
 * Runs the address book forms against a demo server: the contact list, the contact editor, the
 * group manager, the membership dialog, and upload and download of the book. Each test starts
 * signed in as the administrator. Modal dialogs are driven through ScopedModalHook, which hands
 * each shown dialog to a handler, and message boxes are recorded in boxes_, where queued answers
 * decide the questions. Tests set up server state and failures through server_.Control and clear
 * its call counts before the step they measure. They check the results in the forms' grids and by
 * counting rows in the server's tables.
 */
#include "tests/client/messaging/MessagingTestSupport.h"
#include "tests/support/FocusChain.h"

#include "client/messaging/contacts/uSmsContactor.h"
#include "client/messaging/contacts/uSmsContactorEdit.h"
#include "client/messaging/contacts/uSmsContactorGroup.h"
#include "client/messaging/contacts/uSmsContactorGroupEdit.h"
#include "client/messaging/contacts/uSmsContactorGroupLink.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <tuple>
#include <vector>

namespace yb {
namespace {

using test::Control;

// The administrator's mobile, used as the sign-in name; its book holds the six demo contacts the
// list test expects.
const QString kAdmin = QStringLiteral("13800138000");

// Collects one column's cells from row 1 down, leaving out the title row.
QStringList column(const TStringGridModel& grid, int col) {
    QStringList cells;
    for (int row = 1; row < grid.RowCount(); ++row)
        cells << grid.Cells(col, row);
    return cells;
}

void click(QWidget& form, const char* name) {
    Control<QAbstractButton>(form, name).click();
}

QLineEdit& edit(QWidget& form, const char* name) {
    return Control<QLineEdit>(form, name);
}

// Runs the handler inside every dialog of type Form that is shown.
template <class Form>
ScopedModalHook Acting(std::function<void(Form&)> action) {
    return ScopedModalHook([action = std::move(action)](QDialog& dialog) {
        if (auto* form = dynamic_cast<Form*>(&dialog)) action(*form);
    });
}

class AddressBookTest : public test::DemoServerTest {
protected:
    // Every test starts signed in as the administrator; a test may sign in again as another
    // operator.
    AddressBookTest() { SignIn(kAdmin, QStringLiteral("demo123")); }

    int Rows(const QString& where) {
        return Count(QStringLiteral("SELECT count(*) FROM ") + where);
    }
    // Reads the id through Count; the tests take 0 to mean there is no such contact.
    int ContactId(const QString& name) {
        return Count(
            QStringLiteral("SELECT Id FROM sms_Contactor WHERE FullName=%1").arg(SqlStr(name)));
    }
    int GroupId(const QString& name) {
        return Count(QStringLiteral("SELECT Id FROM sms_ContactorGroup WHERE FullName=%1")
                         .arg(SqlStr(name)));
    }
    // Link rows of the contact with that full name, across all its groups.
    int Links(const QString& contact) {
        return Rows(
            QStringLiteral("sms_ContactorGroup_Link WHERE ContactorId=%1").arg(ContactId(contact)));
    }
    // Counts the server's calls to one method, so tests clear the calls before the step they
    // measure.
    int Calls(const char* method) { return server_.CallCount(QString::fromLatin1(method)); }
    // Refusal boxes: "text (caption)".
    QStringList Boxes() const {
        QStringList texts;
        for (const TMessageBoxRequest& request : boxes_.Requests())
            texts.append(request.Text + u" ("_qs + request.Caption + u")"_qs);
        return texts;
    }
};

TEST_F(AddressBookTest, ListOfTheAdministratorAndOfAnOperatorWithoutContacts) {
    {
        TfrmSmsContactor form;
        EXPECT_EQ(form.windowTitle(), "通讯录");
        TStringGridModel& grid = form.Grid();
        QStringList titles;
        QList<int> widths;
        for (int col = 0; col < grid.ColCount(); ++col) {
            titles << grid.Cells(col, 0);
            widths << grid.ColWidth(col);
        }
        EXPECT_EQ(titles, (QStringList{"行号", "姓名", "昵称", "性别", "移动电话", "固定电话",
                                       "公司", "部门", "职务", "生日", "所属分组", "Id"}));
        EXPECT_EQ(widths, (QList<int>{30, 200, 80, 30, 80, 80, 80, 80, 80, 80, 0, 0}));
        // The administrator's book lists six demo contacts, numbered from 1.
        EXPECT_EQ(column(grid, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
        EXPECT_EQ(column(grid, 1), (QStringList{"张伟", "王芳", "李娜", "刘洋", "陈静", "赵磊"}));
        EXPECT_EQ(Control<QAbstractButton>(form, "btnUpload").toolTip(),
                  "将你的通讯录上传到服务器上，以便你能在另一个地方下载使用");
        EXPECT_EQ(Control<QAbstractButton>(form, "btnDownload").toolTip(), "从服务器上下载通讯录");
    }

    // seed-demo returns the demo account, whose id is needed to add a fresh operator without
    // contacts.
    const QJsonObject demo = server_.Control(u"seed-demo"_qs);
    server_.Control(u"operator"_qs, {{u"accountId"_qs, demo[u"accountId"]},
                                     {u"mobile"_qs, u"13800138009"_qs},
                                     {u"password"_qs, u"fresh123"_qs}});
    SignIn(u"13800138009"_qs, u"fresh123"_qs);
    TfrmSmsContactor form;
    // An empty book still shows one blank row numbered 1.
    EXPECT_EQ(column(form.Grid(), 0), QStringList{"1"});
    EXPECT_EQ(column(form.Grid(), 1), QStringList{""});
    int dialogs = 0;
    const ScopedModalHook hook([&](QDialog&) { ++dialogs; });
    // Calls are cleared so the checks below see only what the three buttons did: no dialog, one
    // box from upload, and no server call at all.
    server_.Control(u"clear-calls"_qs);
    click(form, "btnModify");
    click(form, "btnDelete");
    click(form, "btnUpload");
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Boxes(), QStringList{"没有联系人资料上传！ (系统提示)"});
    EXPECT_TRUE(server_.Control(u"calls"_qs)[u"counts"].toObject().isEmpty());
}

TEST_F(AddressBookTest, EditorRefusesInOrderAndStoresTheNewContactAsTyped) {
    TfrmSmsContactor list;
    const int before = Rows(u"sms_Contactor"_qs);
    struct Case {
        const char* Name;
        const char* Mobile;
        const char* Birthday;
        const char* Box;
        const char* Focus;
    };
    // Cases in the editor's check order; each refusal shows one box, puts focus on the field at
    // fault and leaves the dialog open.
    const Case cases[] = {
        {"", "13912345698", "", "姓名必须录入！ (系统提示)", "edtFullName"},
        {"钱七", "  ", "", "移动电话必须录入！ (系统提示)", "edtMobile"},
        {"钱七", "1391234569", "", "手机号位数不正确。 (提示)", "edtMobile"},
        {"钱七", "13912345698", "2023-02-30", "无效的日期格式！ (系统提示)", "edtBirthday"},
        {" 张伟 ", "13912345698", "", "姓名不能与已有联系人重复！ (系统提示)", "edtFullName"},
        {"钱七", "13912345601", "", "移动电话不能与已有联系人重复！ (系统提示)", "edtMobile"},
    };
    bool accepted = true;
    const auto hook = Acting<TfrmSmsContactorEdit>([&](TfrmSmsContactorEdit& editor) {
        EXPECT_EQ(editor.windowTitle(), "联系人");
        auto& sex = Control<QComboBox>(editor, "cmbSex");
        EXPECT_EQ(sex.count(), 3);
        EXPECT_EQ(sex.itemText(0), " ");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Box);
            boxes_.Clear();
            edit(editor, "edtFullName").setText(QString::fromUtf8(c.Name));
            edit(editor, "edtMobile").setText(QString::fromUtf8(c.Mobile));
            edit(editor, "edtBirthday").setText(QString::fromUtf8(c.Birthday));
            click(editor, "btnOK");
            EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8(c.Box)});
            EXPECT_EQ(editor.focusWidget(), &edit(editor, c.Focus));
            EXPECT_TRUE(editor.isVisible());
        }
        // None of the refused attempts stored a row.
        EXPECT_EQ(Rows(u"sms_Contactor"_qs), before);
        boxes_.Clear();
        // The name is stored as typed, spaces and all, even though the checks trim it.
        edit(editor, "edtFullName").setText(u"  钱七 "_qs);
        edit(editor, "edtMobile").setText(u"13912345698"_qs);
        edit(editor, "edtBirthday").clear();
        // Index 2 is the item stored as 女.
        sex.setCurrentIndex(2);
        click(editor, "btnOK");
        accepted = editor.result() == QDialog::Accepted;
    });
    click(list, "btnAdd");
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(Boxes().isEmpty());
    TClientDataSet stored;
    OpenSql(u"SELECT * FROM sms_Contactor WHERE Mobile='13912345698'"_qs, stored);
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.FieldByName(u"FullName").AsString(), "  钱七 ");
    EXPECT_EQ(stored.FieldByName(u"Sex").AsString(), "女");
    EXPECT_EQ(stored.FieldByName(u"Birthday").AsString(), "");
    EXPECT_EQ(stored.FieldByName(u"OperId").AsString(), OperatorId());
    // The list shows seven rows once the editor has closed.
    EXPECT_EQ(column(list.Grid(), 0).size(), 7);
}

TEST_F(AddressBookTest, NewContactWithGroupsAndALinkBatchThatFailsOnce) {
    struct Case {
        bool Groups;
        bool FailLinks;
        int Links;
    };
    int n = 0;
    // Three contacts: with both groups, with none, and with both groups where the first save fails
    // on a ybDoSql call.
    for (const Case c : {Case{true, false, 2}, Case{false, false, 0}, Case{true, true, 2}}) {
        const QString name = QStringLiteral("钱%1").arg(++n);
        SCOPED_TRACE(name.toStdString());
        boxes_.Clear();
        const auto membership =
            Acting<TfrmSmsContactorGroupLink>([](TfrmSmsContactorGroupLink& dialog) {
                EXPECT_EQ(dialog.windowTitle(), "添加到组");
                // Both groups start unmarked for a new contact.
                EXPECT_EQ(column(dialog.Grid(), glcMark), (QStringList{"", ""}));
                click(dialog, "btnSelectAll");
                click(dialog, "btnOK");
            });
        TfrmSmsContactorEdit editor;
        editor.PrepareNew();
        edit(editor, "edtFullName").setText(name);
        edit(editor, "edtMobile").setText(QStringLiteral("1391234570%1").arg(n));
        if (c.Groups) {
            click(editor, "btnGroups");
            // The marked groups' names appear joined with 、 in the editor.
            EXPECT_EQ(edit(editor, "edtGroups").text(), "客户、同事");
        }
        // Calls are cleared before the first OK, so the insert count below covers both the failed
        // save and the retry.
        server_.Control(u"clear-calls"_qs);
        if (c.FailLinks) {
            // The failed save shows one box, leaves the dialog not accepted and stores no links
            // for the contact.
            server_.Control(
                u"raise"_qs,
                {{u"method"_qs, u"ybDoSql"_qs}, {u"message"_qs, u"链接失败"_qs}, {u"skip"_qs, 1}});
            click(editor, "btnOK");
            EXPECT_EQ(Boxes(), QStringList{"保存数据失败！ (系统提示)"});
            EXPECT_NE(editor.result(), QDialog::Accepted);
            EXPECT_EQ(Links(name), 0);
            boxes_.Clear();
        }
        click(editor, "btnOK");
        EXPECT_TRUE(Boxes().isEmpty());
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        // One identity insert and one row with the name across both saves: the retry does not add
        // a second contact.
        EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 1);
        EXPECT_EQ(Rows(QStringLiteral("sms_Contactor WHERE FullName=%1").arg(SqlStr(name))), 1);
        EXPECT_EQ(Links(name), c.Links);
    }
}

TEST_F(AddressBookTest, StoredContactIsLoadedAndSavedWithItsLinks) {
    // Sex and birthday are seeded so the editor must load them rather than show its defaults.
    server_.Control(u"seed-sql"_qs, {{u"sql"_qs,
                                      u"UPDATE sms_Contactor SET Sex='女', Birthday='1990-05-17' "
                                      u"WHERE FullName='王芳'"_qs}});
    const int id = ContactId(u"王芳"_qs);
    TfrmSmsContactorEdit editor;
    editor.LoadContactor(id);
    EXPECT_EQ(Control<QComboBox>(editor, "cmbSex").currentIndex(), 2);
    EXPECT_EQ(edit(editor, "edtBirthday").text(), "1990-05-17");
    EXPECT_EQ(edit(editor, "edtGroups").text(), "客户");
    // GroupIds holds the ids of the shown groups as texts.
    EXPECT_EQ(editor.GroupIds(), QStringList{QString::number(GroupId(u"客户"_qs))});

    // Digits only, twelve at most unless typed over a selection.
    QLineEdit& mobile = edit(editor, "edtMobile");
    mobile.clear();
    // Letters and dashes are dropped, leaving the twelve digits 1391234560, 1 and 2.
    QTest::keyClicks(&mobile, u"1391234560a-1x2"_qs);
    EXPECT_EQ(mobile.text(), "139123456012");
    mobile.selectAll();
    // Typing over the selection replaces all twelve digits with the eleven typed.
    QTest::keyClicks(&mobile, u"13912345601"_qs);
    EXPECT_EQ(mobile.text(), "13912345601");
    // 13912345601 is another contact's mobile, so the save is refused as a duplicate.
    click(editor, "btnOK");
    EXPECT_EQ(Boxes(), QStringList{"移动电话不能与已有联系人重复！ (系统提示)"});
    edit(editor, "edtMobile").setText(u"13912345602"_qs);
    edit(editor, "edtFullName").setText(u"王芳芳"_qs);
    server_.Control(u"clear-calls"_qs);
    click(editor, "btnOK");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // The orphan batch, then update, link removal and link in one call.
    EXPECT_EQ(Calls("ybDoSql"), 2);
    // The contact keeps its id, its one group link and the seeded sex and birthday through the
    // update.
    EXPECT_EQ(ContactId(u"王芳芳"_qs), id);
    EXPECT_EQ(Links(u"王芳芳"_qs), 1);
    EXPECT_EQ(Rows(QStringLiteral("sms_Contactor WHERE Id=%1 AND Birthday='1990-05-17' AND "
                                  "Sex='女'")
                       .arg(id)),
              1);
}

// ShowNewContactorForm returns true only when the editor is closed with OK and the contact is
// stored; after Cancel no row exists.
TEST_F(AddressBookTest, NewContactFormOfTheMessengerIsTrueOnlyWhenSaved) {
    bool save = false;
    const auto hook = Acting<TfrmSmsContactorEdit>([&](TfrmSmsContactorEdit& editor) {
        EXPECT_EQ(editor.ContactorId(), -1);
        edit(editor, "edtFullName").setText(u"钱七"_qs);
        edit(editor, "edtMobile").setText(u"13912345698"_qs);
        click(editor, save ? "btnOK" : "btnCancel");
    });
    EXPECT_FALSE(ShowNewContactorForm());
    EXPECT_EQ(ContactId(u"钱七"_qs), 0);
    save = true;
    EXPECT_TRUE(ShowNewContactorForm());
    EXPECT_NE(ContactId(u"钱七"_qs), 0);
}

// Tab goes down the editor's fields, the groups and the button that changes them included,
// then to the buttons, for a new contact and for a stored one; Shift+Tab the same way back.
TEST_F(AddressBookTest, EditorTabGoesDownTheFieldsThenToTheButtons) {
    const QStringList order{
        u"edtFullName"_qs, u"edtNickName"_qs,   u"cmbSex"_qs,   u"edtMobile"_qs,   u"edtPhone"_qs,
        u"edtCompany"_qs,  u"edtDepartment"_qs, u"edtDuty"_qs,  u"edtBirthday"_qs, u"edtGroups"_qs,
        u"btnGroups"_qs,   u"btnOK"_qs,         u"btnCancel"_qs};
    int walked = 0;
    const auto hook = Acting<TfrmSmsContactorEdit>([&](TfrmSmsContactorEdit& editor) {
        test::ExpectTabOrder(editor, order);
        ++walked;
    });
    // The hook runs for this new-contact editor and for the stored contact's editor opened by the
    // double click below, so walked counts both.
    ShowNewContactorForm();
    EXPECT_EQ(walked, 1) << "new contact";
    TfrmSmsContactor list;
    auto& grid = Control<TStringGrid>(list, "grdContactor");
    const QModelIndex cell = grid.model()->index(1, 1);
    grid.setCurrentIndex(cell);
    emit grid.doubleClicked(cell);
    EXPECT_EQ(walked, 2) << "stored contact";
}

TEST_F(AddressBookTest, DoubleClickEditsTheContactOfTheRow) {
    TfrmSmsContactor list;
    QString loaded;
    const auto hook = Acting<TfrmSmsContactorEdit>([&](TfrmSmsContactorEdit& editor) {
        loaded = edit(editor, "edtFullName").text();
        edit(editor, "edtFullName").setText(u"王芳芳"_qs);
        click(editor, "btnOK");
    });
    auto& grid = Control<TStringGrid>(list, "grdContactor");
    const QModelIndex cell = grid.model()->index(1, 1);  // the second contact's name
    grid.setCurrentIndex(cell);
    emit grid.doubleClicked(cell);
    EXPECT_EQ(loaded, "王芳");
    // Row 2 of the list now shows the new name, so the list was reloaded after OK.
    EXPECT_EQ(list.Grid().Cells(1, 2), "王芳芳");  // reloaded after OK
}

TEST_F(AddressBookTest, GroupManagerListsMembersAndDeletesAGroupAfterTwoQuestions) {
    TfrmSmsContactorGroup form;
    EXPECT_EQ(form.windowTitle(), "分组管理");
    EXPECT_EQ(column(form.Groups(), kGroupNameCol), (QStringList{"客户", "同事"}));
    // The first group is current on opening, with its three members listed.
    EXPECT_EQ(form.Groups().Row(), 1);
    EXPECT_EQ(column(form.Members(), kMemberNameCol), (QStringList{"张伟", "王芳", "李娜"}));
    // The members follow the current group as the keyboard moves it, as they do a click.
    auto* groups = form.findChild<TStringGrid*>(QStringLiteral("grdGroup"));
    // Key Down goes to the groups grid itself, so the members must follow a keyboard move as well.
    QTest::keyClick(groups, Qt::Key_Down);
    EXPECT_EQ(form.Groups().Row(), 2);
    EXPECT_EQ(column(form.Members(), kMemberNameCol), (QStringList{"刘洋", "陈静"}));

    const int links = Rows(u"sms_ContactorGroup_Link"_qs);
    // Yes to deleting, then No to the question about a group that still has members, so nothing is
    // deleted.
    boxes_.Answer(IDYES);
    boxes_.Answer(IDNO);
    click(form, "btnDeleteGroup");
    EXPECT_EQ(Boxes(), (QStringList{"删除当前联系人分组，是否继续？ (系统提示)",
                                    "本组联系人资料不为空，确认是否要删除？ (系统提示)"}));
    EXPECT_EQ(Rows(u"sms_ContactorGroup"_qs), 2);
    EXPECT_EQ(Rows(u"sms_ContactorGroup_Link"_qs), links);

    click(form, "btnDeleteGroup");  // Yes, Yes
    EXPECT_EQ(GroupId(u"同事"_qs), 0);
    // Deleting 同事 drops its two links but keeps its contacts, and the manager falls back to 客户 and
    // its members.
    EXPECT_EQ(Rows(u"sms_ContactorGroup_Link"_qs), links - 2);
    EXPECT_NE(ContactId(u"刘洋"_qs), 0);
    EXPECT_NE(ContactId(u"陈静"_qs), 0);
    EXPECT_EQ(column(form.Groups(), kGroupNameCol), QStringList{"客户"});
    EXPECT_EQ(column(form.Members(), kMemberNameCol), (QStringList{"张伟", "王芳", "李娜"}));
}

// A right press leaves the current group, and so its members, where they were; the wheel
// moves the group as Down does, and the members follow.
TEST_F(AddressBookTest, GroupManagerMembersStayWithTheRightButtonAndFollowTheWheel) {
    // Shown and exposed so that mouse positions map onto real cells.
    TfrmSmsContactorGroup form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* groups = form.findChild<TStringGrid*>(QStringLiteral("grdGroup"));
    ASSERT_NE(groups, nullptr);
    const QPoint second = groups->visualRect(groups->model()->index(1, kGroupNameCol)).center();
    // The right press lands on the second group's name cell.
    QTest::mouseClick(groups->viewport(), Qt::RightButton, {}, second);
    EXPECT_EQ(form.Groups().Row(), 1);
    EXPECT_EQ(column(form.Members(), kMemberNameCol), (QStringList{"张伟", "王芳", "李娜"}));

    const QPoint at = groups->viewport()->rect().center();
    // One wheel notch down, a delta of -120, moves the current group down one row.
    QWheelEvent wheel(at, groups->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(groups->viewport(), &wheel);
    EXPECT_EQ(form.Groups().Row(), 2);
    EXPECT_EQ(column(form.Members(), kMemberNameCol), (QStringList{"刘洋", "陈静"}));
}

TEST_F(AddressBookTest, PickedContactsJoinTheGroupOnceAndLeaveWithoutAQuestion) {
    std::vector<std::tuple<int, bool, int>> asked;
    // SelectContactors is replaced: it records its arguments and returns 刘洋, already in the group,
    // and 赵磊, who is not.
    Windows().SelectContactors = [&](TSmsRec2& recs, int groupId, bool erpAllowed, int mode) {
        asked.emplace_back(groupId, erpAllowed, mode);
        recs.Items = {{ContactId(u"刘洋"_qs), u"刘洋"_qs, u"13912345604"_qs},
                      {ContactId(u"赵磊"_qs), u"赵磊"_qs, u"13912345606"_qs}};
        return true;
    };
    TfrmSmsContactorGroup form;
    // Row 2 is 同事, whose members are 刘洋 and 陈静; calling the click handler loads them.
    form.Groups().SetRow(2);
    form.grdGroupClick();
    server_.Control(u"clear-calls"_qs);
    click(form, "btnAddMember");
    // The picker is asked once, with group 0, erpAllowed false and mode 0.
    EXPECT_EQ(asked, (std::vector<std::tuple<int, bool, int>>{{0, false, 0}}));
    // One ybDoSql call carries the single new link, and 刘洋 keeps exactly one link.
    EXPECT_EQ(Calls("ybDoSql"), 1);
    EXPECT_EQ(Links(u"刘洋"_qs), 1);
    EXPECT_EQ(Links(u"赵磊"_qs), 1);
    EXPECT_EQ(column(form.Members(), kMemberNameCol), (QStringList{"刘洋", "陈静", "赵磊"}));

    form.Members().SetRow(3);
    // Removing a member asks no question.
    click(form, "btnDeleteMember");
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(Links(u"赵磊"_qs), 0);
    EXPECT_EQ(column(form.Members(), kMemberNameCol), (QStringList{"刘洋", "陈静"}));
}

TEST_F(AddressBookTest, GroupEditorAndMembershipDialog) {
    TfrmSmsContactorGroup manager;
    const auto hook = Acting<TfrmSmsContactorGroupEdit>([&](TfrmSmsContactorGroupEdit& editor) {
        EXPECT_EQ(editor.windowTitle(), "新增分组");
        for (const auto& [name, box] :
             {std::pair{"客户", "分组名称不能与已有分组重复！ (系统提示)"},
              std::pair{" 客户 ", "分组名称不能与已有分组重复！ (系统提示)"},
              std::pair{"", "分组名称必须录入！ (系统提示)"}}) {
            boxes_.Clear();
            edit(editor, "edtName").setText(QString::fromUtf8(name));
            click(editor, "btnOK");
            EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8(box)});
            EXPECT_EQ(editor.focusWidget(), &edit(editor, "edtName"));
        }
        edit(editor, "edtName").setText(u"VIP "_qs);
        click(editor, "btnOK");
    });
    click(manager, "btnAddGroup");
    // The group is stored with its trailing space, although the checks trim it.
    EXPECT_EQ(Rows(u"sms_ContactorGroup WHERE FullName='VIP '"_qs), 1);
    EXPECT_EQ(column(manager.Groups(), kGroupNameCol), (QStringList{"客户", "同事", "VIP "}));
    // The new group becomes current; having no members, it lists one blank row.
    EXPECT_EQ(manager.Groups().Row(), 3);
    EXPECT_EQ(column(manager.Members(), kMemberNameCol), QStringList{""});

    // The new group is deleted straight on the server, so the membership dialog lists only 客户 and
    // 同事.
    server_.Control(u"seed-sql"_qs,
                    {{u"sql"_qs, u"DELETE FROM sms_ContactorGroup WHERE FullName='VIP '"_qs}});
    QStringList ids{"x"};
    QStringList names{"x"};
    const auto membership =
        Acting<TfrmSmsContactorGroupLink>([&](TfrmSmsContactorGroupLink& dialog) {
            const TStringGridModel& grid = dialog.Grid();
            EXPECT_EQ(column(grid, glcRowNo), (QStringList{"1", "2"}));
            // 张伟 belongs to 客户, so only that row starts marked.
            EXPECT_EQ(column(grid, glcMark), (QStringList{"√", ""}));
            EXPECT_EQ(column(grid, glcName), (QStringList{"客户", "同事"}));
            click(dialog, "btnInvert");
            EXPECT_EQ(column(grid, glcMark), (QStringList{"", "√"}));
            click(dialog, "btnOK");
        });
    // OK returns true and replaces the x placeholders with the marked group's id and name.
    EXPECT_TRUE(SelectContactorGroups(ContactId(u"张伟"_qs), ids, names));
    EXPECT_EQ(ids, QStringList{QString::number(GroupId(u"同事"_qs))});
    EXPECT_EQ(names, QStringList{"同事"});
}

TEST_F(AddressBookTest, MembershipDialogOfAnOperatorWithoutGroups) {
    // The demo operator has no groups, so the dialog shows one blank row.
    SignIn(test::kDemoOperator, u"oper123"_qs);
    const auto membership =
        Acting<TfrmSmsContactorGroupLink>([&](TfrmSmsContactorGroupLink& dialog) {
            EXPECT_EQ(column(dialog.Grid(), glcRowNo), QStringList{"1"});
            click(dialog, "btnSelectAll");
            // Select all on the blank row marks nothing.
            EXPECT_EQ(column(dialog.Grid(), glcMark), QStringList{""});
            click(dialog, "btnOK");
        });
    QStringList ids{"x"};
    QStringList names{"x"};
    // OK with no groups still returns true, with both lists emptied.
    EXPECT_TRUE(SelectContactorGroups(ContactId(u"孙丽"_qs), ids, names));
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(AddressBookTest, UploadThenDownloadMergesAndRemovesTheCopyOnlyAfterTheMerge) {
    TfrmSmsContactor form;
    // Upload runs from the list with its first row current.
    form.Grid().SetRow(1);
    click(form, "btnUpload");
    EXPECT_EQ(Boxes(), QStringList{"上传完毕！ (系统提示)"});

    // Deletes 王芳 after a Yes to the question, so the download has one contact to bring back.
    const auto deleteWangFang = [&] {
        const int row = int(column(form.Grid(), 1).indexOf(u"王芳"_qs)) + 1;
        ASSERT_GT(row, 0);
        form.Grid().SetRow(row);
        boxes_.Answer(IDYES);
        click(form, "btnDelete");
        EXPECT_EQ(ContactId(u"王芳"_qs), 0);
    };
    deleteWangFang();
    const int contacts = Rows(u"sms_Contactor"_qs);
    const int links = Rows(u"sms_ContactorGroup_Link"_qs);
    boxes_.Clear();
    // No to removing the server copy keeps it for the later downloads.
    boxes_.Answer(IDNO);
    click(form, "btnDownload");
    EXPECT_EQ(Boxes(), (QStringList{"在下载联系人后，是否将服务器上的资料删除？ (系统提示)",
                                    "下载完毕！ (系统提示)"}));
    // Only 王芳 is added: the two groups are matched rather than duplicated, and her one link to 客户
    // is restored.
    EXPECT_EQ(Rows(u"sms_Contactor"_qs), contacts + 1);
    EXPECT_EQ(Rows(u"sms_ContactorGroup"_qs), 2);
    EXPECT_EQ(Rows(u"sms_ContactorGroup_Link"_qs), links + 1);
    EXPECT_EQ(Rows(QStringLiteral("sms_ContactorGroup_Link WHERE ContactorId=%1 AND GroupId=%2")
                       .arg(ContactId(u"王芳"_qs))
                       .arg(GroupId(u"客户"_qs))),
              1);
    EXPECT_EQ(column(form.Grid(), 1).size(), 6);
    EXPECT_TRUE(column(form.Grid(), 1).contains(u"王芳"_qs));

    // A merge that fails half way keeps the copy.
    deleteWangFang();
    QStringList hooked;
    // The failed merge's exception reaches this hook rather than a box, so its message is
    // collected here.
    SetExceptionHook([&](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            hooked << e.Message();
        }
    });
    // The identity insert is made to fail, so the merge stops part way.
    server_.Control(u"raise"_qs, {{u"method"_qs, u"ybDatasetInsertIdentity"_qs},
                                  {u"message"_qs, u"写入失败"_qs}});
    boxes_.Clear();
    boxes_.Answer(IDYES);
    click(form, "btnDownload");
    SetExceptionHook({});
    EXPECT_EQ(hooked, QStringList{"服务器返回错误：写入失败"});
    // Only the question was shown, with no completion box, and the copy stays on the server, as
    // the next download finds it.
    EXPECT_EQ(Boxes(), QStringList{"在下载联系人后，是否将服务器上的资料删除？ (系统提示)"});

    // A merge through whose copy could not be removed: the failure is told and the list shows
    // the merged contacts.
    server_.Control(u"raise"_qs, {{u"method"_qs, u"YBDownloadContactors"_qs},
                                  {u"message"_qs, u"删除失败"_qs},
                                  {u"skip"_qs, 1}});
    boxes_.Clear();
    boxes_.Answer(IDYES);
    // The second YBDownloadContactors call, the removal of the copy after the merge, is the one
    // made to fail; the merge itself goes through.
    click(form, "btnDownload");
    EXPECT_EQ(Boxes(), (QStringList{"在下载联系人后，是否将服务器上的资料删除？ (系统提示)",
                                    "服务器返回错误：删除失败 (系统提示)"}));
    // The merge before the failed removal stands, so 王芳 is back in the list.
    EXPECT_TRUE(column(form.Grid(), 1).contains(u"王芳"_qs));

    boxes_.Clear();
    boxes_.Answer(IDYES);
    // Yes removes the copy this time, so the next download finds none and says so.
    click(form, "btnDownload");
    EXPECT_EQ(Boxes().last(), "下载完毕！ (系统提示)");
    EXPECT_NE(ContactId(u"王芳"_qs), 0);

    boxes_.Clear();
    boxes_.Answer(IDNO);
    click(form, "btnDownload");
    EXPECT_EQ(Boxes().last(), "服务器上没有您的通讯录资料，请先上传通讯录！ (系统提示)");
}

// The service's own error text becomes the box's text under the usual caption.
TEST_F(AddressBookTest, RefusedUploadShowsTheServicesText) {
    TfrmSmsContactor form;
    server_.Control(u"fail"_qs,
                    {{u"method"_qs, u"YBUploadContactors"_qs}, {u"lastError"_qs, u"服务器忙"_qs}});
    click(form, "btnUpload");
    EXPECT_EQ(Boxes(), QStringList{"服务器忙 (系统提示)"});
}

}  // namespace
}  // namespace yb
