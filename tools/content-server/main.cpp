// content-server: serves a content tree on 127.0.0.1 for the app and its tour.
//   content-server [--root FOLDER] [--host ADDRESS] [--port N] [--cert PEM --key PEM] [--notice SET]
// With --cert and --key it answers over HTTPS only; --notice turns the notice mode on with an
// answer set ("-" for none).
// Prints "listening on PORT" once it serves (port 0, the default, takes a free port) and runs
// until it is interrupted or terminated. See ContentServer.h for what it answers and for the
// control endpoints.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

#include "tools/content-server/ContentServer.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

int usage() {
    std::fprintf(stderr, "usage: content-server [--root FOLDER] [--host ADDRESS] [--port N] [--cert PEM --key PEM] [--notice SET]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string host = "127.0.0.1";
    int port = 0;
    std::string certificate;
    std::string key;
    std::optional<std::string> noticeSet;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (option == "--root") root = value;
        else if (option == "--host") host = value;
        else if (option == "--port") port = std::atoi(value.c_str());
        else if (option == "--cert") certificate = value;
        else if (option == "--key") key = value;
        else if (option == "--notice") noticeSet = value == "-" ? std::string() : value;
        else return usage();
    }
    if (port < 0 || port > 65535) return usage();

    if (certificate.empty() != key.empty()) return usage();
    std::optional<snapora::tools::ContentServer::TLSFiles> tls;
    if (!certificate.empty()) tls = snapora::tools::ContentServer::TLSFiles{certificate, key};
    snapora::tools::ContentServer server(root, tls);
    if (noticeSet) server.enableNoticeMode(*noticeSet);
    if (!server.start(host, port)) {
        std::fprintf(stderr, "content-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("listening on %d\n", server.port());
    std::fflush(stdout);
    while (!gStop) ::usleep(100 * 1000);
    server.stop();
    return 0;
}
