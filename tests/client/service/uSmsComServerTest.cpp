/*
 * Runs the SQL helpers against a server started by test::ServerProcess. The fixture starts a fresh
 * server for each test and points the relay client at it before any helper runs. Afterwards it
 * clears the operator id, because DeleteOperatorLogs reads it from the shared client info. The
 * tests write rows with DoSql, read them back with OpenSql into a TClientDataSet, and check
 * quoting, LIKE patterns, identity values and per-operator deletes end to end.
 */
#include "client/service/uSmsCom.h"

#include "client/service/ybStringDataset.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

// The SQL channels against the real stand-in server.
class SqlChannelsOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<test::ServerProcess>();
        // The helpers take no connection argument, so the relay client is set up here before each
        // test body.
        CreateROClient().GetService(server_->Host(), server_->Port());
    }
    // FOperatorId lives in the process-wide client info, so a value set by one test would carry
    // into the next.
    void TearDown() override { GetClientAppInfo().FOperatorId.clear(); }

    int count(const QString& sql) {
        TClientDataSet ds;
        OpenSql(sql, ds);
        // The query must return a row, since the first field of the current record is read as an
        // integer.
        return ds.Field(0).AsInteger();
    }

    std::unique_ptr<test::ServerProcess> server_;
};

TEST_F(SqlChannelsOnServer, ContactsQueryReturnsADataset) {
    // Two inserts separated by a GO line go in one DoSql call. SqlNStr keeps the apostrophe and
    // the Chinese characters intact through the round trip.
    ASSERT_TRUE(
        DoSql(Format(u"insert into sms_Contactor (FullName, Mobile, OperId) values "
                     u"(%s, %s, %s)\rGO\rinsert into sms_Contactor (FullName, Mobile, "
                     u"OperId) values (%s, %s, %s)",
                     {SqlNStr(QStringLiteral("O'Neil 张")), SqlStr("13912345678"), SqlInt(12),
                      SqlNStr(QStringLiteral("李四")), SqlStr("13812345678"), SqlInt(13)})));
    TClientDataSet ds;
    // This filter must be gone after OpenSql, which is checked below.
    ds.SetFilter(QStringLiteral("x"));
    EXPECT_TRUE(OpenSql(
        Format(u"select FullName, Mobile from sms_Contactor where OperId=%s", {SqlInt(12)}), ds));
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(u"FullName").AsString(), QStringLiteral("O'Neil 张"));
    EXPECT_EQ(ds.FieldByName(u"Mobile").AsString(), QStringLiteral("13912345678"));
    EXPECT_TRUE(ds.Filter().isEmpty());

    const struct {
        QString text;
        QStringList names;
    } searches[] = {
        {"Neil", {"O'Neil 张"}},
        {"'N", {"O'Neil 张"}},
    };
    // SqlLike's default match finds the fragment anywhere, so both a plain fragment and one
    // holding the quote select the same single row.
    for (const auto& search : searches) {
        TClientDataSet like;
        OpenSql(Format(u"select FullName from sms_Contactor where FullName like %s order by Id",
                       {SqlLike(search.text)}),
                like);
        QStringList names;
        for (like.First(); !like.Eof(); like.Next())
            names << like.Field(0).AsString();
        EXPECT_EQ(names, search.names) << search.text.toStdString();
    }
}

TEST_F(SqlChannelsOnServer, InsertIdentityOfANewTemplate) {
    TStringDataset rows;
    rows.CreateFieldsFromList(QStringLiteral("TypeId,Content"));
    rows.Append();
    rows.FieldByName(u"TypeId").SetAsString(QStringLiteral("1"));
    rows.FieldByName(u"Content").SetAsString(QStringLiteral("您好，'欢迎'光临"));
    rows.Post();
    // The same one-row dataset is inserted twice, and each call returns the new identity value as
    // text.
    const QString first = DatasetInsertIdentity(QStringLiteral("sms_Template"), rows.Data(),
                                                QStringLiteral("TemplateId"));
    const QString second = DatasetInsertIdentity(QStringLiteral("sms_Template"), rows.Data(),
                                                 QStringLiteral("TemplateId"));
    bool ok = false;
    const int id = first.toInt(&ok);
    ASSERT_TRUE(ok) << first.toStdString();
    // Consecutive inserts must give consecutive identities, and the content must come back with
    // its quotes and full-width comma intact.
    EXPECT_EQ(second.toInt(), id + 1);

    TClientDataSet ds;
    OpenSql(Format(u"select Content from sms_Template where TemplateId=%s", {SqlInt(id)}), ds);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.Field(0).AsString(), QStringLiteral("您好，'欢迎'光临"));
}

TEST_F(SqlChannelsOnServer, DeleteOperatorLogsKeepsOtherOperatorsRows) {
    QStringList inserts;
    // Each operator gets one row in each log table, so the check can show the other operator's
    // rows survive.
    for (const char* oper : {"12", "13"}) {
        inserts << Format(
                       u"insert into sms_log (MOBIL, Content, SendTime, OperID) values "
                       u"('13912345678', 'a', '2008-05-17 09:03:07', %s)",
                       {SqlStr(QString::fromLatin1(oper))})
                << Format(
                       u"insert into Sms_ReceiveLog (PhoneNo, RecSTime, Content, OperID) "
                       u"values ('13912345678', '2008-05-17 09:03:07', 'b', %s)",
                       {SqlStr(QString::fromLatin1(oper))});
    }
    // All four inserts are joined with GO lines and run as one batch.
    ASSERT_TRUE(DoSql(inserts.join(QStringLiteral("\rGO\r"))));

    GetClientAppInfo().FOperatorId = QStringLiteral("12");
    EXPECT_TRUE(DeleteOperatorLogs());
    EXPECT_EQ(count(QStringLiteral("select count(*) from sms_log where OperID='12'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Sms_ReceiveLog where OperID='12'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sms_log where OperID='13'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Sms_ReceiveLog where OperID='13'")), 1);
}

TEST_F(SqlChannelsOnServer, DoSqlFailsQuietlyOnBadSql) {
    // A failing statement gives false instead of raising to the caller.
    EXPECT_FALSE(DoSql(QStringLiteral("insert into no_such_table values (1)")));
}

}  // namespace
}  // namespace yb
