#pragma once

// The address-book store: where the address book's merge and the import wizard read the
// operator's local rows, insert new ones and take back an insert that has to be undone.
// TRelayContactorStore is the SMS database through the relay; tests and benchmarks put a
// store of their own in its place.

#include "platform/data/DBClient.h"

#include <QString>
#include <QVariant>

#include <span>

namespace yb {

class IContactorStore {
public:
    virtual ~IContactorStore() = default;
    virtual void Read(const QString& sql, TClientDataSet& rows) = 0;
    // Inserts every row of the packet (text fields) into the table; answers the new identity
    // values as a comma list (idField empty: none wanted).
    virtual QString Insert(const QString& table, const QVariant& rows, const QString& idField) = 0;
    // Takes back rows an insert made (the operator's, by id); never raises.
    virtual void Remove(const QString& table, qint64 operId,
                        std::span<const qint64> ids) noexcept = 0;
};

// The SMS database through the relay (OpenSql, DatasetInsertIdentity).
class TRelayContactorStore final : public IContactorStore {
public:
    void Read(const QString& sql, TClientDataSet& rows) override;
    QString Insert(const QString& table, const QVariant& rows, const QString& idField) override;
    void Remove(const QString& table, qint64 operId, std::span<const qint64> ids) noexcept override;
};

// Removes the operator's rows of those ids from a table of the address book (a table name of
// this code, never a user's text); "" for no ids.
QString RemoveRowsSql(const QString& table, qint64 operId, std::span<const qint64> ids);

}  // namespace yb
