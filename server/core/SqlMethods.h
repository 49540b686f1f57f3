#pragma once

namespace yb {

struct TRelayHandlers;
class TServerContext;

// ybOpenSql, ybDoSql, ybDatasetInsertIdentity on the SMS database and trlOpenSql on the
// configured query database.
void RegisterSqlMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
