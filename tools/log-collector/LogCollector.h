#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stats/thrift/quor2_types.h"

namespace snapora::tools {

// One event as the collector received it.
struct ReceivedEvent {
    std::string method;  // "append", "appendList", "ackedAppend" or "ackedAppendList"
    quor2::ThriftQuorEvent event;

    // A field value of the event's map, or nullopt.
    std::optional<std::string> field(const std::string& key) const;
};

// How the collector answers calls; every mode records the events it reads first.
enum class CollectorMode {
    Normal,     // the service's reply
    Slow,       // waits `delayMs` before it replies
    Garbage,    // a well-framed reply that is no Thrift message
    HalfFrame,  // the frame header and half of the reply, then closes the connection
    Drop,       // closes the connection without replying
    Exception,  // an EXCEPTION reply (TApplicationException INTERNAL_ERROR)
    NoResult,   // a REPLY whose result record has no `success`
};

// snapora::tools::LogCollector: the project's own log collector, for tests and the tour. A
// Thrift server built from the generated processor of stats/thrift/quor2.thrift, on 127.0.0.1
// (or the host given) and a free port, framed transport, binary protocol with strict read and
// strict write, one thread per connection. It records every event it receives, in the order
// received, and answers acked calls with the count of events received so far. Modes make it
// misbehave on purpose (CollectorMode).
// Also, on request, the HTTPS road of the log client: POST "/_store" on a TLS port with the
// certificate given, each JSON body recorded.
// Thread-safe. Run as its own process by tools/log-collector (main.cpp) and LogCollectorProcess.
// Tests: tests/tools/LogCollectorTest.cpp
class LogCollector {
public:
    LogCollector();
    ~LogCollector();
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    // Listens and serves on a thread of its own; port 0 takes a free port. False when the
    // address cannot be bound.
    [[nodiscard]] bool start(const std::string& host = "127.0.0.1", int port = 0);
    // Stops serving; connections waiting in a slow reply end at once. Called by the destructor.
    void stop();
    int port() const;

    void setMode(CollectorMode mode, int delayMs = 2000);
    std::vector<ReceivedEvent> events() const;
    // Waits up to `seconds` until at least `count` events were received.
    bool waitForEventCount(std::size_t count, double seconds) const;
    // Called for every event as it is recorded (on the connection's thread).
    void setEventObserver(std::function<void(const ReceivedEvent&)> observer);
    void clear();

    // The HTTPS road: serves POST "/_store" with the certificate and key (PEM files) on a free
    // port of the host. False when the certificate cannot be used or the address bound.
    [[nodiscard]] bool startHTTPS(const std::string& certificatePath, const std::string& keyPath,
                                  const std::string& host = "127.0.0.1");
    int httpsPort() const;
    // The bodies posted to "/_store", in order.
    std::vector<std::string> storedBodies() const;
    bool waitForStoredBodyCount(std::size_t count, double seconds) const;

    // Writes a self-signed certificate for 127.0.0.1 (valid from yesterday to tomorrow) and its
    // key, for a local HTTPS road that a client trusts through SNAPORA_CA_BUNDLE.
    static bool writeSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath);

    // An event as one line of JSON: {"method", the set fields by name, "fields": [[key, value]...]}
    // with bytes as UTF-8 text (invalid sequences replaced).
    static std::string eventJSON(const ReceivedEvent& event);
    static std::optional<ReceivedEvent> eventFromJSON(const std::string& line);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// The collector as its own process (the log-collector executable), for tests that need it
// outside the test process. Its events are read back from the file it records them into.
class LogCollectorProcess {
public:
    LogCollectorProcess();
    ~LogCollectorProcess();
    LogCollectorProcess(const LogCollectorProcess&) = delete;
    LogCollectorProcess& operator=(const LogCollectorProcess&) = delete;

    // Starts `executable` on 127.0.0.1 and a free port, recording into `recordPath`; waits up to
    // ten seconds for it to listen.
    [[nodiscard]] bool start(const std::string& executable, const std::string& recordPath);
    // Ends the process (SIGTERM, then waits).
    void stop();
    int port() const { return port_; }
    std::vector<ReceivedEvent> events() const;
    bool waitForEventCount(std::size_t count, double seconds) const;

private:
    int pid_ = -1;
    int port_ = 0;
    std::string recordPath_;
};

}  // namespace snapora::tools
