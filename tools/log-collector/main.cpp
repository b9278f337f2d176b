// log-collector: the project's log collector for the app, its tour and tests.
//   log-collector [--host ADDRESS] [--port N] [--record FILE]
//   log-collector --write-certificate CERT KEY   (a self-signed certificate for 127.0.0.1, then exit)
// Serves the log collector's Thrift service (framed transport, strict binary protocol), prints
// "listening on PORT" once it serves (port 0, the default, takes a free port), and appends each
// event it receives to FILE (standard output when none) as one line of JSON. Runs until it is
// interrupted or terminated. See LogCollector.h.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "tools/log-collector/LogCollector.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

int usage() {
    std::fprintf(stderr, "usage: log-collector [--host ADDRESS] [--port N] [--record FILE] | log-collector --write-certificate CERT KEY\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    std::string recordPath;
    int port = 0;
    // A self-signed certificate for 127.0.0.1 and its key, for local HTTPS servers that the app
    // trusts through SNAPORA_CA_BUNDLE (scripts/app's notice service).
    if (argc == 4 && std::string(argv[1]) == "--write-certificate") {
        if (snapora::tools::LogCollector::writeSelfSignedCertificate(argv[2], argv[3])) return 0;
        std::fprintf(stderr, "log-collector: cannot write %s and %s\n", argv[2], argv[3]);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (option == "--host") host = value;
        else if (option == "--port") port = std::atoi(value.c_str());
        else if (option == "--record") recordPath = value;
        else return usage();
    }
    if (port < 0 || port > 65535) return usage();

    std::mutex recordMutex;
    std::ofstream record;
    if (!recordPath.empty()) {
        record.open(recordPath, std::ios::app);
        if (!record) {
            std::fprintf(stderr, "log-collector: cannot write %s\n", recordPath.c_str());
            return 1;
        }
    }
    snapora::tools::LogCollector collector;
    collector.setEventObserver([&](const snapora::tools::ReceivedEvent& event) {
        std::lock_guard lock(recordMutex);
        const std::string line = snapora::tools::LogCollector::eventJSON(event) + "\n";
        if (record.is_open()) {
            record << line << std::flush;
        } else {
            std::fputs(line.c_str(), stdout);
            std::fflush(stdout);
        }
    });
    if (!collector.start(host, port)) {
        std::fprintf(stderr, "log-collector: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("listening on %d\n", collector.port());
    std::fflush(stdout);
    while (!gStop) pause();
    collector.stop();
    return 0;
}
