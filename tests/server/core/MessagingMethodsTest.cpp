/*
 * Tests of the messaging relay methods, called as a signed-in operator through the in-process
 * proxy. `MessagingServer` makes account 13800000001 with 100 messages, signs in its operator 张三
 * and pins the server clock to 2024-05-17 08:00:00. Each test calls relay methods and decodes
 * their packet answers with `Table`, checking column names, types, order and cells. It reads the
 * outbox and the balance through the test controls. The areas covered are SMS groups and their
 * members, member flags, signatures and public templates, the address-book copy and broadcasts.
 * Later sign-ins replace the session, so order matters where a test switches account or operator.
 */
#include "InProcessServer.h"
#include "platform/data/DataPacket.h"
#include "server/core/ServerError.h"

namespace yb {
namespace {

using test::FieldIndex;
using test::FieldNames;
using test::InProcessServer;
using test::Table;

class MessagingServer : public InProcessServer {
protected:
    // The operator 张三 gets mobile 13900000001 and password pw-1; with 100 messages, charges show
    // as drops from 100.
    MessagingServer() {
        ids = MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"),
                          QStringLiteral("13900000001"), QStringLiteral("pw-1"), 100);
        // The account password is left empty: the operator signs in with its own password.
        SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("张三"), QStringLiteral("pw-1"));
        // The pinned clock fixes the dates of group messages and broadcasts checked below.
        Control(QStringLiteral("clock"),
                {{QStringLiteral("time"), QStringLiteral("2024-05-17 08:00:00")}});
    }
    TAccountIds ids;
};

TEST_F(MessagingServer, SmsGroupLifecycle) {
    IybRService& r = relay();
    QString error, spCode;
    int groupId = 0;
    // A name of spaces only is refused with a message.
    EXPECT_FALSE(r.YBUserGroupApply(QStringLiteral("   "), groupId, spCode, error));
    EXPECT_EQ(error, QStringLiteral("电网名称不能空！"));
    ASSERT_TRUE(r.YBUserGroupApply(QStringLiteral("销售群"), groupId, spCode, error));
    EXPECT_GT(groupId, 0);
    // The group's SP code, checked later against the outbox, the enable answer and
    // `YBGetUserGroupSPCode`.
    EXPECT_FALSE(spCode.isEmpty());

    QVariant data;
    ASSERT_TRUE(r.YBUserGroupInfo(data, error));
    TDataPacketTable groups = Table(data);
    // Names and order of the group packet's columns.
    EXPECT_EQ(FieldNames(groups), (QStringList{QStringLiteral("Id"), QStringLiteral("GroupName"),
                                               QStringLiteral("SPCode"), QStringLiteral("Enabled"),
                                               QStringLiteral("GroupNameSend")}));
    // `Enabled` and `GroupNameSend` are boolean columns, while the member flags below are texts.
    EXPECT_EQ(groups.Fields[3].DataType, ftBoolean);
    EXPECT_EQ(groups.Fields[4].DataType, ftBoolean);
    ASSERT_EQ(groups.RowCount, 1);
    // Column 2 is `SPCode`.
    EXPECT_EQ(groups.Cell(0, 2).toString(), spCode);
    EXPECT_EQ(groups.Cell(0, 3), QVariant(true));

    // Members: "True"/"False" texts.
    int memberId = 0;
    // Mobile 149 is refused.
    EXPECT_FALSE(r.YBUserGroupAddMember(groupId, QStringLiteral("甲"), QStringLiteral("149"),
                                        memberId, error));
    ASSERT_TRUE(r.YBUserGroupAddMember(groupId, QStringLiteral("甲"), QStringLiteral("13912345601"),
                                       memberId, error));
    int second = 0;
    ASSERT_TRUE(r.YBUserGroupAddMember(groupId, QStringLiteral("乙"), QStringLiteral("13912345602"),
                                       second, error));
    // A second member with the mobile of 乙 is refused, even under another name.
    EXPECT_FALSE(r.YBUserGroupAddMember(groupId, QStringLiteral("丙"),
                                        QStringLiteral("13912345602"), second, error));
    ASSERT_TRUE(r.YBUserGroupGetMembers(groupId, data, error));
    TDataPacketTable members = Table(data);
    EXPECT_EQ(FieldNames(members),
              (QStringList{QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Mobile"),
                           QStringLiteral("AllowSend"), QStringLiteral("Enabled")}));
    // `AllowSend` comes back as a text column holding "True" or "False".
    EXPECT_TRUE(IsTextFieldType(members.Fields[3].DataType));
    ASSERT_EQ(members.RowCount, 2);
    EXPECT_EQ(members.Cell(0, 0).toInt(), memberId);
    EXPECT_EQ(members.Cell(0, 3).toString(), QStringLiteral("True"));
    EXPECT_EQ(members.Cell(0, 4).toString(), QStringLiteral("True"));
    // Renames the member and passes false, which shows as `AllowSend` "False" in column 3.
    ASSERT_TRUE(r.YBUserGroupModifyMember(groupId, memberId, QStringLiteral("甲甲"),
                                          QStringLiteral("13912345601"), false, error));
    ASSERT_TRUE(r.YBUserGroupGetMembers(groupId, data, error));
    members = Table(data);
    EXPECT_EQ(members.Cell(0, 1).toString(), QStringLiteral("甲甲"));
    EXPECT_EQ(members.Cell(0, 3).toString(), QStringLiteral("False"));

    // Sending charges every member; the group name goes in front when asked.
    ASSERT_TRUE(r.ybUserGroupSetGroupNameSend(groupId, true, error));
    // With two members the send costs 2 (100 → 98) and leaves one outbox message carrying the
    // group's SP code and the name in 【】 before the text.
    ASSERT_TRUE(r.YBUserGroupSend(groupId, QStringLiteral("开会"), error)) << error.toStdString();
    EXPECT_EQ(Remain(), 98.0);
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"spCode"].toString(), spCode);
    EXPECT_EQ(Outbox()[0][u"content"].toString(), QStringLiteral("【销售群】开会"));

    // Disabled: sending is refused; enabled again: the SP code comes back.
    ASSERT_TRUE(r.YBUserGroupDisable(groupId, error));
    // A refused send charges nothing: the balance stays 98.
    EXPECT_FALSE(r.YBUserGroupSend(groupId, QStringLiteral("开会"), error));
    EXPECT_EQ(error, QStringLiteral("电网已停用，不能发送短信"));
    EXPECT_EQ(Remain(), 98.0);
    QString enabledCode;
    // Enabling answers the SP code through its first argument, the same code given at apply.
    ASSERT_TRUE(r.YBUserGroupEnable(enabledCode, groupId, error));
    EXPECT_EQ(enabledCode, spCode);
    QString code;
    ASSERT_TRUE(r.YBGetUserGroupSPCode(groupId, code, error));
    EXPECT_EQ(code, spCode);

    // Renaming shows in column 1 of the group list.
    ASSERT_TRUE(r.YBUserGroupModify(groupId, QStringLiteral("销售二群"), error));
    ASSERT_TRUE(r.YBUserGroupInfo(data, error));
    EXPECT_EQ(Table(data).Cell(0, 1).toString(), QStringLiteral("销售二群"));

    // History: the owner's notice and a member's message, by date range.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-05-20 09:00:00")}});
    // Moves the clock to 2024-05-20 09:00. 乙's message is relayed to the other member only,
    // 13912345601.
    Control(QStringLiteral("group-message"),
            {{QStringLiteral("groupId"), groupId},
             {QStringLiteral("mobile"), QStringLiteral("13912345602")},
             {QStringLiteral("content"), QStringLiteral("收到")}});
    EXPECT_EQ(Outbox().last()[u"mobiles"].toString(), QStringLiteral("13912345601"));
    // 17 to 20 May holds both messages, including the one at 09:00 on the 20th; row 0 is the
    // owner's send with `SendName` 张三, and row 1 is 乙's message.
    ASSERT_TRUE(r.YBUserGroupGetMessages(groupId, EncodeDate(2024, 5, 17), EncodeDate(2024, 5, 20),
                                         data, error));
    TDataPacketTable messages = Table(data);
    EXPECT_EQ(FieldNames(messages),
              (QStringList{QStringLiteral("MsgTime"), QStringLiteral("SendName"),
                           QStringLiteral("Content")}));
    EXPECT_EQ(messages.Fields[0].DataType, ftDateTime);
    ASSERT_EQ(messages.RowCount, 2);
    EXPECT_EQ(messages.Cell(0, 1).toString(), QStringLiteral("张三"));
    EXPECT_EQ(messages.Cell(1, 1).toString(), QStringLiteral("乙"));
    EXPECT_EQ(messages.Cell(1, 0).value<TDateTime>(), EncodeDateTime(2024, 5, 20, 9, 0, 0));
    // A range between the two messages' days answers no rows.
    ASSERT_TRUE(r.YBUserGroupGetMessages(groupId, EncodeDate(2024, 5, 18), EncodeDate(2024, 5, 19),
                                         data, error));
    EXPECT_EQ(Table(data).RowCount, 0);

    // The second delete of the same member fails.
    ASSERT_TRUE(r.YBUserGroupDeleteMember(groupId, memberId, error));
    EXPECT_FALSE(r.YBUserGroupDeleteMember(groupId, memberId, error));
    // Another account's session does not see the group.
    MakeAccount(QStringLiteral("13800000002"), QStringLiteral("acc-b"),
                QStringLiteral("13900000002"), QStringLiteral("pw-2"));
    // Signed in to the second account, the first account's group id is unknown.
    SignIn(QStringLiteral("13800000002"), {}, QStringLiteral("张三"), QStringLiteral("pw-2"));
    EXPECT_FALSE(r.YBGetUserGroupSPCode(groupId, code, error));
    EXPECT_EQ(error, QStringLiteral("电网不存在！"));
}

// The test control switches a member's flags as the service would; a switched-off member
// gets no group messages.
TEST_F(MessagingServer, GroupMemberControlSetsFlags) {
    // Two members: 张三 in row 0 and 李四 in row 1.
    IybRService& r = relay();
    QString error, spCode;
    int groupId = 0, first = 0, second = 0;
    ASSERT_TRUE(r.YBUserGroupApply(QStringLiteral("销售部"), groupId, spCode, error));
    ASSERT_TRUE(r.YBUserGroupAddMember(groupId, QStringLiteral("张三"),
                                       QStringLiteral("13912345601"), first, error));
    ASSERT_TRUE(r.YBUserGroupAddMember(groupId, QStringLiteral("李四"),
                                       QStringLiteral("13912345602"), second, error));
    // Adds the group id and the member's mobile to the given flags and runs the `group-member`
    // control.
    const auto member = [&](const char* mobile, QJsonObject flags) {
        flags.insert(QStringLiteral("groupId"), groupId);
        flags.insert(QStringLiteral("mobile"), QLatin1String(mobile));
        return Control(QStringLiteral("group-member"), flags);
    };
    // 李四 is switched off and 张三 loses `AllowSend`; each flag named is the only one changed.
    member("13912345602", {{QStringLiteral("enabled"), false}});
    member("13912345601", {{QStringLiteral("allowSend"), false}});
    QVariant data;
    ASSERT_TRUE(r.YBUserGroupGetMembers(groupId, data, error));
    TDataPacketTable members = Table(data);
    ASSERT_EQ(members.RowCount, 2);
    // Row 0 has `AllowSend` "False" and `Enabled` "True"; row 1 has the reverse.
    EXPECT_EQ(members.Cell(0, 3).toString(), QStringLiteral("False"));
    EXPECT_EQ(members.Cell(0, 4).toString(), QStringLiteral("True"));
    EXPECT_EQ(members.Cell(1, 3).toString(), QStringLiteral("True"));
    EXPECT_EQ(members.Cell(1, 4).toString(), QStringLiteral("False"));
    ASSERT_TRUE(r.YBUserGroupSend(groupId, QStringLiteral("开会"), error));
    // The send reaches 13912345601 only. A member without `AllowSend` still receives messages,
    // while a switched-off member gets none.
    EXPECT_EQ(Outbox().last()[u"mobiles"].toString(), QStringLiteral("13912345601"));

    // Both flags set together: 李四 is on again but may not send.
    member("13912345602",
           {{QStringLiteral("enabled"), true}, {QStringLiteral("allowSend"), false}});
    ASSERT_TRUE(r.YBUserGroupGetMembers(groupId, data, error));
    members = Table(data);
    EXPECT_EQ(members.Cell(1, 3).toString(), QStringLiteral("False"));
    EXPECT_EQ(members.Cell(1, 4).toString(), QStringLiteral("True"));

    // An unknown mobile and a flag that is not a boolean are both refused with `EServerError`.
    EXPECT_THROW(member("13912345699", {{QStringLiteral("enabled"), false}}), EServerError);
    EXPECT_THROW(member("13912345601", {{QStringLiteral("enabled"), QStringLiteral("no")}}),
                 EServerError);
}

// A member's message goes on only while he may send and is switched on, and his group is
// enabled; otherwise it is neither kept nor relayed.
TEST_F(MessagingServer, GroupMessageNeedsASenderWhoMaySend) {
    IybRService& r = relay();
    QString error, spCode;
    int groupId = 0, memberId = 0;
    ASSERT_TRUE(r.YBUserGroupApply(QStringLiteral("销售部"), groupId, spCode, error));
    for (const char* mobile : {"13912345601", "13912345602"})
        ASSERT_TRUE(r.YBUserGroupAddMember(groupId, QString::fromLatin1(mobile),
                                           QString::fromLatin1(mobile), memberId, error));
    // Posts a member's message and answers its `id`, which is 0 when the answer has none.
    const auto send = [&](const char* mobile) {
        return Control(QStringLiteral("group-message"),
                       {{QStringLiteral("groupId"), groupId},
                        {QStringLiteral("mobile"), QLatin1String(mobile)},
                        {QStringLiteral("content"), QStringLiteral("收到")}})[u"id"]
            .toInteger();
    };
    // The "group" key switches the group itself through the relay; other keys go to the member
    // control.
    const auto flags = [&](const char* mobile, QJsonObject values) {
        if (values.contains(u"group")) {  // the group itself, through the relay
            QString code;
            ASSERT_TRUE(values[u"group"].toBool() ? r.YBUserGroupEnable(code, groupId, error)
                                                  : r.YBUserGroupDisable(groupId, error))
                << error.toStdString();
            return;
        }
        values.insert(QStringLiteral("groupId"), groupId);
        values.insert(QStringLiteral("mobile"), QLatin1String(mobile));
        Control(QStringLiteral("group-member"), values);
    };
    // Counts the group's kept messages on 2024-05-17, the pinned day.
    const auto history = [&] {
        QVariant data;
        EXPECT_TRUE(r.YBUserGroupGetMessages(groupId, EncodeDate(2024, 5, 17),
                                             EncodeDate(2024, 5, 17), data, error));
        return Table(data).RowCount;
    };
    struct Case {
        const char* Flag;
        bool Value;
        bool Relayed;
    };
    // Each flag is switched off and then on again, so only one condition is off at a time.
    const Case cases[] = {
        {"allowSend", false, false}, {"allowSend", true, true}, {"enabled", false, false},
        {"enabled", true, true},     {"group", false, false},   {"group", true, true},
    };
    // Only relayed messages are kept, so the history count grows with them alone.
    int kept = 0;
    for (const Case& c : cases) {
        flags("13912345601", {{QLatin1String(c.Flag), c.Value}});
        const qsizetype outbox = Outbox().size();
        const qint64 id = send("13912345601");
        if (c.Relayed) ++kept;
        // A kept message answers a positive id; a refused one answers none.
        EXPECT_EQ(id > 0, c.Relayed) << c.Flag << c.Value;
        EXPECT_EQ(history(), kept) << c.Flag << c.Value;
        // A refused message adds nothing to the outbox; a relayed one adds exactly one.
        ASSERT_EQ(Outbox().size(), outbox + (c.Relayed ? 1 : 0)) << c.Flag << c.Value;
        if (c.Relayed) {
            // The relayed message goes to the other member, not back to its sender.
            EXPECT_EQ(Outbox().last()[u"mobiles"].toString(), QStringLiteral("13912345602"));
        }
    }
}

TEST_F(MessagingServer, SignaturesAndPublicTemplates) {
    IybRService& r = relay();
    QString error;
    int id = 0;
    // A blank signature is refused.
    EXPECT_FALSE(r.YBAddSign(QStringLiteral(" "), id, error));
    ASSERT_TRUE(r.YBAddSign(QStringLiteral("【华联】"), id, error));
    int other = 0;
    ASSERT_TRUE(r.YBAddSign(QStringLiteral("——张三"), other, error));
    ASSERT_TRUE(r.YBModifySign(id, QStringLiteral("【华联商贸】"), error));
    ASSERT_TRUE(r.YBDeleteSign(other, error));
    // Deleting the already deleted signature fails.
    EXPECT_FALSE(r.YBDeleteSign(other, error));
    QVariant data;
    ASSERT_TRUE(r.YBGetSigns(data, error));
    const TDataPacketTable signs = Table(data);
    EXPECT_EQ(FieldNames(signs), (QStringList{QStringLiteral("Id"), QStringLiteral("Sign")}));
    // Only the renamed first signature is left.
    ASSERT_EQ(signs.RowCount, 1);
    EXPECT_EQ(signs.Cell(0, 0).toInt(), id);
    EXPECT_EQ(signs.Cell(0, 1).toString(), QStringLiteral("【华联商贸】"));

    ASSERT_TRUE(r.YBGetPublicTemplateTypes(data, error));
    const TDataPacketTable types = Table(data);
    EXPECT_EQ(FieldNames(types), (QStringList{QStringLiteral("Id"), QStringLiteral("Name")}));
    // The public templates come with at least one type; its first id lists at least one template.
    ASSERT_GE(types.RowCount, 1);
    ASSERT_TRUE(r.YBGetPublicTemplates(types.Cell(0, 0).toInt(), data, error));
    const TDataPacketTable templates = Table(data);
    EXPECT_EQ(FieldNames(templates),
              (QStringList{QStringLiteral("Id"), QStringLiteral("Content")}));
    EXPECT_GE(templates.RowCount, 1);
    // An unknown type id (-1) answers an empty packet, not a failure.
    ASSERT_TRUE(r.YBGetPublicTemplates(-1, data, error));
    EXPECT_EQ(Table(data).RowCount, 0);
}

TEST_F(MessagingServer, AddressBookCopyRoundTripsInTheClientsColumnOrder) {
    IybRService& r = relay();
    QString error;
    QVariant contacts, groups, links;
    // Nothing has been uploaded yet, so the download fails with a message.
    EXPECT_FALSE(r.YBDownloadContactors(contacts, groups, links, false, error));
    EXPECT_EQ(error, QStringLiteral("服务器上没有您的通讯录资料，请先上传通讯录！"));

    // The upload takes the client's own query answers (its columns, any order of packets).
    r.ybDoSql(QStringLiteral(
                  "INSERT INTO sms_Contactor (FullName, NickName, Sex, Mobile, Phone, Company, "
                  "Department, Duty, Birthday, Comment, OperId) VALUES ('孙丽', '', '女', "
                  "'13912345607', '', '苏州华强', '', '', '1990-01-02', '', %1)")
                  .arg(ids.OperatorId));
    // The rows below belong to this operator through `OperId`.
    const QString op = QString::number(ids.OperatorId);
    r.ybDoSql(QStringLiteral("INSERT INTO sms_ContactorGroup (FullName, Comment, OperId) VALUES "
                             "('客户', '重要', %1)")
                  .arg(op));
    r.ybDoSql(QStringLiteral("INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId) "
                             "VALUES (1, 1, %1)")
                  .arg(op));
    // The uploads are the client's own query answers: the packets `ybOpenSql` returns for its
    // column lists.
    const QVariant upContacts =
        r.ybOpenSql(QStringLiteral(" SELECT Id,FullName,NickName,Sex,Mobile,Phone,Company, "
                                   "Department,Duty,Birthday,Comment "
                                   "FROM sms_Contactor  WHERE OperId=%1 ")
                        .arg(op));
    const QVariant upGroups = r.ybOpenSql(
        QStringLiteral(" SELECT Id,FullName,Comment FROM sms_ContactorGroup  WHERE OperId=%1 ")
            .arg(op));
    const QVariant upLinks = r.ybOpenSql(
        QStringLiteral(" SELECT GroupId,ContactorId FROM sms_ContactorGroup_Link  WHERE OperId=%1 ")
            .arg(op));
    // An upload without the contacts packet is refused.
    EXPECT_FALSE(r.YBUploadContactors(QVariant(), upGroups, upLinks, error));
    ASSERT_TRUE(r.YBUploadContactors(upContacts, upGroups, upLinks, error)) << error.toStdString();

    // Passing true here makes the server copy go away after this download, as the failing download
    // below shows.
    ASSERT_TRUE(r.YBDownloadContactors(contacts, groups, links, true, error));
    const TDataPacketTable c = Table(contacts);
    // Contacts come back in the client's column order, `Id` first and `Comment` last.
    EXPECT_EQ(FieldNames(c),
              (QStringList{
                  QStringLiteral("Id"), QStringLiteral("FullName"), QStringLiteral("NickName"),
                  QStringLiteral("Sex"), QStringLiteral("Mobile"), QStringLiteral("Phone"),
                  QStringLiteral("Company"), QStringLiteral("Department"), QStringLiteral("Duty"),
                  QStringLiteral("Birthday"), QStringLiteral("Comment")}));
    ASSERT_EQ(c.RowCount, 1);
    EXPECT_EQ(c.Cell(0, 1).toString(), QStringLiteral("孙丽"));
    EXPECT_EQ(c.Cell(0, 4).toString(), QStringLiteral("13912345607"));
    EXPECT_EQ(c.Cell(0, 9).toString(), QStringLiteral("1990-01-02"));
    const TDataPacketTable g = Table(groups);
    EXPECT_EQ(FieldNames(g), (QStringList{QStringLiteral("Id"), QStringLiteral("FullName"),
                                          QStringLiteral("Comment")}));
    ASSERT_EQ(g.RowCount, 1);
    EXPECT_EQ(g.Cell(0, 2).toString(), QStringLiteral("重要"));
    const TDataPacketTable l = Table(links);
    EXPECT_EQ(FieldNames(l),
              (QStringList{QStringLiteral("GroupId"), QStringLiteral("ContactorId")}));
    ASSERT_EQ(l.RowCount, 1);
    // The link's `ContactorId` matches the downloaded contact's `Id`.
    EXPECT_EQ(l.Cell(0, 1).toInt(), c.Cell(0, 0).toInt());

    // Deleted after that download.
    error.clear();
    // `error` was cleared first, so a non-empty text proves this failure set it.
    EXPECT_FALSE(r.YBDownloadContactors(contacts, groups, links, false, error));
    EXPECT_FALSE(error.isEmpty());

    // The columns are found by name, case-insensitively, so their position does not matter.
    const TDataPacketTable mobiles = Table(r.ybGetContactorMobiles());
    ASSERT_GE(FieldIndex(mobiles, u"Mobile"), 0);
    ASSERT_EQ(mobiles.RowCount, 1);
    EXPECT_EQ(mobiles.Cell(0, FieldIndex(mobiles, u"Mobile")).toString(),
              QStringLiteral("13912345607"));
    // The reminder's receiver chooser lists the contacts by this name.
    ASSERT_GE(FieldIndex(mobiles, u"ContactorName"), 0);
    EXPECT_EQ(mobiles.Cell(0, FieldIndex(mobiles, u"ContactorName")).toString(),
              QStringLiteral("孙丽"));
}

TEST_F(MessagingServer, AddressBookCopyKeepsTextsNullsAndColumnsTheUploadLacks) {
    // Packets of the upload's own making: columns in another order, one missing, Nulls,
    // empty texts, Chinese and a surrogate pair; the copy answers them as they went up.
    IybRService& r = relay();
    // A default QVariant, which the packets carry as Null.
    const QVariant null;
    // The upload has the columns in another order and no `Comment`; the download must still answer
    // the client's eleven columns.
    TDataPacketWriter up({{QStringLiteral("Mobile"), ftString, 20},
                          {QStringLiteral("FullName"), ftWideString, 50},
                          {QStringLiteral("Id"), ftInteger},
                          {QStringLiteral("NickName"), ftString, 20},
                          {QStringLiteral("Sex"), ftString, 2},
                          {QStringLiteral("Phone"), ftString, 20},
                          {QStringLiteral("Company"), ftMemo},
                          {QStringLiteral("Department"), ftString, 20},
                          {QStringLiteral("Duty"), ftString, 20},
                          {QStringLiteral("Birthday"), ftString, 10}});
    // `NickName` is an empty text, `Sex` and `Department` are Null, and the name holds a surrogate
    // pair.
    up.AddRow({QStringLiteral("13912345607"), QStringLiteral("孙丽𠀀"), 7, QString(), null,
               QStringLiteral("0512-1"), QStringLiteral("苏州华强"), null, QStringLiteral("经理"),
               QStringLiteral("1990-01-02")});
    // A row that is Null in every column.
    up.AddRow({null, null, null, null, null, null, null, null, null, null});
    TDataPacketWriter upGroups({{QStringLiteral("Id"), ftInteger},
                                {QStringLiteral("FullName"), ftString, 20},
                                {QStringLiteral("Comment"), ftString, 20}});
    // The group's `Comment` is an empty text, not Null.
    upGroups.AddRow({1, QStringLiteral("客户"), QString()});
    // The link columns come in reversed order.
    TDataPacketWriter upLinks(
        {{QStringLiteral("ContactorId"), ftInteger}, {QStringLiteral("GroupId"), ftInteger}});
    upLinks.AddRow({7, 1});
    QString error;
    ASSERT_TRUE(r.YBUploadContactors(up.Finish(), upGroups.Finish(), upLinks.Finish(), error))
        << error.toStdString();

    QVariant contacts, groups, links;
    ASSERT_TRUE(r.YBDownloadContactors(contacts, groups, links, false, error));
    const TDataPacketTable c = Table(contacts);
    ASSERT_EQ(c.RowCount, 2);
    // The first row in the client's column order: Id 7, the empty `NickName`, Null `Sex` and
    // `Department`, and Null `Comment`, which the upload lacked.
    const QVariantList first = {7,
                                QStringLiteral("孙丽𠀀"),
                                QString(""),
                                null,
                                QStringLiteral("13912345607"),
                                QStringLiteral("0512-1"),
                                QStringLiteral("苏州华强"),
                                null,
                                QStringLiteral("经理"),
                                QStringLiteral("1990-01-02"),
                                null};
    // Validity is compared before text, because "" and Null both read as an empty string.
    for (int col = 0; col < 11; ++col) {
        EXPECT_EQ(c.Cell(0, col).isValid(), first[col].isValid()) << col;
        if (first[col].isValid()) {
            EXPECT_EQ(c.Cell(0, col).toString(), first[col].toString());
        }
        // Every cell of the all-Null row comes back Null.
        EXPECT_FALSE(c.Cell(1, col).isValid()) << col;
    }
    const TDataPacketTable g = Table(groups);
    ASSERT_EQ(g.RowCount, 1);
    EXPECT_EQ(g.Cell(0, 1).toString(), QStringLiteral("客户"));
    EXPECT_TRUE(g.Cell(0, 2).isValid());  // "" is no Null
    const TDataPacketTable l = Table(links);
    ASSERT_EQ(l.RowCount, 1);
    // The link comes back as `GroupId`, `ContactorId`: 1 then 7.
    EXPECT_EQ(l.Cell(0, 0).toInt(), 1);
    EXPECT_EQ(l.Cell(0, 1).toInt(), 7);
}

TEST_F(MessagingServer, BroadcastsAreReceivedUntilTheyExpire) {
    // The administrator publishes them.
    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("管理员"), QStringLiteral("acc-a"));
    // The administrator signed in with the account password acc-a.
    IybRService& r = relay();
    QString error;
    // 24 hours after the pinned clock.
    const TDateTime tomorrow = EncodeDateTime(2024, 5, 18, 8, 0, 0);
    // An end date before the server clock is refused.
    EXPECT_FALSE(r.YBAddBroadcast(QStringLiteral("昨天的"), 0, EncodeDate(2024, 5, 16), error));
    EXPECT_EQ(error, QStringLiteral("截至时间不能早于当前时间！"));
    // A blank text and broadcast type 2 are refused; types 0 and 1 are accepted below.
    EXPECT_FALSE(r.YBAddBroadcast(QStringLiteral(" "), 0, tomorrow, error));
    EXPECT_FALSE(r.YBAddBroadcast(QStringLiteral("x"), 2, tomorrow, error));
    ASSERT_TRUE(r.YBAddBroadcast(QStringLiteral("明天截止"), 0, tomorrow, error));
    // A later clock, so the two broadcasts get different `CreateTime` values.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-05-17 09:00:00")}});
    ASSERT_TRUE(r.YBAddBroadcast(QStringLiteral("下周截止"), 1, EncodeDate(2024, 5, 24), error));

    QVariant data;
    ASSERT_TRUE(r.YBGetBroadcasts(data, error));
    const TDataPacketTable all = Table(data);
    EXPECT_EQ(FieldNames(all),
              (QStringList{QStringLiteral("Id"), QStringLiteral("Content"),
                           QStringLiteral("BroadcastType"), QStringLiteral("CreateTime"),
                           QStringLiteral("FinishTime")}));
    EXPECT_EQ(all.Fields[3].DataType, ftDateTime);
    EXPECT_EQ(all.Fields[4].DataType, ftDateTime);
    ASSERT_EQ(all.RowCount, 2);
    // Row 0 is the first broadcast, ending tomorrow at 08:00.
    EXPECT_EQ(all.Cell(0, 4).value<TDateTime>(), tomorrow);

    ASSERT_TRUE(r.YBReceiveBroadcasts(data, error));
    TDataPacketTable due = Table(data);
    EXPECT_EQ(FieldNames(due),
              (QStringList{QStringLiteral("Content"), QStringLiteral("CreateTime")}));
    ASSERT_EQ(due.RowCount, 2);
    EXPECT_EQ(due.Cell(0, 0).toString(), QStringLiteral("明天截止"));
    // `CreateTime` is the clock when the broadcast was added: 08:00.
    EXPECT_EQ(due.Cell(0, 1).value<TDateTime>(), EncodeDateTime(2024, 5, 17, 8, 0, 0));

    // One second past the first broadcast's end: only the second one is still received.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-05-18 08:00:01")}});
    ASSERT_TRUE(r.YBReceiveBroadcasts(data, error));
    due = Table(data);
    ASSERT_EQ(due.RowCount, 1);
    EXPECT_EQ(due.Cell(0, 0).toString(), QStringLiteral("下周截止"));

    // A filed customer receives its agent's customer broadcasts, not the internal ones.
    MakeAccount(QStringLiteral("13800000002"), QStringLiteral("acc-b"),
                QStringLiteral("13900000002"), QStringLiteral("pw-2"));
    // Files account 13800000002 as a customer of the signed-in account.
    ASSERT_TRUE(r.YBAddChildAccount(QStringLiteral("13800000002"), error));
    // The first broadcast becomes type 0 with a later end, so it is live again but internal.
    ASSERT_TRUE(r.YBModifyBroadcast(all.Cell(0, 0).toInt(), QStringLiteral("内部"), 0,
                                    EncodeDate(2024, 5, 30), error));
    // As the customer's administrator, only the type 1 broadcast is received.
    SignIn(QStringLiteral("13800000002"), {}, QStringLiteral("管理员"), QStringLiteral("acc-b"));
    ASSERT_TRUE(r.YBReceiveBroadcasts(data, error));
    due = Table(data);
    ASSERT_EQ(due.RowCount, 1);
    EXPECT_EQ(due.Cell(0, 0).toString(), QStringLiteral("下周截止"));
    // The customer cannot delete its agent's broadcast.
    EXPECT_FALSE(r.YBDeleteBroadcast(all.Cell(0, 0).toInt(), error));  // not its own
    EXPECT_EQ(error, QStringLiteral("广播不存在！"));
}

}  // namespace
}  // namespace yb
