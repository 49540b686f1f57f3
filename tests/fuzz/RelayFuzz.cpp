// The relay message decoder and the server's dispatcher, on a fresh data folder: whatever
// the bytes, a request ends in an answer or a refusal, never in a crash.

#include "platform/remoting/BinMessage.h"
#include "protocol/ybRelayIntf.h"
#include "server/core/RelayFamilies.h"
#include "server/core/RelayServer.h"
#include "server/core/RelayService.h"
#include "server/core/ServerContext.h"
#include "server/sql/ServerStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

struct TFuzzServer {
    QTemporaryDir folder;
    yb::TServerLog log;
    yb::TServerContext context{folder.path(), log};
    yb::TRelayService service{yb::CreateRelayHandlers(context)};

    // An operator is signed in, so that the methods of a session (sends, rules) are reached.
    TFuzzServer() {
        context.Engine().SetTimeLimit(200);
        yb::ServerStore& store = context.Store();
        const qint64 account = store.AddAccount(
            {0, QStringLiteral("13800000001"), QStringLiteral("fuzz"), QStringLiteral("fuzz")},
            QStringLiteral("fuzz-pw"));
        const qint64 oper = store.AddOperator(
            {0, account, QStringLiteral("fuzz"), QStringLiteral("13900000001"), false},
            QStringLiteral("fuzz-pw"));
        context.SetSession({account, oper});
    }
};

TFuzzServer& Server() {
    static int argc = 1;
    static char name[] = "relay_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TFuzzServer server;
    return server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzServer& server = Server();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        yb::TBinMessage message;
        message.Load(bytes, static_cast<std::uint32_t>(yb::MaxRelayRequestSize));
        yb::TBinMessage answer;
        answer.Load(yb::HandleRelayRequest(server.service, bytes));
    } catch (const yb::Exception&) {
    }
    return 0;
}
