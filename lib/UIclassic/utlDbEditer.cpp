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

bool NumericKeyAccepted(TFieldType type, const QString& text, int caret, QChar key) {
    const bool integer = IsIntegerFieldType(type) || type == ftLargeint;
    if (key.isNull() || (!integer && !IsFloatFieldType(type))) return true;
    if (key == u'+' || key == u'-') {
        return text.isEmpty() || (caret == 0 && !text.startsWith(u'+') && !text.startsWith(u'-'));
    }
    if (key == u'.') return !integer && !text.contains(u'.');
    return true;
}

}  // namespace yb
