/*
 * Keeps one copy of each operator's address book in the server store, hands it back on request,
 * and lists the operator's contacts that have a mobile. An upload first scans all three packets
 * (contacts, groups, links) with RowsOf, which finds where each table column sits in the packet.
 * Then, in one transaction, it replaces the operator's ContactCopy row and writes every row
 * through StoreRows, numbering the rows by Seq. A download checks that the ContactCopy row exists
 * and rebuilds each table in Seq order through LoadPacket. It deletes the copy afterwards when
 * asked. RegisterContactCopyMethods binds the three methods to the relay handlers.
 */
#include "server/core/ContactCopyMethods.h"

#include "platform/data/DataPacket.h"
#include "platform/win/Variants.h"
#include "server/core/MethodSupport.h"
#include "server/core/RelayServer.h"
#include "server/core/RelayService.h"
#include "server/core/ResultPacket.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/StatementPacket.h"
#include "server/sql/SqliteConnection.h"

namespace yb {

namespace {

// What a cell the packet lacks is stored as.
const QVariant& nullCell() {
    // Built once, on the first call, and shared by every StoreRows call; the binder gets it for
    // each column the packet lacks.
    static const QVariant value = VarNull();
    return value;
}

// A copy table's name and its columns. The column order fixes both the INSERT placeholders that
// follow OperatorId and Seq and the SELECT list the download answers with.
struct TCopyTable {
    const char* Table;
    QList<TPacketColumn> Columns;  // in the order the client reads them
};

const TCopyTable& Contacts() {
    static const TCopyTable table{"ContactCopyContactor",
                                  {{QStringLiteral("Id"), SqlFieldType::Integer},
                                   {QStringLiteral("FullName"), SqlFieldType::Text},
                                   {QStringLiteral("NickName"), SqlFieldType::Text},
                                   {QStringLiteral("Sex"), SqlFieldType::Text},
                                   {QStringLiteral("Mobile"), SqlFieldType::Text},
                                   {QStringLiteral("Phone"), SqlFieldType::Text},
                                   {QStringLiteral("Company"), SqlFieldType::Text},
                                   {QStringLiteral("Department"), SqlFieldType::Text},
                                   {QStringLiteral("Duty"), SqlFieldType::Text},
                                   {QStringLiteral("Birthday"), SqlFieldType::Text},
                                   {QStringLiteral("Comment"), SqlFieldType::Text}}};
    return table;
}

const TCopyTable& Groups() {
    static const TCopyTable table{"ContactCopyGroup",
                                  {{QStringLiteral("Id"), SqlFieldType::Integer},
                                   {QStringLiteral("FullName"), SqlFieldType::Text},
                                   {QStringLiteral("Comment"), SqlFieldType::Text}}};
    return table;
}

const TCopyTable& Links() {
    static const TCopyTable table{"ContactCopyLink",
                                  {{QStringLiteral("GroupId"), SqlFieldType::Integer},
                                   {QStringLiteral("ContactorId"), SqlFieldType::Integer}}};
    return table;
}

// Joins the column names with commas; for example, Links gives "GroupId, ContactorId". The INSERT
// and the SELECT both use it, so they keep the same column order.
QString ColumnList(const TCopyTable& table) {
    QStringList names;
    for (const TPacketColumn& column : table.Columns)
        names.append(column.Name);
    return names.join(QStringLiteral(", "));
}

// An uploaded packet, checked whole and read row by row, with the position of each of the
// table's columns in it (-1: the packet lacks it, stored as Null). Raises EServerError or
// EDataPacketError for a value that is no packet.
struct TCopyRows {
    TDataPacketRows Rows;
    std::vector<int> Positions;
};

TCopyRows RowsOf(const QVariant& packet, const TCopyTable& table) {
    // ScanRequestPacket checks the whole packet before any position is looked up.
    TCopyRows rows{ScanRequestPacket(packet), {}};
    const TFieldDefList& fields = rows.Rows.Fields();
    for (const TPacketColumn& column : table.Columns) {
        int position = -1;
        // Names are matched without regard to case. The loop does not stop at a match, so if two
        // packet fields differ only in case, the later one wins.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].Name.compare(column.Name, Qt::CaseInsensitive) == 0) position = int(i);
        }
        rows.Positions.push_back(position);
    }
    return rows;
}

// One statement for the whole table, bound straight from the packet's bytes: a copy holds
// tens of thousands of rows.
void StoreRows(sqlite3* db, qint64 operatorId, const TCopyTable& table, const TCopyRows& rows) {
    // Two extra marks for OperatorId and Seq: the 11 contact columns give 13 placeholders.
    QStringList marks(table.Columns.size() + 2, QStringLiteral("?"));
    const QString sql =
        QStringLiteral("INSERT INTO %1 (OperatorId, Seq, %2) VALUES (%3)")
            .arg(QLatin1String(table.Table), ColumnList(table), marks.join(QStringLiteral(", ")));
    const SqliteStatement statement = PrepareSqlite(db, sql);
    SqliteRowBinder binder;
    std::vector<TDataPacketRows::TRawCell> cells;
    for (qsizetype row = 0; row < rows.Rows.RowCount(); ++row) {
        cells.clear();
        rows.Rows.ReadRow(row, cells);
        // Resetting before rebinding lets one prepared statement serve every row.
        sqlite3_reset(statement.get());
        sqlite3_bind_int64(statement.get(), 1, operatorId);
        // Seq is the 1-based row position; LoadPacket orders by it, so a download returns the rows
        // in upload order.
        sqlite3_bind_int64(statement.get(), 2, row + 1);
        for (std::size_t i = 0; i < rows.Positions.size(); ++i) {
            const int position = rows.Positions[i];
            if (position < 0) {
                // Column i binds to parameter i + 3, after OperatorId (1) and Seq (2).
                binder.Bind(statement.get(), int(i) + 3, nullCell());
            } else {
                BindRequestCell(binder, statement.get(), int(i) + 3, cells[std::size_t(position)]);
            }
        }
        // Drives the insert until StepSqlite returns false.
        while (StepSqlite(statement.get())) {
        }
    }
}

// Written while the rows are stepped: a copy holds tens of thousands of rows.
QByteArray LoadPacket(sqlite3* db, qint64 operatorId, const TCopyTable& table) {
    // Selects the same columns in ColumnList order, sorted by Seq. TStatementPacket turns the
    // result rows into the packet bytes that Finish answers.
    const SqliteStatement statement =
        PrepareSqlite(db, QStringLiteral("SELECT %1 FROM %2 WHERE OperatorId = ? ORDER BY Seq")
                              .arg(ColumnList(table), QLatin1String(table.Table)));
    BindSqliteValues(statement.get(), {operatorId});
    TStatementPacket packet;
    packet.Read(statement.get());
    return packet.Finish();
}

// All three packets are scanned before anything is written, so a malformed packet leaves the
// stored copy as it was.
bool YBUploadContactors(TServerContext& context, const QVariant& ContactorData,
                        const QVariant& GroupData, const QVariant& LinkData, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    TCopyRows contacts, groups, links;
    try {
        contacts = RowsOf(ContactorData, Contacts());
        groups = RowsOf(GroupData, Groups());
        links = RowsOf(LinkData, Links());
    } catch (const Exception&) {
        LastError = QStringLiteral("通讯录数据不正确，上传失败！");
        return false;
    }
    const qint64 operatorId = signedIn->Operator.Id;
    sqlite3* db = context.Store().Handle();
    // The delete, the header insert and the three StoreRows calls share one transaction, committed
    // only after every table is stored.
    SqliteTransaction transaction(db);
    ExecuteSqlite(db, QStringLiteral("DELETE FROM ContactCopy WHERE OperatorId = ?"), {operatorId});
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO ContactCopy (OperatorId, UploadTime) VALUES (?, ?)"),
                  {operatorId, context.Now().Value});
    StoreRows(db, operatorId, Contacts(), contacts);
    StoreRows(db, operatorId, Groups(), groups);
    StoreRows(db, operatorId, Links(), links);
    transaction.Commit();
    context.Log().Write(
        QStringLiteral("address book uploaded: %1 contact(s)").arg(contacts.Rows.RowCount()));
    return true;
}

bool YBDownloadContactors(TServerContext& context, QVariant& ContactorData, QVariant& GroupData,
                          QVariant& LinkData, bool DeleteData, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    const qint64 operatorId = signedIn->Operator.Id;
    sqlite3* db = context.Store().Handle();
    // The ContactCopy row is what marks that a copy exists; without it, the client is told to
    // upload first.
    if (QuerySqlite(db, QStringLiteral("SELECT 1 FROM ContactCopy WHERE OperatorId = ?"),
                    {operatorId})
            .Rows.isEmpty()) {
        LastError = QStringLiteral("服务器上没有您的通讯录资料，请先上传通讯录！");
        return false;
    }
    ContactorData = LoadPacket(db, operatorId, Contacts());
    GroupData = LoadPacket(db, operatorId, Groups());
    LinkData = LoadPacket(db, operatorId, Links());
    // The delete comes after all three packets are built, so the answer still carries the data.
    if (DeleteData) {
        ExecuteSqlite(db, QStringLiteral("DELETE FROM ContactCopy WHERE OperatorId = ?"),
                      {operatorId});
    }
    return true;
}

// Reads the SMS tables, not the copy: the signed-in operator's contacts with a non-empty mobile,
// ordered by Id. It answers Null, not an error, when nobody is signed in.
QVariant ybGetContactorMobiles(TServerContext& context) {
    const auto signedIn = CurrentSignIn(context);
    if (!signedIn) return VarNull();
    return QueryPacket(
        context.Engine().Sms().Handle(),
        {{QStringLiteral("Id"), SqlFieldType::Integer},
         {QStringLiteral("ContactorName"), SqlFieldType::Text},
         {QStringLiteral("Mobile"), SqlFieldType::Text}},
        QStringLiteral("SELECT Id, FullName, Mobile FROM sms_Contactor WHERE OperId = ? AND "
                       "coalesce(Mobile, '') <> '' ORDER BY Id"),
        {signedIn->Operator.Id});
}

}  // namespace

void RegisterContactCopyMethods(TRelayHandlers& handlers, TServerContext& context) {
    const TRelayBinder bind(context);
    bind(handlers.YBUploadContactors, YBUploadContactors);
    bind(handlers.YBDownloadContactors, YBDownloadContactors);
    bind(handlers.ybGetContactorMobiles, ybGetContactorMobiles);
}

}  // namespace yb
