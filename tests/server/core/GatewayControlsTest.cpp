#include "InProcessServer.h"

#include "server/core/DemoData.h"
#include "server/core/ServerError.h"
#include "server/sql/ErpDatabase.h"

namespace yb {
namespace {

// The demo data with nobody signed in: the server works for its own SMS account.
class DemoServer : public test::InProcessServer {
protected:
    DemoServer() : demo(SeedDemoData(context)) {}

    QVariant ErpValue(const QString& sql, const QVariantList& values = {}) {
        return context.Engine().Erp(demo.QueryDb).ReadRows(sql, values).Rows.value(0).value(0);
    }
    qint64 AccountRemain() {
        return QuerySqlite(context.Store().Handle(),
                           QStringLiteral("SELECT Remain FROM AccountState WHERE AccountId = ?"),
                           {demo.AccountId})
            .Rows.value(0)
            .value(0)
            .toLongLong();
    }

    TDemoInfo demo;
};

TEST_F(DemoServer, ASaleEventWithoutLinesPostsItsTotal) {
    const QString partner = QStringLiteral("0101");
    const auto receivable = [&] {
        return ErpValue(QStringLiteral("SELECT Receivable FROM Partner WHERE Id = ?"), {partner})
            .toDouble();
    };
    const double before = receivable();
    const QJsonObject posted =
        Control(QStringLiteral("erp-event"), {{QStringLiteral("kind"), QStringLiteral("sale")},
                                              {QStringLiteral("partnerId"), partner},
                                              {QStringLiteral("total"), 70000}});
    EXPECT_EQ(ErpValue(QStringLiteral("SELECT Total FROM SaleBill WHERE Id = ?"),
                       {posted[u"billId"].toInteger()})
                  .toDouble(),
              70000);
    EXPECT_EQ(receivable(), before + 70000);

    // Neither lines nor a total: refused, nothing posted.
    const qint64 sales = ErpValue(QStringLiteral("SELECT count(*) FROM SaleBill")).toLongLong();
    try {
        Control(QStringLiteral("erp-event"), {{QStringLiteral("kind"), QStringLiteral("sale")},
                                              {QStringLiteral("partnerId"), partner}});
        ADD_FAILURE() << "a sale of nothing was posted";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A sale needs lines or a total"));
    }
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
    for (const Case& c : {Case{"enough messages", 5, true, 4}, Case{"none left", 0, false, 0}}) {
        SCOPED_TRACE(c.Name);
        Control(QStringLiteral("clear-outbox"));
        Control(QStringLiteral("balance"), {{QStringLiteral("accountId"), demo.AccountId},
                                            {QStringLiteral("remain"), c.Remain}});
        const QJsonObject answer = Control(QStringLiteral("phone-command"),
                                           {{QStringLiteral("mobile"), demo.OperatorMobile},
                                            {QStringLiteral("text"), QStringLiteral("KCCX 0101")}});
        EXPECT_EQ(answer[u"answered"].toBool(), c.Answered);
        EXPECT_EQ(AccountRemain(), c.RemainAfter);
        const QJsonArray outbox = Outbox();
        ASSERT_EQ(outbox.size(), c.Answered ? 1 : 0);
        if (!c.Answered) continue;
        EXPECT_EQ(outbox[0][u"kind"].toString(), QStringLiteral("query"));
        EXPECT_EQ(outbox[0][u"accountId"].toInteger(), demo.AccountId);
        EXPECT_EQ(outbox[0][u"charged"].toInteger(), 1);
        EXPECT_EQ(outbox[0][u"parts"].toInteger(), 1);
    }
}

}  // namespace
}  // namespace yb
