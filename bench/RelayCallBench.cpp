// Round trip of relay calls against a bare HTTP POST of the same sizes to the same loopback
// server: an empty call (ybBindingMobil) and a call answering a 1,000-row packet. The bare
// POST sends the relay request's size and gets the relay answer's plain (uncompressed) size
// back. Prints each pair's ratio (relay / bare) after the run; the empty call should stay
// within 1.5, the packet call within 3.

#include "client/service/uSmsCom.h"
#include "platform/remoting/BinMessage.h"
#include "platform/remoting/HttpChannel.h"
#include "tests/client/service/EchoService.h"
#include "tests/platform/remoting/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace yb;

struct TBench {
    test::TEchoService service;
    std::unique_ptr<test::TLoopbackServer> server;
    TcrROClient client;
    THttpChannel bare;
    QByteArray packet;
    // Bare answer size by request size, taken from the relay's own messages.
    std::map<std::size_t, std::size_t> answerSize;
    QByteArray lastAnswer;

    TBench() {
        for (int row = 0; row < 1000; ++row) {
            packet += QStringLiteral("%1,张三%1,1380000%2,普通客户,2024-02-29 23:59:59,%3\n")
                          .arg(row)
                          .arg(row, 4, 10, QLatin1Char('0'))
                          .arg(row * 0.25)
                          .toUtf8();
        }
        server = std::make_unique<test::TLoopbackServer>(
            [this](const httplib::Request& req, httplib::Response& res) {
                if (req.path == "/bin") {
                    lastAnswer = HandleRelayRequest(service, QByteArray::fromStdString(req.body));
                    test::SetBody(res, lastAnswer);
                } else {
                    test::SetBody(
                        res, QByteArray(static_cast<qsizetype>(answerSize[req.body.size()]), 'a'));
                }
            });
        client.GetService(QStringLiteral("127.0.0.1"), server->Port());
        bare.SetTargetUrl(QStringLiteral("http://127.0.0.1:%1/raw").arg(server->Port()));
    }

    // The request of the last relay call, of the size the bare POST sends; its answer
    // decides the bare answer's size.
    QByteArray bareBodyOfLastCall() {
        TBinMessage answer;
        answer.Load(lastAnswer);
        answer.SetUseCompression(false);
        const QByteArray request = server->LastBody();
        answerSize[static_cast<std::size_t>(request.size())] =
            static_cast<std::size_t>(answer.Finalize().size());
        return QByteArray(request.size(), 'r');
    }
};

TBench& bench() {
    static TBench instance;
    return instance;
}

void RelayEmptyCall(benchmark::State& state) {
    auto relay = bench().client.GetRelayService();
    for (auto _ : state)
        relay->ybBindingMobil();
}

void BarePostEmptySize(benchmark::State& state) {
    bench().client.GetRelayService()->ybBindingMobil();
    const QByteArray body = bench().bareBodyOfLastCall();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench().bare.Dispatch(body));
}

void RelayPacketCall(benchmark::State& state) {
    bench().service.Replies = {{"Result", bench().packet}};
    auto relay = bench().client.GetRelayService();
    const QString sql = QStringLiteral("select * from sms_Contactor");
    for (auto _ : state)
        benchmark::DoNotOptimize(relay->ybOpenSql(sql));
    state.SetLabel(std::to_string(bench().packet.size()) + " packet bytes");
}

void BarePostPacketSize(benchmark::State& state) {
    bench().service.Replies = {{"Result", bench().packet}};
    bench().client.GetRelayService()->ybOpenSql(QStringLiteral("select * from sms_Contactor"));
    const QByteArray body = bench().bareBodyOfLastCall();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench().bare.Dispatch(body));
}

BENCHMARK(RelayEmptyCall);
BENCHMARK(BarePostEmptySize);
BENCHMARK(RelayPacketCall);
BENCHMARK(BarePostPacketSize);

// Keeps the real times to print the ratios after the console report.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports)
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(reports);
    }
    void PrintRatios() const {
        ratio("empty call (ybBindingMobil)", "RelayEmptyCall", "BarePostEmptySize", 1.5);
        ratio("1,000-row packet (ybOpenSql)", "RelayPacketCall", "BarePostPacketSize", 3);
    }

private:
    void ratio(const char* what, const std::string& relay, const std::string& bare,
               double target) const {
        const auto r = times_.find(relay);
        const auto b = times_.find(bare);
        if (r == times_.end() || b == times_.end() || b->second <= 0) return;
        std::printf("%-30s relay %.1f us, bare POST %.1f us, ratio %.2f", what, r->second / 1e3,
                    b->second / 1e3, r->second / b->second);
        if (target > 0) std::printf(" (target <= %.1f)", target);
        std::printf("\n");
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
