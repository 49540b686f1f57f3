/*
 * Tests the operator-management methods through the in-process relay, signed in either as the
 * account's administrator or as its one ordinary operator. The fixture's constructor creates that
 * account, and each test then calls SignIn before using relay(). Which identity is signed in
 * decides what the operator list shows and which changes are allowed. The tests cover the list's
 * columns and types, the input checks and their messages, the administrator-only methods, and the
 * quota and send-id methods together with the texts that depend on them.
 */
#include "InProcessServer.h"

#include "server/core/OperatorMethods.h"

namespace yb {
namespace {

using test::FieldIndex;
using test::FieldNames;
using test::InProcessServer;
using test::Table;

// Fixture whose account holds two operators: the administrator, listed first, and one ordinary
// operator with its own mobile and password pw-1.
class OperatorServer : public InProcessServer {
protected:
    OperatorServer() {
        // The ids returned for the new account are kept in ids for the whole test.
        ids = MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"),
                          QStringLiteral("13900000001"), QStringLiteral("pw-1"));
    }
    // The administrator signs in with the account password, given both as the account password and
    // as the operator password.
    void SignInAdmin() {
        SignIn(QStringLiteral("13800000001"), QStringLiteral("acc-a"), QStringLiteral("管理员"),
               QStringLiteral("acc-a"));
    }
    // Reads the operator list as whoever is signed in. A failed call records its error text as a
    // test failure, and the answer is still decoded so the test can go on.
    TDataPacketTable List() {
        QVariant list;
        QString error;
        EXPECT_TRUE(relay().ybGetOperatorList(list, error)) << error.toStdString();
        return Table(list);
    }
    // Ids of the account the constructor created.
    TAccountIds ids;
};

TEST_F(OperatorServer, ListHasTypedColumnsAndShowsPasswordsOnlyToTheAdministrator) {
    SignInAdmin();
    TDataPacketTable list = List();
    EXPECT_EQ(FieldNames(list),
              (QStringList{QStringLiteral("OperAccount"), QStringLiteral("OperPassword"),
                           QStringLiteral("Mobile"), QStringLiteral("IsAdmin"),
                           QStringLiteral("Remaining"), QStringLiteral("SendId")}));
    EXPECT_EQ(list.Fields[3].DataType, ftBoolean);
    EXPECT_EQ(list.Fields[4].DataType, ftInteger);
    // Row 0 is the administrator and row 1 is the ordinary operator; every later row index in
    // these tests relies on this order.
    ASSERT_EQ(list.RowCount, 2);
    EXPECT_EQ(list.Cell(0, 0).toString(), QStringLiteral("管理员"));
    EXPECT_EQ(list.Cell(0, 3), QVariant(true));
    EXPECT_EQ(list.Cell(1, 3), QVariant(false));
    // An operator whose quota has never been set reports -1 here; the quota test shows that
    // setting 30 replaces it.
    EXPECT_EQ(list.Cell(1, 4).toInt(), -1);
    // Passwords are kept hashed: the administrator sees the placeholder, never a password.
    EXPECT_EQ(list.Cell(1, 1).toString(), QString::fromUtf16(OperatorPasswordPlaceholder));

    // An ordinary operator signs in with no account password and its own password. In that case
    // the password column comes back Null or empty rather than holding the placeholder.
    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("张三"), QStringLiteral("pw-1"));
    list = List();
    EXPECT_TRUE(!list.Cell(1, 1).isValid() || list.Cell(1, 1).toString().isEmpty());
}

// Each invalid add is refused with the message for the first field it breaks. A valid add then
// makes a third row, and a modify and a delete are checked afterwards.
TEST_F(OperatorServer, AddModifyDeleteCheckTheirInput) {
    SignInAdmin();
    IybRService& r = relay();
    QString error;
    struct AddCase {
        const char* Name;
        const char* Mobile;
        const char* Error;
    };
    // The cases are, in order: an empty name, an empty mobile, a mobile of only ten digits, a name
    // already in use, and a mobile already used by the existing operator.
    for (const AddCase& c :
         {AddCase{"", "13900000002", "操作员名称必须录入！"},
          AddCase{"李四", "", "手机号码必须录入！"},
          AddCase{"李四", "1490000000", "手机号码无效！"},
          AddCase{"张三", "13900000002", "操作员张三已经存在！"},
          AddCase{"李四", "13900000001", "手机号码13900000001已被其他操作员使用！"}}) {
        EXPECT_FALSE(r.ybAddOperator(QString::fromUtf8(c.Name), QStringLiteral("x"),
                                     QString::fromUtf8(c.Mobile), error));
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
    }
    ASSERT_TRUE(r.ybAddOperator(QStringLiteral("李四"), QStringLiteral("pw-4"),
                                QStringLiteral("13900000004"), error));
    EXPECT_EQ(List().RowCount, 3);

    // Modify: the placeholder keeps the password, another text replaces it.
    ASSERT_TRUE(r.ybModifyOperator(QStringLiteral("李四"), QStringLiteral("李四四"),
                                   QString::fromUtf16(OperatorPasswordPlaceholder),
                                   QStringLiteral("13900000044"), error));
    QVariant info;
    // Signing in by the new mobile with the old password pw-4 proves three things at once: the
    // mobile changed, the password was kept, and the name in column 2 is the new one.
    ASSERT_TRUE(r.ybAccVerifyMobile(QStringLiteral("13900000044"), QStringLiteral("pw-4"), info));
    EXPECT_EQ(Table(info).RowCount, 1);
    EXPECT_EQ(Table(info).Cell(0, 2).toString(), QStringLiteral("李四四"));
    // Any text a user types is a password, also one that looks masked.
    ASSERT_TRUE(r.ybModifyOperator(QStringLiteral("李四四"), QStringLiteral("李四四"),
                                   QStringLiteral("******"), QStringLiteral("13900000044"), error));
    // The asterisks were stored as the real password, so they now verify.
    ASSERT_TRUE(r.ybAccVerifyMobile(QStringLiteral("13900000044"), QStringLiteral("******"), info));
    EXPECT_EQ(Table(info).RowCount, 1);

    // Even the administrator cannot change or delete its own row, and deleting an unknown name
    // reports that the name does not exist.
    EXPECT_FALSE(r.ybModifyOperator(QStringLiteral("管理员"), QStringLiteral("管理员"),
                                    QStringLiteral("x"), QStringLiteral("13800000001"), error));
    EXPECT_EQ(error, QStringLiteral("不能修改管理员！"));
    EXPECT_FALSE(r.ybDeleteOperator(QStringLiteral("管理员"), error));
    EXPECT_EQ(error, QStringLiteral("不能删除管理员！"));
    EXPECT_FALSE(r.ybDeleteOperator(QStringLiteral("王五"), error));
    EXPECT_EQ(error, QStringLiteral("操作员王五不存在！"));
    // Deleting the renamed operator brings the list back to the two rows the fixture created.
    ASSERT_TRUE(r.ybDeleteOperator(QStringLiteral("李四四"), error));
    EXPECT_EQ(List().RowCount, 2);
}

// An ordinary operator is refused adding operators, setting a quota and deleting its own row. It
// may still modify its own row, and the new password then works for ybSetCurrentOperator.
TEST_F(OperatorServer, AnOperatorChangesOnlyItsOwnRow) {
    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("张三"), QStringLiteral("pw-1"));
    IybRService& r = relay();
    QString error;
    EXPECT_FALSE(r.ybAddOperator(QStringLiteral("李四"), {}, QStringLiteral("13900000004"), error));
    EXPECT_EQ(error, QStringLiteral("只有管理员才能管理操作员！"));
    EXPECT_FALSE(r.ybSetOperatorRemaining(QStringLiteral("张三"), 1000, error));
    EXPECT_FALSE(r.ybDeleteOperator(QStringLiteral("张三"), error));
    // Its own password, as the own-password dialog changes it.
    ASSERT_TRUE(r.ybModifyOperator(QStringLiteral("张三"), QStringLiteral("张三"),
                                   QStringLiteral("pw-new"), QStringLiteral("13900000001"), error));
    EXPECT_TRUE(r.ybSetCurrentOperator(QStringLiteral("张三"), QStringLiteral("pw-new")));
}

TEST_F(OperatorServer, QuotaSendIdAndInformationTexts) {
    SignInAdmin();
    IybRService& r = relay();
    QString error;
    // A quota of -2 is refused, while 30 is stored and shows in the Remaining column of row 1.
    EXPECT_FALSE(r.ybSetOperatorRemaining(QStringLiteral("张三"), -2, error));
    ASSERT_TRUE(r.ybSetOperatorRemaining(QStringLiteral("张三"), 30, error));
    EXPECT_EQ(List().Cell(1, 4).toInt(), 30);

    QString sendId;
    // Applying for a send id fills in a non-empty id, and the same value appears in the SendId
    // column.
    ASSERT_TRUE(r.ybOperatorSendIdApply(QStringLiteral("张三"), sendId, error));
    EXPECT_FALSE(sendId.isEmpty());
    EXPECT_EQ(List().Cell(1, 5).toString(), sendId);

    // Signed in as that operator, the quota it reads is the 30 that was set, and its SP code text
    // ends with its send id.
    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("张三"), QStringLiteral("pw-1"));
    int remaining = 0;
    ASSERT_TRUE(r.ybOperatorRemaining(remaining, error));
    EXPECT_EQ(remaining, 30);
    QString spInfo;
    ASSERT_TRUE(r.ybGetOperatorSPCodeInfo(spInfo, error));
    EXPECT_TRUE(spInfo.endsWith(sendId));

    // The quick-query help takes the text from "移动" to before "即可".
    const QString info = r.ybOperatorInfo();
    // Only the part of the text between the two markers is checked, so wording elsewhere in the
    // information text may change freely.
    const qsizetype from = info.indexOf(u"移动");
    const qsizetype to = info.indexOf(u"即可");
    ASSERT_GE(from, 0);
    EXPECT_GT(to, from);
    EXPECT_TRUE(info.mid(from, to - from).contains(QStringLiteral("106575")));

    SignInAdmin();
    // Cancelling clears the SendId column, after which the operator's SP code text is empty.
    ASSERT_TRUE(r.ybOperatorSendIdCancel(QStringLiteral("张三"), error));
    EXPECT_EQ(List().Cell(1, 5).toString(), QString());
    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("张三"), QStringLiteral("pw-1"));
    ASSERT_TRUE(r.ybGetOperatorSPCodeInfo(spInfo, error));
    EXPECT_EQ(spInfo, QString());
}

}  // namespace
}  // namespace yb
