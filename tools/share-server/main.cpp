// share-server: the messenger's side of sending to friends on 127.0.0.1 (see ShareServer.h), for
// the app in its window: its channel API, its stand-in app, its messenger API and its object store.
//   share-server [--port PORT]
// Prints "listening on PORT" once it serves (on the port given, else a free one) and runs until it
// is interrupted or terminated; each photo sent is then reported on the standard output.
#include <csignal>
#include <cstdlib>
#include <string>
#include <cstdio>
#include <unistd.h>

#include "tools/share-server/ShareServer.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    if (argc == 3 && std::string(argv[1]) == "--port") port = std::atoi(argv[2]);
    if ((argc != 1 && argc != 3) || port < 0 || port > 65535 || (argc == 3 && std::string(argv[1]) != "--port")) {
        std::fprintf(stderr, "usage: share-server [--port PORT]\n");
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    snapora::tools::ShareServer server(port);
    if (server.port() == 0) {
        std::fprintf(stderr, "share-server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on %d\n", server.port());
    std::fflush(stdout);
    std::size_t reported = 0;
    while (!gStop) {
        ::usleep(100 * 1000);
        const auto sends = server.sends();
        for (; reported < sends.size(); ++reported) {
            const auto& send = sends[reported];
            std::printf("sent %s to %s%s\n", send.oid.c_str(), send.targetMid.c_str(), send.invitation ? " (with an invitation)" : "");
            std::fflush(stdout);
        }
    }
    return 0;
}
