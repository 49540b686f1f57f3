#pragma once

#include <QByteArrayView>
#include <QSaveFile>

namespace yb {

// Puts a QSaveFile's file in place only when all of it reached the disk. QSaveFile::commit()
// renames the file even when writing out its last buffered bytes failed (a full disk), and an
// earlier file would be replaced by a cut-off one; flushing first keeps the earlier file.
// A full disk first shows as a short write, which leaves no reason in errorString(); writing
// the rest again fails with the system's reason.
inline bool CommitWhole(QSaveFile& file) {
    return (file.flush() || file.flush()) && file.commit();
}

// Writes all of `bytes`; false with the reason in errorString() when some of it could not be
// written.
inline bool WriteAll(QSaveFile& file, QByteArrayView bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

// Writes all of `bytes` to the open file and puts it in place.
inline bool WriteAndCommit(QSaveFile& file, QByteArrayView bytes) {
    return WriteAll(file, bytes) && CommitWhole(file);
}

}  // namespace yb
