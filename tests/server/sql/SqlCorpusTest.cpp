// Every SQL text the client sends, with sample values, on the seeded schema.
#include "SqlTestSupport.h"
#include "platform/win/Variants.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::EngineFixture;
using test::InsertValueRows;

// Wraps a text in single quotes and doubles any quote inside it, so a'b becomes 'a''b'. The copy
// is needed because replace changes its object in place.
QString Quoted(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The insert script of a string dataset: one statement per row, each followed by a GO line.
QString InsertScript(const QString& table, const QStringList& fields,
                     const QList<QStringList>& rows) {
    QString script;
    for (const auto& row : rows) {
        QStringList values;
        for (const auto& value : row)
            values.append(Quoted(value));
        // Each value passes through Quoted, and no blank separates )values(, matching the client's
        // text.
        script += QStringLiteral("insert into %1 (%2)values(%3) ")
                      .arg(table, fields.join(u','), values.join(u','));
        // A GO line follows each row, the last one included, so an empty list of rows gives an
        // empty script.
        script += QStringLiteral("\r\nGO\r\n");
    }
    return script;
}

// Turns rows of texts into rows of QVariant for InsertValueRows. Numbers such as "5" are therefore
// bound as texts.
QList<QVariantList> TextRows(const QList<QStringList>& rows) {
    QList<QVariantList> result;
    for (const auto& row : rows) {
        QVariantList values;
        for (const auto& value : row)
            values.append(value);
        result.append(values);
    }
    return result;
}

// One column of a result as texts.
QStringList Column(const SqlResultSet& result, QStringView name) {
    // ColumnIndex answers a negative index for a missing name. The EXPECT records that failure,
    // and row.value on an index out of range answers a default QVariant instead of reading outside
    // the row.
    const int index = result.ColumnIndex(name);
    EXPECT_GE(index, 0) << name.toString().toStdString();
    QStringList values;
    for (const auto& row : result.Rows)
        values.append(VarToStr(row.value(index)));
    return values;
}

class SqlCorpusTest : public ::testing::Test {
protected:
    EngineFixture f;

    // Q and D are shorthand for the fixture's Open and for DoSql on its engine.
    SqlResultSet Q(const QString& sql) { return f.Open(sql); }
    void D(const QString& sql) { f.Engine->DoSql(sql); }
    // Binds every cell as text and answers the new identities as InsertValueRows does.
    QString Insert(const QString& table, const QString& idField, const QStringList& fields,
                   const QList<QStringList>& rows) {
        return InsertValueRows(*f.Engine, table, idField, fields, TextRows(rows));
    }

    // Operator 5's address book: 张三 and 王五 in 同事, 李四 in no group; operator 6 has one
    // contact of its own.
    void SeedContacts() {
        const QStringList fields = {QStringLiteral("FullName"),   QStringLiteral("NickName"),
                                    QStringLiteral("Sex"),        QStringLiteral("Mobile"),
                                    QStringLiteral("Phone"),      QStringLiteral("Company"),
                                    QStringLiteral("Department"), QStringLiteral("Duty"),
                                    QStringLiteral("Birthday"),   QStringLiteral("OperId")};
        // The table starts empty, so the four contacts get identities 1 to 4, and the fourth
        // belongs to operator 6.
        EXPECT_EQ(Insert(QStringLiteral("sms_Contactor"), QStringLiteral("Id"), fields,
                         {{"张三", "", "男", "13900000001", "", "", "", "", "1980-01-02", "5"},
                          {"李四", "", "女", "13900000002", "", "", "", "", "", "5"},
                          {"王五", "", "", "13900000003", "", "", "", "", "", "5"},
                          {"别人", "", "", "13900000009", "", "", "", "", "", "6"}}),
                  u"1,2,3,4");
        // The first group gets Id 1.
        D(QStringLiteral(
            " Insert INTO sms_ContactorGroup    (FullName, OperId)  Values     ('同事', 5) "));
        // Links contacts 1 and 3 to group 1 in two batches, split at a GO line that ends in bare
        // CRs.
        D(
            QStringLiteral("   INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId)  "
                           "   VALUES (1, 1, 5) "
                           "\rGO\r   INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, "
                           "OperId)     VALUES (1, 3, 5) "));
    }
};

TEST_F(SqlCorpusTest, ContactTreeAndPickers) {
    SeedContacts();
    // Three spellings of the ungrouped-contacts query. Each must answer contact 2 alone, the only
    // contact of operator 5 without a link.
    const QStringList ungroupedMembers = {
        QStringLiteral(" SELECT c.Id,c.FullName,c.Mobile FROM (SELECT * from sms_Contactor where "
                       "OperId = 5) c Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE "
                       "OperId = 5) l On c.Id = l.ContactorId  Where l.ContactorId Is Null"),
        QStringLiteral(" SELECT c.Id,c.FullName,c.Mobile FROM (select * from sms_Contactor where "
                       "OperId = 5) c  Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE "
                       "OperId=5) l On c.Id = l.ContactorId Where l.ContactorId Is Null"),
        QStringLiteral(" SELECT c.FullName,c.Mobile, c.Id FROM (select * from sms_Contactor where "
                       "OperId=5) c  Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE "
                       "OperId=5) l On c.Id = l.ContactorId Where l.ContactorId Is Null"),
    };
    for (const auto& sql : ungroupedMembers) {
        EXPECT_EQ(Column(Q(sql), u"FullName"), QStringList{QStringLiteral("李四")})
            << sql.toStdString();
    }
    // Every form must answer contacts 1 and 3. The third has no operator filter, but all links
    // belong to group 1 of operator 5.
    const QStringList groupMembers = {
        QStringLiteral(
            " SELECT c.Id,c.FullName,c.Mobile FROM sms_Contactor c  INNER JOIN "
            "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=1 AND c.OperId=5 "),
        QStringLiteral(
            " SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c  INNER JOIN "
            "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=1 AND l.OperId=5 "),
        QStringLiteral(" SELECT c.* FROM sms_Contactor c  INNER JOIN sms_ContactorGroup_Link l ON "
                       "c.Id=l.ContactorId  WHERE l.GroupId=1 "),
    };
    for (const auto& sql : groupMembers) {
        // Sorted because the queries give no order.
        QStringList names = Column(Q(sql), u"FullName");
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}))
            << sql.toStdString();
    }
    // The count comes back as qint64.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT Count(c.Id) AS [Count] FROM sms_Contactor c  INNER JOIN "
              "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=1 AND c.OperId=5 "))
            .Rows[0][0],
        QVariant::fromValue<qint64>(2));
    // Column turns the count into the text "1".
    EXPECT_EQ(Column(Q(QStringLiteral(
                         " SELECT Count(1) AS [Count] FROM (select * from sms_Contactor where "
                         "OperId = 5) c  Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE "
                         "OperId=5) l On c.Id = l.ContactorId Where l.ContactorId Is Null")),
                     u"Count"),
              QStringList{QStringLiteral("1")});
    // The name filter of the tree.
    EXPECT_EQ(Q(QStringLiteral(" SELECT Count(c.Id) AS [Count] FROM sms_Contactor c  INNER JOIN "
                               "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=1 "
                               "AND c.OperId=5 AND c.FullName Like '%张%'"))
                  .Rows[0][0]
                  .toInt(),
              1);
    // Only contact 1 matches the name filter inside the group.
    EXPECT_EQ(
        Column(Q(QStringLiteral(" SELECT c.Id,c.FullName,c.Mobile FROM sms_Contactor c  INNER JOIN "
                                "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE "
                                "l.GroupId=1 AND c.OperId=5 AND c.FullName Like '%张%'")),
               u"Mobile"),
        QStringList{QStringLiteral("13900000001")});
    // With the name filter inside its subquery, the ungrouped count finds contact 2.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT Count(1) AS [Count] FROM (select * from sms_Contactor where OperId = 5 and "
              "FullName Like '%李%') c  Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE "
              "OperId=5) l On c.Id = l.ContactorId Where l.ContactorId Is Null"))
            .Rows[0][0]
            .toInt(),
        1);
    // Contact 1 matches the filter but is linked to a group, so the ungrouped query answers
    // nothing.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT c.Id,c.FullName,c.Mobile FROM (select * from sms_Contactor where OperId = 5 "
              "and FullName Like '%张%') c  Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE "
              "OperId=5) l On c.Id = l.ContactorId Where l.ContactorId Is Null"))
            .Rows.size(),
        0);
    // Receiver picker.
    EXPECT_EQ(
        Column(Q(QStringLiteral(" SELECT Id, FullName FROM sms_ContactorGroup WHERE OperId=5 ")),
               u"FullName"),
        QStringList{QStringLiteral("同事")});
    // Three contacts of operator 5, with operator 6's contact left out.
    EXPECT_EQ(
        Q(QStringLiteral(" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c WHERE OperId=5 "))
            .Rows.size(),
        3);
    EXPECT_EQ(Column(Q(QStringLiteral(" SELECT c.FullName, c.Mobile, c.Id FROM sms_Contactor c  "
                                      "WHERE c.OperId=5 AND c.FullName like '%王%' ")),
                     u"FullName"),
              QStringList{QStringLiteral("王五")});
    // SELECT * on the group table answers its four columns.
    EXPECT_EQ(Q(QStringLiteral(" SELECT * FROM sms_ContactorGroup WHERE OperId=5 ")).Columns.size(),
              4);
    // The server wrote these answers in one pass, equal to the general path (see Open).
    EXPECT_GT(f.OnePassReads, 0);
}

TEST_F(SqlCorpusTest, AddressBookEditorsAndGroupManager) {
    SeedContacts();
    // Identity order gives contacts 1, 2 and 3. Contact 4 is operator 6's.
    EXPECT_EQ(
        Column(Q(QStringLiteral(" SELECT c.* FROM sms_Contactor c WHERE OperId=5 ORDER BY Id")),
               u"Id"),
        (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    const SqlResultSet one =
        Q(QStringLiteral(" SELECT * FROM sms_Contactor WHERE Id=1 AND OperId=5 "));
    ASSERT_EQ(one.Rows.size(), 1);
    // The birthday text comes back as it was stored.
    EXPECT_EQ(Column(one, u"Birthday"), QStringList{QStringLiteral("1980-01-02")});
    // Contact 1 belongs to group 1 only.
    EXPECT_EQ(Column(Q(QStringLiteral(" SELECT g.Id, g.FullName  FROM sms_ContactorGroup g  INNER "
                                      "JOIN sms_ContactorGroup_Link l    ON g.Id=l.GroupId  WHERE "
                                      "g.OperId=5 AND l.ContactorId=1 ")),
                     u"FullName"),
              QStringList{QStringLiteral("同事")});
    // Rows stored before operators existed get the current operator.
    D(QStringLiteral(
        "insert into sms_Contactor (FullName, Mobile) values ('旧', '1') \rGO\r insert into "
        "sms_Contactor (FullName, Mobile, OperId) values ('零', '2', 0)"));
    D(QStringLiteral(
        " UPDATE sms_Contactor SET OperId=5 WHERE (OperId IS NULL) OR (OperId=0) \rGO\r UPDATE "
        "sms_ContactorGroup SET OperId=5 WHERE (OperId IS NULL) OR (OperId=0) \rGO\r UPDATE "
        "sms_ContactorGroup_Link SET OperId=5 WHERE (OperId IS NULL) OR (OperId=0) "));
    // Three seeded contacts plus the two updated rows make five.
    EXPECT_EQ(Q(QStringLiteral(" SELECT c.* FROM sms_Contactor c WHERE OperId=5 ORDER BY Id"))
                  .Rows.size(),
              5);
    // Same name / same mobile checks exclude the contact itself.
    EXPECT_EQ(Q(QStringLiteral(
                    " SELECT 1 FROM sms_Contactor WHERE OperId=5 AND FullName='张三' AND Id<>1 "))
                  .Rows.size(),
              0);
    // Excluding a different contact finds contact 1.
    EXPECT_EQ(Q(QStringLiteral(
                    " SELECT 1 FROM sms_Contactor WHERE OperId=5 AND FullName='张三' AND Id<>2 "))
                  .Rows.size(),
              1);
    // Contact 2 holds this mobile and is not excluded.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT 1 FROM sms_Contactor WHERE OperId=5 AND Mobile='13900000002' AND Id<>1 "))
            .Rows.size(),
        1);
    EXPECT_EQ(Q(QStringLiteral(" SELECT 1 FROM sms_Contactor WHERE OperId=5 AND FullName='张三'"))
                  .Rows.size(),
              1);
    EXPECT_EQ(
        Q(QStringLiteral(" SELECT 1 FROM sms_Contactor WHERE OperId=5 AND Mobile='13900000003'"))
            .Rows.size(),
        1);
    // Updating a contact rewrites its memberships.
    D(QStringLiteral(
        " Update sms_Contactor SET    FullName='张三丰', NickName='', Sex='男', "
        "Mobile='13900000001', Phone='',    Company='', Department='', Duty='', Birthday=''  WHERE "
        "Id=1 \rGO\r DELETE FROM sms_ContactorGroup_Link WHERE ContactorId=1 "
        "\rGO\r   INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId)     VALUES "
        "(1, 1, 5) "));
    // Group 1 again holds contacts 1 and 3.
    EXPECT_EQ(
        Q(QStringLiteral(" SELECT c.* FROM sms_Contactor c  INNER JOIN sms_ContactorGroup_Link l "
                         "ON c.Id=l.ContactorId  WHERE l.GroupId=1 "))
            .Rows.size(),
        2);
    // A new contact without groups sends an empty batch.
    D(QString());
    D(
        QStringLiteral(" INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId)     "
                       "VALUES (1, 2, 5) "));
    // Group manager.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT 1 FROM sms_ContactorGroup WHERE OperId=5 AND FullName='同事 ' AND Id<>0 "))
            .Rows.size(),
        1);
    D(QStringLiteral(" Update sms_ContactorGroup SET    FullName='朋友'  WHERE Id=1 "));
    // The left join gives contact 2's membership in each group. Contact 2 was linked to group 1
    // just above.
    const SqlResultSet membership =
        Q(QStringLiteral(" SELECT g.Id, g.FullName, l.GroupId  FROM sms_ContactorGroup g  LEFT "
                         "JOIN   (SELECT * FROM sms_ContactorGroup_Link WHERE OperId=5 AND "
                         "ContactorId=2) l  ON g.Id=l.GroupId WHERE g.OperId=5"));
    EXPECT_EQ(Column(membership, u"GroupId"), QStringList{QStringLiteral("1")});
    D(QStringLiteral(" DELETE FROM sms_ContactorGroup_Link WHERE GroupId=1 AND ContactorId=2"));
    // Once the link is gone, the joined GroupId is Null.
    EXPECT_TRUE(VarIsNull(
        Q(QStringLiteral(" SELECT g.Id, g.FullName, l.GroupId  FROM sms_ContactorGroup g  LEFT "
                         "JOIN   (SELECT * FROM sms_ContactorGroup_Link WHERE OperId=5 AND "
                         "ContactorId=2) l  ON g.Id=l.GroupId WHERE g.OperId=5"))
            .Rows[0][2]));
    // Deletes contact 3 and its links in one call.
    D(
        QStringLiteral(" DELETE FROM sms_Contactor WHERE Id=3 AND OperId=5 \rGO\r DELETE FROM "
                       "sms_ContactorGroup_Link WHERE ContactorId=3 AND OperId=5 "));
    // Contact 1 is the only member of group 1 left.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT Count(c.Id) AS [Count] FROM sms_Contactor c  INNER JOIN "
              "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=1 AND c.OperId=5 "))
            .Rows[0][0]
            .toInt(),
        1);
    // Deletes group 1 together with its links, which leaves the link table empty.
    D(
        QStringLiteral(" DELETE FROM sms_ContactorGroup WHERE Id=1 \rGO\r DELETE FROM "
                       "sms_ContactorGroup_Link WHERE GroupId=1 "));
    EXPECT_EQ(f.Count(QStringLiteral("sms_ContactorGroup_Link")), 0);
    // Save-to-address-book of the send window.
    D(
        QStringLiteral(" INSERT INTO sms_Contactor (FullName, NickName, Mobile, OperId)     VALUES "
                       "('O''Brien', '', '13900000008', 5) "));
    // The name differs in case from the stored one and has its quote doubled. It is still found
    // because name checks ignore case.
    EXPECT_EQ(
        Q(QStringLiteral(" SELECT 1 FROM sms_Contactor WHERE OperId=5 AND FullName='o''brien'"))
            .Rows.size(),
        1);
}

TEST_F(SqlCorpusTest, UploadDownloadAndImport) {
    SeedContacts();
    const SqlResultSet contacts =
        Q(QStringLiteral(" SELECT Id,FullName,NickName,Sex,Mobile,Phone,Company, "
                         "Department,Duty,Birthday,Comment FROM sms_Contactor  WHERE OperId=5 "));
    // The upload reads eleven columns of the three contacts that belong to operator 5.
    EXPECT_EQ(contacts.Columns.size(), 11);
    EXPECT_EQ(contacts.Rows.size(), 3);
    EXPECT_EQ(
        Q(QStringLiteral(" SELECT Id,FullName,Comment FROM sms_ContactorGroup  WHERE OperId=5 "))
            .Rows.size(),
        1);
    EXPECT_EQ(Q(QStringLiteral(
                    " SELECT GroupId,ContactorId FROM sms_ContactorGroup_Link  WHERE OperId=5 "))
                  .Rows.size(),
              2);
    // OperID is written in a different case from the schema's OperId and still names the column.
    EXPECT_EQ(Q(QStringLiteral("select Id,Mobile from sms_Contactor where OperID = 5")).Rows.size(),
              3);
    EXPECT_EQ(
        Q(QStringLiteral("select Id,FullName,Comment from sms_ContactorGroup where OperId = 5"))
            .Rows.size(),
        1);
    EXPECT_EQ(
        Q(QStringLiteral(
              "select GroupId,ContactorId,OperId from sms_ContactorGroup_Link where OperId = 5"))
            .Columns.size(),
        3);
    // The merge inserts new contacts, groups and links.
    EXPECT_EQ(Insert(QStringLiteral("sms_Contactor"), QStringLiteral("Id"),
                     {"FullName", "NickName", "Sex", "Mobile", "Phone", "Company", "Department",
                      "Duty", "Birthday", "Comment", "OperId"},
                     {{"新人", "", "", "13900000004", "", "", "", "", "", "", "5"},
                      {"新人二", "", "", "13900000005", "", "", "", "", "", "", "5"}}),
              u"5,6");
    // The new group gets Id 2 after the seeded group 1.
    EXPECT_EQ(Insert(QStringLiteral("sms_ContactorGroup"), QStringLiteral("Id"),
                     {"FullName", "Comment", "OperId"}, {{"客户", "", "5"}}),
              u"2");
    // The link table is given no id field, so the answer is empty.
    EXPECT_EQ(Insert(QStringLiteral("sms_ContactorGroup_Link"), QString(),
                     {"GroupId", "ContactorId", "OperId"}, {{"2", "5", "5"}, {"2", "6", "5"}}),
              u"");
    // Both new contacts are members of group 2.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT Count(c.Id) AS [Count] FROM sms_Contactor c  INNER JOIN "
              "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=2 AND c.OperId=5 "))
            .Rows[0][0]
            .toInt(),
        2);
    // Import wizard.
    EXPECT_EQ(
        Q(QStringLiteral(
              "select FullName,NickName,Sex,Mobile,Phone,Birthday,Company,Department,Duty,Comment "
              "from sms_Contactor where OperId = 5"))
            .Columns.size(),
        10);
    // Groups 1 and 2, in identity order.
    EXPECT_EQ(
        Column(Q(QStringLiteral(
                   "Select Id,FullName from sms_ContactorGroup where OperId = 5 order by Id")),
               u"Id"),
        (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(SqlCorpusTest, TemplatesAndRecentLog) {
    // The first template type gets TypeId 1, and the first template gets TemplateId 1.
    EXPECT_EQ(Insert(QStringLiteral("sms_Template_Type"), QStringLiteral("TypeId"), {"TypeName"},
                     {{"节日"}}),
              u"1");
    EXPECT_EQ(Insert(QStringLiteral("sms_Template"), QStringLiteral("TemplateId"),
                     {"TypeId", "Content"}, {{"1", "新年快乐"}}),
              u"1");
    const SqlResultSet types =
        Q(QStringLiteral(" SELECT TypeId AS Id, TypeName AS Name FROM sms_Template_Type "));
    EXPECT_EQ(Column(types, u"Name"), QStringList{QStringLiteral("节日")});
    D(QStringLiteral(" UPDATE sms_Template SET TypeId=1,Content='春节快乐' WHERE TemplateId=1 "));
    // The + '' form reads the updated content back unchanged.
    EXPECT_EQ(Column(Q(QStringLiteral(" SELECT TemplateId AS Id, TypeId, Content + '' AS Content "
                                      "FROM sms_Template  WHERE TypeId = 1 ")),
                     u"Content"),
              QStringList{QStringLiteral("春节快乐")});
    D(QStringLiteral(" UPDATE sms_Template_Type SET TypeName='节假日' WHERE TypeId=1 "));
    D(QStringLiteral(" DELETE FROM sms_Template WHERE TemplateId=1 "));
    // A new template under type 1, so the next call has a template to delete along with its type.
    Insert(QStringLiteral("sms_Template"), QStringLiteral("TemplateId"), {"TypeId", "Content"},
           {{"1", "x"}});
    // Deletes the type and its templates in one call, which leaves both tables empty.
    D(
        QStringLiteral(" DELETE FROM sms_Template_Type WHERE TypeId=1 \rGO\r DELETE FROM "
                       "sms_Template WHERE TypeId=1 "));
    EXPECT_EQ(
        f.Count(QStringLiteral("sms_Template")) + f.Count(QStringLiteral("sms_Template_Type")), 0);

    // The recent-message log of one operator.
    EXPECT_EQ(Insert(QStringLiteral("Sms_Logs"), QString(),
                     {"Mobile", "Content", "SendTime", "Type", "OperID"},
                     {{"13900000001", "你好", "2024-05-17 10:00:00", "1", "5"},
                      {"13900000002", "收到", "2024-05-17", "0", "5"},
                      {"13900000003", "别人的", "2024-05-17", "0", "6"}}),
              u"");
    // OperID is compared with the text '5'. The expected order is the order of insertion.
    const SqlResultSet log = Q(QStringLiteral(
        "Select Mobile,Content,SendTime,Type,OperID from Sms_Logs where OperID = '5'"));
    EXPECT_EQ(Column(log, u"Content"),
              (QStringList{QStringLiteral("你好"), QStringLiteral("收到")}));
    // Each operator's rows are deleted by the operator's key, spelled once as OperID and once as
    // OperId, leaving the table empty.
    D(QStringLiteral("Delete from Sms_Logs where OperID = '5'"));
    D(QStringLiteral("delete from Sms_Logs where OperId = '6'"));
    EXPECT_EQ(f.Count(QStringLiteral("Sms_Logs")), 0);
}

TEST_F(SqlCorpusTest, HistoryPickupAndStatistics) {
    // Four received rows: operator 5's new one (State 1), operator 5's read one from a day earlier
    // (State 100), an unowned one and operator 6's. Two rows sent by operator 5 follow, one dated
    // in the previous month.
    D(QStringLiteral(
        "insert into Sms_ReceiveLog (PhoneNo,RecSTime,Content,State,OperID,SmsType) values "
        "('13900000001','2024-05-17 09:00:00','新的',1,'5',1),"
        "('13900000002','2024-05-16 09:00:00','读过',100,'5',1),"
        "('13900000003','2024-05-17 09:30:00','无主',1,'',1),"
        "('13900000004','2024-05-17 09:40:00','别人',1,'6',1) \rGO\r "
        "insert into sms_log (MOBIL,Content,SendTime,OperID) values "
        "('13900000001','发出','2024-05-17 08:00:00','5'),"
        "('13900000001','早了','2024-04-30 23:59:59','5')"));
    const QString filter = QStringLiteral(" and OperId='5' ");
    // Pickup lists unread rows (State 1) in ascending time, and %1 adds the operator filter.
    const QString pickup = QStringLiteral(
        " select id as LogID,'acc' as Receive,PhoneNo as Sender,  RecSTime as SendTime,Content,2 "
        "as issend,State,OperID from Sms_ReceiveLog s  where s.Deleted = 0 and SmsType = 1 and "
        "State = 1 %1 order by RecSTime ");
    // Only operator 5's unread row matches.
    EXPECT_EQ(Column(Q(pickup.arg(filter)), u"Content"), QStringList{QStringLiteral("新的")});
    const QString adminFilter = QStringLiteral(" and (OperId='5' or OperId='') ");
    // The administrator's filter adds the unowned row, giving ids 1 and 3.
    EXPECT_EQ(Column(Q(pickup.arg(adminFilter)), u"LogID"),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    // Descending time puts the unowned row, at 09:30, first.
    EXPECT_EQ(
        Q(QStringLiteral(" select id as LogID,'acc' as Receive,PhoneNo as Sender,  RecSTime as "
                         "SendTime,Content,2 as issend,State,OperID from Sms_ReceiveLog s  where "
                         "s.Deleted = 0 and SmsType = 1 and State = 1 %1 order by RecSTime desc")
              .arg(adminFilter))
            .Rows[0][0]
            .toInt(),
        3);
    // Marks row 1 as read through the bracketed name [ID].
    D(QStringLiteral("update Sms_ReceiveLog set State = 100 where [ID] in (1)"));

    // Joins read received rows and sent rows of one month with Union All. arg fills both %1
    // places, and the order by applies to the whole union, using the SendTime alias of the first
    // select.
    const QString history =
        QStringLiteral(
            " select id as LogID,'acc' as Receive,PhoneNo as Sender,RecSTime as SendTime,  "
            "Content,2 as issend,State,OperID from Sms_ReceiveLog s  where s.Deleted = 0 and "
            "SmsType = 1 and State = 100 and  Left(RecSTime,10) >= '2024-05-01'  and "
            "Left(RecSTime,10) <= '2024-05-31' %1 ") +
        QStringLiteral(" Union All ") +
        QStringLiteral(
            "select LogID,MOBIL as Receive,'acc' as Sender, SendTime, Content,1 as issend,  0 as "
            "State,OperID from sms_log s  where s.Deleted = 0 and Left(SendTime,10) >= "
            "'2024-05-01'  and Left(SendTime,10) <= '2024-05-31' %1 order by SendTime desc ");
    // Latest first: received row 1 (now read), the row sent an hour earlier, then received row 2
    // from the day before. The sent row of the previous month falls outside the range.
    const SqlResultSet rows = Q(history.arg(filter));
    EXPECT_EQ(Column(rows, u"Content"), (QStringList{QStringLiteral("新的"), QStringLiteral("发出"),
                                                     QStringLiteral("读过")}));
    // issend tells the halves apart: 2 for received rows, 1 for sent rows.
    EXPECT_EQ(Column(rows, u"issend"),
              (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(rows.Columns.size(), 8);
    // Deleted flags on received row 2 and sent row 1 take them out of the history, leaving row 1
    // alone.
    D(QStringLiteral("update Sms_ReceiveLog set State = 100 where [ID] in (1,2) "));
    D(QStringLiteral("update Sms_ReceiveLog set Deleted = 1 where ID = 2"));
    D(QStringLiteral("update sms_log set Deleted = 1 where LogID = 1"));
    EXPECT_EQ(Column(Q(history.arg(filter)), u"Content"), QStringList{QStringLiteral("新的")});

    // The range spans both months, so operator 5's two sent rows are counted, and 'acc' is
    // returned as a literal column.
    const SqlResultSet stat = Q(QStringLiteral(
        "select 'acc' as fullname,count(1) as cnt from sms_log a  where Left(SendTime,10) >= "
        "'2024-04-01' and  Left(SendTime,10) <= '2024-05-31' and OperID = '5'"));
    EXPECT_EQ(Column(stat, u"fullname"), QStringList{QStringLiteral("acc")});
    EXPECT_EQ(Column(stat, u"cnt"), QStringList{QStringLiteral("2")});
    // Clearing the operator's history.
    D(QStringLiteral("delete from sms_log where OperId='5'"));
    // Rows 1 and 2 belong to operator 5. The unowned row and operator 6's row remain, making two.
    D(QStringLiteral("delete from Sms_ReceiveLog where OperId='5'"));
    EXPECT_EQ(f.Count(QStringLiteral("sms_log")), 0);
    EXPECT_EQ(f.Count(QStringLiteral("Sms_ReceiveLog")), 2);
}

TEST_F(SqlCorpusTest, BusinessReportRules) {
    // The CodeId of a seeded code, for the rule's CodeId.
    const SqlResultSet key =
        Q(QStringLiteral(" SELECT CodeId FROM sms_QueryCode_Set WHERE QryCode='DRJYBG' "));
    ASSERT_EQ(key.Rows.size(), 1);
    const qint64 codeId = key.Rows[0][0].toLongLong();
    // The table is empty, so the new rule gets RuleId 1.
    const QString ruleId =
        Insert(QStringLiteral("sms_SetSendRule"), QStringLiteral("RuleId"),
               {"RuleName", "CodeId", "Phones", "QryParam", "BeginDate", "EndDate", "TimeMode",
                "Interval", "Weeks", "SendTime", "Names", "CustomQueryCode", "Enabled"},
               {{"未命名", QString::number(codeId), "13900000001", "", "2007-01-01", "3999-12-31",
                 "1", "0", "1,2,3", "08:00", "张三", "JR", "1"}});
    EXPECT_EQ(ruleId, u"1");
    // Interval, Names and Enabled are read through bracketed names.
    const SqlResultSet rules =
        Q(QStringLiteral(" SELECT r.RuleId,r.RuleName,r.CodeId,r.Phones,r.QryParam,   "
                         "r.TimeMode,r.[Interval],r.Weeks,r.SendTime,r.[Names],r.CustomQueryCode,r."
                         "[Enabled]  FROM sms_SetSendRule r WHERE r.CodeId=%1 ")
              .arg(codeId));
    ASSERT_EQ(rules.Rows.size(), 1);
    EXPECT_EQ(Column(rules, u"Enabled"), QStringList{QStringLiteral("1")});
    // Interval was bound as a text and is typed Integer from its declared type.
    EXPECT_EQ(rules.Columns[rules.ColumnIndex(u"Interval")].Type, SqlFieldType::Integer);
    D(
        QStringLiteral(" UPDATE sms_SetSendRule SET   Phones='13900000002',QryParam='',  "
                       "TimeMode=2,[Interval]=30,Weeks='',SendTime='09:00',   "
                       "[Names]='李四',CustomQueryCode='JR',[Enabled]=0,[CurrSend]='',[SendCount]="
                       "0  WHERE  RuleId=1 "));
    EXPECT_EQ(Column(Q(QStringLiteral(
                           " SELECT r.RuleId,r.RuleName,r.CodeId,r.Phones,r.QryParam,   "
                           "r.TimeMode,r.[Interval],r.Weeks,r.SendTime,r.[Names],r.CustomQueryCode,"
                           "r.[Enabled]  FROM sms_SetSendRule r WHERE r.CodeId=%1 ")
                           .arg(codeId)),
                     u"Names"),
              QStringList{QStringLiteral("李四")});
    // 'JR' is not one of the seeded codes.
    EXPECT_EQ(
        Q(QStringLiteral(" SELECT top 1 1 FROM sms_QueryCode_Set WHERE QryCode='JR' ")).Rows.size(),
        0);
    // The lower-case code still finds the seeded KCCX.
    EXPECT_EQ(Q(QStringLiteral(" SELECT top 1 1 FROM sms_QueryCode_Set WHERE QryCode='kccx' "))
                  .Rows.size(),
              1);
    // The stored 'JR' matches 'jr ' because case and trailing blanks are ignored. RuleId<>2
    // excludes nothing.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT top 1 1 FROM sms_SetSendRule WHERE CustomQueryCode='jr ' AND RuleId<>2 "))
            .Rows.size(),
        1);
    // Excluding rule 1 itself leaves no other rule using 'JR'.
    EXPECT_EQ(
        Q(QStringLiteral(
              " SELECT top 1 1 FROM sms_SetSendRule WHERE CustomQueryCode='JR' AND RuleId<>1 "))
            .Rows.size(),
        0);
    D(QStringLiteral(" DELETE FROM sms_SetSendRule WHERE RuleId=1 "));
    EXPECT_EQ(f.Count(QStringLiteral("sms_SetSendRule")), 0);
}

TEST_F(SqlCorpusTest, GeneralReportRules) {
    // The five codes the general list leaves out. They are the first five by CodeId in the seed.
    const QString codes = QStringLiteral("'DRJYBG','DZJYBG','DYJYBG','XJYH','ZYSPBG'");
    const qint64 kccx =
        Q(QStringLiteral(" SELECT CodeId FROM sms_QueryCode_Set WHERE QryCode='KCCX' "))
            .Rows[0][0]
            .toLongLong();
    const qint64 drjybg =
        Q(QStringLiteral(" SELECT CodeId FROM sms_QueryCode_Set WHERE QryCode='DRJYBG' "))
            .Rows[0][0]
            .toLongLong();
    // Rule template: %1 is a quoted name and %2 a CodeId. Each chained arg fills the
    // lowest-numbered place left open.
    const QString insert = QStringLiteral(
        " INSERT INTO Sms_SetSendRule([RuleName],[CodeID],[Phones],   "
        "[QryParam],[BeginDate],[EndDate],[SendTime],[TimeMode],[Interval],   "
        "[Weeks],[CustomQueryCode],[Enabled],[Names])  VALUES    "
        "(%1,%2,'13900000001','0101','2024-01-01','2024-12-31','08:00',1,0,'','',1,'张三') ");
    // Rule 1 uses KCCX, and rule 2 uses one of the excluded codes.
    D(insert.arg(QStringLiteral("'库存日报'")).arg(kccx));
    D(insert.arg(QStringLiteral("'内置'")).arg(drjybg));
    // The general list joins each rule's code name and leaves out the excluded codes, so only rule
    // 1 is listed.
    const SqlResultSet list =
        Q(QStringLiteral(
              "select RuleID,RuleName,code.QRYNAME as QRYNAME,Phones,SendCount, "
              "CustomQueryCode,Enabled from Sms_SetSendRule send left join  sms_QueryCode_Set code "
              "on send.codeid = code.codeid  where QryCode not in (%1) order by RuleID")
              .arg(codes));
    EXPECT_EQ(Column(list, u"RuleName"), QStringList{QStringLiteral("库存日报")});
    EXPECT_EQ(Column(list, u"QRYNAME"), QStringList{QStringLiteral("库存查询")});
    const SqlResultSet rule = Q(QStringLiteral(
        "select RuleName,code.QryCode, code.QRYNAME "
        ",send.[Names],Phones,QryParam,BeginDate,EndDate,SendTime, "
        "TimeMode,[Interval],[Weeks],send.codeid,CustomQueryCode,[Enabled] from Sms_SetSendRule "
        "send left join  sms_QueryCode_Set code on send.codeid = code.codeid where ruleid = 1"));
    // The left join carries the code text of rule 1.
    EXPECT_EQ(Column(rule, u"QryCode"), QStringList{QStringLiteral("KCCX")});
    D(QStringLiteral(
          " UPDATE Sms_SetSendRule SET [RuleName]='库存周报',[CodeID]=%1,[Phones]='13900000002',   "
          "[QryParam]='0102',[BeginDate]='2024-01-01',[EndDate]='2024-12-31',[SendTime]='09:00',   "
          "[TimeMode]=2,[CurrSend]='',[SendCount]=0,[Interval]=7,   "
          "[weeks]='1',[CustomQueryCode]='',[Enabled]=1,[Names]='李四'  WHERE [RuleID]=1 ")
          .arg(kccx));
    // The procedure name is taken from the seed, not written into the test.
    const SqlResultSet proc =
        Q(QStringLiteral(" SELECT PROCNAME FROM SMS_QUERYCODE_SET WHERE QRYCODE = 'KCCX'"));
    ASSERT_EQ(proc.Rows.size(), 1);
    const QString procName = proc.Rows[0][0].toString();
    // The DECLARE, EXEC and OUTPUT form goes through f.Trl, with statements separated by bare CRs.
    // The relay test shows DoSql and Open refusing this form.
    const SqlResultSet test =
        f.Trl(QStringLiteral(" DECLARE @VALUE VARCHAR(500) \r SELECT @VALUE = '0102' \r EXEC %1 "
                             "@VALUE OUTPUT \r SELECT '%1',@VALUE ")
                  .arg(procName));
    ASSERT_EQ(test.Rows.size(), 1);
    // The procedure's output value must come back as a non-empty text.
    EXPECT_FALSE(test.Rows[0][1].toString().isEmpty());
    // Two plans for rule 1, one with State 0 and one with State 1.
    D(
        QStringLiteral("insert into Sms_SendPlan (RuleId, State) values (1, 0) \rGO\r insert into "
                       "Sms_SendPlan (RuleId, State) values (1, 1)"));
    // Deleting the rule takes its State 0 plans with it. The State 1 plan stays, and rule 2 is
    // untouched.
    D(
        QStringLiteral("delete from Sms_SetSendRule where Ruleid = 1\rGO\r delete from "
                       "Sms_SendPlan where State = 0 and Ruleid = 1"));
    EXPECT_EQ(f.Count(QStringLiteral("Sms_SendPlan")), 1);
    EXPECT_EQ(f.Count(QStringLiteral("Sms_SetSendRule")), 1);
}

TEST_F(SqlCorpusTest, AlarmNoticesAndFollowUp) {
    // This seeded definition holds two parameters.
    const SqlResultSet define =
        Q(QStringLiteral(" SELECT Id FROM sms_IMDefine WHERE IMName = '应收额度超限报警' "));
    ASSERT_EQ(define.Rows.size(), 1);
    const qint64 defineId = define.Rows[0][0].toLongLong();
    const QStringList params =
        Column(Q(QStringLiteral(" SELECT Id FROM sms_IMDefineParam WHERE DefineId = %1 ORDER BY Id")
                     .arg(defineId)),
               u"Id");
    ASSERT_EQ(params.size(), 2);
    // The first instance gets ID 1, and its two parameter rows get IDs 1 and 2.
    const QString instance =
        Insert(QStringLiteral("sms_IMInstance"), QStringLiteral("ID"),
               {"Name", "DefineID", "Names", "Phones", "State"},
               {{"未命名", QString::number(defineId), "张三", "13900000001", "1"}});
    EXPECT_EQ(instance, u"1");
    EXPECT_EQ(Insert(QStringLiteral("sms_IMInstanceParam"), QStringLiteral("ID"),
                     {"InstanceID", "DefineParamId", "ParamValue", "ParamValueText"},
                     {{instance, params[0], "0101", "上海华联"}}),
              u"1");
    EXPECT_EQ(Insert(QStringLiteral("sms_IMInstanceParam"), QStringLiteral("ID"),
                     {"InstanceID", "DefineParamId", "ParamValue", "ParamValueText"},
                     {{instance, params[1], "50000", "50000"}}),
              u"2");
    EXPECT_EQ(
        Column(Q(QStringLiteral(
                     " SELECT Id,Phones,State,[Names] FROM sms_IMInstance WHERE DefineId = %1 ")
                     .arg(defineId)),
               u"Names"),
        QStringList{QStringLiteral("张三")});
    // The update writes new names and phones and sets State to 0.
    D(QStringLiteral("Update sms_IMInstance Set DefineID=%1, [Names]='李四', Phones='13900000002', "
                     "State = 0 Where ID=1")
          .arg(defineId));
    D(QStringLiteral(
        "Update sms_IMInstanceParam Set ParamValue='60000', ParamValueText='60000' Where ID=2 "));
    // Ordered by definition parameter: the first value is as inserted, and the second holds the
    // updated 60000.
    const SqlResultSet values =
        Q(QStringLiteral("SELECT Id,DefineParamId,ParamValue,ParamValueText   FROM "
                         "sms_IMInstanceParam  WHERE InstanceID = 1  ORDER BY DefineParamId"));
    EXPECT_EQ(Column(values, u"ParamValueText"),
              (QStringList{QStringLiteral("上海华联"), QStringLiteral("60000")}));
    // Parameters are deleted before their instance, leaving both tables empty.
    D(QStringLiteral("Delete From sms_IMInstanceParam Where InstanceID = 1"));
    D(QStringLiteral("Delete From sms_IMInstance Where ID = 1"));
    EXPECT_EQ(
        f.Count(QStringLiteral("sms_IMInstance")) + f.Count(QStringLiteral("sms_IMInstanceParam")),
        0);

    // The sale follow-up notice.
    EXPECT_TRUE(Q(QStringLiteral(" SELECT Code,NotifyName,Phones,[Names],Content,State FROM "
                                 "sms_IMNotify WHERE Code = 'XSCJKFHF'"))
                    .Rows.isEmpty());
    // The notice is keyed by its Code, so the insert answers that code.
    EXPECT_EQ(
        Insert(QStringLiteral("sms_IMNotify"), QStringLiteral("Code"),
               {"Code", "NotifyName", "ProcName", "Names", "Phones", "Content", "State"},
               {{"XSCJKFHF", "销售成交客户回访", "YB_SalePartnerNotify", "", "", "感谢惠顾", "1"}}),
        u"XSCJKFHF");
    D(QStringLiteral(
        "Update sms_IMNotify Set [Names]='北京远方',Phones='13900000003',Content='谢谢',State=0 "
        "Where Code = 'XSCJKFHF'"));
    const SqlResultSet notice =
        Q(QStringLiteral(" SELECT Code,NotifyName,Phones,[Names],Content,State FROM sms_IMNotify "
                         "WHERE Code = 'XSCJKFHF'"));
    EXPECT_EQ(Column(notice, u"Content"), QStringList{QStringLiteral("谢谢")});
    EXPECT_EQ(Column(notice, u"State"), QStringList{QStringLiteral("0")});
}

TEST_F(SqlCorpusTest, QueryCodesGroupsAndLog) {
    // The query-code list reads five columns.
    EXPECT_EQ(Q(QStringLiteral("SELECT QRYCODE, QRYNAME, PARAMS, STATE, CONTENT FROM "
                               "SMS_QUERYCODE_SET ORDER BY CODEID"))
                  .Columns.size(),
              5);
    // Disabling KCCX must leave exactly one code with STATE 0.
    D(QStringLiteral("UPDATE SMS_QUERYCODE_SET SET STATE = 0 WHERE QRYCODE = 'KCCX'"));
    EXPECT_EQ(Column(Q(QStringLiteral("SELECT QRYCODE, QRYNAME, PARAMS, STATE, CONTENT FROM "
                                      "SMS_QUERYCODE_SET ORDER BY CODEID")),
                     u"STATE")
                  .count(QStringLiteral("0")),
              1);
    D(QStringLiteral("UPDATE SMS_QUERYCODE_SET SET STATE = 1 WHERE QRYCODE = 'KCCX'"));
    // Replaces KCCX's mobile list in one call: the delete, a GO line, then one insert per row.
    D(QStringLiteral("DELETE FROM SMS_CODEMOBIL_SET WHERE QRYCODE = 'KCCX'") +
      QStringLiteral("\rGO\r") +
      InsertScript(QStringLiteral("SMS_CODEMOBIL_SET"), {"QryCode", "Mobil"},
                   {{"KCCX", "13900000001"}, {"KCCX", "13900000002"}}));

    // Code groups.
    const QString gid =
        Insert(QStringLiteral("SMS_GROUPNAME_SET"), QStringLiteral("Id"), {"GName"}, {{"老板"}});
    // The first code group gets Id 1.
    EXPECT_EQ(gid, u"1");
    D(InsertScript(QStringLiteral("SMS_GROUPCODE_SET"), {"GID", "QryCode"},
                   {{gid, "KCCX"}, {gid, "YSCX"}}));
    D(QStringLiteral("DELETE FROM SMS_GROUPMOBIL_SET WHERE GID = %1 ").arg(gid) +
      QStringLiteral("\rGO\r") +
      InsertScript(QStringLiteral("SMS_GROUPMOBIL_SET"), {"GID", "Mobil"},
                   {{gid, "13900000002"}, {gid, "13900000003"}}));
    // Merges KCCX's own mobiles with those of groups that hold KCCX. The CR LF inside the select
    // is not a GO line, and UNION drops the mobile present in both lists, leaving three.
    QStringList mobiles = Column(
        Q(QStringLiteral(" SELECT MOBIL FROM SMS_CODEMOBIL_SET WHERE QRYCODE = 'KCCX' UNION\r\n "
                         "SELECT MOBIL FROM SMS_GROUPCODE_SET GC, SMS_GROUPMOBIL_SET GM\r\n  WHERE "
                         "GC.GID = GM.GID AND GC.QRYCODE = 'KCCX'")),
        u"MOBIL");
    // Sorted because the UNION's order is not checked.
    mobiles.sort();
    EXPECT_EQ(mobiles, (QStringList{QStringLiteral("13900000001"), QStringLiteral("13900000002"),
                                    QStringLiteral("13900000003")}));
    EXPECT_EQ(
        Q(QStringLiteral("SELECT MOBIL FROM SMS_GROUPMOBIL_SET WHERE GID = ") + gid).Rows.size(),
        2);
    EXPECT_EQ(Column(Q(QStringLiteral("SELECT ID, GNAME FROM SMS_GROUPNAME_SET")), u"GNAME"),
              QStringList{QStringLiteral("老板")});
    // Group 1 holds KCCX and YSCX, expected in that order.
    EXPECT_EQ(Column(Q(QStringLiteral("SELECT A.QRYCODE, A.QRYNAME FROM SMS_QUERYCODE_SET A, "
                                      "SMS_GROUPCODE_SET B WHERE B.GID = ") +
                       gid + QStringLiteral(" AND A.QRYCODE = B.QRYCODE")),
                     u"QRYCODE"),
              (QStringList{QStringLiteral("KCCX"), QStringLiteral("YSCX")}));
    // The seed holds at least eight query codes.
    EXPECT_GE(Q(QStringLiteral("SELECT QRYCODE, QRYNAME FROM SMS_QUERYCODE_SET ORDER BY CODEID"))
                  .Rows.size(),
              8);
    // The trailing blank is ignored, so the name is found.
    EXPECT_EQ(
        Q(QStringLiteral("SELECT 1 FROM SMS_GROUPNAME_SET WHERE GNAME = '老板 '")).Rows.size(), 1);
    // Excluding the group itself finds no other group with the name.
    EXPECT_EQ(Q(QStringLiteral("SELECT 1 FROM SMS_GROUPNAME_SET WHERE ID <> ") + gid +
                QStringLiteral(" AND GNAME = '老板'"))
                  .Rows.size(),
              0);
    // The name is written with its quote doubled.
    D(QStringLiteral("UPDATE SMS_GROUPNAME_SET SET GNAME = 'O''Neil' WHERE [ID] = ") + gid);
    D(QStringLiteral("DELETE FROM SMS_GROUPCODE_SET WHERE GID = ") + gid);
    D(QStringLiteral("DELETE FROM SMS_GROUPMOBIL_SET WHERE GID = ") + gid);
    // Deletes the group and both of its link tables in one call of three batches.
    D(QStringLiteral("DELETE FROM SMS_GROUPNAME_SET WHERE ID = ") + gid + QStringLiteral("\rGO\r") +
      QStringLiteral("DELETE FROM SMS_GROUPCODE_SET WHERE GID = ") + gid +
      QStringLiteral("\rGO\r") + QStringLiteral("DELETE FROM SMS_GROUPMOBIL_SET WHERE GID = ") +
      gid);
    EXPECT_EQ(f.Count(QStringLiteral("SMS_GROUPNAME_SET")), 0);

    // Module picker and query log.
    const SqlResultSet all = Q(QStringLiteral(
        " SELECT QRYCODE, QRYNAME,codeid,Params FROM SMS_QUERYCODE_SET     ORDER BY CODEID "));
    const SqlResultSet general = Q(QStringLiteral(
        " SELECT QRYCODE, QRYNAME,codeid,Params FROM SMS_QUERYCODE_SET    WHERE QryCode not in "
        "('DRJYBG','DZJYBG','DYJYBG','XJYH','ZYSPBG')  ORDER BY CODEID "));
    // The general list lacks exactly the five excluded codes.
    EXPECT_EQ(all.Rows.size() - general.Rows.size(), 5);
    // A query reply row (SmsType 2, State 10) for KCCX, which the query log reads back.
    D(QStringLiteral(
        "insert into Sms_ReceiveLog (PhoneNo,RecSTime,SmsType,Response,State,QryCode) values "
        "('13900000001','2024-05-17 10:00:00',2,'库存 12',10,'KCCX')"));
    const SqlResultSet log =
        Q(QStringLiteral("select RecSTime,PhoneNo,SmsType,Response from Sms_ReceiveLog  where "
                         "SmsType in (2,3) and State=10 and QryCode = 'KCCX'"));
    EXPECT_EQ(Column(log, u"Response"), QStringList{QStringLiteral("库存 12")});
}

TEST_F(SqlCorpusTest, QueryDatabaseTexts) {
    // Quoted arguments passed to the procedures below.
    const QString id = QStringLiteral("'00001'");
    const QString password = QStringLiteral("'erp123'");
    const QStringList texts = {
        QStringLiteral("DECLARE @DBVersion VARCHAR(200) EXEC GetDBVersion @DBVersion OUTPUT SELECT "
                       "@DBVersion"),
        QStringLiteral(" if exists (select * from dbo.sysobjects where  id = "
                       "object_id(N'[dbo].[YB_GetSuperUser]') and OBJECTPROPERTY(id, "
                       "N'IsProcedure') = 1)  select 1 else select 0 "),
        QStringLiteral(" if exists (select * from dbo.sysobjects where  id = "
                       "object_id(N'[dbo].[YB_SalePartnerNotify]') and OBJECTPROPERTY(id, "
                       "N'IsProcedure') = 1)  select 1 else select 0 "),
        QStringLiteral(" DECLARE @IsValid BIT  EXEC YB_CheckSuperUser '00001', 'erp123', @IsValid "
                       "OUTPUT  SELECT @IsValid "),
        QStringLiteral(" EXEC YB_GetSuperUser "),
        QStringLiteral(" EXEC YB_GetExportContactorType %1, %2 ").arg(id, password),
        QStringLiteral(" EXEC YB_GetExportContactors %1, %2, %3 ")
            .arg(id, password, QStringLiteral("'1'")),
        QStringLiteral(" EXEC YB_SearchExportContactors %1, %2, %3 ")
            .arg(id, password, QStringLiteral("'张'")),
        QStringLiteral(" EXEC YB_SearchPartnerByEmployee '00101'"),
        QStringLiteral(" EXEC YB_SearchPartnerByGoods '0101'"),
        QStringLiteral(" EXEC YB_GetEmployees ''"),
        QStringLiteral(" EXEC YB_GetGoods ''"),
        QStringLiteral(" EXEC YB_GetPartners ''"),
    };
    // Each text goes through f.Trl and must answer at least one row and one column.
    for (const auto& sql : texts) {
        const SqlResultSet result = f.Trl(sql);
        EXPECT_FALSE(result.Rows.isEmpty()) << sql.toStdString();
        EXPECT_FALSE(result.Columns.isEmpty()) << sql.toStdString();
    }
    // The check with the given arguments answers true.
    EXPECT_EQ(f.Trl(texts[3]).Rows[0][0], QVariant(true));
    // The search by the given character finds one contact by FullName.
    EXPECT_EQ(Column(f.Trl(texts[7]), u"FullName"), QStringList{QStringLiteral("张三")});
}

}  // namespace
}  // namespace yb
