/*
 * Keeps C++ stored procedures under lower-cased names, each with an on/off flag, and runs them
 * with a ProcedureCall. A body reads the call's arguments by index and may overwrite them for
 * output arguments: a read past the list gives a default QVariant and a write past it is dropped.
 */
#include "server/sql/ProcedureRegistry.h"

#include "platform/win/Variants.h"
#include "server/sql/ServerSqlError.h"

namespace yb {

QVariant ProcedureCall::Argument(qsizetype index) const {
    return index >= 0 && index < arguments_.size() ? arguments_[index] : QVariant();
}

QString ProcedureCall::TextArgument(qsizetype index) const {
    return VarToStr(Argument(index));
}

void ProcedureCall::SetArgument(qsizetype index, QVariant value) {
    if (index >= 0 && index < arguments_.size()) arguments_[index] = std::move(value);
}

void ProcedureRegistry::Register(const QString& name, ProcedureBody body) {
    // Registering a name again, in any case, replaces the earlier entry and enables it.
    entries_.insert(name.toLower(), Entry{name, std::move(body), true});
}

bool ProcedureRegistry::Exists(QStringView name) const {
    const auto it = entries_.constFind(name.toString().toLower());
    return it != entries_.cend() && it->Enabled;
}

void ProcedureRegistry::SetEnabled(QStringView name, bool enabled) {
    const auto it = entries_.find(name.toString().toLower());
    if (it == entries_.end()) throw EServerSqlError(QStringLiteral("Unknown procedure"));
    it->Enabled = enabled;
}

QStringList ProcedureRegistry::Names() const {
    QStringList names;
    for (const auto& entry : entries_)
        names.append(entry.Name);
    // Sorted without case, so the order does not depend on the hash's iteration order.
    names.sort(Qt::CaseInsensitive);
    return names;
}

std::optional<SqlResultSet> ProcedureRegistry::Call(QStringView name, ProcedureCall& call) const {
    const auto it = entries_.constFind(name.toString().toLower());
    if (it == entries_.cend() || !it->Enabled) {
        throw EServerSqlError(QStringLiteral("Could not find the stored procedure"));
    }
    return it->Body(call);
}

}  // namespace yb
