#pragma once

// Splits a relay SQL script into its GO batches. SqlDialect reads the batches; the dialect tests
// and fuzzer drive it.

#include "server/sql/SqlTokenizer.h"

#include <QList>

namespace yb {

using SqlBatch = QList<SqlToken>;

// Splits a script into batches at the lines that hold only "GO" (blanks around it allowed),
// whatever line breaks surround them. A "GO" inside a literal, a name or a comment is text.
// Batches without a statement (only blanks, line breaks and comments) are left out.
QList<SqlBatch> SplitSqlBatches(QStringView text);

}  // namespace yb
