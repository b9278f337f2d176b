/*
 * Tests a socket transport that carries log events, first on its own without a connection, then
 * under a full Thrift call chain against a LogCollector. sendEvent builds the chain and makes one
 * call, while reasonOf turns a transport exception into text, so the tests can compare exact
 * messages. The timeouts belong to the class and not to an object, so TimeoutsGuard must be in
 * place before the sockets it should affect are used. The last test works with a bare listening
 * socket instead of the collector, because it has to decide itself when the peer closes.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "stats/QuorTSocketClient2.h"
#include "stats/ThriftQuorEventServerClient.h"
#include "tools/log-collector/LogCollector.h"

using apache::thrift::transport::TTransportException;
using snapora::tools::CollectorMode;
using snapora::tools::LogCollector;

namespace {

// The log client's chain for one event: socket, framed transport, strict binary protocol.
std::int32_t sendEvent(const std::optional<std::string>& host, std::int32_t port, const std::shared_ptr<ThriftQuorEvent>& event) {
    // Each call builds its own chain, so no two events share a connection.
    auto socket = std::make_shared<QuorTSocketClient2>(host, port);
    auto framed = std::make_shared<apache::thrift::transport::TFramedTransport>(socket);
    // The zeros put no limit on string and container sizes. The two flags make reading and writing
    // strict, so an answer without the protocol's version word is refused with a
    // TProtocolException.
    auto protocol = std::make_shared<apache::thrift::protocol::TBinaryProtocol>(framed, 0, 0, true, true);
    ThriftQuorEventServerClient client(protocol);
    const std::int32_t answer = client.ackedAppend(event);
    framed->close();
    return answer;
}

// The field order is neither sorted nor reversed: sorted by byte it would begin with "DmpData".
// The delivery test can therefore tell a map that keeps insertion order from one that sorts.
std::shared_ptr<ThriftQuorEvent> sampleEvent() {
    auto event = std::make_shared<ThriftQuorEvent>();
    event->setProjectName("snapora_ios_REAL");
    event->setFields(QuorFieldMap{{"Platform", "iOS 8.4"}, {"logLevel", "FATAL"}, {"DmpData", "Incident Identifier"}});
    return event;
}

// Catches transport exceptions only. A TProtocolException passes through, which is why the Garbage
// case below uses EXPECT_THROW instead.
std::string reasonOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const TTransportException& exception) {
        return exception.what();
    }
    return "(no exception)";
}

// A port on 127.0.0.1 where nothing listens.
int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port makes bind pick a free one, and getsockname then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname reads this as the buffer size and overwrites it with the length used, so it must
    // be set before the call.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Swaps the class-wide timeouts for one scope. The old values are saved in the initializer list,
// before the constructor body replaces them, and the destructor puts them back even when an ASSERT
// leaves the test early.
class TimeoutsGuard {
public:
    explicit TimeoutsGuard(QuorTSocketClient2::Timeouts timeouts) : saved_(QuorTSocketClient2::timeouts()) {
        QuorTSocketClient2::setTimeouts(timeouts);
    }
    ~TimeoutsGuard() { QuorTSocketClient2::setTimeouts(saved_); }

private:
    QuorTSocketClient2::Timeouts saved_;
};

}  // namespace

// The constructor does not throw when it cannot connect; the failure shows on first use. The rows
// cover a name that cannot resolve (.invalid is reserved for that), a refused port and an absent
// host.
TEST(QuorTSocketClient2Test, UnconnectedTransportReportsTheClosedSocketOnUse) {
    for (const auto& [host, port] : {std::pair<std::optional<std::string>, int>{"no-such-host.invalid", 10006},
                                     {"127.0.0.1", unusedPort()},
                                     {std::nullopt, 10006}}) {
        SCOPED_TRACE(host.value_or("(absent)") + ":" + std::to_string(port));
        QuorTSocketClient2 transport(host, port);
        EXPECT_EQ(transport.fdSocket(), -1);
        const std::uint8_t byte = 0;
        EXPECT_EQ(reasonOf([&] { transport.write(&byte, 1); }), "Error the socket is closed.");
        std::uint8_t buffer[4];
        // Even a read of zero bytes fails here, so the closed socket is noticed before the length.
        // On an open socket the same call returns 0, as the next test shows.
        EXPECT_EQ(reasonOf([&] { transport.readAll_offset_length(buffer, 0, 0); }), "Error the socket is closed.");
        // Closing must be harmless both when no socket was ever opened and when it is repeated.
        transport.close();
        transport.close();
        EXPECT_EQ(transport.fdSocket(), -1);
    }
}

TEST(QuorTSocketClient2Test, DeliversAnEventToTheCollectorUsingThePortsLow16Bits) {
    LogCollector collector;
    ASSERT_TRUE(collector.start());
    EXPECT_EQ(sendEvent("127.0.0.1", collector.port(), sampleEvent()), 1);
    // Adding 65536 leaves the low 16 bits alone: 50000 + 65536 = 115536, and 115536 modulo 65536
    // is 50000 again. The answer rises to 2 because the collector now holds two events.
    EXPECT_EQ(sendEvent("localhost", collector.port() + 65536, sampleEvent()), 2);
    const auto events = collector.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].method, "ackedAppend");
    EXPECT_EQ(events[0].event.projectName, "snapora_ios_REAL");
    std::vector<std::string> keys;
    for (const auto& entry : events[0].event.fields) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"Platform", "logLevel", "DmpData"}));  // in the order written

    QuorTSocketClient2 transport("127.0.0.1", collector.port());
    ASSERT_NE(transport.fdSocket(), -1);
    std::uint8_t buffer[1];
    EXPECT_EQ(transport.readAll_offset_length(buffer, 0, 0), 0);  // returns at once
}

TEST(QuorTSocketClient2Test, MisbehavingCollectorsRaiseInsteadOfHanging) {
    TimeoutsGuard timeouts({2, 2, 0.3});
    LogCollector collector;
    ASSERT_TRUE(collector.start());
    struct Row {
        CollectorMode mode;
        const char* expected;
    };
    // All rows expect the same text, so a caller cannot tell an answer that comes too late from a
    // connection the peer closed.
    for (const Row& row : {Row{CollectorMode::HalfFrame, "Cannot read. Remote side has closed."},
                           Row{CollectorMode::Drop, "Cannot read. Remote side has closed."},
                           Row{CollectorMode::Slow, "Cannot read. Remote side has closed."}}) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        collector.setMode(row.mode, 3000);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(reasonOf([&] { sendEvent("127.0.0.1", collector.port(), sampleEvent()); }), row.expected);
        // The bound covers the Slow row too, which must give up on the guard's short timeouts.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
    collector.setMode(CollectorMode::Garbage);
    EXPECT_THROW(sendEvent("127.0.0.1", collector.port(), sampleEvent()), apache::thrift::protocol::TProtocolException);
    EXPECT_EQ(collector.events().size(), 4u);  // each call was read before the collector misbehaved
}

// By default, writing to a connection the peer has reset raises SIGPIPE, which would end the whole
// test program rather than fail one test.
TEST(QuorTSocketClient2Test, WritingToAPeerThatClosedFailsWithoutSigpipe) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    // The kernel completes the connection from the listen backlog, so this one thread can connect
    // first and accept afterwards.
    QuorTSocketClient2 transport("127.0.0.1", ntohs(address.sin_port));
    ASSERT_NE(transport.fdSocket(), -1);
    ::close(::accept(listener, nullptr, nullptr));  // the peer goes away at once
    ::close(listener);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const std::string chunk(64 * 1024, 'x');
    std::string reason = "(no exception)";
    // The first writes may still succeed, because the local side learns of the reset only after
    // sending data. Up to 100 chunks of 64 KiB, 6.25 MiB in all, are tried until one fails.
    for (int i = 0; i < 100 && reason == "(no exception)"; ++i) {
        reason = reasonOf([&] {
            transport.write(reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::uint32_t>(chunk.size()));
        });
    }
    EXPECT_EQ(reason, "Error writing to socket is failed.");
    EXPECT_NE(transport.fdSocket(), -1);  // released only by close
}
