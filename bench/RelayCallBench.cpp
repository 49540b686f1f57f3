// Round trip of relay calls against a plain libcurl POST of the same bytes to the same
// loopback server: an empty call (ybBindingMobil) and ybOpenSql answering the real data packet
// of 1,000 contacts, as mvServer answers it. The plain POST sends the relay request's bytes
// and gets the relay answer's bytes back, as they went over the wire. Prints each pair warm
// (best call) and cold (the first call in a fresh process), their ratios and the goals: the
// empty call at most 1.5, the packet call at most 3 (cold: 1.5 times that).

#include "ServerBenchSupport.h"
#include "bench/BenchTiming.h"
#include "client/service/uSmsCom.h"
#include "platform/remoting/BinMessage.h"
#include "support/ServerProcess.h"
#include "tests/client/service/EchoService.h"
#include "tests/platform/remoting/LoopbackServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace yb;

constexpr int kPacketRows = 1000;
const char* const kFilesVariable = "YB_RELAY_BENCH_FILES";
const QString kSql = QStringLiteral("SELECT * FROM sms_Contactor");

// The answer of ybOpenSql for kPacketRows seeded contacts, from the real mvServer.
QVariant RealPacketAnswer() {
    bench::TSeededServer seeded(kPacketRows);
    TcrROClient client;
    client.GetService(seeded.Server().Host(), seeded.Server().Port());
    return client.GetRelayService()->ybOpenSql(kSql);
}

// A plain libcurl easy handle POSTing bytes and collecting the answer.
class TPlainPost {
public:
    explicit TPlainPost(const std::string& url) : handle_(curl_easy_init()) {
        if (handle_ == nullptr) throw std::runtime_error("curl_easy_init failed");
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &TPlainPost::collect);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &answer_);
        curl_easy_setopt(handle_, CURLOPT_TCP_NODELAY, 1L);
    }
    ~TPlainPost() { curl_easy_cleanup(handle_); }
    TPlainPost(const TPlainPost&) = delete;
    TPlainPost& operator=(const TPlainPost&) = delete;

    const std::string& Post(const QByteArray& body) {
        answer_.clear();
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        if (curl_easy_perform(handle_) != CURLE_OK) throw std::runtime_error("plain POST failed");
        return answer_;
    }

private:
    static size_t collect(char* data, size_t size, size_t count, void* answer) {
        static_cast<std::string*>(answer)->append(data, size * count);
        return size * count;
    }
    CURL* handle_;
    std::string answer_;
};

// The bytes of a relay call as they went over the wire.
struct TWireCall {
    QByteArray Request;
    QByteArray Answer;
};

struct TBench {
    test::TEchoService service;
    std::unique_ptr<test::TLoopbackServer> server;
    TcrROClient client;
    std::unique_ptr<TPlainPost> plain;
    QVariant packet;
    TWireCall empty;
    TWireCall packetCall;
    QByteArray plainAnswer;  // what the plain endpoint answers
    QByteArray lastAnswer;
    std::unique_ptr<test::TempDir> files;

    TBench() {
        server = std::make_unique<test::TLoopbackServer>(
            [this](const httplib::Request& req, httplib::Response& res) {
                if (req.path == "/bin") {
                    lastAnswer = HandleRelayRequest(service, QByteArray::fromStdString(req.body));
                    test::SetBody(res, lastAnswer);
                } else {
                    test::SetBody(res, plainAnswer);
                }
            });
        client.GetService(QStringLiteral("127.0.0.1"), server->Port());
        plain = std::make_unique<TPlainPost>(
            QStringLiteral("http://127.0.0.1:%1/raw").arg(server->Port()).toStdString());
        // A cold run takes the bytes from files its parent wrote, so that no call has run in
        // its process before the one it times.
        const QByteArray folder = qgetenv(kFilesVariable);
        if (!folder.isEmpty()) {
            const QDir dir(QString::fromLocal8Bit(folder));
            packet = readFile(dir, "packet");
            empty = {readFile(dir, "empty-request"), readFile(dir, "empty-answer")};
            packetCall = {readFile(dir, "packet-request"), readFile(dir, "packet-answer")};
        } else {
            packet = RealPacketAnswer();
            empty = wireOf([&] { client.GetRelayService()->ybBindingMobil(); });
            packetCall = wireOf([&] { client.GetRelayService()->ybOpenSql(kSql); });
            files = std::make_unique<test::TempDir>();
            files->write(QStringLiteral("packet"), packet.toByteArray());
            files->write(QStringLiteral("empty-request"), empty.Request);
            files->write(QStringLiteral("empty-answer"), empty.Answer);
            files->write(QStringLiteral("packet-request"), packetCall.Request);
            files->write(QStringLiteral("packet-answer"), packetCall.Answer);
            qputenv(kFilesVariable, files->path().toLocal8Bit());
        }
        service.Replies = {{QStringLiteral("Result"), packet}};
    }

    template <typename Call>
    TWireCall wireOf(Call&& call) {
        service.Replies = {{QStringLiteral("Result"), packet}};
        call();
        return {server->LastBody(), lastAnswer};
    }

    static QByteArray readFile(const QDir& dir, const char* name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing bench file");
        return file.readAll();
    }

    const std::string& postPlain(const TWireCall& call) {
        plainAnswer = call.Answer;
        return plain->Post(call.Request);
    }
};

TBench& fixture() {
    static TBench instance;
    return instance;
}

void RelayEmptyCall(benchmark::State& state) {
    auto relay = fixture().client.GetRelayService();
    for (auto _ : state)
        relay->ybBindingMobil();
}

void PlainPostEmptyCall(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture().postPlain(fixture().empty).size());
}

void RelayPacketCall(benchmark::State& state) {
    auto relay = fixture().client.GetRelayService();
    for (auto _ : state)
        benchmark::DoNotOptimize(relay->ybOpenSql(kSql));
    state.SetLabel(std::to_string(fixture().packet.toByteArray().size()) + " packet bytes");
}

void PlainPostPacketCall(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture().postPlain(fixture().packetCall).size());
}

BENCHMARK(RelayEmptyCall);
BENCHMARK(PlainPostEmptyCall);
BENCHMARK(RelayPacketCall);
BENCHMARK(PlainPostPacketCall);

void PrintRatios() {
    TBench& b = fixture();
    const std::shared_ptr<IybRService> relay = b.client.GetRelayService();
    const bench::TColdWarm relayEmpty = bench::ColdAndWarm(
        "relay-empty", [&] { relay->ybBindingMobil(); }, 2000);
    const bench::TColdWarm plainEmpty = bench::ColdAndWarm(
        "plain-empty", [&] { benchmark::DoNotOptimize(b.postPlain(b.empty).size()); }, 2000);
    const bench::TColdWarm relayPacket = bench::ColdAndWarm(
        "relay-packet", [&] { benchmark::DoNotOptimize(relay->ybOpenSql(kSql)); }, 300);
    const bench::TColdWarm plainPacket = bench::ColdAndWarm(
        "plain-packet", [&] { benchmark::DoNotOptimize(b.postPlain(b.packetCall).size()); }, 300);
    if (bench::IsColdRun()) return;
    std::printf(
        "\nrelay call vs plain libcurl POST of the same bytes (request %lld / answer %lld "
        "bytes empty, %lld / %lld bytes with the %d-row packet of %lld bytes):\n",
        static_cast<long long>(b.empty.Request.size()),
        static_cast<long long>(b.empty.Answer.size()),
        static_cast<long long>(b.packetCall.Request.size()),
        static_cast<long long>(b.packetCall.Answer.size()), kPacketRows,
        static_cast<long long>(b.packet.toByteArray().size()));
    bench::PrintColdWarmGoal("empty call (ybBindingMobil)", relayEmpty, plainEmpty, 1.5);
    bench::PrintColdWarmGoal("1,000-row packet (ybOpenSql)", relayPacket, plainPacket, 3.0);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    fixture();
    if (!bench::IsColdRun()) benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
