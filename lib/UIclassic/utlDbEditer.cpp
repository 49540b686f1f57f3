#include "lib/UIclassic/utlDbEditer.h"

namespace yb {

void TgaLookupSourceLink::ActiveChanged() {
    layoutChange();
    dataChange();
}

void TgaLookupSourceLink::RecordChanged(TField* /*field*/) {
    // A change of one field and a reset of the whole record both refresh the lookups.
    dataChange();
}

}  // namespace yb
