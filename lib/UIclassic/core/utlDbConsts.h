#pragma once

// The message texts of the grid library (dataset errors, index, read and write errors, the
// delete questions and their caption), shared by the data controller, the filter, the variant
// helpers and the data-aware grid (lib/UIclassic/utlDbGrids).

#include <QString>

namespace yb {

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
