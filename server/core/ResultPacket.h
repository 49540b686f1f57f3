#pragma once

// The conversions between the SQL engine's result sets and the relay's data packets, both ways, and
// the binding of a request packet's cells to SQLite. The SQL and contact-copy methods, the one-pass
// statement reader and the answer packets of MethodSupport use it.

#include "platform/data/DataPacket.h"
#include "platform/data/FieldTypes.h"
#include "server/sql/SqlResultSet.h"
#include "server/sql/SqliteConnection.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace yb {

// Text columns longer than this travel as memo fields.
inline constexpr int MaxPacketStringSize = 4000;

// A result set as a data packet: integers as ftInteger (ftLargeint when a value needs 64
// bits), floats as ftFloat, texts as ftString of the column's size (ftMemo above
// MaxPacketStringSize), date-times as ftDateTime, Booleans as ftBoolean, blobs as ftBlob.
// A result without rows still carries its columns.
QByteArray ResultSetToPacket(const SqlResultSet& result);
// The packet field of one result column; `largeIntegers`: an integer column holds a value
// beyond 32 bits.
TFieldDef ResultFieldOf(const SqlColumn& column, bool largeIntegers);

// The field names and rows of a data packet (Null cells as VarNull()); raises
// EDataPacketError for a malformed packet and EServerError for a value that is no packet.
// The data packet a request carries, decoded; raises as PacketToRows.
TDataPacketTable DecodeRequestPacket(const QVariant& packet);
// The same read row by row (ScanDataPacket).
TDataPacketRows ScanRequestPacket(const QVariant& packet);
// A cell of such rows read by ReadRow, bound as the decoded cell would be: a text straight
// from its bytes, a Null as NULL.
void BindRequestCell(SqliteRowBinder& binder, sqlite3_stmt* statement, int index,
                     const TRawDataCell& cell);

struct TPacketRows {
    QStringList Fields;
    QList<QVariantList> Rows;
};
TPacketRows PacketToRows(const QVariant& packet);

}  // namespace yb
