#pragma once

// The in-process server with a signed-in operator, for the tests of the schedule rules, the
// wallet and the surveys.

#include "InProcessServer.h"
#include "platform/win/Clock.h"

namespace yb::test {

// A packet's column by name, with its rows.
struct TPacketView {
    TDataPacketTable Table;

    explicit TPacketView(const QVariant& packet) : Table(DecodeDataPacket(packet.toByteArray())) {}
    qsizetype Rows() const { return Table.RowCount; }
    int Column(const QString& name) const {
        for (std::size_t i = 0; i < Table.Fields.size(); ++i)
            if (Table.Fields[i].Name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no column " << name.toStdString();
        return -1;
    }
    TFieldType Type(const QString& name) const {
        const int c = Column(name);
        return c < 0 ? ftUnknown : Table.Fields[static_cast<std::size_t>(c)].DataType;
    }
    QVariant Cell(qsizetype row, const QString& name) const {
        const int c = Column(name);
        return c < 0 ? QVariant() : Table.Cell(row, c);
    }
    QStringList Names() const { return FieldNames(Table); }
};

class RulesServer : public InProcessServer {
protected:
    static constexpr qint64 AccountId = 7;
    static constexpr qint64 OperatorId = 21;

    RulesServer() { SignIn(AccountId, OperatorId); }
    using InProcessServer::SignIn;
    // Sets the session directly: these families need no stored account nor operator.
    void SignIn(qint64 account, qint64 oper) { context.SetSession({account, oper}); }
};

}  // namespace yb::test
