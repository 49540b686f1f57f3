#pragma once

#include "platform/win/DateTime.h"
#include "server/sql/ServerStore.h"
#include "server/sql/SqlResultSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace yb {

class TServerContext;

// The account and operator a relay method works for.
struct TSignedIn {
    ServerAccount Account;
    ServerOperator Operator;
};

// The session's account and operator (ybSetOperator, ybSetCurrentOperator). Without a
// session the server works for its own SMS account (ybSetAccount) and that account's
// administrator, as the tool-window commands expect; none when neither is set.
std::optional<TSignedIn> CurrentSignIn(TServerContext& context);

// An operator of the account by its account name (without case and outer blanks).
std::optional<ServerOperator> FindOperatorByName(const ServerStore& store, qint64 accountId,
                                                 const QString& name);

// The service number of an account; its operators' send ids and its SMS groups extend it.
QString AccountSpCode(qint64 accountId);

// The refusal of a method that needs an account when there is none.
QString NotSignedInText();

// An answer packet: the columns with their types, text columns sized to their longest value.
struct TPacketColumn {
    QString Name;
    SqlFieldType Type = SqlFieldType::Text;
};
QByteArray BuildPacket(const QList<TPacketColumn>& columns, const QList<QVariantList>& rows);

// A stored time (day number) as a packet value, and as the SMS tables' "yyyy-mm-dd hh:nn:ss".
QVariant TimeValue(const QVariant& days);
QString TimeText(TDateTime time);

// Whole numbers as the relay's 32-bit Integer, clamped.
int ToRelayInt(qint64 value);

}  // namespace yb
