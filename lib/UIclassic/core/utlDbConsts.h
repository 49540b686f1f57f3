#pragma once

#include <QString>

namespace yb {

// Message texts of the grid library.
extern const QString SDataSetUnidirectional;
extern const QString STooManyColumns;
extern const QString SDataSetClosed;
extern const QString SDeleteMultipleRecordsQuestion;
extern const QString SDeleteRecordQuestion;
extern const QString SConfirmCaption;
extern const QString SItemIndexError;
extern const QString SReadError;
extern const QString SRecordIndexError;
extern const QString SRowIndexError;
extern const QString SWriteError;

}  // namespace yb
