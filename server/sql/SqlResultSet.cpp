/*
 * Finds a result column by name, ignoring case; the first match wins and -1 means absent.
 */
#include "server/sql/SqlResultSet.h"

namespace yb {

int SqlResultSet::ColumnIndex(QStringView name) const {
    for (int i = 0; i < Columns.size(); ++i) {
        if (Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

}  // namespace yb
