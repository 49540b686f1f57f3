/*
 * Turns a posted ERP bill into SMS notices. SendErpNotices reads each notice definition's enabled
 * instances from the SMS database and checks each instance's parameters against the bill and the
 * ERP's partner and goods rows. It sends through one TNoticeSender, which charges the
 * administrator of the server's own SMS account. Sales, receipts, payments and expenses get bill
 * notices, and stock-in gets notices for matching goods. A sale also goes through the
 * receivable-limit, low-stock and follow-up-procedure checks. A refused notice is logged, not
 * thrown, and the number of notices sent is the answer. The erp-event test control posts a bill
 * built from JSON and then runs these notices.
 */
#include "server/core/ErpNotices.h"

#include "server/core/MethodSupport.h"
#include "server/core/SendMethods.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSettings.h"
#include "server/core/TestControls.h"
#include "server/sql/ErpDatabase.h"
#include "server/sql/ProcedureRegistry.h"
#include "server/sql/SqliteConnection.h"

#include "platform/win/DateTime.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>
#include <optional>

namespace yb {

namespace {

struct TInstance {
    qint64 Id = 0;
    // The raw receiver text, which ParseReceivers splits when a notice is sent.
    QString Phones;
    QStringList Values;  // parameter values in the definition's order
};

// The enabled instances of a notice definition with their parameter values.
QList<TInstance> EnabledInstances(sqlite3* sms, const QString& imName) {
    QList<TInstance> instances;
    const SqlResultSet rows = QuerySqlite(
        sms,
        QStringLiteral("SELECT i.ID, i.Phones FROM sms_IMInstance i JOIN sms_IMDefine d "
                       "ON d.Id = i.DefineID WHERE d.IMName = ? AND i.State = 1 ORDER BY i.ID"),
        {imName});
    // One parameter query per instance. Values are trimmed and ordered by DefineParamId, so index
    // 0 is the definition's first parameter.
    for (const QVariantList& row : rows.Rows) {
        TInstance instance{row[0].toLongLong(), row[1].toString(), {}};
        for (const QVariantList& param :
             QuerySqlite(sms,
                         QStringLiteral("SELECT ParamValue FROM sms_IMInstanceParam WHERE "
                                        "InstanceID = ? ORDER BY DefineParamId"),
                         {instance.Id})
                 .Rows)
            instance.Values << param[0].toString().trimmed();
        instances << instance;
    }
    return instances;
}

// A whole number as an integer, a stock as the ERP shows it.
QString NumberText(double value) {
    // Uses up to 15 significant digits in 'g' format: 12.0 gives "12" and 12.5 gives "12.5".
    return QString::number(value, 'g', 15);
}

class TNoticeSender {
public:
    TNoticeSender(TServerContext& context, std::optional<TSignedIn> signedIn)
        : context_(context), signedIn_(std::move(signedIn)) {}

    int Sent() const { return sent_; }

    // The refusal checks run in this order: parsing the receivers, an empty receiver list, no
    // sender account, then charging. The first refusal is logged and the notice is not counted.
    void Send(const QString& what, const QString& receivers, const QString& content) {
        TSendOrder order;
        order.Content = content;
        order.Kind = QStringLiteral("im");
        QString refusal = ParseReceivers(receivers, order.Mobiles);
        if (refusal.isEmpty() && order.Mobiles.isEmpty()) refusal = QStringLiteral("no receiver");
        if (refusal.isEmpty() && !signedIn_) refusal = NotSignedInText();
        // ChargeAndSend answers empty text on success; only then does sent_ grow.
        if (refusal.isEmpty()) refusal = ChargeAndSend(context_, *signedIn_, order);
        if (!refusal.isEmpty()) {
            context_.Log().Write(QStringLiteral("%1 not sent: %2").arg(what, refusal));
            return;
        }
        ++sent_;
    }

private:
    TServerContext& context_;
    std::optional<TSignedIn> signedIn_;
    int sent_ = 0;
};

// The server's own SMS account and its administrator.
std::optional<TSignedIn> ServerSmsAccount(TServerContext& context) {
    ServerStore& store = context.Store();
    const auto setting = LoadSmsAccountSetting(store);
    if (!setting) return std::nullopt;
    const auto account = store.FindAccount(setting->Account);
    if (!account) return std::nullopt;
    // The first administrator in Operators' order sends. An account without an administrator gives
    // no sender, so every Send is refused.
    for (const ServerOperator& oper : store.Operators(account->Id))
        if (oper.IsAdmin) return TSignedIn{*account, oper};
    return std::nullopt;
}

// A parameter read as a number; none when it does not read.
std::optional<double> NumberParam(const TInstance& instance, int index) {
    bool ok = false;
    const double value = instance.Values.value(index).toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

int SendErpNotices(TServerContext& context, const QString& queryDb, const TErpBill& bill,
                   qint64 billId) {
    sqlite3* sms = context.Engine().Sms().Handle();
    ErpDatabase& erp = context.Engine().Erp(queryDb);
    // The sender account is looked up once per bill. When there is none, each Send logs the
    // not-signed-in text.
    TNoticeSender sender(context, ServerSmsAccount(context));
    const auto skip = [&](const TInstance& instance) {
        context.Log().Write(
            QStringLiteral("notice instance %1: parameters do not read").arg(instance.Id));
    };
    const auto erpValue = [&](const QString& sql, const QString& id) {
        const SqlResultSet rows = erp.ReadRows(sql, {id});
        return rows.Rows.isEmpty() ? QVariantList() : rows.Rows[0];
    };
    // Looked up once. An empty PartnerId or an unknown partner leaves the name empty, and the bill
    // notice then leaves it out.
    const QString partnerName =
        bill.PartnerId.isEmpty()
            ? QString()
            : erpValue(QStringLiteral("SELECT Name FROM Partner WHERE Id = ?"), bill.PartnerId)
                  .value(0)
                  .toString();

    // Bill notices: the total reaches the amount.
    static const QHash<QString, std::pair<QString, QString>> billNotices = {
        {QStringLiteral("sale"), {QStringLiteral("大额销售通知"), QStringLiteral("销售单")}},
        {QStringLiteral("receipt"), {QStringLiteral("大额收款通知"), QStringLiteral("收款单")}},
        {QStringLiteral("payment"), {QStringLiteral("大额付款通知"), QStringLiteral("付款单")}},
        {QStringLiteral("expense"), {QStringLiteral("大额费用通知"), QStringLiteral("费用单")}},
    };
    // Bill kinds other than these four send no bill notice.
    if (const auto notice = billNotices.constFind(bill.Kind); notice != billNotices.cend()) {
        const auto& [imName, billName] = *notice;
        for (const TInstance& instance : EnabledInstances(sms, imName)) {
            const std::optional<double> amount = NumberParam(instance, 0);
            if (!amount) {
                skip(instance);
                continue;
            }
            // The first parameter is the threshold. A notice goes out when ErpCents of the total
            // is at least the threshold, so an equal total sends.
            if (ErpCents(bill.Total) < *amount) continue;
            QString content =
                QStringLiteral("%1：%2 %3").arg(imName, billName, QString::number(billId));
            if (!partnerName.isEmpty()) content += QStringLiteral("，") + partnerName;
            content += QStringLiteral("，金额 %1 元").arg(ErpMoneyText(bill.Total));
            sender.Send(imName, instance.Phones, content);
        }
    }

    const auto goodsRow = [&](const QString& id) {
        return erpValue(QStringLiteral("SELECT Name, Stock FROM Goods WHERE Id = ?"), id);
    };
    // One notice per matching line: a goods id on two lines of the bill sends twice to the same
    // instance.
    if (bill.Kind == u"stock-in") {
        for (const TInstance& instance : EnabledInstances(sms, QStringLiteral("商品入库通知")))
            for (const TErpBillLine& line : bill.Lines)
                if (instance.Values.value(0) == line.GoodsId)
                    sender.Send(QStringLiteral("商品入库通知"), instance.Phones,
                                QStringLiteral("商品入库通知：%1 入库 %2，进货单 %3")
                                    .arg(goodsRow(line.GoodsId).value(0).toString(),
                                         NumberText(line.Qty), QString::number(billId)));
    }
    // Only a sale goes on to the receivable, stock and follow-up checks; other kinds answer the
    // count so far.
    if (bill.Kind != u"sale") return sender.Sent();

    // An empty or unknown partner gives no row, which reads as 0.
    const double receivable = ErpCents(
        erpValue(QStringLiteral("SELECT Receivable FROM Partner WHERE Id = ?"), bill.PartnerId)
            .value(0)
            .toDouble());
    for (const TInstance& instance : EnabledInstances(sms, QStringLiteral("应收额度超限报警"))) {
        // Instances for other partners are skipped before their limit is read, so a bad limit is
        // logged only for the bill's own partner.
        if (instance.Values.value(0) != bill.PartnerId) continue;
        const std::optional<double> amount = NumberParam(instance, 1);
        if (!amount) {
            skip(instance);
            continue;
        }
        // Only a receivable strictly above the limit raises the alarm.
        if (receivable <= *amount) continue;
        sender.Send(QStringLiteral("应收额度超限报警"), instance.Phones,
                    QStringLiteral("应收额度超限报警：%1 应收帐款余额 %2 元，超过 %3 元")
                        .arg(partnerName, ErpMoneyText(receivable), NumberText(*amount)));
    }
    for (const TInstance& instance : EnabledInstances(sms, QStringLiteral("商品库存报警通知"))) {
        const std::optional<double> quantity = NumberParam(instance, 1);
        if (!quantity) {
            skip(instance);
            continue;
        }
        // The stock after the bill, once however many of its lines hold the goods.
        const bool onTheBill = std::any_of(
            bill.Lines.begin(), bill.Lines.end(),
            [&](const TErpBillLine& line) { return instance.Values.value(0) == line.GoodsId; });
        if (!onTheBill) continue;
        const QVariantList goods = goodsRow(instance.Values.value(0));
        const double stock = goods.value(1).toDouble();
        // Alarms only when stock is strictly below the threshold; a goods id missing from the ERP
        // reads a stock of 0.
        if (stock >= *quantity) continue;
        sender.Send(QStringLiteral("商品库存报警通知"), instance.Phones,
                    QStringLiteral("商品库存报警通知：%1 库存 %2，低于 %3")
                        .arg(goods.value(0).toString(), NumberText(stock), NumberText(*quantity)));
    }

    // The follow-up: the procedure names the bill's customers; the black list is left out.
    const SqlResultSet followUps = QuerySqlite(
        sms,
        QStringLiteral("SELECT Code, ProcName, Phones, Content FROM sms_IMNotify WHERE State = 1 "
                       "AND Content <> '' ORDER BY Code"));
    // Each follow-up procedure gets the bill id as its only argument. A thrown Exception is logged
    // and skips that follow-up; an empty result skips it without a log.
    for (const QVariantList& row : followUps.Rows) {
        const QString code = row[0].toString();
        std::optional<SqlResultSet> customers;
        try {
            ProcedureCall call({QString::number(billId)});
            customers = erp.Procedures().Call(row[1].toString(), call);
        } catch (const Exception& e) {
            context.Log().Write(QStringLiteral("follow-up %1: %2").arg(code, e.Message()));
            continue;
        }
        if (!customers) continue;
        QStringList blocked;
        // For follow-ups, the Phones column is the block list, not the receivers.
        ParseReceivers(row[2].toString(), blocked);
        QStringList mobiles;
        for (const QVariantList& customer : customers->Rows) {
            // Column 1 of each customer row is the mobile. Blank, blocked and repeated mobiles are
            // dropped: rows A, A, B with B blocked send to A alone.
            const QString mobile = customer.value(1).toString().trimmed();
            if (!mobile.isEmpty() && !blocked.contains(mobile) && !mobiles.contains(mobile))
                mobiles << mobile;
        }
        if (!mobiles.isEmpty())
            sender.Send(QStringLiteral("follow-up ") + code, mobiles.join(u','), row[3].toString());
    }
    return sender.Sent();
}

void RegisterErpNoticeTestControls(TTestControls& controls, TServerContext& context) {
    // Needs a current query database. A missing date defaults to today in yyyy-MM-dd form.
    controls.Register(QStringLiteral("erp-event"), [&context](const QJsonObject& args) {
        const QString queryDb = CurrentQueryDbName(context.Store());
        if (queryDb.isEmpty()) throw EServerError(QStringLiteral("No query database"));
        TErpBill bill;
        bill.Kind = args.value(QLatin1String("kind")).toString();
        bill.PartnerId = args.value(QLatin1String("partnerId")).toString().trimmed();
        bill.Total = args.value(QLatin1String("total")).toDouble();
        bill.Date = args.value(QLatin1String("date"))
                        .toString(ToQDate(context.Now()).toString(QStringLiteral("yyyy-MM-dd")));
        for (const QJsonValue& value : args.value(QLatin1String("lines")).toArray()) {
            const QJsonObject line = value.toObject();
            bill.Lines.append({line.value(QLatin1String("goodsId")).toString().trimmed(),
                               line.value(QLatin1String("qty")).toDouble(),
                               line.value(QLatin1String("amount")).toDouble()});
        }
        // A sale with neither lines nor a total is refused before anything is posted.
        if (bill.Kind == u"sale" && bill.Lines.isEmpty() && bill.Total == 0)
            throw EServerError(QStringLiteral("A sale needs lines or a total"));
        qint64 billId = 0;
        // A posting error is rethrown as EServerError with the same message. Notices go out only
        // after a successful post, using the id PostBill answered.
        try {
            billId = context.Engine().Erp(queryDb).PostBill(bill);
        } catch (const Exception& e) {
            throw EServerError(e.Message());
        }
        const int notices = SendErpNotices(context, queryDb, bill, billId);
        return QJsonObject{{QStringLiteral("billId"), billId},
                           {QStringLiteral("notices"), notices}};
    });
}

}  // namespace yb
