#pragma once

// The settings kept in server.db that the relay methods exchange: the database connection settings,
// the configured query database and the server's own SMS account. The configuration, account and
// SQL families, the method support, the ERP notices, report sends, demo set-up and test controls
// read them.

#include "server/sql/ServerStore.h"

#include <QString>

#include <optional>

namespace yb {

// The name the SMS database goes by until a settings save names another.
inline constexpr const char16_t* DefaultSmsDbName = u"sms";

// The database connection settings that ybAccountLoad/ybAccountSave exchange. The SQL
// login password is kept as a salted hash only.
struct TDbSettings {
    QString Host;
    QString User;
    bool WindowsSecurity = false;
    QString SMSDBName;
    QString QueryDBName;
};
TDbSettings LoadDbSettings(const ServerStore& store);
void StoreDbSettings(ServerStore& store, const TDbSettings& settings, const QString& password);
// The password stored with the settings ("" for none, or Windows authentication).
QString LoadDbPassword(const ServerStore& store);
// The configured query database; "" when none is.
QString CurrentQueryDbName(const ServerStore& store);

// The one login of the stand-in SQL Server (names compare without case); without one no
// SQL Server authentication succeeds.
void SetSqlLogin(ServerStore& store, const QString& user, const QString& password);
bool CheckSqlLogin(const ServerStore& store, const QString& user, const QString& password);

// The SMS account the server runs with (ybGetAccount/ybSetAccount). ybGetAccount hands its
// password back to the client, so it is sealed rather than hashed (ServerStore's sealed
// settings).
struct TSmsAccountSetting {
    QString Account;
    QString Password;
    QString RunMode;
    int Interval = 0;
};
std::optional<TSmsAccountSetting> LoadSmsAccountSetting(const ServerStore& store);
void StoreSmsAccountSetting(ServerStore& store, const TSmsAccountSetting& setting);
// Seals a password that a server of an earlier version stored in clear; once per file.
void SealSmsAccountPassword(ServerStore& store);

}  // namespace yb
