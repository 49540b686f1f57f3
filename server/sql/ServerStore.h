#pragma once

// The server-only database (server.db): accounts, operators and their passwords, and the server's
// settings. SqlEngine opens it; the method support, the settings and the calendar family reach it
// through TServerContext::Store().

#include "server/sql/SealedText.h"
#include "server/sql/SqliteConnection.h"

#include <QString>

#include <optional>

namespace yb {

struct ServerAccount {
    qint64 Id = 0;
    QString Account;  // the account's sign-in name
    QString Name;
    QString Mobile;
};

struct ServerOperator {
    qint64 Id = 0;
    qint64 AccountId = 0;
    QString Name;
    QString Mobile;
    bool IsAdmin = false;
};

// The server-only database (server.db): accounts, operators with hashed passwords and the
// server's settings, and what the relay methods keep per account: balances, quotas, prepaid
// cards, payments, gifts, SMS groups, signatures, public templates, address-book copies,
// broadcasts and the simulated gateway's outbox. Relay SQL never reaches it (it is another
// file and relay connections cannot attach files).
//
// Times are stored as TDateTime day numbers (REAL). Every account has an AccountState row
// and every operator an OperatorState row (made with the account or operator).
class ServerStore {
public:
    // Opens the file, building what it lacks.
    explicit ServerStore(const QString& path);

    // For the method families' own statements (always with bound values).
    sqlite3* Handle() const { return db_.get(); }

    qint64 AddAccount(const ServerAccount& account, const QString& password);
    std::optional<ServerAccount> FindAccount(const QString& account) const;
    std::optional<ServerAccount> AccountById(qint64 id) const;
    bool CheckAccountPassword(qint64 accountId, const QString& password) const;
    void SetAccountPassword(qint64 accountId, const QString& password);

    qint64 AddOperator(const ServerOperator& oper, const QString& password);
    std::optional<ServerOperator> OperatorById(qint64 id) const;
    std::optional<ServerOperator> FindOperatorByMobile(qint64 accountId,
                                                       const QString& mobile) const;
    QList<ServerOperator> Operators(qint64 accountId) const;
    bool CheckOperatorPassword(qint64 operatorId, const QString& password) const;
    // Also drops a password sent to the operator and not used yet.
    void SetOperatorPassword(qint64 operatorId, const QString& password);
    // A password sent on request, valid until `expires` (a day number) beside the operator's
    // own until it is used; one per operator, a new one replaces it.
    void SetPendingPassword(qint64 operatorId, const QString& password, double expires);
    bool CheckPendingPassword(qint64 operatorId, const QString& password, double now) const;
    void ClearPendingPassword(qint64 operatorId);

    // Plain settings, and secrets kept only as salted hashes.
    std::optional<QString> Setting(const QString& name) const;
    void SetSetting(const QString& name, const QString& value);
    bool HasSecret(const QString& name) const;
    bool CheckSecret(const QString& name, const QString& value) const;
    void SetSecret(const QString& name, const QString& value);
    // Settings the server reads back in clear, sealed at rest under the key file server.key
    // beside the database (SealedText.h). A value an older server left in clear is read as
    // it is until SealSetting seals it; one that no longer opens reads as empty.
    std::optional<QString> SealedSetting(const QString& name) const;
    void SetSealedSetting(const QString& name, const QString& value);
    void SealSetting(const QString& name);

private:
    bool CheckHash(const QString& table, const QString& where, const QVariantList& key,
                   const QString& password) const;

    SqliteConnection db_;
    TSealedTextKey sealKey_;
};

}  // namespace yb
