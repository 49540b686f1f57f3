#pragma once

// The store of the rule families (calendar, wallet, surveys) in server.db, opened on demand, with
// the session helpers and date conventions those families share. The calendar, wallet and survey
// methods, RelayFamilies and the demo set-up use it.

#include "platform/data/FieldTypes.h"
#include "platform/win/DateTime.h"
#include "server/sql/SqliteConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

namespace yb {

class TServerContext;
class TTestControls;

// The tables of the schedule rules, the personal wallet and the surveys in server.db, on a
// connection of their own to that file (the store of accounts and settings keeps its own).
// Date-times are stored as TDateTime day numbers (REAL) so that ranges compare exactly.
class TRulesStore {
public:
    // Opens server.db of the context's data folder and creates the tables it lacks.
    explicit TRulesStore(const QString& serverDbPath);

    sqlite3* Handle() const { return db_.get(); }

    SqlResultSet Query(const QString& sql, const QVariantList& values = {}) const;
    void Execute(const QString& sql, const QVariantList& values = {});
    qint64 LastInsertId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;

private:
    SqliteConnection db_;
};

// Creates the tables of a TRulesStore that `serverDb` (a connection to server.db) lacks, in
// the connection's current transaction if it has one.
void CreateRulesTables(sqlite3* serverDb);
// Only the survey tables of those (the others are made when a TRulesStore first opens).
void CreateSurveyTables(sqlite3* serverDb);

// The store of a context's data folder (one per family that needs it).
std::shared_ptr<TRulesStore> OpenRulesStore(TServerContext& context);

// A family's store, opened at its first use: a connection reads the whole schema of server.db
// when it opens, which the server's start need not wait for. Copies share the one store.
class TRulesStoreOnDemand {
public:
    explicit TRulesStoreOnDemand(QString serverDbPath)
        : state_(std::make_shared<State>(std::move(serverDbPath))) {}

    TRulesStore& operator*() const {
        State& state = *state_;
        std::call_once(state.Opened,
                       [&state] { state.Store = std::make_unique<TRulesStore>(state.Path); });
        return *state.Store;
    }
    TRulesStore* operator->() const { return &**this; }

private:
    struct State {
        explicit State(QString path) : Path(std::move(path)) {}
        QString Path;
        std::once_flag Opened;
        std::unique_ptr<TRulesStore> Store;
    };
    std::shared_ptr<State> state_;
};

TRulesStoreOnDemand RulesStoreOnDemand(TServerContext& context);

// The server's clock for these families; the one place to switch to the context's clock.
TDateTime RulesNow(TServerContext& context);

// The signed-in operator and main account, or 0 with LastError set when nobody signed in.
qint64 SessionOperator(TServerContext& context, QString& LastError);
qint64 SessionAccount(TServerContext& context, QString& LastError);

// Test control that sets the current session without signing in:
//   session {accountId, operatorId} -> {}   (0, 0 signs out; the operator must belong to the
//                                            account)
void RegisterSessionTestControl(TTestControls& controls, TServerContext& context);

// A date-time value as stored, and back.
inline QVariant StoredDate(TDateTime value) {
    return value.Value;
}
inline TDateTime DateFromStored(const QVariant& value) {
    return TDateTime(value.toDouble());
}
// The first day after the date of `value` (end of a range of whole days).
TDateTime DayAfter(TDateTime value);
// False for a date-time value no calendar can hold (NaN, infinity, beyond year 9999).
bool IsValidDate(TDateTime value);

// A data packet of the rows with exactly these columns: a text column with Size 0 gets the
// longest value's length (ftMemo above the packet's string limit); each value is converted to
// its column's type.
QByteArray RowsToPacket(TFieldDefList fields, const QList<QVariantList>& rows);

}  // namespace yb
