/*
 * Maps the typed settings onto named entries of the server store. Names and switches are plain
 * settings, and passwords the client gets back are sealed settings. The SQL login password is
 * stored with SetSecret and is only ever compared through CheckSecret here, never read back.
 */
#include "server/core/ServerSettings.h"

namespace yb {

namespace {

// An absent setting reads as empty text.
QString Text(const ServerStore& store, const QString& name) {
    return store.Setting(name).value_or(QString());
}

}  // namespace

TDbSettings LoadDbSettings(const ServerStore& store) {
    TDbSettings settings;
    settings.Host = Text(store, QStringLiteral("Db.Host"));
    settings.User = Text(store, QStringLiteral("Db.User"));
    // Only the text 1 turns it on; any other value, absent included, reads as off.
    settings.WindowsSecurity = Text(store, QStringLiteral("Db.WindowsSecurity")) == u"1";
    // Unlike the other fields, the default applies only when the setting is absent; a stored empty
    // name stays empty.
    settings.SMSDBName = store.Setting(QStringLiteral("Db.SMSDBName"))
                             .value_or(QString::fromUtf16(DefaultSmsDbName));
    settings.QueryDBName = Text(store, QStringLiteral("Db.QueryDBName"));
    return settings;
}

void StoreDbSettings(ServerStore& store, const TDbSettings& settings, const QString& password) {
    store.SetSetting(QStringLiteral("Db.Host"), settings.Host);
    store.SetSetting(QStringLiteral("Db.User"), settings.User);
    store.SetSetting(QStringLiteral("Db.WindowsSecurity"),
                     settings.WindowsSecurity ? QStringLiteral("1") : QStringLiteral("0"));
    store.SetSetting(QStringLiteral("Db.SMSDBName"), settings.SMSDBName);
    store.SetSetting(QStringLiteral("Db.QueryDBName"), settings.QueryDBName);
    // Sealed, not hashed: the settings dialog shows it again and a declined change is undone
    // by saving the settings read before it.
    store.SetSealedSetting(QStringLiteral("Db.Password"), password);
}

QString LoadDbPassword(const ServerStore& store) {
    return store.SealedSetting(QStringLiteral("Db.Password")).value_or(QString());
}

QString CurrentQueryDbName(const ServerStore& store) {
    return Text(store, QStringLiteral("Db.QueryDBName"));
}

void SetSqlLogin(ServerStore& store, const QString& user, const QString& password) {
    store.SetSetting(QStringLiteral("SqlServer.Login"), user);
    // This password goes through SetSecret, unlike the sealed ones, and is only checked through
    // CheckSecret.
    store.SetSecret(QStringLiteral("SqlServer.Password"), password);
}

bool CheckSqlLogin(const ServerStore& store, const QString& user, const QString& password) {
    const std::optional<QString> login = store.Setting(QStringLiteral("SqlServer.Login"));
    // A missing or empty login refuses every user before the password is looked at. The user name
    // compares without case, so SA matches sa.
    return login && !login->isEmpty() && login->compare(user, Qt::CaseInsensitive) == 0 &&
           store.CheckSecret(QStringLiteral("SqlServer.Password"), password);
}

std::optional<TSmsAccountSetting> LoadSmsAccountSetting(const ServerStore& store) {
    const std::optional<QString> account = store.Setting(QStringLiteral("Sms.Account"));
    // An empty account name counts as no account, so the other SMS fields are not read.
    if (!account || account->isEmpty()) return std::nullopt;
    TSmsAccountSetting setting;
    setting.Account = *account;
    setting.Password = store.SealedSetting(QStringLiteral("Sms.Password")).value_or(QString());
    setting.RunMode = Text(store, QStringLiteral("Sms.RunMode"));
    // Text that isn't a number reads as 0.
    setting.Interval = Text(store, QStringLiteral("Sms.Interval")).toInt();
    return setting;
}

void StoreSmsAccountSetting(ServerStore& store, const TSmsAccountSetting& setting) {
    store.SetSetting(QStringLiteral("Sms.Account"), setting.Account);
    store.SetSealedSetting(QStringLiteral("Sms.Password"), setting.Password);
    store.SetSetting(QStringLiteral("Sms.RunMode"), setting.RunMode);
    // Stored as decimal text, which LoadSmsAccountSetting reads back with toInt.
    store.SetSetting(QStringLiteral("Sms.Interval"), QString::number(setting.Interval));
}

void SealSmsAccountPassword(ServerStore& store) {
    store.SealSetting(QStringLiteral("Sms.Password"));
}

}  // namespace yb
