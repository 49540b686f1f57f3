#pragma once

#include "platform/data/DB.h"
#include "platform/data/DataPacket.h"

#include <QVariant>

namespace yb {

// The in-memory client dataset. Its contents travel as data packets (DataPacket.h):
//   ds.SetData(packet);                  // a QVariant holding the packet's QByteArray
//   ds.First();
//   while (!ds.Eof()) { use(ds.FieldByName(u"SpCode").AsString()); ds.Next(); }
//   QVariant packet = ds.Data();
class TClientDataSet : public TDataSet {
public:
    TClientDataSet() = default;

    // The packet of every record (data fields only, posted values, a record being
    // inserted left out, the filter ignored); Null while closed.
    QVariant Data() const;
    // A packet opens the dataset with its records (an empty packet: no records); Null or
    // Empty closes it. Anything else, or a malformed packet, raises EDataPacketError and
    // leaves the dataset as it was.
    void SetData(const QVariant& data);
    // Opens with already decoded contents.
    void LoadTable(TDataPacketTable&& table);
    // The contents without encoding them.
    TDataPacketTable Table() const;

    // Opens an empty dataset: with the fields added by AddField when there are any, else
    // with default fields made from FieldDefs. Raises when neither exists or when open.
    void CreateDataSet();
    // Deletes every record; the dataset stays open.
    void EmptyDataSet();
};

}  // namespace yb
