// freexl reads a workbook through stdio one 512-byte sector at a time and seeks before each
// read; glibc's fseek makes a system call every time, even inside its buffer, and for a large
// sheet those calls cost as much as the parse itself. This program opens nothing but the
// workbook, so its own fopen (which freexl's calls bind to) answers a read-only open with a
// stream over the whole file mapped into memory. Anything else goes to the C library's fopen.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

class TMappedFile {
public:
    TMappedFile(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile() {
        if (size_ != 0) ::munmap(const_cast<char*>(bytes_), size_);
    }

    ssize_t Read(char* buffer, std::size_t count) {
        const std::size_t available = at_ < size_ ? size_ - at_ : 0;
        const std::size_t taken = count < available ? count : available;
        if (taken != 0) std::memcpy(buffer, bytes_ + at_, taken);
        at_ += taken;
        return static_cast<ssize_t>(taken);
    }

    int Seek(off64_t* offset, int whence) {
        off64_t base = 0;
        switch (whence) {
            case SEEK_SET:
                break;
            case SEEK_CUR:
                base = static_cast<off64_t>(at_);
                break;
            case SEEK_END:
                base = static_cast<off64_t>(size_);
                break;
            default:
                errno = EINVAL;
                return -1;
        }
        if (*offset < -base || *offset > std::numeric_limits<off64_t>::max() - base) {
            errno = EINVAL;
            return -1;
        }
        at_ = static_cast<std::size_t>(base + *offset);
        *offset = static_cast<off64_t>(at_);
        return 0;
    }

private:
    const char* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

FILE* LibraryFopen(const char* path, const char* mode) {
    using TFopen = FILE* (*)(const char*, const char*);
    static const auto next = reinterpret_cast<TFopen>(::dlsym(RTLD_NEXT, "fopen"));
    if (next == nullptr) {
        errno = ENOSYS;
        return nullptr;
    }
    return next(path, mode);
}

bool IsReadOnly(const char* mode) {
    return mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

// The file's bytes mapped whole, or null when it cannot be opened, is no plain file or
// cannot be mapped: the caller then leaves it to stdio, which sets errno as it does.
std::unique_ptr<TMappedFile> MapFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    std::unique_ptr<TMappedFile> mapped;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto size = static_cast<std::size_t>(status.st_size);
        if (size == 0) {
            mapped = std::make_unique<TMappedFile>(nullptr, 0);
        } else {
            // Populated up front: one call instead of a page fault every few pages.
            void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (bytes != MAP_FAILED)
                mapped = std::make_unique<TMappedFile>(static_cast<const char*>(bytes), size);
        }
    }
    ::close(fd);
    return mapped;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FILE* fopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr || !IsReadOnly(mode)) return LibraryFopen(path, mode);
    std::unique_ptr<TMappedFile> mapped = MapFile(path);
    if (!mapped) return LibraryFopen(path, mode);
    const cookie_io_functions_t functions{
        .read =
            [](void* cookie, char* buffer, std::size_t count) {
                return static_cast<TMappedFile*>(cookie)->Read(buffer, count);
            },
        .write = nullptr,
        .seek = [](void* cookie, off64_t* offset,
                   int whence) { return static_cast<TMappedFile*>(cookie)->Seek(offset, whence); },
        .close =
            [](void* cookie) {
                // Takes the mapping back from the stream and unmaps it.
                const std::unique_ptr<TMappedFile> owned(static_cast<TMappedFile*>(cookie));
                return 0;
            },
    };
    FILE* stream = ::fopencookie(mapped.get(), "r", functions);
    if (stream != nullptr) static_cast<void>(mapped.release());
    return stream;
}
