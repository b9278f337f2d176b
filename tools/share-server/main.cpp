// share-server: the messenger's side of sending to friends on 127.0.0.1 (see ShareServer.h), for
// the app in its window: its channel API, its stand-in app, its messenger API and its object store.
//   share-server
// Prints "listening on PORT" once it serves (a free port) and runs until it is interrupted or
// terminated; each photo sent is then reported on the standard output.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "tools/share-server/ShareServer.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

}  // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: share-server\n");
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    snapora::tools::ShareServer server;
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
