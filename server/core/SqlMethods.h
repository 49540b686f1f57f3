#pragma once

// The relay methods that run client SQL: on the SMS database and on the configured query database.
// Only RelayFamilies uses it, to register the methods.

namespace yb {

struct TRelayHandlers;
class TServerContext;

// ybOpenSql, ybDoSql, ybDatasetInsertIdentity on the SMS database and trlOpenSql on the
// configured query database.
void RegisterSqlMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
