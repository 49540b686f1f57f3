// The messenger window against the real stand-in server: an account of its own with the
// operator's contacts, groups and SMS groups seeded, another operator's rows beside them, and
// the window's slots wired to recorders.

#include "client/shell/uSmsAloneMainForm.h"

#include "client/SignInTestSupport.h"
#include "client/service/uSmsCom.h"
#include "client/shell/ybCommands.h"
#include "platform/data/DBClient.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TrayIcon.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace yb {
namespace {

// One recorded call of the send-window hook, its fields in the order the hook receives them; the
// tests read these from Sent to see what a send would have opened without opening it.
struct TSendCall {
    QString Mobiles;
    QString Content;
    QString SpCode;
    bool History = false;
    QString Names;
};

// Each test gets its own settings root, server process and recorded message boxes. The constructor
// creates one account with three operators and swaps the send-window hook for a recorder. Tests
// that need contacts call SeedAddressBook, which also leaves operator 13700000001 signed in. The
// destructor resets the global app info and window hooks so that no test sees another's.
class MessengerTest : public ::testing::Test {
protected:
    // The remote client is pointed at this server first, so every later control call, sign-in and
    // SQL goes to it. settings_ is declared before server_, so the settings root already exists
    // when the server starts.
    MessengerTest() : server_(test::ServerProcessOptions{}) {
        CreateROClient().GetService(server_.Host(), server_.Port());
        GetClientAppInfo() = TybClientAppInfo();
        GetClientAppInfo().FServerHost = server_.Host();
        Windows() = TybWindows();
        // The account's id comes back in the control answer's "id" field; AddOperator needs it to
        // attach each operator to this account.
        accountId_ = server_
                         .Control(QStringLiteral("account"), {{"account", "13700000000"},
                                                              {"password", "acc123"},
                                                              {"name", "测试公司"},
                                                              {"mobile", "13700000000"}})[u"id"]
                         .toInteger();
        // 13700000001 is the administrator, the signed-in operator of most tests (AdminMode true);
        // 13700000002 is an ordinary operator and owns the foreign rows in SeedAddressBook.
        AddOperator("13700000001", true);
        AddOperator("13700000002", false);
        AddOperator("13700000003", false);
        // The recorder answers true, as the real window would on success, and keeps every argument
        // so that tests can check the mobiles, names and flags a send carried.
        Windows().ShowSmsSendFormTo = [this](const QString& mobiles, const QString& content,
                                             const QString& spCode, bool history,
                                             const QString& names) {
            Sent.push_back({mobiles, content, spCode, history, names});
            return true;
        };
    }
    // The globals are reset here; the members then go in reverse declaration order: recorded boxes
    // first, then the server process, and the settings root last.
    ~MessengerTest() override {
        Windows() = TybWindows();
        GetClientAppInfo() = TybClientAppInfo();
    }

    // Every operator gets the same password, which SignIn depends on. Each operator's name is its
    // mobile.
    void AddOperator(const char* mobile, bool admin) {
        server_.Control(QStringLiteral("operator"), {{"accountId", accountId_},
                                                     {"mobile", mobile},
                                                     {"password", "op123"},
                                                     {"name", mobile},
                                                     {"isAdmin", admin}});
    }

    // The sign-in's relay calls, without its dialog; answers the operator id.
    static qint64 SignIn(const QString& mobile) {
        // SignIn is static and cannot reach server_, so it resets the app info and uses the
        // loopback address itself rather than server_.Host().
        GetClientAppInfo() = TybClientAppInfo();
        GetClientAppInfo().FServerHost = QStringLiteral("127.0.0.1");
        test::SignInThroughRelay(mobile, QStringLiteral("op123"));
        // The id is held as text; QString::toLongLong gives 0 when the text is not a number, for
        // instance when the sign-in did not set it.
        return GetClientAppInfo().OperatorId().toLongLong();
    }

    // The seed-sql control runs the statements on the server's database as given. Rows seeded this
    // way skip the client, so any form built later reads them fresh.
    void Seed(const QString& sql) { server_.Control(QStringLiteral("seed-sql"), {{"sql", sql}}); }
    // Each group belongs to one operator, so two operators can both own a group named 客户 without
    // the rows mixing.
    void SeedGroup(qint64 oper, const QString& name) {
        Seed(QStringLiteral("INSERT INTO sms_ContactorGroup (FullName, Comment, OperId) VALUES "
                            "('%1', '', %2);")
                 .arg(name, QString::number(oper)));
    }
    // A contact, in the group of that name (none: ungrouped).
    void SeedContact(qint64 oper, const QString& name, const QString& mobile,
                     const QString& group = {}) {
        // Only the name has its single quotes doubled (O'Brien becomes O''Brien). All other text
        // columns are left empty, and OperId decides whose address book the row joins.
        QString sql = QStringLiteral(
                          "INSERT INTO sms_Contactor (FullName, NickName, Sex, Mobile, Phone, "
                          "Company, Department, Duty, Birthday, Comment, OperId) VALUES ('%1', "
                          "'', '', '%2', '', '', '', '', '', '', %3);")
                          .arg(QString(name).replace(u'\'', QStringLiteral("''")), mobile,
                               QString::number(oper));
        // The link row takes the contact's id from last_insert_rowid(), so it must run in the same
        // Seed call as the contact insert; that is why it is appended to sql and not sent
        // separately. The group is looked up by name and operator, so a same-named group of
        // another operator is never picked.
        if (!group.isEmpty())
            sql += QStringLiteral(
                       "INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId) "
                       "VALUES ((SELECT Id FROM sms_ContactorGroup WHERE FullName = '%1' AND "
                       "OperId = %2), last_insert_rowid(), %2);")
                       .arg(group, QString::number(oper));
        Seed(sql);
    }
    // ASSERT_TRUE in a void helper returns only from the helper, not from the calling test. The
    // disabled group gives the tree a row it must leave out; only 销售群 shows under 电网.
    static void AddSmsGroup(const QString& name, bool enabled) {
        int id = 0;
        QString spCode;
        QString error;
        ASSERT_TRUE(UserGroupApply(name, id, spCode, error)) << error.toStdString();
        if (!enabled) {
            ASSERT_TRUE(UserGroupDisable(id, error)) << error.toStdString();
        }
    }

    // The address book of the checks: the operator's rows, another operator's, SMS groups.
    void SeedAddressBook() {
        // The order matters. The foreign operator's rows are seeded while 13700000002 is signed
        // in. Signing in as 13700000001 last leaves that operator in the app info for the form and
        // for the two SMS groups applied below.
        const qint64 other = SignIn(QStringLiteral("13700000002"));
        SeedGroup(other, QStringLiteral("客户"));
        SeedContact(other, QStringLiteral("外人"), QStringLiteral("13900000001"),
                    QStringLiteral("客户"));
        SeedContact(other, QStringLiteral("路人"), QStringLiteral("13900000002"));
        oper_ = SignIn(QStringLiteral("13700000001"));
        // 空组 stays empty and must not appear in the tree. 大客户 gets 35 members, above the thirty
        // that a group's members are read eagerly for.
        SeedGroup(oper_, QStringLiteral("客户"));
        SeedGroup(oper_, QStringLiteral("空组"));
        SeedGroup(oper_, QStringLiteral("大客户"));
        SeedContact(oper_, QStringLiteral("张伟"), QStringLiteral("13912345601"),
                    QStringLiteral("客户"));
        SeedContact(oper_, QStringLiteral("王芳"), QStringLiteral("13912345602"),
                    QStringLiteral("客户"));
        SeedContact(oper_, QStringLiteral("李娜"), QStringLiteral("13912345603"),
                    QStringLiteral("客户"));
        // Mobiles run 13810000000 … 13810000034 (i=7 gives 13810000007). Member 20 instead takes
        // 王芳's mobile, which tests use to check that a number is sent to only once.
        for (int i = 0; i < 35; ++i) {
            // One member shares 王芳's mobile.
            const QString mobile = i == 20 ? QStringLiteral("13912345602")
                                           : QStringLiteral("1381000%1").arg(i, 4, 10, QChar(u'0'));
            SeedContact(oper_, QStringLiteral("大客户%1").arg(i), mobile, QStringLiteral("大客户"));
        }
        // 赵磊 and the nameless contact are in no group, so they land under 其他联系人. The nameless one
        // is listed by its mobile.
        SeedContact(oper_, QStringLiteral("赵磊"), QStringLiteral("13912345606"));
        SeedContact(oper_, QString(), QStringLiteral("13912345699"));
        AddSmsGroup(QStringLiteral("销售群"), true);
        AddSmsGroup(QStringLiteral("旧群"), false);
    }

    // Captions of the top-level rows in tree order; group captions carry their "(checked/total)"
    // suffix.
    static QStringList TopTexts(const TybTreeView& tree) {
        QStringList texts;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            texts.append(tree.topLevelItem(i)->text(0));
        return texts;
    }
    // Texts of a node's direct children only; collapsed or unloaded children are not fetched here.
    static QStringList ChildTexts(const QTreeWidgetItem* node) {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts.append(node->child(i)->text(0));
        return texts;
    }
    // A bare name matches a group caption too: "客户" finds "客户 (0/3)", while "大客户 (0/35)" fails
    // both tests because it neither equals "客户" nor starts with "客户 (". The first match in
    // TreeNodes order wins.
    static TybTreeNode* Find(const TybTreeView& tree, const QString& text) {
        for (TybTreeNode* node : TreeNodes(tree))
            if (node->text(0) == text || node->text(0).startsWith(text + QStringLiteral(" (")))
                return node;
        return nullptr;
    }
    // Opens the node's parents through their expand buttons.
    static void Reveal(TybTreeView& tree, QTreeWidgetItem* node) {
        // The recursion opens the outermost closed ancestor first, since a row inside a closed
        // parent has no rectangle to click. The click goes half an indentation left of the
        // parent's row, where its expand button is drawn; the tree expands only through that
        // button.
        QTreeWidgetItem* parent = node->parent();
        if (!parent || parent->isExpanded()) return;
        Reveal(tree, parent);
        const QRect row = tree.visualItemRect(parent);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          QPoint(row.left() - tree.indentation() / 2, row.center().y()));
    }
    // The press lands on the centre of the node's check image, the only spot that toggles its
    // check.
    static void PressCheck(TybTreeView& tree, const QString& text) {
        TybTreeNode* node = Find(tree, text);
        ASSERT_NE(node, nullptr) << text.toStdString();
        Reveal(tree, node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.CheckImageRect(*node).center());
    }
    // Through the window, as the system delivers it: press, release, double-click, release.
    static void DoubleClickAt(TybTreeView& tree, const QPoint& pos,
                              Qt::MouseButton button = Qt::LeftButton) {
        // QTest's QWindow overload takes window coordinates, so the viewport point is mapped up to
        // the top-level window first.
        QWidget* window = tree.window();
        QTest::mouseDClick(window->windowHandle(), button, {}, tree.viewport()->mapTo(window, pos));
    }
    // Aims at the centre of the label; a double click elsewhere on the row opens nothing.
    static void DoubleClickLabel(TybTreeView& tree, const QString& text) {
        TybTreeNode* node = Find(tree, text);
        ASSERT_NE(node, nullptr) << text.toStdString();
        Reveal(tree, node);
        DoubleClickAt(tree, tree.LabelRect(*node).center());
    }
    // Buttons are found by object name, the same names the form gives them.
    static void Click(QWidget& window, const char* name) {
        window.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
    }

    // Declared first so that it is built before the server and torn down after it.
    test::ScopedSettingsRoot settings_;
    test::ServerProcess server_;
    // Captures every message box the form raises and answers them from the queue the test sets
    // with Answer.
    TRecordedMessageBoxes boxes_;
    qint64 accountId_ = 0;
    qint64 oper_ = 0;
    // Filled by the constructor's recorder, one entry per send-window call.
    std::vector<TSendCall> Sent;
};

// ---- The tree ----

TEST_F(MessengerTest, FillShowsTheOperatorsGroupsUngroupedAndEnabledSmsGroups) {
    // Only the signed-in operator's rows show: his non-empty groups, then 其他联系人 for ungrouped
    // contacts, then 电网 for his enabled SMS groups. 大客户 has over thirty members and so has no
    // children until opened. After the fill the tree must be out of its filling state with
    // painting back on.
    SeedAddressBook();
    TfrmSmsAloneMainForm form;
    TybTreeView& tree = *form.ContactTree;
    EXPECT_EQ(TopTexts(tree),
              (QStringList{"客户 (0/3)", "大客户 (0/35)", "其他联系人 (0/2)", "电网"}));
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), (QStringList{"张伟", "王芳", "李娜"}));
    EXPECT_EQ(tree.topLevelItem(1)->childCount(), 0);
    auto* ungrouped = dynamic_cast<TybContactorGroupNode*>(tree.topLevelItem(2));
    ASSERT_NE(ungrouped, nullptr);
    EXPECT_EQ(ungrouped->Id, 99999999);
    EXPECT_EQ(ChildTexts(ungrouped), (QStringList{"赵磊", "13912345699"}));
    EXPECT_EQ(ChildTexts(tree.topLevelItem(3)), QStringList{"销售群"});
    EXPECT_FALSE(tree.Filling());
    EXPECT_TRUE(tree.updatesEnabled());
}

// With two of 客户's three members checked, the group shows image 2 and "(2/3)". Checking the group
// itself then checks all three. SMS groups and the 电网 node carry no check, so pressing them
// changes no caption and 销售群 keeps image 3.
TEST_F(MessengerTest, CheckImagesToggleContactsAndGroupsButNotSmsGroups) {
    SeedAddressBook();
    TfrmSmsAloneMainForm form;
    form.show();
    TybTreeView& tree = *form.ContactTree;
    PressCheck(tree, QStringLiteral("张伟"));
    PressCheck(tree, QStringLiteral("王芳"));
    TybTreeNode* customers = tree.TopNode(0);
    EXPECT_EQ(customers->ImageIndex(), 2);
    EXPECT_EQ(customers->text(0), "客户 (2/3)");
    PressCheck(tree, QStringLiteral("客户"));
    EXPECT_EQ(customers->text(0), "客户 (3/3)");
    for (int i = 0; i < customers->childCount(); ++i)
        EXPECT_TRUE(customers->ChildNode(i)->GetChecked());
    PressCheck(tree, QStringLiteral("大客户"));
    EXPECT_EQ(tree.TopNode(1)->text(0), "大客户 (35/35)");

    const QStringList before = TopTexts(tree);
    PressCheck(tree, QStringLiteral("销售群"));
    PressCheck(tree, QStringLiteral("电网"));
    EXPECT_EQ(TopTexts(tree), before);
    EXPECT_EQ(Find(tree, QStringLiteral("销售群"))->ImageIndex(), 3);
}

// A double click is two presses, so each check flips twice and ends where it started. Neither the
// send window nor the picker may open from a check image.
TEST_F(MessengerTest, ADoubleClickOnACheckImageTogglesTwiceAndOpensNothing) {
    SeedAddressBook();
    int picks = 0;
    // Counts picker opens; answering false stands for a cancelled pick.
    Windows().SelectContactors = [&](TSmsRec2&, int, bool, int) {
        ++picks;
        return false;
    };
    TfrmSmsAloneMainForm form;
    form.show();
    TybTreeView& tree = *form.ContactTree;
    for (const char* text : {"张伟", "客户", "大客户"}) {
        TybTreeNode* node = Find(tree, QString::fromUtf8(text));
        ASSERT_NE(node, nullptr) << text;
        Reveal(tree, node);
        DoubleClickAt(tree, tree.CheckImageRect(*node).center());
        EXPECT_FALSE(node->GetChecked()) << text;
    }
    EXPECT_EQ(TopTexts(tree).mid(0, 2), (QStringList{"客户 (0/3)", "大客户 (0/35)"}));
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(picks, 0);
}

// Select all and select none must reach every group, including 大客户 whose members are not loaded,
// and rewrite each caption.
TEST_F(MessengerTest, SelectAllAndNoneUpdateEveryGroupsCaption) {
    SeedAddressBook();
    TfrmSmsAloneMainForm form;
    Click(form, "btnSelectAll");
    EXPECT_EQ(TopTexts(*form.ContactTree).mid(0, 3),
              (QStringList{"客户 (3/3)", "大客户 (35/35)", "其他联系人 (2/2)"}));
    Click(form, "btnSelectNone");
    EXPECT_EQ(TopTexts(*form.ContactTree).mid(0, 3),
              (QStringList{"客户 (0/3)", "大客户 (0/35)", "其他联系人 (0/2)"}));
    // Enter on a focused button presses it, as on the windows' other buttons.
    auto* selectAll = form.findChild<QPushButton*>(QStringLiteral("btnSelectAll"));
    QTest::keyClick(selectAll, Qt::Key_Return);
    EXPECT_EQ(TopTexts(*form.ContactTree).mid(0, 1), QStringList{"客户 (3/3)"});
}

// A group's caption shows its name as it stands, placeholders of the caption's format in it too.
TEST_F(MessengerTest, GroupCaptionsShowNamesHoldingPercentSigns) {
    // A caption built with QString::arg would replace %1, %2 or %3 in the group's name; the names
    // here contain all three so that any such substitution shows up.
    oper_ = SignIn(QStringLiteral("13700000001"));
    SeedGroup(oper_, QStringLiteral("八折%2组"));
    SeedContact(oper_, QStringLiteral("张伟"), QStringLiteral("13912345601"),
                QStringLiteral("八折%2组"));
    // Over thirty members: the group is counted before its members are read.
    SeedGroup(oper_, QStringLiteral("%1大%3"));
    // 31 members puts this group over thirty, so its caption comes from the count query and not
    // from loaded children.
    for (int i = 0; i < 31; ++i)
        SeedContact(oper_, QStringLiteral("客户%1").arg(i),
                    QStringLiteral("1381000%1").arg(i, 4, 10, QChar(u'0')),
                    QStringLiteral("%1大%3"));
    TfrmSmsAloneMainForm form;
    Click(form, "btnSelectAll");
    const QStringList captions = TopTexts(*form.ContactTree);
    EXPECT_TRUE(captions.contains(QStringLiteral("八折%2组 (1/1)")))
        << captions.join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("%1大%3 (31/31)")))
        << captions.join(u'|').toStdString();
}

// 客户 starts expanded. A double click on its label, the Left arrow and the minus key must all leave
// it open; only the click on its expand button collapses it.
TEST_F(MessengerTest, OnlyTheExpandButtonExpandsAndCollapses) {
    SeedAddressBook();
    TfrmSmsAloneMainForm form;
    form.show();
    TybTreeView& tree = *form.ContactTree;
    QTreeWidgetItem* customers = tree.topLevelItem(0);
    DoubleClickLabel(tree, QStringLiteral("客户"));
    EXPECT_TRUE(customers->isExpanded());
    tree.setCurrentItem(customers);
    QTest::keyClick(tree.viewport(), Qt::Key_Left);
    QTest::keyClick(&tree, Qt::Key_Minus);
    EXPECT_TRUE(customers->isExpanded());
    const QRect row = tree.visualItemRect(customers);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - tree.indentation() / 2, row.center().y()));
    EXPECT_FALSE(customers->isExpanded());
}

// A fresh contact is unchecked. Image 7 maps to no check state, so reading one raises
// EAssertionFailed.
TEST_F(MessengerTest, ACheckImageOfNoStateRaises) {
    TybTreeView tree;
    TybContactorNode node(tree, 1, QStringLiteral("张伟"), QStringLiteral("13912345601"));
    EXPECT_EQ(node.CheckState(), csUnchecked);
    node.SetImageIndex(7);
    EXPECT_THROW(node.CheckState(), EAssertionFailed);
}

// The count query returns a Count column but no row, so the fill fails its assertion part-way. The
// tree must still come out with updates enabled and not marked as filling, else it would stay
// frozen.
TEST_F(MessengerTest, AFailingFillLeavesTheTreeUpdating) {
    TybTreeView tree;
    TContactSource source;
    source.Open = [](const QString& sql, TClientDataSet& data) {
        data.FieldDefs().Add(QStringLiteral("Count"), ftInteger);
        data.CreateDataSet();
        (void)sql;  // no row: the count must have one
    };
    source.GroupInfo = [](QVariant&, QString&) { return false; };
    EXPECT_THROW(FillContactTree(tree, source, 1), EAssertionFailed);
    EXPECT_TRUE(tree.updatesEnabled());
    EXPECT_FALSE(tree.Filling());
}

// The operator id is converted before it is put into any SQL, so text such as "1 OR 1=1" raises
// EConvertError; "42" gives 42.
TEST_F(MessengerTest, ANonNumericOperatorIdRaisesBeforeAnySql) {
    EXPECT_THROW(OperatorIdValue(QStringLiteral("1 OR 1=1")), EConvertError);
    EXPECT_EQ(OperatorIdValue(QStringLiteral("42")), 42);
}

// ---- Sending ----

TEST_F(MessengerTest, SendGoesToTheCheckedContactsInTreeOrderEachOnce) {
    // A send with nothing checked still opens the window, with empty mobiles and names. Then 王芳
    // and all of 大客户 are checked: 1 + 35 mobiles minus member 20, who shares 王芳's number, leaves
    // 35. 王芳 comes first because 客户 precedes 大客户 in the tree. Content and SpCode are empty and
    // History is true.
    SeedAddressBook();
    TfrmSmsAloneMainForm form;
    form.show();
    Click(form, "btnSend");
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Mobiles, "");
    EXPECT_EQ(Sent[0].Names, "");

    PressCheck(*form.ContactTree, QStringLiteral("王芳"));
    PressCheck(*form.ContactTree, QStringLiteral("大客户"));
    Click(form, "btnSend");
    ASSERT_EQ(Sent.size(), 2u);
    const QStringList mobiles = Sent[1].Mobiles.split(u',');
    EXPECT_EQ(mobiles.size(), 35);
    EXPECT_EQ(mobiles.front(), "13912345602");
    EXPECT_EQ(mobiles.count(QStringLiteral("13912345602")), 1);
    EXPECT_EQ(Sent[1].Names.split(u',').size(), 35);
    EXPECT_EQ(Sent[1].Content, "");
    EXPECT_EQ(Sent[1].SpCode, "");
    EXPECT_TRUE(Sent[1].History);
}

// A group with too many matches to list stands for its matches only: checking it after a
// search sends to them, not to the rest of the group.
TEST_F(MessengerTest, ACheckedGroupAfterASearchSendsToItsMatchesOnly) {
    // 大客户 grows to 37 members and 其他联系人 to 33, both over thirty. A search for 大客户 matches 35 of
    // the 37 (外联甲 and 外联乙 don't contain it), and 散客 matches 31 of the 33 ungrouped. Checking the
    // group then counts and sends only those matches.
    SeedAddressBook();
    for (const char* name : {"外联甲", "外联乙"})
        SeedContact(oper_, QString::fromUtf8(name), QStringLiteral("13600000001"),
                    QStringLiteral("大客户"));
    for (int i = 0; i < 31; ++i)
        SeedContact(oper_, QStringLiteral("散客%1").arg(i),
                    QStringLiteral("1350000%1").arg(i, 4, 10, QChar(u'0')));
    TfrmSmsAloneMainForm form;
    form.show();
    auto& search = *form.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    struct TCase {
        QString Search, Group, Caption;
        int Matches;
    };
    const TCase cases[] = {
        {u"大客户"_qs, u"大客户"_qs, u"大客户 (35/35)"_qs, 35},
        {u"散客"_qs, u"其他联系人"_qs, u"其他联系人 (31/31)"_qs, 31},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Search.toStdString());
        // Return in the search box runs the search; the tree is rebuilt from it before the group
        // is pressed.
        search.setText(c.Search);
        QTest::keyClick(&search, Qt::Key_Return);
        PressCheck(*form.ContactTree, c.Group);
        EXPECT_EQ(Find(*form.ContactTree, c.Group)->text(0), c.Caption);
        Sent.clear();
        Click(form, "btnSend");
        ASSERT_EQ(Sent.size(), 1u);
        const QStringList names = Sent[0].Names.split(u',');
        EXPECT_EQ(names.size(), c.Matches);
        for (const QString& name : names)
            EXPECT_TRUE(name.contains(c.Search)) << name.toStdString();
    }
}

// Double clicks open the send window for a contact, the group-send window for an SMS group and the
// picker for a contact group. The picker is called with the group id, true and 0. A cancelled pick
// opens nothing, and a confirmed one sends to the picked contacts.
TEST_F(MessengerTest, DoubleClicksOpenTheSendWindowsAndThePicker) {
    SeedAddressBook();
    QStringList groupSends;
    Windows().ShowSmsGroupSendForm = [&](const QString& id, const QString& content,
                                         const QString& spCode, bool history, const QString& name) {
        groupSends << id << content << spCode << (history ? "true" : "false") << name;
        return true;
    };
    QList<int> picks;
    bool pickAnswer = false;
    Windows().SelectContactors = [&](TSmsRec2& recs, int groupId, bool erp, int mode) {
        picks << groupId << erp << mode;
        if (pickAnswer) {
            recs.Items.push_back({0, QStringLiteral("Li \"Na\""), QStringLiteral("13810000001")});
            recs.Items.push_back({0, QStringLiteral("甲"), QStringLiteral("13810000002")});
        }
        return pickAnswer;
    };
    // Its name holds quotes, a comma and a blank, to test how names are quoted in the names list.
    SeedContact(oper_, QStringLiteral("李\"四\", 五"), QStringLiteral("13900000002"));
    TfrmSmsAloneMainForm form;
    form.show();
    TybTreeView& tree = *form.ContactTree;
    // The right button's double click opens nothing.
    DoubleClickAt(tree, tree.LabelRect(*Find(tree, QStringLiteral("李娜"))).center(),
                  Qt::RightButton);
    EXPECT_TRUE(Sent.empty());
    // A single contact's name is always wrapped in quotes, even with no blank or quote in it.
    DoubleClickLabel(tree, QStringLiteral("李娜"));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Mobiles, "13912345603");
    EXPECT_EQ(Sent[0].Names, "\"李娜\"");
    // A quote inside the name is doubled, so that the window reads one name.
    DoubleClickLabel(tree, QStringLiteral("李\"四\", 五"));
    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(Sent[1].Names, "\"李\"\"四\"\", 五\"");
    // Dropped so that the picker checks below can count from one entry.
    Sent.pop_back();

    DoubleClickLabel(tree, QStringLiteral("销售群"));
    auto* smsGroup = dynamic_cast<TybSmsGroupNode*>(Find(tree, QStringLiteral("销售群")));
    ASSERT_NE(smsGroup, nullptr);
    // The group send carries the node's id as text, empty content, the node's SpCode, history on
    // and the group's name.
    EXPECT_EQ(groupSends,
              (QStringList{QString::number(smsGroup->Id), "", smsGroup->SpCode, "true", "销售群"}));

    auto* big = dynamic_cast<TybContactorGroupNode*>(tree.TopNode(1));
    DoubleClickLabel(tree, QStringLiteral("大客户"));
    EXPECT_EQ(picks, (QList<int>{big->Id, 1, 0}));
    EXPECT_EQ(Sent.size(), 1u) << "no send window after a cancelled pick";
    pickAnswer = true;
    DoubleClickLabel(tree, QStringLiteral("大客户"));
    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(Sent[1].Mobiles, "13810000001,13810000002");
    // Picked names are joined as comma text: "Li \"Na\"" has a blank and quotes, so it is quoted
    // with its quotes doubled, while 甲 stays bare.
    EXPECT_EQ(Sent[1].Names, "\"Li \"\"Na\"\"\",甲") << "comma text: a blank or a quote is quoted";

    // The hint follows the mouse.
    TybTreeNode* lina = Find(tree, QStringLiteral("李娜"));
    // A synthetic move over 李娜's label; the tree sets its tool tip to the contact's mobile under
    // the pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(tree.LabelRect(*lina).center()),
                     tree.viewport()->mapToGlobal(QPointF(tree.LabelRect(*lina).center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &move);
    EXPECT_EQ(tree.toolTip(), "13912345603");
}

// A double click on a row's empty right end must open neither the send window, the group-send
// window nor the picker.
TEST_F(MessengerTest, ADoubleClickBesideANameOpensNothing) {
    SeedAddressBook();
    int opened = 0;
    Windows().ShowSmsGroupSendForm = [&](const QString&, const QString&, const QString&, bool,
                                         const QString&) {
        ++opened;
        return true;
    };
    Windows().SelectContactors = [&](TSmsRec2&, int, bool, int) {
        ++opened;
        return false;
    };
    TfrmSmsAloneMainForm form;
    form.show();
    TybTreeView& tree = *form.ContactTree;
    for (const char* text : {"李娜", "客户", "大客户", "销售群"}) {
        TybTreeNode* node = Find(tree, QString::fromUtf8(text));
        ASSERT_NE(node, nullptr) << text;
        Reveal(tree, node);
        const QRect row = tree.visualItemRect(node);
        // textEnd estimates where the label ends: check image left, plus icon width, plus text
        // advance, plus a 16-pixel margin. The assertion keeps the blank point past it, so the
        // click truly misses the label.
        const QPoint blank(row.right() - 4, row.center().y());
        const int textEnd = tree.CheckImageRect(*node).left() + tree.iconSize().width() +
                            tree.fontMetrics().horizontalAdvance(node->text(0)) + 16;
        ASSERT_LT(textEnd, blank.x()) << text;
        DoubleClickAt(tree, blank);
    }
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(opened, 0);
}

// Three contacts join 客户, bringing it to six. The first is named with a percent sign and the
// second matches "50" but not "50%". The search " 50% " is trimmed and its % matched literally, so
// only 50%折扣 is found. A name with a quote must search without raising a message box. An empty
// search restores the whole tree, and a search without matches leaves only 电网.
TEST_F(MessengerTest, SearchMatchesWildcardsAndQuotesAsThemselves) {
    SeedAddressBook();
    for (const char* name : {"50%折扣", "500强", "O'Brien"})
        SeedContact(oper_, QString::fromUtf8(name), QStringLiteral("13700009999"),
                    QStringLiteral("客户"));
    TfrmSmsAloneMainForm form;
    form.show();
    auto& search = *form.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    const auto enter = [&](const QString& text) {
        search.setText(text);
        QTest::keyClick(&search, Qt::Key_Return);
        return TopTexts(*form.ContactTree);
    };
    EXPECT_EQ(enter(QStringLiteral(" 50% ")), (QStringList{"客户 (0/1)", "电网"}));
    EXPECT_EQ(ChildTexts(form.ContactTree->topLevelItem(0)), QStringList{"50%折扣"});
    EXPECT_EQ(enter(QStringLiteral("O'Brien")), (QStringList{"客户 (0/1)", "电网"}));
    EXPECT_TRUE(boxes_.Requests().empty());
    EXPECT_EQ(enter(QString()),
              (QStringList{"客户 (0/6)", "大客户 (0/35)", "其他联系人 (0/2)", "电网"}));
    EXPECT_EQ(enter(QStringLiteral("没有这个人")), QStringList{"电网"});
}

// ---- Menus, history, tray ----

QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        if (action->isVisible()) texts.append(action->isSeparator() ? "-" : action->text());
    return texts;
}

// The administrator gets every menu item and the broadcast speed button.
TEST_F(MessengerTest, AdministratorSeesEveryMenuItem) {
    SignIn(QStringLiteral("13700000001"));
    TfrmSmsAloneMainForm form;
    EXPECT_TRUE(form.AdminMode);
    QStringList menus;
    for (QAction* action : form.menuBar()->actions())
        menus << action->text() + u'=' + MenuTexts(action->menu()).join(u',');
    EXPECT_EQ(
        menus,
        (QStringList{
            "帐号=修改密码,帐号充值,操作员管理,短信可使用条数,剩余短信条数查询,"
            "帐户消费详情,-,退出",
            "通讯录=通讯录,分组管理,导入导出", "短信服务=发送短信,短信模板,短信签名,清空历史记录",
            "短信应用=日程管理,短信钱包,广播,电网,短信调查", "帮助=快速上手,在线帮助,客户报备"}));
    EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("btnBroadcast"))->isHidden());
}

// An ordinary operator loses the account items and 广播 along with its button. His 修改密码 (N2) opens
// the operator's own password window, not the account's.
TEST_F(MessengerTest, OperatorMenusHideTheAdministratorsItems) {
    SignIn(QStringLiteral("13700000002"));
    QStringList opened;
    Windows().ShowOperChangePasswordForm = [&] { opened << "ShowOperChangePasswordForm"; };
    Windows().ShowChangePasswordForm = [&] { opened << "ShowChangePasswordForm"; };
    TfrmSmsAloneMainForm form;
    EXPECT_FALSE(form.AdminMode);
    EXPECT_EQ(MenuTexts(form.menuBar()->actions().at(0)->menu()),
              (QStringList{"修改密码", "短信可使用条数", "剩余短信条数查询", "退出"}));
    EXPECT_EQ(MenuTexts(form.menuBar()->actions().at(3)->menu()),
              (QStringList{"日程管理", "短信钱包", "电网", "短信调查"}));
    EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("btnBroadcast"))->isHidden());
    form.MenuAction(QStringLiteral("N2"))->trigger();
    EXPECT_EQ(opened, QStringList{"ShowOperChangePasswordForm"});
}

// Every menu item and speed button must call its window hook exactly once. A zero-delay timer is
// queued before each trigger. Only the broadcast and survey entries process pending events before
// opening, so only they see pendingRan set; the rest record "(before events)". processEvents at
// the end of each pass drains the timer before the next case.
TEST_F(MessengerTest, MenuItemsAndSpeedButtonsOpenTheirWindows) {
    SeedAddressBook();
    QStringList opened;
    bool pendingRan = false;
    const auto mark = [&](const char* name) {
        opened << QString::fromLatin1(name) + (pendingRan ? "" : "(before events)");
    };
    // The inner lambda holds mark by reference and the name by value; mark outlives it, since the
    // form and hooks are done with before the test returns.
    const auto note = [&](const char* name) { return [&mark, name] { mark(name); }; };
    TybWindows& w = Windows();
    w.ShowChangePasswordForm = note("ShowChangePasswordForm");
    w.ShowPayApplyForm = note("ShowPayApplyForm");
    w.ShowOperatorManager = note("ShowOperatorManager");
    w.ShowOperRemainingForm = note("ShowOperRemainingForm");
    w.ShowBalanceQuery = note("ShowBalanceQuery");
    w.ShowFeeBill = note("ShowFeeBill");
    w.ShowContactorGroupManager = note("ShowContactorGroupManager");
    w.ShowSmsSendForm = note("ShowSmsSendForm");
    w.ShowTemplateManager = note("ShowTemplateManager");
    w.ShowSignManager = note("ShowSignManager");
    w.ShowBroadcastManager = note("ShowBroadcastManager");
    w.ShowSmsInvestigate = note("ShowSmsInvestigate");
    w.ShowSmsChildAccount = note("ShowSmsChildAccount");
    w.ShowImportExportWizard = [&] {
        mark("ShowImportExportWizard");
        return false;
    };
    // The address book changes inside its window; the tree follows.
    w.ShowContactorManager = [&] {
        mark("ShowContactorManager");
        SeedContact(oper_, QStringLiteral("新来的"), QStringLiteral("13912340000"),
                    QStringLiteral("客户"));
    };
    TfrmSmsAloneMainForm form;
    const std::pair<const char*, const char*> cases[] = {
        {"N2", "ShowChangePasswordForm"},
        {"miPayApply", "ShowPayApplyForm"},
        {"miOperator", "ShowOperatorManager"},
        {"N5", "ShowOperRemainingForm"},
        {"miBalanceQuery", "ShowBalanceQuery"},
        {"miAccFeeBill", "ShowFeeBill"},
        {"N13", "ShowContactorGroupManager"},
        {"miImportExport", "ShowImportExportWizard"},
        {"N15", "ShowSmsSendForm"},
        {"N16", "ShowTemplateManager"},
        {"N17", "ShowSignManager"},
        {"miBroadcast", "ShowBroadcastManager"},
        {"miInvestigate", "ShowSmsInvestigate"},
        {"miChildAccount", "ShowSmsChildAccount"},
        {"btnBroadcast", "ShowBroadcastManager"},
        {"miContactor", "ShowContactorManager"},
    };
    for (const auto& [name, window] : cases) {
        opened.clear();
        pendingRan = false;
        // An event waiting before the click: the "短信应用" items let it run first.
        QTimer::singleShot(0, &form, [&] { pendingRan = true; });
        if (QAction* action = form.MenuAction(QString::fromLatin1(name)))
            action->trigger();
        else
            Click(form, name);
        const bool processesFirst =
            QByteArray(name).contains("Broadcast") || QByteArray(name).contains("Investigate");
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(window) +
                                      (processesFirst ? "" : "(before events)")})
            << name;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(TopTexts(*form.ContactTree).front(), "客户 (0/4)");
}

// The question box comes first. Answering No keeps both log rows; answering Yes deletes only the
// signed-in operator's rows, so each table drops from 2 to 1. The boxes are counted from zero
// after the form is built, and the second run adds the question and the success box, making 3.
TEST_F(MessengerTest, ClearingTheHistoryAsksThenEmptiesOnlyTheOperatorsLogs) {
    const qint64 oper = SignIn(QStringLiteral("13700000001"));
    // oper + 100 stands for another operator whose logs must survive.
    for (const qint64 owner : {oper, oper + 100}) {
        Seed(QStringLiteral("INSERT INTO sms_log (MOBIL, Content, SendTime, OperID) VALUES "
                            "('13912345601', 'x', '2026-12-01 08:00:00', '%1');"
                            "INSERT INTO Sms_ReceiveLog (PhoneNo, RecSTime, Content, OperID) "
                            "VALUES ('13912345601', '2026-12-01 08:00:00', 'y', '%1');")
                 .arg(owner));
    }
    const auto count = [](const char* table) {
        TClientDataSet data;
        OpenSql(QStringLiteral("SELECT Count(1) FROM %1").arg(QLatin1String(table)), data);
        return data.Field(0).AsInteger();
    };
    TfrmSmsAloneMainForm form;
    boxes_.Clear();
    boxes_.Answer(IDNO);
    form.MenuAction(QStringLiteral("N9"))->trigger();
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Caption, "系统提示");
    EXPECT_EQ(boxes_.Last().Text, "即将清空历史记录，您是否继续？");
    EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Question);
    EXPECT_EQ(boxes_.Last().Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(count("sms_log"), 2);

    form.MenuAction(QStringLiteral("N9"))->trigger();  // Yes
    ASSERT_EQ(boxes_.Count(), 3u);
    EXPECT_EQ(boxes_.Last().Text, "清空历史记录成功！");
    EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Information);
    EXPECT_EQ(count("sms_log"), 1);
    EXPECT_EQ(count("Sms_ReceiveLog"), 1);
}

// With a tray, minimising hides the window and flips the tray menu item to 显示主界面; a double click
// on the icon brings the window back. A maximise request leaves the window unmaximised, as its
// size rules allow no such width. A click picks up received messages only while the icon animates,
// passing PendingPickup's 3, and the window sits 4 pixels from the top.
TEST_F(MessengerTest, TrayHidesShowsAndPicksUp) {
    ScopedSystemTrayAvailable tray(true);
    SignIn(QStringLiteral("13700000001"));
    QList<int> pickups;
    Windows().PendingPickup = [] { return 3; };
    Windows().PickupReceivedSms = [&](int pending) { pickups << pending; };
    TfrmSmsAloneMainForm form;
    form.show();
    TTrayIcon& icon = GetTrayIcon();
    EXPECT_EQ(icon.Hint(), "BrellowQuillet");
    EXPECT_EQ(icon.Interval(), 500);
    EXPECT_EQ(icon.IconIndex(), 0);
    EXPECT_TRUE(icon.Enabled());
    ASSERT_EQ(icon.PopupMenu(), form.mnuTrayIcon);
    EXPECT_EQ(MenuTexts(icon.PopupMenu()), (QStringList{"隐藏主界面", "-", "退出"}));

    form.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.miMainForm->text(), "显示主界面");
    icon.DoubleClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.miMainForm->text(), "隐藏主界面");
    form.showMaximized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMaximized());

    icon.Click();
    EXPECT_TRUE(pickups.isEmpty()) << "not animating";
    icon.SetAnimate(true);
    icon.Click();
    icon.SetAnimate(false);
    EXPECT_EQ(pickups, QList<int>{3});
    EXPECT_EQ(form.pos().y(), 4);
}

// Without a tray the window only minimises and stays visible, and the menu item keeps its 隐藏主界面
// text.
TEST_F(MessengerTest, WithoutATrayMinimisingLeavesAnOrdinaryMinimisedWindow) {
    ScopedSystemTrayAvailable tray(false);
    SignIn(QStringLiteral("13700000001"));
    TfrmSmsAloneMainForm form;
    form.show();
    EXPECT_FALSE(GetTrayIcon().Shown());
    form.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible()) << "nothing could bring a hidden window back";
    EXPECT_TRUE(form.isMinimized());
    EXPECT_EQ(form.miMainForm->text(), "隐藏主界面");
    form.showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

// The log save throws, yet the window still closes. The broadcast poller is destroyed, and the
// tray icon loses its menu and handlers and is hidden.
TEST_F(MessengerTest, ClosingSavesTheLogAndTakesTheTrayIconAway) {
    ScopedSystemTrayAvailable tray(true);
    SignIn(QStringLiteral("13700000001"));
    int saves = 0;
    Windows().SaveSmsLog = [&] {
        ++saves;
        throw Exception(QStringLiteral("磁盘已满"));
    };
    bool pollerGone = false;
    Windows().CreateBroadcastPoller = [&](QWidget*) {
        auto poller = std::make_unique<QObject>();
        QObject::connect(poller.get(), &QObject::destroyed, [&] { pollerGone = true; });
        return poller;
    };
    TfrmSmsAloneMainForm form;
    form.show();
    form.MenuAction(QStringLiteral("miExit"))->trigger();
    EXPECT_FALSE(form.isVisible()) << "a failing save still closes";
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(pollerGone);
    EXPECT_EQ(GetTrayIcon().PopupMenu(), nullptr);
    EXPECT_FALSE(GetTrayIcon().OnMouseDown);
    EXPECT_FALSE(GetTrayIcon().OnDblClick);
    EXPECT_FALSE(GetTrayIcon().Enabled());
    EXPECT_FALSE(GetTrayIcon().Shown()) << "an icon that answers no click is left behind";
}

// Widths from 255 to 300 and heights from 400 up pass; 254, 301 or 399 fail. On a 1920×1080 screen
// a 270×600 window goes to (1642, 4), its right edge at 1912, 8 pixels short of the screen's.
TEST(MessengerRulesTest, SizeAndPlacement) {
    struct Case {
        int width, height;
        bool ok;
    };
    for (const Case c : {Case{254, 500, false}, Case{301, 500, false}, Case{270, 399, false},
                         Case{255, 400, true}, Case{300, 400, true}, Case{300, 2000, true}})
        EXPECT_EQ(MessengerCanResize(c.width, c.height), c.ok) << c.width << "x" << c.height;
    EXPECT_EQ(MessengerPlacement(QSize(1920, 1080), QSize(270, 600)), QPoint(1642, 4));
}

}  // namespace
}  // namespace yb
