#include "platform/remoting/DeflateAhead.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace yb {

namespace {

// igzip's stream and its level-1 work buffer (the small size is as fast as the larger ones).
// Neither is cleared when made: igzip sets up what it reads (isal_deflate_init before each
// use), and clearing 170 KB would cost a thread's first large answer 40 fresh pages.
struct TIgzipDeflater {
    isal_zstream Stream;
    std::array<std::uint8_t, ISAL_DEF_LVL1_SMALL> LevelBuffer;
};

// What the writer tells the helper: the bytes written so far, and whether they are all
// (kFinal) or the job is called off (kCancel).
constexpr qsizetype kFinal = qsizetype{1} << 62;
constexpr qsizetype kCancel = qsizetype{1} << 61;
constexpr qsizetype kOffsetBits = kCancel - 1;

// A helper out of work keeps looking for the next piece this long before it sleeps, and a
// writer waits so long for the last one before it sleeps: waking a sleeping thread takes
// longer than compressing a piece.
constexpr auto kSpinFor = std::chrono::microseconds(200);

// Polls `ready` for up to kSpinFor; answers whether it became true.
template <typename Ready>
bool spinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpinFor;
    do {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

thread_local bool wanted = false;
thread_local std::optional<TDeflatedTail> keptTail;

// Appends [in, in + size) to the raw deflate stream in `out`, the last bytes when `final`.
bool compressPiece(isal_zstream& zs, QByteArray& out, const char* in, qsizetype size, bool final) {
    zs.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(in));
    zs.avail_in = static_cast<std::uint32_t>(size);
    zs.end_of_stream = final ? 1 : 0;
    zs.flush = NO_FLUSH;
    for (;;) {
        // Room for the piece stored as it is, and the blocks held back from earlier pieces.
        const qsizetype need = qsizetype{zs.total_out} + qsizetype{zs.avail_in} + 4096;
        if (out.size() < need) out.resize(std::max(need, 2 * out.size()));
        zs.next_out = reinterpret_cast<std::uint8_t*>(out.data()) + zs.total_out;
        zs.avail_out = static_cast<std::uint32_t>(out.size() - qsizetype{zs.total_out});
        const std::uint32_t inBefore = zs.avail_in;
        const std::uint32_t outBefore = zs.total_out;
        if (isal_deflate(&zs) != COMP_OK) return false;
        if (zs.avail_in == 0 && (!final || zs.internal_state.state == ZSTATE_END)) return true;
        if (zs.avail_in == inBefore && zs.total_out == outBefore) return false;
    }
}

}  // namespace

isal_zstream& ThreadIgzip() {
    thread_local const auto deflater = std::make_unique_for_overwrite<TIgzipDeflater>();
    isal_zstream& stream = deflater->Stream;
    isal_deflate_init(&stream);
    stream.level = 1;
    stream.level_buf = deflater->LevelBuffer.data();
    stream.level_buf_size = static_cast<std::uint32_t>(deflater->LevelBuffer.size());
    stream.gzip_flag = IGZIP_DEFLATE;
    return stream;
}

// A helper thread and the job it is given (one writer at a time).
struct TDeflateHelper {
    std::thread Thread;
    std::atomic<bool> Busy{false};  // taken by a writer, from Start to Release

    std::mutex Lock;               // guards the fields below up to Base, and the sleeps
    std::condition_variable Wake;  // the helper: a job, a mark, the end
    std::condition_variable Done;  // the writer: the job is over
    bool HasJob = false;
    bool Stopping = false;
    bool Sleeping = false;
    std::atomic<bool> Over{false};  // set under Lock; read without it while spinning

    std::atomic<qsizetype> Mark{0};
    std::atomic<bool> Begun{false};  // the helper has taken up the job

    std::mutex BufferLock;  // held while the buffer is read, and while it moves
    const char* Base = nullptr;
    qsizetype From = 0;

    // The job's outcome, read by the writer once Over is set.
    bool Ok = false;
    QByteArray Deflated;
    std::uint32_t Adler = 1;

    void Run();
    bool RunJob();
    // Waits until Mark differs from `seen`: spinning first, then asleep; false when the
    // process ends meanwhile.
    bool AwaitMark(qsizetype seen);
    void Post(qsizetype mark);
    // The writer's wait for the end of the job: the last piece takes a few microseconds, far
    // less than waking from sleep.
    void AwaitOver();
};

void TDeflateHelper::Run() {
    // The stream's state (over 100 KB) is touched now, while the process starts, rather than
    // by the first large answer.
    ThreadIgzip();
    for (;;) {
        {
            std::unique_lock lock(Lock);
            Wake.wait(lock, [&] { return HasJob || Stopping; });
            if (Stopping) return;
            HasJob = false;
        }
        Begun.store(true, std::memory_order_release);
        bool ok = false;
        try {
            ok = RunJob();
        } catch (const std::bad_alloc&) {
            // The writer compresses the body itself.
        }
        std::lock_guard lock(Lock);
        Ok = ok;
        Over.store(true, std::memory_order_release);
        Done.notify_one();
    }
}

bool TDeflateHelper::RunJob() {
    isal_zstream& zs = ThreadIgzip();
    Deflated = QByteArray();
    Adler = 1;
    qsizetype done = From;
    for (;;) {
        const qsizetype mark = Mark.load(std::memory_order_acquire);
        if (mark & kCancel) return false;
        const qsizetype written = mark & kOffsetBits;
        const bool final = (mark & kFinal) != 0;
        if (written > done || final) {
            std::lock_guard buffer(BufferLock);
            if (Mark.load(std::memory_order_acquire) & kCancel) return false;
            const char* piece = Base + done;
            if (!compressPiece(zs, Deflated, piece, written - done, final)) return false;
            Adler = libdeflate_adler32(Adler, piece, static_cast<std::size_t>(written - done));
            done = written;
            if (final) {
                Deflated.resize(qsizetype{zs.total_out});
                return true;
            }
            continue;
        }
        if (!AwaitMark(mark)) return false;
    }
}

bool TDeflateHelper::AwaitMark(qsizetype seen) {
    const auto moved = [&] { return Mark.load(std::memory_order_acquire) != seen; };
    if (spinUntil(moved)) return true;
    std::unique_lock lock(Lock);
    Sleeping = true;
    Wake.wait(lock, [&] { return moved() || Stopping; });
    Sleeping = false;
    return !Stopping;
}

void TDeflateHelper::AwaitOver() {
    const auto over = [&] { return Over.load(std::memory_order_acquire); };
    if (spinUntil(over)) return;
    std::unique_lock lock(Lock);
    Done.wait(lock, over);
}

void TDeflateHelper::Post(qsizetype mark) {
    Mark.store(mark, std::memory_order_seq_cst);
    // A helper going to sleep sets Sleeping and checks the mark under the lock: it either
    // sees this mark or is seen sleeping here.
    std::lock_guard lock(Lock);
    if (Sleeping) Wake.notify_one();
}

namespace {

class THelpers {
public:
    ~THelpers() {
        for (const auto& helper : helpers_) {
            {
                std::lock_guard lock(helper->Lock);
                helper->Stopping = true;
            }
            helper->Wake.notify_one();
            helper->Thread.join();
        }
    }
    // The threads are made at once, so that the first large answer finds them awake.
    void Start(int count) {
        std::lock_guard lock(makeLock_);
        if (made_.load(std::memory_order_relaxed)) return;
        for (int i = 0; i < count; ++i) {
            auto helper = std::make_unique<TDeflateHelper>();
            helper->Thread = std::thread([h = helper.get()] { h->Run(); });
            helpers_.push_back(std::move(helper));
        }
        made_.store(count > 0, std::memory_order_release);
    }
    bool Started() const { return made_.load(std::memory_order_acquire); }
    TDeflateHelper* Take() {
        if (!Started()) return nullptr;
        for (const auto& helper : helpers_) {
            bool idle = false;
            if (helper->Busy.compare_exchange_strong(idle, true, std::memory_order_acquire))
                return helper.get();
        }
        return nullptr;
    }

private:
    std::mutex makeLock_;
    std::atomic<bool> made_{false};
    std::vector<std::unique_ptr<TDeflateHelper>> helpers_;  // fixed once made_
};

THelpers& helpers() {
    static THelpers all;
    return all;
}

}  // namespace

void TDeflateAhead::StartHelpers(int count) {
    helpers().Start(count);
}

bool TDeflateAhead::Wanted() {
    return wanted;
}

bool TDeflateAhead::Start(const char* base, qsizetype from, qsizetype written) {
    Cancel();
    TDeflateHelper* helper = helpers().Take();
    if (helper == nullptr) return false;
    {
        std::lock_guard buffer(helper->BufferLock);
        helper->Base = base;
        helper->From = from;
    }
    helper->Mark.store(written, std::memory_order_release);
    helper->Begun.store(false, std::memory_order_relaxed);
    {
        std::lock_guard lock(helper->Lock);
        helper->Over.store(false, std::memory_order_relaxed);
        helper->HasJob = true;
    }
    helper->Wake.notify_one();
    helper_ = helper;
    return true;
}

bool TDeflateAhead::HelperAtWork() const {
    return helper_ != nullptr && helper_->Begun.load(std::memory_order_acquire);
}

void TDeflateAhead::Publish(qsizetype written) {
    if (helper_ != nullptr) helper_->Post(written);
}

void TDeflateAhead::Rebase(const std::function<const char*()>& move) {
    if (helper_ == nullptr) {
        move();
        return;
    }
    std::lock_guard buffer(helper_->BufferLock);
    helper_->Base = move();
}

void TDeflateAhead::Finish(qsizetype written) {
    if (helper_ == nullptr) return;
    if (!HelperAtWork()) {
        Cancel();
        return;
    }
    helper_->Post(written | kFinal);
    helper_->AwaitOver();
    if (helper_->Ok) {
        keptTail = TDeflatedTail{helper_->Base + helper_->From, written - helper_->From,
                                 helper_->Adler, std::move(helper_->Deflated)};
    }
    Release();
}

void TDeflateAhead::Cancel() {
    if (helper_ == nullptr) return;
    helper_->Post(helper_->Mark.load() | kCancel);
    {
        std::unique_lock lock(helper_->Lock);
        if (!helper_->Begun.load(std::memory_order_acquire) && helper_->HasJob) {
            // Not taken up yet: withdrawn before the helper sees it.
            helper_->HasJob = false;
            helper_->Over.store(true, std::memory_order_release);
        }
        helper_->Done.wait(lock, [&] { return helper_->Over.load(); });
    }
    Release();
}

void TDeflateAhead::Release() {
    helper_->Deflated = QByteArray();
    helper_->Busy.store(false, std::memory_order_release);
    helper_ = nullptr;
}

std::optional<TDeflatedTail> TakeDeflatedTail(QByteArrayView body) {
    std::optional<TDeflatedTail> tail = std::exchange(keptTail, std::nullopt);
    if (!tail) return std::nullopt;
    const auto begin = reinterpret_cast<std::uintptr_t>(body.data());
    const auto end = begin + static_cast<std::uintptr_t>(body.size());
    const auto tailBegin = reinterpret_cast<std::uintptr_t>(tail->Begin);
    if (tailBegin < begin || tailBegin + static_cast<std::uintptr_t>(tail->Size) != end)
        return std::nullopt;
    if (libdeflate_adler32(1, tail->Begin, static_cast<std::size_t>(tail->Size)) != tail->Adler)
        return std::nullopt;
    return tail;
}

TDeflateAheadScope::TDeflateAheadScope(bool compressedAnswer) : previous_(wanted) {
    wanted = compressedAnswer && helpers().Started();
}

TDeflateAheadScope::~TDeflateAheadScope() {
    wanted = previous_;
    keptTail.reset();
}

}  // namespace yb
