/*
 * Connects the client dataset to the data packet codec. Data and Table export the open dataset's
 * records, and Data also encodes them. SetData scans a packet whole, then closes and reopens the
 * dataset with its rows. LoadTable reopens with contents already decoded. CreateDataSet opens an
 * empty dataset from its own fields or its field definitions.
 */
#include "platform/data/DBClient.h"

#include "platform/win/Variants.h"

namespace yb {

QVariant TClientDataSet::Data() const {
    if (!Active()) return VarNull();
    TDataPacketTable table = Table();
    return EncodeDataPacket(table);
}

TDataPacketTable TClientDataSet::Table() const {
    TDataPacketTable table;
    if (Active()) ExportRecords(table.Fields, table.Cells, table.RowCount);
    return table;
}

void TClientDataSet::SetData(const QVariant& data) {
    if (VarIsNullOrEmpty(data)) {
        Close();
        return;
    }
    if (data.typeId() != QMetaType::QByteArray) {
        throw EDataPacketError(
            QStringLiteral("Invalid data packet: a byte array is expected, not %1")
                .arg(QString::fromLatin1(data.typeName())));
    }
    // Checked whole before the dataset changes; the rows are decoded as they are read.
    TDataPacketRows rows = ScanDataPacket(data.toByteArray());
    // Close comes only after ScanDataPacket has returned, so a packet that raises leaves the
    // dataset open with its old records.
    Close();
    OpenWithRows(std::move(rows));
}

void TClientDataSet::LoadTable(TDataPacketTable&& table) {
    Close();
    OpenWith(table.Fields, table.RowCount, std::move(table.Cells));
}

void TClientDataSet::CreateDataSet() {
    CheckInactive();
    TFieldDefList defs;
    if (HasOwnFields()) {
        for (int i = 0; i < FieldCount(); ++i) {
            // Only data fields become definitions; fields of any other kind are skipped.
            if (Field(i).FieldKind() == fkData) defs.push_back(Field(i).Def());
        }
    } else {
        defs = FieldDefs().Items();
    }
    if (defs.empty() && FieldCount() == 0) {
        throw EDatabaseError(QStringLiteral("No fields defined"));
    }
    OpenWith(defs, 0, {});
}

void TClientDataSet::EmptyDataSet() {
    ClearRecords();
}

}  // namespace yb
