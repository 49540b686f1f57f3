#include "platform/remoting/BinMessage.h"

#include "platform/win/Variants.h"
#include "support/ZlibReadBack.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// The golden vectors of docs/relay-wire-format.md.
const char kBindingMobil[] =
    "59 42 52 4d 01 00 01 07 79 62 52 65 6c 61 79 0a 79 62 52 53 65 72 76 69 63 65 0e 79 62 42 "
    "69 6e 64 69 6e 67 4d 6f 62 69 6c 00 00";
const char kAddSign[] =
    "59 42 52 4d 01 00 01 07 79 62 52 65 6c 61 79 0a 79 62 52 53 65 72 76 69 63 65 09 59 42 41 "
    "64 64 53 69 67 6e 03 00 04 53 69 67 6e 01 00 04 00 00 00 ed 77 e1 4f 02 49 64 03 00 00 00 "
    "00 80 09 4c 61 73 74 45 72 72 6f 72 01 00 00 00 00 00";
const char kAddSignCompressed[] =
    "59 42 52 4d 01 01 48 00 00 00 18 19 63 64 af 4c 0a 4a cd 49 ac e4 02 d2 c1 a9 45 65 99 c9 "
    "a9 9c 91 4e 8e 29 29 c1 99 e9 79 cc 0c 2c 20 8a 91 81 85 81 81 e1 6d f9 43 7f 26 cf 14 66 "
    "20 93 a1 81 d3 27 b1 b8 c4 b5 a8 28 bf 88 11 c4 67 00 00 04 f3 13 32";
// The same body from zlib's defaults (level 6, full window): readers take any zlib stream.
const char kAddSignZlibDefaults[] =
    "59 42 52 4d 01 01 48 00 00 00 78 9c 63 64 af 4c 0a 4a cd 49 ac e4 02 d2 c1 a9 45 65 99 c9 "
    "a9 9c 91 4e 8e 29 29 c1 99 e9 79 cc 0c 2c 20 8a 91 81 85 81 81 e1 6d f9 43 7f 26 cf 14 66 "
    "20 93 a1 81 d3 27 b1 b8 c4 b5 a8 28 bf 88 11 c4 67 00 00 04 f3 13 32";
const char kAnswer[] =
    "59 42 52 4d 01 00 02 07 00 06 52 65 73 75 6c 74 05 00 01 05 4d 6f 6e 65 79 04 00 9a 99 99 "
    "99 99 99 b9 3f 09 42 65 67 69 6e 44 61 74 65 04 01 37 ba e7 ff ff 24 e6 40 04 48 6f 73 74 "
    "02 00 04 00 00 00 d6 d0 ce c4 04 44 61 74 61 06 00 02 03 00 00 00 01 02 03 04 49 6e 66 6f "
    "06 00 01 05 45 78 74 72 61 06 00 00";
const char kException[] =
    "59 42 52 4d 01 00 03 0e 45 44 61 74 61 62 61 73 65 45 72 72 6f 72 04 00 00 00 e0 65 48 65";

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

TDateTime leapEvening() {
    return EncodeDateTime(2024, 2, 29, 23, 59, 59);
}

void buildAddSign(TBinMessage& m) {
    m.InitializeRequest("ybRelay", "ybRService", "YBAddSign");
    m.Write("Sign", TROType::WideString, QStringLiteral("短信"));
    m.Write("Id", TROType::Integer, std::numeric_limits<int>::min());
    m.Write("LastError", TROType::WideString, QString());
}

void buildAnswer(TBinMessage& m) {
    m.InitializeAnswer();
    m.Write("Result", TROType::Boolean, true);
    m.Write("Money", TROType::Double, 0.1);
    m.Write("BeginDate", TROType::Double, QVariant::fromValue(leapEvening()), roDateTime);
    m.Write("Host", TROType::String, QStringLiteral("中文"));
    m.Write("Data", TROType::Variant, QByteArray("\x01\x02\x03", 3));
    m.Write("Info", TROType::Variant, VarNull());
    m.Write("Extra", TROType::Variant, QVariant());
}

struct GoldenCase {
    const char* name;
    std::function<void(TBinMessage&)> build;
    const char* bytes;
};

const GoldenCase kGolden[] = {
    {"request without parameters",
     [](TBinMessage& m) { m.InitializeRequest("ybRelay", "ybRService", "ybBindingMobil"); },
     kBindingMobil},
    {"request with parameters", buildAddSign, kAddSign},
    {"answer with every type", buildAnswer, kAnswer},
    {"server exception",
     [](TBinMessage& m) { m.InitializeException("EDatabaseError", QStringLiteral("无效")); },
     kException},
};

TEST(BinMessage, GoldenVectorsWriteAndReadBack) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        TBinMessage written;
        c.build(written);
        EXPECT_EQ(written.Finalize(), hex(c.bytes));

        TBinMessage read;
        read.Load(hex(c.bytes));
        EXPECT_FALSE(read.LoadedCompressed());
        EXPECT_EQ(read.Kind(), written.Kind());
        EXPECT_EQ(read.Method(), written.Method());
        EXPECT_EQ(read.Finalize(), hex(c.bytes));  // nothing lost on the way in
    }
}

// A packet with room kept in front of it, as the server's query packets have.
QByteArray packetWithRoom(qsizetype size, qsizetype room) {
    QByteArray packet(room + size, Qt::Uninitialized);
    for (qsizetype i = 0; i < packet.size(); ++i)
        packet[i] = static_cast<char>(i * 7);
    packet.remove(0, room);
    return packet;
}

// Taking the last packet instead of copying it writes the same bytes: golden messages, a large
// packet ending an answer or a request with and without room in front, one held elsewhere too,
// one that is not last, an empty one; plain and compressed.
TEST(BinMessage, FinalizeAndClearWritesWhatFinalizeWrites) {
    const QByteArray shared = packetWithRoom(100'000, 64);
    struct TCase {
        const char* Name;
        std::function<void(TBinMessage&)> Build;
    };
    std::vector<TCase> cases;
    for (const GoldenCase& c : kGolden)
        cases.push_back({c.name, c.build});
    // Each message gets a packet of its own (unless held elsewhere).
    const auto answerWith = [](std::function<QByteArray()> packet) {
        return [packet](TBinMessage& m) {
            m.InitializeAnswer();
            m.Write("Count", TROType::Integer, 3);
            m.Write("Result", TROType::Variant, packet());
        };
    };
    cases.push_back(
        {"large packet with room", answerWith([] { return packetWithRoom(100'000, 64); })});
    cases.push_back({"small room", answerWith([] { return packetWithRoom(100'000, 3); })});
    cases.push_back({"no room", answerWith([] { return packetWithRoom(5'000, 0); })});
    cases.push_back({"empty packet", answerWith([] { return QByteArray(""); })});
    cases.push_back({"held elsewhere", answerWith([&shared] { return shared; })});
    cases.push_back({"request", [](TBinMessage& m) {
                         m.InitializeRequest("ybRelay", "ybRService", "ybDatasetInsertIdentity");
                         m.Write("data", TROType::Variant, packetWithRoom(70'000, 64));
                     }});
    cases.push_back({"not last", [](TBinMessage& m) {
                         m.InitializeAnswer();
                         m.Write("Result", TROType::Variant, packetWithRoom(70'000, 64));
                         m.Write("Name", TROType::WideString, QStringLiteral("张三"));
                     }});
    for (const TCase& c : cases) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (compressed ? ", compressed" : ", plain"));
            TBinMessage general;
            general.SetUseCompression(compressed);
            c.Build(general);
            TBinMessage taken;
            taken.SetUseCompression(compressed);
            c.Build(taken);
            EXPECT_EQ(taken.FinalizeAndClear(), general.Finalize());
            EXPECT_TRUE(taken.Params().empty());
        }
    }
    EXPECT_EQ(shared, packetWithRoom(100'000, 64));  // the other holder's bytes untouched
}

TEST(BinMessage, GoldenValuesRead) {
    TBinMessage m;
    m.Load(hex(kAnswer));
    EXPECT_EQ(m.Read("Result", TROType::Boolean), QVariant(true));
    EXPECT_EQ(m.Read("money", TROType::Double).toDouble(), 0.1);  // names ignore case
    EXPECT_EQ(m.Read("BeginDate", TROType::Double, roDateTime).value<TDateTime>(), leapEvening());
    EXPECT_EQ(m.Read("Host", TROType::String).toString(), QStringLiteral("中文"));
    EXPECT_EQ(m.Read("Data", TROType::Variant).toByteArray(), QByteArray("\x01\x02\x03", 3));
    EXPECT_TRUE(VarIsNull(m.Read("Info", TROType::Variant)));
    EXPECT_TRUE(VarIsEmpty(m.Read("Extra", TROType::Variant)));

    m.Load(hex(kAddSign));
    EXPECT_EQ(m.Library(), "ybRelay");
    EXPECT_EQ(m.InterfaceName(), "ybRService");
    EXPECT_EQ(m.Method(), "YBAddSign");
    EXPECT_EQ(m.Read("Sign", TROType::WideString).toString(), QStringLiteral("短信"));
    EXPECT_EQ(m.Read("Id", TROType::Integer).toInt(), std::numeric_limits<int>::min());
}

TEST(BinMessage, CompressedBodies) {
    for (const char* vector : {kAddSignCompressed, kAddSignZlibDefaults}) {
        TBinMessage golden;
        golden.Load(hex(vector));
        EXPECT_TRUE(golden.LoadedCompressed());
        EXPECT_EQ(golden.Finalize(), hex(kAddSign));  // same content as the plain vector
    }

    TBinMessage m;
    buildAddSign(m);
    m.SetUseCompression(true);
    const QByteArray compressed = m.Finalize();
    EXPECT_TRUE(compressed.startsWith(hex("59 42 52 4d 01 01 48 00 00 00")));
    TBinMessage back;
    back.Load(compressed);
    EXPECT_TRUE(back.LoadedCompressed());
    EXPECT_EQ(back.Finalize(), hex(kAddSign));

    // A large body compresses and comes back whole.
    m.InitializeAnswer();
    QByteArray packet;
    for (int i = 0; i < 20000; ++i)
        packet += QByteArray::number(i * 7919 % 1000) + ',';
    m.Write("Data", TROType::Variant, packet);
    const QByteArray big = m.Finalize();
    EXPECT_LT(big.size(), packet.size() / 2);
    back.Load(big);
    EXPECT_EQ(back.Read("Data", TROType::Variant).toByteArray(), packet);
}

// Large bodies, compressible or not, are plain zlib streams that any zlib reads back to the
// uncompressed message's body: the size in front, then the stream.
TEST(BinMessage, LargeCompressedBodiesAreStandardZlibStreams) {
    std::mt19937 random(7);
    QByteArray noise(300'000, Qt::Uninitialized);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    QByteArray rows;
    for (int i = 0; i < 20000; ++i)
        rows += u"张三,1380013%1;"_s.arg(i % 10000).toUtf8();
    for (const QByteArray& payload : {noise, rows, QByteArray(5000, 'a')}) {
        TBinMessage m;
        m.InitializeAnswer();
        m.Write("Data", TROType::Variant, payload);
        const QByteArray plainBody = m.Finalize().mid(6);
        m.SetUseCompression(true);
        const QByteArray compressed = m.Finalize();
        ASSERT_GT(compressed.size(), 10);
        EXPECT_EQ(qFromLittleEndian<std::uint32_t>(compressed.constData() + 6),
                  static_cast<std::uint32_t>(plainBody.size()));
        EXPECT_LT(compressed.size(), plainBody.size() + plainBody.size() / 100 + 32);
        EXPECT_EQ(test::ZlibMessageBody(compressed, plainBody.size()), plainBody);
        TBinMessage back;
        back.Load(compressed);
        EXPECT_EQ(back.Read("Data", TROType::Variant).toByteArray(), payload);
    }
}

// The zlib streams are kept per thread and reset between messages: whatever came before,
// a message compresses to the same bytes (the golden vector for this one), and a broken
// compressed body leaves nothing behind for the next one.
// Byte values read from a compressed message, the last one ending the body (which the value
// then takes over) and one before it: each whole, each its own.
TEST(BinMessage, CompressedByteValuesComeBackWholeWhereverTheyStand) {
    QByteArray first;
    QByteArray last;
    for (int i = 0; i < 5000; ++i) {
        first += QByteArray::number(i % 97) + ';';
        last += QByteArray::number(i * 31 % 1000) + ',';
    }
    for (const bool request : {false, true}) {
        SCOPED_TRACE(request ? "request" : "answer");
        TBinMessage m;
        m.SetUseCompression(true);
        if (request) {
            m.InitializeRequest("Lib", "IService", "Call");
        } else {
            m.InitializeAnswer();
        }
        m.Write("First", TROType::Variant, first);
        m.Write("Text", TROType::WideString, u"尾"_s);
        m.Write("Last", TROType::Variant, last);
        TBinMessage back;
        back.Load(m.Finalize());
        ASSERT_TRUE(back.LoadedCompressed());
        QByteArray gotFirst = back.Read("First", TROType::Variant).toByteArray();
        QByteArray gotLast = back.Read("Last", TROType::Variant).toByteArray();
        EXPECT_EQ(gotFirst, first);
        EXPECT_EQ(gotLast, last);
        EXPECT_EQ(back.Read("Text", TROType::WideString).toString(), u"尾"_s);
        gotLast[0] = 'x';
        gotFirst.append("more");
        EXPECT_EQ(back.Read("Last", TROType::Variant).toByteArray(), last);
        EXPECT_EQ(back.Read("First", TROType::Variant).toByteArray(), first);
        m.SetUseCompression(false);
        EXPECT_EQ(back.Finalize(), m.Finalize());
    }
}

TEST(BinMessage, ReusedStreamsCompressEveryMessageAlike) {
    TBinMessage small;
    buildAddSign(small);
    small.SetUseCompression(true);
    TBinMessage large;
    large.SetUseCompression(true);
    large.InitializeAnswer();
    QByteArray packet;
    for (int i = 0; i < 30000; ++i)
        packet += QByteArray::number(i * 7919 % 1000) + ',';
    large.Write("Data", TROType::Variant, packet);

    const QByteArray firstLarge = large.Finalize();
    EXPECT_EQ(small.Finalize(), hex(kAddSignCompressed));
    EXPECT_EQ(large.Finalize(), firstLarge);
    EXPECT_EQ(small.Finalize(), hex(kAddSignCompressed));

    QByteArray broken = firstLarge;
    broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x5a);
    TBinMessage back;
    EXPECT_THROW(back.Load(broken), EROMessageError);
    EXPECT_THROW(back.Load(firstLarge.left(firstLarge.size() - 9)), EROMessageError);
    back.Load(hex(kAddSignCompressed));
    EXPECT_EQ(back.Finalize(), hex(kAddSign));
    back.Load(firstLarge);
    EXPECT_EQ(back.Read("Data", TROType::Variant).toByteArray(), packet);
}

TEST(BinMessage, ServerExceptionIsRaisedWithItsText) {
    TBinMessage m;
    try {
        m.LoadAnswer(hex(kException));
        FAIL() << "no exception";
    } catch (const EROServerException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("服务器返回错误：无效"));
        EXPECT_EQ(e.ServerClassName(), "EDatabaseError");
    }
    EXPECT_THROW(m.LoadAnswer(hex(kBindingMobil)), EROMessageError);  // a request is no answer
}

TEST(BinMessage, MissingParameterReadsAsEmptyValueOfItsType) {
    TBinMessage m;
    m.Load(hex(kBindingMobil));
    EXPECT_EQ(m.Read("LastError", TROType::WideString), QVariant(QString()));
    EXPECT_EQ(m.Read("Id", TROType::Integer), QVariant(0));
    EXPECT_EQ(m.Read("On", TROType::Boolean), QVariant(false));
    EXPECT_EQ(m.Read("When", TROType::Double, roDateTime).value<TDateTime>(), TDateTime());
    EXPECT_TRUE(VarIsEmpty(m.Read("Data", TROType::Variant)));
}

TEST(BinMessage, MalformedMessagesRaiseWithoutReadingPastTheEnd) {
    const QByteArray answer = hex(kAnswer);
    // Every cut of a valid message is refused.
    for (qsizetype n = 0; n < answer.size(); ++n) {
        SCOPED_TRACE(n);
        TBinMessage m;
        // A detached copy, so that reading past its end is caught by the sanitizers too.
        const QByteArray cut(answer.constData(), n);
        EXPECT_THROW(m.Load(cut), EROMessageError);
    }

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"bad magic", hex("59 42 52 4e 01 00 02 00 00")},
        {"unknown version", hex("59 42 52 4d 02 00 02 00 00")},
        {"unknown flag", hex("59 42 52 4d 01 02 02 00 00")},
        {"unknown kind", hex("59 42 52 4d 01 00 04 00 00")},
        {"trailing byte", hex("59 42 52 4d 01 00 02 00 00 00")},
        {"oversized text length", hex("59 42 52 4d 01 00 02 01 00 01 41 01 00 ff ff ff 7f 41 00")},
        {"forged parameter count", hex("59 42 52 4d 01 00 02 ff ff")},
        {"unknown type", hex("59 42 52 4d 01 00 02 01 00 01 41 09 00 00")},
        {"date-time flag on a text", hex("59 42 52 4d 01 00 02 01 00 01 41 01 01 00 00 00 00")},
        {"odd wide text length", hex("59 42 52 4d 01 00 02 01 00 01 41 01 00 01 00 00 00 41")},
        {"oversized plain size", hex("59 42 52 4d 01 01 ff ff ff ff 78 9c 03 00 00 00 00 01")},
        {"wrong plain size", hex("59 42 52 4d 01 01 05 00 00 00 78 9c 63 60 00 00 00 02 00 01")},
        {"not zlib", hex("59 42 52 4d 01 01 02 00 00 00 01 02 03 04 05")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBinMessage m;
        EXPECT_THROW(m.Load(c.bytes), EROMessageError);
    }
}

TEST(BinMessage, ReadWithAnotherTypeRaises) {
    TBinMessage m;
    m.Load(hex(kAnswer));
    EXPECT_THROW(m.Read("Result", TROType::Integer), EROMessageError);
    EXPECT_THROW(m.Read("Money", TROType::Double, roDateTime), EROMessageError);
    EXPECT_THROW(m.Read("BeginDate", TROType::Double), EROMessageError);
}

TEST(BinMessage, VariantTakesOnlyEmptyNullOrPacket) {
    TBinMessage m;
    m.InitializeAnswer();
    EXPECT_THROW(m.Write("Data", TROType::Variant, QStringLiteral("x")), EROMessageError);
    EXPECT_THROW(m.Write("", TROType::Integer, 1), EROMessageError);
}

}  // namespace
}  // namespace yb
