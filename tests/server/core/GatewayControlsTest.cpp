/*
 * Tests that drive a server seeded with demo data through its named test controls, with nobody
 * signed in. Each test posts ERP events, sets an account's balance or answers a phone command
 * through `Control`, then checks the result. `ErpValue` reads the result back from the demo's
 * query database and `AccountRemain` reads it from the store's SQLite `AccountState`. The first
 * test covers a sale posted by its total alone and the refusal of an empty sale. The second covers
 * charging a phone query's answer to the account that owns the codes. The third checks that notice
 * texts keep names holding `%2` and `%3` literally.
 */
#include "InProcessServer.h"

#include "server/core/DemoData.h"
#include "server/core/ServerError.h"
#include "server/sql/ErpDatabase.h"
#include "server/sql/SqliteConnection.h"

#include <QDir>

namespace yb {
namespace {

// The demo data with nobody signed in: the server works for its own SMS account.
class DemoServer : public test::InProcessServer {
protected:
    // The base class is built first, so `context` already exists when the demo data is seeded into
    // it; `demo` keeps the ids the seeding answers.
    DemoServer() : demo(SeedDemoData(context)) {}

    QVariant ErpValue(const QString& sql, const QVariantList& values = {}) {
        // Answers the first column of the first row; with no rows, the two `value(0)` calls give
        // an invalid QVariant, which converts to 0.
        return context.Engine().Erp(demo.QueryDb).ReadRows(sql, values).Rows.value(0).value(0);
    }
    qint64 AccountRemain() {
        // The balance lives in the server's own store, not in the ERP query database; a missing
        // row reads as 0.
        return QuerySqlite(context.Store().Handle(),
                           QStringLiteral("SELECT Remain FROM AccountState WHERE AccountId = ?"),
                           {demo.AccountId})
            .Rows.value(0)
            .value(0)
            .toLongLong();
    }

    // Ids of the seeded data used below: the query database name, the SMS account and the
    // operator's mobile.
    TDemoInfo demo;
};

TEST_F(DemoServer, ASaleEventWithoutLinesPostsItsTotal) {
    const QString partner = QStringLiteral("0101");
    // Re-read on each call so the balance before and after the sale can be compared.
    const auto receivable = [&] {
        return ErpValue(QStringLiteral("SELECT Receivable FROM Partner WHERE Id = ?"), {partner})
            .toDouble();
    };
    const double before = receivable();
    // A sale with a total and no lines; the answer carries the new bill's id under `billId`.
    const QJsonObject posted =
        Control(QStringLiteral("erp-event"), {{QStringLiteral("kind"), QStringLiteral("sale")},
                                              {QStringLiteral("partnerId"), partner},
                                              {QStringLiteral("total"), 70000}});
    EXPECT_EQ(ErpValue(QStringLiteral("SELECT Total FROM SaleBill WHERE Id = ?"),
                       {posted[u"billId"].toInteger()})
                  .toDouble(),
              70000);
    // The partner's receivable grows by exactly the sale's total, e.g. 0 before gives 70000 after.
    EXPECT_EQ(receivable(), before + 70000);

    // Neither lines nor a total: refused, nothing posted.
    const qint64 sales = ErpValue(QStringLiteral("SELECT count(*) FROM SaleBill")).toLongLong();
    // A refused event surfaces as an `EServerError` thrown from `Control`; returning normally
    // means the sale was accepted, which fails the test.
    try {
        Control(QStringLiteral("erp-event"), {{QStringLiteral("kind"), QStringLiteral("sale")},
                                              {QStringLiteral("partnerId"), partner}});
        ADD_FAILURE() << "a sale of nothing was posted";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A sale needs lines or a total"));
    }
    // The bill count is unchanged, so the refusal left no partial bill behind.
    EXPECT_EQ(ErpValue(QStringLiteral("SELECT count(*) FROM SaleBill")).toLongLong(), sales);
}

// A phone's query answered while no client is signed in is charged to the account that owns
// the codes; without the messages for it, it is not answered.
TEST_F(DemoServer, AQueryAnswerIsChargedToTheAccountOwningTheCodes) {
    struct Case {
        const char* Name;
        qint64 Remain;
        bool Answered;
        qint64 RemainAfter;
    };
    // With 5 messages the answer is sent and one is charged (5 → 4); with 0 nothing is sent and
    // the balance stays 0.
    for (const Case& c : {Case{"enough messages", 5, true, 4}, Case{"none left", 0, false, 0}}) {
        SCOPED_TRACE(c.Name);
        // The outbox is emptied for each case so the size check counts only this case's answer.
        Control(QStringLiteral("clear-outbox"));
        // The balance is set outright for each case, so the second case does not depend on what
        // the first one charged.
        Control(QStringLiteral("balance"), {{QStringLiteral("accountId"), demo.AccountId},
                                            {QStringLiteral("remain"), c.Remain}});
        const QJsonObject answer = Control(QStringLiteral("phone-command"),
                                           {{QStringLiteral("mobile"), demo.OperatorMobile},
                                            {QStringLiteral("text"), QStringLiteral("KCCX 0101")}});
        EXPECT_EQ(answer[u"answered"].toBool(), c.Answered);
        EXPECT_EQ(AccountRemain(), c.RemainAfter);
        const QJsonArray outbox = Outbox();
        // An ASSERT, so `outbox[0]` is never read from an empty outbox; unanswered cases stop
        // here.
        ASSERT_EQ(outbox.size(), c.Answered ? 1 : 0);
        if (!c.Answered) continue;
        EXPECT_EQ(outbox[0][u"kind"].toString(), QStringLiteral("query"));
        EXPECT_EQ(outbox[0][u"accountId"].toInteger(), demo.AccountId);
        // A one-part answer charges one message, which is the 5 → 4 step above.
        EXPECT_EQ(outbox[0][u"charged"].toInteger(), 1);
        EXPECT_EQ(outbox[0][u"parts"].toInteger(), 1);
    }
}

// Names from the query database go into the notices as they stand, even holding the
// placeholders of the notice's own text.
TEST_F(DemoServer, NoticesCarryNamesHoldingPercentSigns) {
    {
        // Opens the query database file under the data folder directly, read-write; the connection
        // is held only inside this block.
        const SqliteConnection erp = OpenSqlite(
            QDir(context.DataFolder()).filePath(QStringLiteral("erp/%1.db").arg(demo.QueryDb)),
            SqliteOpenMode::ReadWrite);
        // `%2` and `%3` have the form of `QString::arg` placeholders, so the expected texts below
        // show they pass into the notices unchanged.
        ExecSqlite(erp.get(),
                   "UPDATE Partner SET Name = '百货%2店' WHERE Id = '0101';"
                   "UPDATE Goods SET Name = '型号%3' WHERE Id = '0102';");
    }
    // An enabled notice of the definition, its parameters in definition order.
    const auto seed = [&](const QString& name, const QStringList& values) {
        // A subquery naming the notice definition by `IMName`, reused for the instance and for
        // each parameter.
        const QString define =
            QStringLiteral("(SELECT Id FROM sms_IMDefine WHERE IMName = '%1')").arg(name);
        // One instance of the definition with `State` 1 and a single phone.
        QString sql = QStringLiteral(
                          "INSERT INTO sms_IMInstance (Name, DefineID, Names, Phones, State) "
                          "VALUES ('x', %1, '', '13912345601', 1);")
                          .arg(define);
        // Value i goes to the definition's i-th parameter by `Id` order (OFFSET i). `max(ID)` ties
        // it to the instance just inserted, and the value is written both as `ParamValue` and as
        // `ParamValueText`.
        for (int i = 0; i < values.size(); ++i)
            sql += QStringLiteral(
                       "INSERT INTO sms_IMInstanceParam (InstanceID, DefineParamId, ParamValue, "
                       "ParamValueText) VALUES ((SELECT max(ID) FROM sms_IMInstance), (SELECT Id "
                       "FROM sms_IMDefineParam WHERE DefineId = %1 ORDER BY Id LIMIT 1 OFFSET "
                       "%2), '%3', '%3');")
                       .arg(define, QString::number(i), values[i]);
        // The instance and all its parameters go in as one `seed-sql` control.
        Control(QStringLiteral("seed-sql"), {{QStringLiteral("sql"), sql}});
    };
    // Three notices: the sale one with the single value 1, the receivable alarm for partner 0101
    // with 1 (the "超过 1 元" below), and the stock-in one for goods 0102.
    seed(QStringLiteral("大额销售通知"), {QStringLiteral("1")});
    seed(QStringLiteral("应收额度超限报警"), {QStringLiteral("0101"), QStringLiteral("1")});
    seed(QStringLiteral("商品入库通知"), {QStringLiteral("0102")});
    // Emptied after seeding, so the outbox holds only the notices the two events raise.
    Control(QStringLiteral("clear-outbox"));
    const qint64 sale =
        Control(QStringLiteral("erp-event"), {{QStringLiteral("kind"), QStringLiteral("sale")},
                                              {QStringLiteral("partnerId"), QStringLiteral("0101")},
                                              {QStringLiteral("total"), 100}})[u"billId"]
            .toInteger();
    const qint64 stockIn =
        Control(QStringLiteral("erp-event"),
                {{QStringLiteral("kind"), QStringLiteral("stock-in")},
                 {QStringLiteral("lines"),
                  QJsonArray{QJsonObject{{QStringLiteral("goodsId"), QStringLiteral("0102")},
                                         {QStringLiteral("qty"), 5}}}}})[u"billId"]
            .toInteger();
    // Message contents in outbox order, oldest first.
    QStringList contents;
    for (const QJsonValue& message : Outbox())
        contents << message[u"content"].toString();
    // On failure the message prints every content, one per line.
    ASSERT_EQ(contents.size(), 3) << contents.join(u'\n').toStdString();
    EXPECT_EQ(contents[0], QStringLiteral("大额销售通知：销售单 ") + QString::number(sale) +
                               QStringLiteral("，百货%2店，金额 100.00 元"));
    // The receivable balance in the middle depends on the demo data, so only the alarm's start and
    // end are fixed.
    EXPECT_TRUE(
        contents[1].startsWith(QStringLiteral("应收额度超限报警：百货%2店 应收帐款余额 ")) &&
        contents[1].endsWith(QStringLiteral(" 元，超过 1 元")))
        << contents[1].toStdString();
    EXPECT_EQ(contents[2],
              QStringLiteral("商品入库通知：型号%3 入库 5，进货单 ") + QString::number(stockIn));
}

}  // namespace
}  // namespace yb
