// A bare cpp-httplib server for ServerStartBench: binds 127.0.0.1 on a free port, prints the
// port line as mvServer does and answers every POST /bin with a few bytes.

#include <httplib.h>

#include <cstdio>

int main() {
    httplib::Server server;
    server.Post("/bin", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    std::printf("bare server listening on http://127.0.0.1:%d/bin\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
