#pragma once

#include <QSaveFile>

namespace yb {

// Puts a QSaveFile's file in place only when all of it reached the disk. QSaveFile::commit()
// renames the file even when writing out its last buffered bytes failed (a full disk), and an
// earlier file would be replaced by a cut-off one; flushing first keeps the earlier file and
// leaves the reason in errorString().
inline bool CommitWhole(QSaveFile& file) {
    return file.flush() && file.commit();
}

}  // namespace yb
