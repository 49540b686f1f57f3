#pragma once

// What the relay method families share: who is signed in, operator look-up, service numbers, answer
// packets from rows or queries, and the conversions of stored times and numbers. Every *Methods.cpp
// and the test-control families use it.

#include "platform/win/DateTime.h"
#include "server/sql/ServerStore.h"
#include "server/sql/SqlResultSet.h"
#include "server/sql/SqliteConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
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
// The server's own SMS account (ybSetAccount) with its administrator; none when not set.
std::optional<TSignedIn> ServerAccountSignIn(TServerContext& context);

// CurrentSignIn for a method that answers a refusal text: none with `refusal` set to
// NotSignedInText() when nobody is signed in.
std::optional<TSignedIn> RequireSignIn(TServerContext& context, QString& refusal);
// The session's account and operator only: the server's own account does not stand in. For
// the methods that only windows behind the SMS sign-in call (operator management); none
// with `refusal` set to NotSignedInText() without a session.
std::optional<TSignedIn> RequireSessionSignIn(TServerContext& context, QString& refusal);

// RequireSignIn for the methods only an administrator may call (recharge, the account's bills,
// broadcasts): none with `refusal` set to AdminOnlyText() when another operator signed in.
std::optional<TSignedIn> RequireAdminSignIn(TServerContext& context, QString& refusal);
// The refusal of such a method for an operator who is not the administrator.
QString AdminOnlyText();

// Runs a check of a password or a sent code under the sign-in throttle of `key`: raises
// ESignInRefused while the key is locked; a failed check counts against the key, a passed
// one clears it. Every check of a secret that a caller names goes through here.
bool ThrottledCheck(TServerContext& context, const QString& key,
                    const std::function<bool()>& check);
// The throttle key of an account's passwords: the account's own and its operators'.
QString AccountThrottleKey(const ServerAccount& account);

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

// The rows of a query on one of the server's databases as a packet of these columns, one per
// selected column: stored day numbers become date-times and stored 0/1 values Booleans, by the
// column's type.
QByteArray QueryPacket(sqlite3* db, const QList<TPacketColumn>& columns, const QString& sql,
                       const QVariantList& values = {});

// Whether the last INSERT, UPDATE or DELETE on db changed a row; when it changed none,
// `refusal` gets `missingText` (the row asked for is not the account's or not there).
bool RowChanged(sqlite3* db, const QString& missingText, QString& refusal);

// A stored time (day number) as a packet value, and as the SMS tables' "yyyy-mm-dd hh:nn:ss".
QVariant TimeValue(const QVariant& days);
QString TimeText(TDateTime time);

// Whole numbers as the relay's 32-bit Integer, clamped.
int ToRelayInt(qint64 value);

}  // namespace yb
