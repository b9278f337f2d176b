/*
 * Sends events to a log collector over loopback and checks what it recorded, first with the
 * collector inside the test process, then as a separate executable. Both tests share one sample
 * event and one sending helper, which opens a new connection for each call. The collector must be
 * started first, because the client connects to the port it reports.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "stats/thrift/ThriftQuorEventServer.h"
#include "support/TestSupport.h"
#include "tools/log-collector/LogCollector.h"

using snapora::tools::LogCollector;
using snapora::tools::LogCollectorProcess;
using snapora::tools::ReceivedEvent;

namespace {

// A client generated from the same service definition, as any other collector client would be.
std::int32_t sendWithGeneratedClient(int port, const quor2::ThriftQuorEvent& event) {
    auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
    auto framed = std::make_shared<apache::thrift::transport::TFramedTransport>(socket);
    // The zeros set no limit on string and container sizes; the two true flags write the protocol
    // version and demand it on reading.
    auto protocol = std::make_shared<apache::thrift::protocol::TBinaryProtocol>(framed, 0, 0, true, true);
    quor2::ThriftQuorEventServerClient client(protocol);
    framed->open();
    const std::int32_t answer = client.ackedAppend(event);
    framed->close();
    return answer;
}

// The __set_ calls also mark optional fields as present; Thrift leaves an unmarked one out of the
// message.
quor2::ThriftQuorEvent sampleEvent(const std::string& body) {
    quor2::ThriftQuorEvent event;
    event.__set_projectName("snapora_ios_REAL");
    event.__set_body(body);
    event.__set_sendTime(1435752896001);
    // "logLevel" precedes "DmpData", the reverse of sorted order, so a sorting map would fail the
    // key check; the newline in the value must be escaped to fit a one-line record.
    event.__set_fields(QuorFieldMap{{"logLevel", "FATAL"}, {"DmpData", "Incident Identifier: x\n"}});
    return event;
}

}  // namespace

TEST(LogCollectorTest, RecordsEventsInOrderAndAnswersTheirCount) {
    LogCollector collector;
    ASSERT_TRUE(collector.start());
    EXPECT_EQ(sendWithGeneratedClient(collector.port(), sampleEvent("one")), 1);
    EXPECT_EQ(sendWithGeneratedClient(collector.port(), sampleEvent("two")), 2);
    const auto events = collector.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event.body, "one");
    EXPECT_EQ(events[1].event.body, "two");
    EXPECT_EQ(events[1].field("logLevel"), "FATAL");

    // The JSON line form keeps every field and the map's order.
    const auto line = LogCollector::eventJSON(events[0]);
    const auto back = LogCollector::eventFromJSON(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->method, "ackedAppend");
    EXPECT_EQ(back->event, events[0].event);
    EXPECT_EQ(back->event.fields.keys(), (std::vector<std::string>{"logLevel", "DmpData"}));
    EXPECT_FALSE(LogCollector::eventFromJSON("not json"));
}

TEST(LogCollectorTest, RunsAsItsOwnProcess) {
    const std::string record = (snapora::testing::makeTempDir("collector") / "events.jsonl").string();
    LogCollectorProcess process;
    ASSERT_TRUE(process.start((snapora::testing::binaryDir() / "tools/log-collector").string(), record));
    EXPECT_EQ(sendWithGeneratedClient(process.port(), sampleEvent("from afar")), 1);
    // Stops the test on a timeout, before events[0] could index an empty list.
    ASSERT_TRUE(process.waitForEventCount(1, 10));
    const auto events = process.events();
    EXPECT_EQ(events[0].event.body, "from afar");
    EXPECT_EQ(events[0].event.sendTime, 1435752896001);
    process.stop();
}
