/*
 * Raises the library's list and stream errors and holds TMemoryStream's out-of-line parts. The
 * byte array's size is the capacity, size_ is the logical end, and position_ may lie beyond size_
 * after a seek. Writes and size changes past the end fill any gap with zeros.
 */
#include "platform/win/Classes.h"

#include <algorithm>
#include <cstring>

namespace yb {

void ListIndexError(qint64 index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStream::ReadError() {
    throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteError() {
    throw EWriteError(QStringLiteral("Stream write error"));
}

qint64 TStream::Size() {
    // Measured through Seek alone, so it works for every stream; the position is put back
    // afterwards.
    const qint64 position = Seek(0, TSeekOrigin::soCurrent);
    const qint64 size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

TMemoryStream::TMemoryStream(QByteArray bytes) : data_(std::move(bytes)), size_(data_.size()) {}

qint64 TMemoryStream::writeGrowing(const void* buffer, qint64 count) {
    const qint64 end = position_ + count;
    if (end > data_.size()) reserve(end);
    // A seek past the end leaves a gap, which is zeroed. With size 4 and position 10, writing 2
    // bytes gives size 12 and zeros in bytes 4..9.
    if (position_ > size_) {
        std::memset(data_.data() + size_, 0, static_cast<std::size_t>(position_ - size_));
    }
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    if (end > size_) size_ = end;
    return count;
}

qint64 TMemoryStream::Seek(qint64 offset, TSeekOrigin origin) {
    switch (origin) {
        case TSeekOrigin::soBeginning:
            position_ = offset;
            break;
        case TSeekOrigin::soCurrent:
            position_ += offset;
            break;
        case TSeekOrigin::soEnd:
            position_ = size_ + offset;
            break;
    }
    // Negative results become 0; there is no upper bound, so seeking past the end is allowed.
    position_ = std::max<qint64>(position_, 0);
    return position_;
}

void TMemoryStream::SetSize(qint64 size) {
    size = std::max<qint64>(size, 0);
    if (size > data_.size()) reserve(size);
    // Growing zero-fills the new bytes; shrinking pulls the position back to the new end.
    if (size > size_) std::memset(data_.data() + size_, 0, static_cast<std::size_t>(size - size_));
    size_ = size;
    position_ = std::min(position_, size_);
}

void TMemoryStream::Clear() {
    // Clearing frees the block as well.
    data_.clear();
    size_ = 0;
    position_ = 0;
}

// Asking for 300 bytes with capacity 200 gives 400; with capacity 0 it gives 300, and never less
// than 256.
void TMemoryStream::reserve(qint64 capacity) {
    // Doubling keeps a run of small writes linear.
    const auto grown = std::max<qint64>({capacity, data_.size() * 2, 256});
    data_.resize(grown);
}

}  // namespace yb
