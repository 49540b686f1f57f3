#pragma once

// The one-pass writer of a statement's rows into a data packet, the fast way of answering ybOpenSql
// and trlOpenSql. The SQL and contact-copy methods use it; the SQL tests check it against the
// general conversion.

#include "platform/data/FieldTypes.h"
#include "platform/remoting/DeflateAhead.h"
#include "server/sql/RelayDatabase.h"
#include "server/sql/SqlResultSet.h"

#include <sqlite3.h>

#include <QByteArray>

#include <functional>
#include <optional>

namespace yb {

// The rows of a statement written to a data packet while the statement is stepped, without a
// QVariant per cell: the column types come from the declared types, text goes straight from
// SQLite's UTF-8 into the packet's UTF-16, and a value of another storage class takes the
// general conversion. The packet equals ResultSetToPacket(ReadSqliteResult(statement)) byte
// for byte. A statement with a column of no known declared type, or one that changes data, is
// read the general way; so is a read-only one whose values change a column's type (text in an
// integer column, an integer beyond 32 bits, ...): it is stepped again from the start.
class TStatementPacket {
public:
    TStatementPacket() = default;
    // The writer keeps a pointer into its own rows.
    TStatementPacket(const TStatementPacket&) = delete;
    TStatementPacket& operator=(const TStatementPacket&) = delete;

    // Steps `statement` to its end; raises what stepping raises.
    void Read(sqlite3_stmt* statement);
    // Whether the last Read wrote the rows in one pass (else they went the general way).
    bool OnePass() const { return !general_; }
    // The packet of the rows read last, built where they were written (with free room in
    // front, for a message to put its own bytes there); raises EDataPacketError as
    // ResultSetToPacket does (e.g. for two columns of one name). Once only per Read.
    QByteArray Finish();

private:
    bool ReadOnePass(sqlite3_stmt* statement);
    bool AppendCell(sqlite3_stmt* statement, int index, sqlite3_value* value, int storage,
                    SqlColumn& column);
    // `bytes` more bytes at the end of the rows, to be written.
    char* Room(qsizetype bytes) {
        if (used_ + bytes > capacity_) Grow(bytes);
        char* at = data_ + used_;
        used_ += bytes;
        return at;
    }
    void Grow(qsizetype bytes);
    TFieldDefList Fields() const;
    void PutText(QStringView text);
    // A text cell straight from SQLite's UTF-8; answers its length in UTF-16 units.
    qsizetype PutUtf8Text(const unsigned char* utf8, int bytes);

    // Text columns' sizes start at the declared size (or the default) and grow to the longest.
    QList<SqlColumn> columns_;
    QByteArray rows_;       // its first used_ bytes are the rows; grown ahead, kept across reads
    char* data_ = nullptr;  // rows_'s bytes and their number, kept at hand
    qsizetype capacity_ = 0;
    qsizetype used_ = 0;
    qsizetype rowCount_ = 0;
    std::optional<SqlResultSet> general_;
    // The rows' compression for the answer, started on a helper once they are many; declared
    // after rows_ so that it stops before they go.
    TDeflateAhead ahead_;
};

// The packet of a query run with a statement reader: `run` calls SqlEngine::OpenSql or
// TrlOpenSql with the reader it is given.
QByteArray RelayQueryPacket(
    const std::function<std::optional<SqlResultSet>(const SqlStatementReader&)>& run);

}  // namespace yb
