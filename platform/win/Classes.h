#pragma once

#include "platform/win/SysUtils.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yb {

// The root of the class library's objects that are freed through a base pointer (list
// items, links of definitions).
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    TObject(TObject&&) = default;
    TObject& operator=(TObject&&) = default;
    virtual ~TObject() = default;
};

YB_DECLARE_EXCEPTION(EStreamError, Exception);
YB_DECLARE_EXCEPTION(EReadError, EStreamError);
YB_DECLARE_EXCEPTION(EWriteError, EStreamError);
// An index outside a list: "List index out of bounds (%d)".
YB_DECLARE_EXCEPTION(EListError, Exception);
YB_DECLARE_EXCEPTION(EInvalidOperation, Exception);

[[noreturn]] void ListIndexError(qint64 index);

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Read and Write move as many bytes as they can and
// say how many; ReadBuffer and WriteBuffer insist on all of them.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    virtual qint64 Read(void* buffer, qint64 count) = 0;
    virtual qint64 Write(const void* buffer, qint64 count) = 0;
    virtual qint64 Seek(qint64 offset, TSeekOrigin origin) = 0;

    // Raises EReadError "Stream read error" on a short read.
    void ReadBuffer(void* buffer, qint64 count) {
        if (count != 0 && Read(buffer, count) != count) ReadError();
    }
    // Raises EWriteError "Stream write error" when not every byte was taken.
    void WriteBuffer(const void* buffer, qint64 count) {
        if (count != 0 && Write(buffer, count) != count) WriteError();
    }

    qint64 Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(qint64 position) { Seek(position, TSeekOrigin::soBeginning); }
    virtual qint64 Size();
    // Bytes between the position and the end.
    qint64 Remaining() { return Size() - Position(); }

protected:
    [[noreturn]] static void ReadError();
    [[noreturn]] static void WriteError();
};

// A stream over a growable block of memory; the block grows geometrically. Reads and
// writes are inline so that codecs written for it run without calls.
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray bytes);

    qint64 Read(void* buffer, qint64 count) override {
        const qint64 n = count < size_ - position_ ? count : size_ - position_;
        if (n <= 0) return 0;
        std::memcpy(buffer, data_.constData() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    qint64 Write(const void* buffer, qint64 count) override {
        if (count <= 0) return 0;
        if (position_ + count > data_.size() || position_ > size_)
            return writeGrowing(buffer, count);
        std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
        position_ += count;
        if (position_ > size_) size_ = position_;
        return count;
    }
    qint64 Remaining() const { return size_ - position_; }
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    qint64 Size() override { return size_; }

    void SetSize(qint64 size);
    void Clear();
    const char* Memory() const { return data_.constData(); }
    // A copy of the stream's bytes.
    QByteArray Bytes() const { return data_.left(size_); }

private:
    qint64 writeGrowing(const void* buffer, qint64 count);
    void reserve(qint64 capacity);

    QByteArray data_;  // its size is the capacity
    qint64 size_ = 0;
    qint64 position_ = 0;
};

}  // namespace yb
