// Bills posted in the demo query database and the notices the server sends for them, with
// the instances written by the pages or seeded into the SMS database.

#include "client/business/alarms/uSmsSaleAlarm.h"
#include "client/messaging/send/uSmsReceiverFrame.h"

#include "tests/client/business/BusinessTestSupport.h"
#include "tests/client/business/alarms/ErpNoticeTestSupport.h"

#include <QPushButton>
#include <QTest>

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

// Signs in as administrator and posts bills through the server's erp-event control. Each answer
// carries the count of notices sent and the new bill's id, and sent messages land in the server's
// outbox.
class ErpNoticeSendTest : public AccountServerTest {
protected:
    ErpNoticeSendTest() { SignInAdmin(); }

    QJsonObject Event(const QJsonObject& args) { return server_.Control(u"erp-event"_s, args); }
    // Posts a sale of one line of the given goods to the given partner.
    QJsonObject Sale(const QString& partner, const QString& goods, double qty, double amount) {
        return Event(
            {{u"kind"_s, u"sale"_s},
             {u"partnerId"_s, partner},
             {u"lines"_s, QJsonArray{QJsonObject{
                              {u"goodsId"_s, goods}, {u"qty"_s, qty}, {u"amount"_s, amount}}}}});
    }
    // An enabled instance of the definition with its parameter values (in definition order).
    void Seed(const QString& imName, const QString& phones, const QStringList& values) {
        // The definition is found by name and its parameters are ordered by Id, so values[i] goes
        // to the i-th parameter.
        const int defineId =
            SmsRows(u"SELECT Id FROM sms_IMDefine WHERE IMName = '%1'"_s.arg(imName))
                .value(0)
                .toInt();
        const QStringList params = SmsRows(
            u"SELECT Id FROM sms_IMDefineParam WHERE DefineId = %1 ORDER BY Id"_s.arg(defineId));
        // The instance is inserted enabled, with State 1. Each parameter row finds it through the
        // largest instance ID, so the whole script is sent as one seed.
        QString sql =
            u"INSERT INTO sms_IMInstance (Name, DefineID, Names, Phones, State) VALUES "
            u"('x', %1, '', '%2', 1);"_s.arg(defineId)
                .arg(phones);
        for (int i = 0; i < values.size(); ++i)
            sql +=
                u"INSERT INTO sms_IMInstanceParam (InstanceID, DefineParamId, ParamValue, "
                u"ParamValueText) VALUES ((SELECT max(ID) FROM sms_IMInstance), %1, '%2', '%2');"_s
                    .arg(params.value(i), values[i]);
        server_.Control(u"seed-sql"_s, {{u"sql"_s, sql}});
    }
    // Returns kind|mobiles|content for each outbox message and clears the outbox, so each call
    // returns only what was sent since the last call.
    QStringList Messages() {
        QStringList texts;
        for (const QJsonValue& message : Outbox()) {
            const QJsonObject m = message.toObject();
            texts << m[u"kind"].toString() + u"|"_s + m[u"mobiles"].toString() + u"|"_s +
                         m[u"content"].toString();
        }
        server_.Control(u"clear-outbox"_s);
        return texts;
    }
};

// The sale-bill instance saved on the page, then bills of several totals.
TEST_F(ErpNoticeSendTest, LargeSaleBills) {
    {
        // The page is scoped so it is gone before the bills are posted; saving writes the
        // instance, and CurrentId above 0 shows it was stored.
        TfrmSmsSaleAlarm page;
        page.OpenNotify(u"大额销售通知"_s, u"大额销售通知"_s, u"hint"_s);
        page.show();
        page.fraSmsReceiver->SetReceivers(u"张三"_s, u"13912345601"_s);
        QTest::keyClicks(page.edtTotal, u"50000"_s);
        page.btnSave->click();
        ASSERT_GT(page.CurrentId(), 0);
    }
    // Drops anything sent while the page was saving, leaving only the bill's notice.
    server_.Control(u"clear-outbox"_s);
    // 60000 exceeds the 50000 set on the page: one notice to the receiver, naming the bill and the
    // partner.
    const QJsonObject first = Sale(u"0101"_s, u"0101"_s, 2, 60000);
    EXPECT_EQ(first[u"notices"].toInt(), 1);
    const qint64 billId = first[u"billId"].toInteger();
    EXPECT_EQ(
        Messages(),
        QStringList{
            u"im|13912345601|大额销售通知：销售单 %1，上海华联，金额 60000.00 元"_s.arg(billId)});
    // The threshold itself triggers a notice, so 50000 sends one and 40000 none.
    const std::pair<double, int> totals[] = {{50000, 1}, {40000, 0}};
    for (const auto& [total, notices] : totals)
        EXPECT_EQ(Sale(u"0102"_s, u"0102"_s, 1, total)[u"notices"].toInt(), notices) << total;
    // Discards the notice from the 50000 bill.
    Messages();
    // A receipt of any size does not match the sale-bill instance.
    EXPECT_EQ(Event({{u"kind"_s, u"receipt"_s},
                     {u"partnerId"_s, u"0101"_s},
                     {u"total"_s, 90000}})[u"notices"]
                  .toInt(),
              0);
    // With every instance disabled, even a bill over the threshold sends nothing.
    server_.Control(u"seed-sql"_s, {{u"sql"_s, u"UPDATE sms_IMInstance SET State = 0"_s}});
    EXPECT_EQ(Sale(u"0101"_s, u"0101"_s, 1, 70000)[u"notices"].toInt(), 0);
    // Charged to the server's account as instant messages.
    EXPECT_EQ(Calls("ybDoSql"), 0);
}

TEST_F(ErpNoticeSendTest, BillKindsAndRefusals) {
    // A receipt exactly at the 1000 threshold sends a notice; the expense of 800.5 exceeds 500 and
    // is shown with two decimals and no partner.
    Seed(u"大额收款通知"_s, u"13912345602"_s, {u"1000"_s});
    Seed(u"大额费用通知"_s, u"13912345603"_s, {u"500"_s});
    const QJsonObject receipt =
        Event({{u"kind"_s, u"receipt"_s}, {u"partnerId"_s, u"0102"_s}, {u"total"_s, 1000}});
    const QJsonObject expense = Event({{u"kind"_s, u"expense"_s}, {u"total"_s, 800.5}});
    EXPECT_EQ(
        Messages(),
        (QStringList{u"im|13912345602|大额收款通知：收款单 %1，杭州万达，金额 1000.00 元"_s.arg(
                         receipt[u"billId"].toInteger()),
                     u"im|13912345603|大额费用通知：费用单 %1，金额 800.50 元"_s.arg(
                         expense[u"billId"].toInteger())}));
    // The receipt lowered the receivable.
    TClientDataSet rows;
    TrlOpenSql(u"SELECT Receivable FROM Partner WHERE Id = '0102'"_s, rows);
    // A receipt of 1000 leaving 7000 means the partner's receivable stood at 8000 before.
    EXPECT_EQ(rows.Field(0).AsFloat(), 7000);
    // An unknown partner, an unknown bill kind and unknown goods each make the control throw.
    for (const QJsonObject& bad :
         {QJsonObject{{u"kind"_s, u"sale"_s}, {u"partnerId"_s, u"9999"_s}},
          QJsonObject{{u"kind"_s, u"gift"_s}},
          QJsonObject{
              {u"kind"_s, u"stock-in"_s},
              {u"lines"_s, QJsonArray{QJsonObject{{u"goodsId"_s, u"nope"_s}, {u"qty"_s, 1}}}}}})
        EXPECT_ANY_THROW(Event(bad));
}

TEST_F(ErpNoticeSendTest, ReceivableStockAndStockInAlarms) {
    Seed(u"应收额度超限报警"_s, u"13912345601"_s, {u"0101"_s, u"60000"_s});
    Seed(u"商品库存报警通知"_s, u"13912345602"_s, {u"0101"_s, u"10"_s});
    Seed(u"商品入库通知"_s, u"13912345603"_s, {u"0102"_s});
    // This sale takes partner 0101's receivable to 57000, under 60000, and leaves 10 in stock,
    // which is not below 10. The next sale takes them to 67000 and 9, so two notices go.
    EXPECT_EQ(Sale(u"0101"_s, u"0101"_s, 2, 5000)[u"notices"].toInt(), 0);
    EXPECT_EQ(Sale(u"0101"_s, u"0101"_s, 1, 10000)[u"notices"].toInt(), 2);
    EXPECT_EQ(
        Messages(),
        (QStringList{
            u"im|13912345601|应收额度超限报警：上海华联 应收帐款余额 67000.00 元，超过 60000 元"_s,
            u"im|13912345602|商品库存报警通知：笔记本电脑 库存 9，低于 10"_s}));
    const QJsonObject stockIn =
        Event({{u"kind"_s, u"stock-in"_s},
               {u"partnerId"_s, u"02"_s},
               {u"lines"_s, QJsonArray{QJsonObject{{u"goodsId"_s, u"0102"_s}, {u"qty"_s, 10}}}}});
    EXPECT_EQ(Messages(),
              QStringList{u"im|13912345603|商品入库通知：台式电脑 入库 10，进货单 %1"_s.arg(
                  stockIn[u"billId"].toInteger())});
    // Three units in bring the goods back to 12; no notice goes, as the stock-in instance watches
    // other goods and 12 is not below 10.
    EXPECT_EQ(Event({{u"kind"_s, u"stock-in"_s},
                     {u"lines"_s, QJsonArray{QJsonObject{{u"goodsId"_s, u"0101"_s},
                                                         {u"qty"_s, 3}}}}})[u"notices"]
                  .toInt(),
              0);
    // An unreadable parameter is skipped, the others still go.
    server_.Control(u"seed-sql"_s, {{u"sql"_s,
                                     u"UPDATE sms_IMInstanceParam SET ParamValue = 'x' "
                                     u"WHERE ParamValue = '60000'"_s}});
    // Stock 12 after the stock-in: a sale of 4 leaves 8.
    EXPECT_EQ(Sale(u"0101"_s, u"0101"_s, 4, 100)[u"notices"].toInt(), 1);
    // Only the stock alarm speaks (12 - 4 = 8), although the receivable went up again.
    EXPECT_EQ(Messages(),
              QStringList{u"im|13912345602|商品库存报警通知：笔记本电脑 库存 8，低于 10"_s});
    // The goods on two lines of one bill: one notice of the stock left.
    const QJsonObject line{{u"goodsId"_s, u"0101"_s}, {u"qty"_s, 1}, {u"amount"_s, 10}};
    // The two lines take 8 to 6 and produce a single stock notice for the goods.
    EXPECT_EQ(Event({{u"kind"_s, u"sale"_s},
                     {u"partnerId"_s, u"0101"_s},
                     {u"lines"_s, QJsonArray{line, line}}})[u"notices"]
                  .toInt(),
              1);
    EXPECT_EQ(Messages(),
              QStringList{u"im|13912345602|商品库存报警通知：笔记本电脑 库存 6，低于 10"_s});
}

// The receivable is compared as its text shows it, to the cent: 100.004 does not exceed 100.
TEST_F(ErpNoticeSendTest, ReceivableAlarmComparesCents) {
    Seed(u"应收额度超限报警"_s, u"13912345601"_s, {u"0103"_s, u"100"_s});
    // 100.004 shows as 100.00, which does not exceed 100; the next 0.01 brings the total to
    // 100.014, shown as 100.01, and the alarm goes.
    EXPECT_EQ(Sale(u"0103"_s, u"0101"_s, 1, 100.004)[u"notices"].toInt(), 0);
    EXPECT_EQ(Sale(u"0103"_s, u"0101"_s, 1, 0.01)[u"notices"].toInt(), 1);
    EXPECT_EQ(
        Messages(),
        QStringList{
            u"im|13912345601|应收额度超限报警：南京小店 应收帐款余额 100.01 元，超过 100 元"_s});
}

TEST_F(ErpNoticeSendTest, SaleFollowUp) {
    // The follow-up row names a procedure; while that procedure is enabled, a sale sends the row's
    // content as an instant message.
    server_.Control(u"seed-sql"_s,
                    {{u"sql"_s,
                      u"INSERT INTO sms_IMNotify (Code, NotifyName, ProcName, Names, Phones, "
                      u"Content, State) VALUES ('XSCJKFHF', '销售成交客户回访', "
                      u"'YB_SalePartnerNotify', '杭州万达', '13900000002', "
                      u"'感谢惠顾，欢迎再来！', 1)"_s}});
    Sale(u"0101"_s, u"0101"_s, 1, 100);
    // The expected recipient differs from the row's Phones, and a sale to partner 0102 sends no
    // notice.
    EXPECT_EQ(Messages(), QStringList{u"im|13900000001|感谢惠顾，欢迎再来！"_s});
    EXPECT_EQ(Sale(u"0102"_s, u"0101"_s, 1, 100)[u"notices"].toInt(), 0);
    // Disabling the procedure stops the follow-up for the same kind of sale that sent one before.
    server_.Control(u"procedure"_s,
                    {{u"name"_s, u"YB_SalePartnerNotify"_s}, {u"enabled"_s, false}});
    EXPECT_EQ(Sale(u"0101"_s, u"0101"_s, 1, 100)[u"notices"].toInt(), 0);
    EXPECT_TRUE(Messages().isEmpty());
}

}  // namespace
}  // namespace yb::test
