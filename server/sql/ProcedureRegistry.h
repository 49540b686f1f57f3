#pragma once

// The stored procedures a database offers to relay SQL, written in C++: their calls, arguments and
// results. The SMS and query databases keep a registry each and the relay database runs the calls;
// the ERP notices and the gateway's phone commands call procedures directly.

#include "server/sql/SqlResultSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace yb {

// The arguments of one procedure call. Output arguments carry the variable's value in and
// the value the procedure sets out.
class ProcedureCall {
public:
    explicit ProcedureCall(QVariantList arguments) : arguments_(std::move(arguments)) {}
    // The argument at `index`; an Empty QVariant when the caller passed fewer.
    QVariant Argument(qsizetype index) const;
    QString TextArgument(qsizetype index) const;
    void SetArgument(qsizetype index, QVariant value);

private:
    QVariantList arguments_;
};

// A procedure answers one result set or none.
using ProcedureBody = std::function<std::optional<SqlResultSet>(ProcedureCall&)>;

// The stored procedures of one database, written in C++. Names compare without case; a
// disabled procedure behaves as if it did not exist (the test controls switch them).
class ProcedureRegistry {
public:
    void Register(const QString& name, ProcedureBody body);
    bool Exists(QStringView name) const;
    void SetEnabled(QStringView name, bool enabled);
    QStringList Names() const;
    // Raises EServerSqlError when the procedure does not exist.
    std::optional<SqlResultSet> Call(QStringView name, ProcedureCall& call) const;

private:
    struct Entry {
        QString Name;
        ProcedureBody Body;
        bool Enabled = true;
    };
    QHash<QString, Entry> entries_;  // by lower-case name
};

}  // namespace yb
