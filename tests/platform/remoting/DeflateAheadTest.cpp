#include "platform/remoting/DeflateAhead.h"

#include "platform/remoting/BinMessage.h"
#include "support/ZlibReadBack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace yb {
namespace {

constexpr qsizetype kRoom = 64;   // free room in front of a packet, for the message's bytes
constexpr qsizetype kHead = 100;  // bytes of the packet before the part compressed ahead
constexpr qsizetype kSize = 200'000;

// A packet with room in front of it, as the server writes them.
QByteArray RoomyPacket() {
    QByteArray packet(kRoom + kSize, Qt::Uninitialized);
    const QByteArray row = QByteArray("张三,13800138000;");
    for (qsizetype i = 0; i < packet.size(); ++i)
        packet[i] = static_cast<char>(row[i % row.size()] + (i / 4096) % 3);
    packet.remove(0, kRoom);
    return packet;
}

QByteArray Framed(QByteArray packet, bool compressed) {
    TBinMessage m;
    m.SetUseCompression(compressed);
    m.InitializeAnswer();
    m.Write("Result", TROType::Variant, packet);
    packet = QByteArray();
    return m.FinalizeAndClear();
}

void AwaitHelper(const TDeflateAhead& ahead) {
    for (int i = 0; i < 50'000 && !ahead.HelperAtWork(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(ahead.HelperAtWork());
}

class DeflateAheadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TDeflateAhead::StartHelpers(1); }
};

// The packet after its head is compressed ahead in pieces, moving to a new place halfway
// (the old place overwritten); then it is framed, maybe changed first. Unchanged, the answer
// is the joined stream; changed anywhere, compressed whole. Either way zlib reads it back.
TEST_F(DeflateAheadTest, TheFramedBodyTakesTheTailOnlyWhereItIsUnchanged) {
    enum class TChange { None, InTheTail, InTheHead, Appended };
    for (const TChange change :
         {TChange::None, TChange::InTheTail, TChange::InTheHead, TChange::Appended}) {
        SCOPED_TRACE(static_cast<int>(change));
        QByteArray packet = RoomyPacket();
        {
            TDeflateAhead ahead;
            ASSERT_TRUE(ahead.Start(packet.constData(), kHead, kSize / 4));
            AwaitHelper(ahead);
            ahead.Publish(kSize / 2);
            ahead.Rebase([&] {
                QByteArray moved = RoomyPacket();
                std::memcpy(moved.data(), packet.constData(), static_cast<std::size_t>(kSize));
                std::memset(packet.data(), 'x', static_cast<std::size_t>(kSize));
                packet = std::move(moved);
                return packet.constData();
            });
            ahead.Publish(kSize * 3 / 4);
            ahead.Finish(kSize);
        }
        if (change == TChange::InTheTail) packet[kSize - 5] = 'y';
        if (change == TChange::InTheHead) packet[kHead - 1] = 'y';
        if (change == TChange::Appended) packet.append('z');
        const QByteArray expected(packet.constData(), packet.size());
        const QByteArray plain = Framed(expected, false);
        const QByteArray framed = Framed(std::move(packet), true);
        EXPECT_EQ(test::OpensWithStoredBlock(framed),
                  change == TChange::None || change == TChange::InTheHead);
        EXPECT_EQ(test::ZlibMessageBody(framed, plain.size()), plain.mid(6));
        TBinMessage back;
        back.Load(framed);
        EXPECT_EQ(back.Read("Result", TROType::Variant).toByteArray(), expected);
    }
}

// With the one helper taken, another writer gets none; a job called off, or never
// finished, keeps nothing for the next body, and leaves the helper free.
TEST_F(DeflateAheadTest, ABusyHelperIsNotSharedAndAJobCalledOffKeepsNothing) {
    QByteArray packet = RoomyPacket();
    {
        TDeflateAhead first;
        ASSERT_TRUE(first.Start(packet.constData(), kHead, kSize / 2));
        TDeflateAhead second;
        EXPECT_FALSE(second.Start(packet.constData(), kHead, kSize / 2));
        EXPECT_FALSE(second.Active());
        AwaitHelper(first);
        first.Cancel();
        EXPECT_FALSE(first.Active());
        ASSERT_TRUE(second.Start(packet.constData(), kHead, kSize / 2));
        // Destroyed while the helper may still be reading.
    }
    EXPECT_FALSE(TakeDeflatedTail(QByteArrayView(packet).sliced(kHead)).has_value());
    TDeflateAhead again;
    EXPECT_TRUE(again.Start(packet.constData(), kHead, kSize));
    AwaitHelper(again);
    again.Finish(kSize);
    EXPECT_FALSE(TakeDeflatedTail(QByteArrayView(packet).sliced(kHead + 1)).has_value());
    EXPECT_FALSE(TakeDeflatedTail(QByteArrayView(packet).sliced(kHead)).has_value())
        << "a tail is offered to one body only";
}

}  // namespace
}  // namespace yb
