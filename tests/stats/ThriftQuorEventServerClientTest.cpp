/*
 * Exercises both halves of the Thrift event service, the client stub and the processor, over
 * in-memory buffers instead of a socket. A test writes a message with one side, or by hand through
 * a binary protocol, and then reads the header first and the struct after it, since the two follow
 * each other in the buffer. The processor tests put a recording service behind it, so that both
 * the calls it received and the replies on the wire can be compared. The last test sends the
 * argument and result records through a keyed archive instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "stats/ThriftQuorEventServer.h"
#include "stats/ThriftQuorEventServerClient.h"
#include "stats/ThriftQuorEventServerProcessor.h"

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TMessageType;
using apache::thrift::transport::TMemoryBuffer;

namespace {

// The two zeros set no limit on string and container sizes, and the two flags turn on strict
// reading and writing, so a message header starts with a version word. The read position lives in
// the buffer, not in the protocol, which is why tests can put a fresh protocol on a buffer that is
// already partly read.
std::shared_ptr<TBinaryProtocol> strictProtocol(const std::shared_ptr<TMemoryBuffer>& buffer) {
    return std::make_shared<TBinaryProtocol>(buffer, 0, 0, true, true);
}

struct Message {
    std::string name;
    TMessageType type;
    // Starts at -1 so that an expected 0 must have come from the wire.
    std::int32_t sequenceId = -1;
};

// Consumes the header and nothing more: the protocol then stands at the first byte of the
// argument, result or exception struct, which the caller has to read next.
Message readMessageBegin(TBinaryProtocol& protocol) {
    Message message;
    protocol.readMessageBegin(message.name, message.type, message.sequenceId);
    return message;
}

// Builds a new object on each call, so tests that compare against another sampleEvent() compare
// contents, not pointers. The send time stays unset.
std::shared_ptr<ThriftQuorEvent> sampleEvent() {
    auto event = std::make_shared<ThriftQuorEvent>();
    event->setProjectName("snapora_ios_REAL");
    event->setBody(std::string("Start Session"));
    return event;
}

// Records what the processor hands it; answers 42 to acked calls.
class RecordingService final : public ThriftQuorEventServer {
public:
    void append(const std::shared_ptr<ThriftQuorEvent>& evt) override { calls.push_back("append"), events.push_back(evt); }
    // Notes the call but not the list; the acked variant is the one that reports what arrived,
    // through its size.
    void appendList(const std::optional<ThriftQuorEventList>& evt) override { calls.push_back("appendList"); }
    std::int32_t ackedAppend(const std::shared_ptr<ThriftQuorEvent>& evt) override {
        calls.push_back("ackedAppend");
        events.push_back(evt);
        return 42;
    }
    // The list size becomes the reply, so a caller can tell how many events survived the trip:
    // three events answer 3, an absent list answers -1, and an empty one 0.
    std::int32_t ackedAppendList(const std::optional<ThriftQuorEventList>& evt) override {
        calls.push_back("ackedAppendList");
        return evt ? static_cast<std::int32_t>(evt->size()) : -1;
    }
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<ThriftQuorEvent>> events;
};

}  // namespace

// Uses the send_ halves alone, because nothing here would answer the acked calls and a full call
// would find no reply to read.
TEST(ThriftQuorEventServerClientTest, EveryCallIsSentAsCallWithSequenceIdZero) {
    struct Row {
        const char* method;
        std::function<void(ThriftQuorEventServerClient&)> send;
    };
    const Row rows[] = {
        {"append", [](auto& client) { client.send_append(sampleEvent()); }},
        {"appendList", [](auto& client) { client.send_appendList(ThriftQuorEventList{sampleEvent()}); }},
        {"ackedAppend", [](auto& client) { client.send_ackedAppend(sampleEvent()); }},
        {"ackedAppendList", [](auto& client) { client.send_ackedAppendList(ThriftQuorEventList{sampleEvent()}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method);
        // A new buffer per row keeps the header under test at the very start of what is read.
        auto buffer = std::make_shared<TMemoryBuffer>();
        ThriftQuorEventServerClient client(strictProtocol(buffer));
        row.send(client);
        auto reader = strictProtocol(buffer);
        const Message message = readMessageBegin(*reader);
        EXPECT_EQ(message.name, row.method);
        EXPECT_EQ(message.type, apache::thrift::protocol::T_CALL);
        EXPECT_EQ(message.sequenceId, 0);
    }
}

TEST(ThriftQuorEventServerClientTest, AbsentEventWritesAnArgumentStructWithoutFields) {
    auto buffer = std::make_shared<TMemoryBuffer>();
    ThriftQuorEventServerClient client(strictProtocol(buffer));
    client.send_ackedAppend(nullptr);
    auto reader = strictProtocol(buffer);
    readMessageBegin(*reader);
    // getBufferAsString returns the unread bytes, so with the header consumed just the argument
    // struct is left.
    std::string rest = buffer->getBufferAsString();
    EXPECT_EQ(rest, std::string(1, '\0'));  // only the field stop
}

// The reply carries a foreign name and sequence id 7 although the client sends 0, and the value is
// still returned. Replies are therefore told apart by their order on the wire alone.
TEST(ThriftQuorEventServerClientTest, RepliesAreTakenWithoutCheckingNameOrSequenceId) {
    auto buffer = std::make_shared<TMemoryBuffer>();
    auto protocol = strictProtocol(buffer);
    protocol->writeMessageBegin("somethingElse", apache::thrift::protocol::T_REPLY, 7);
    AckedAppend_result(42).write(*protocol);
    protocol->writeMessageEnd();
    ThriftQuorEventServerClient client(protocol);
    EXPECT_EQ(client.recv_ackedAppend(), 42);
}

// Covers the two ways an acked call fails: the server answers with an exception message, whose
// type and text must reach the caller unchanged, or with a normal reply whose result struct lacks
// the success field.
TEST(ThriftQuorEventServerClientTest, ExceptionAndMissingResultRepliesRaise) {
    {
        auto buffer = std::make_shared<TMemoryBuffer>();
        auto protocol = strictProtocol(buffer);
        protocol->writeMessageBegin("ackedAppend", apache::thrift::protocol::T_EXCEPTION, 0);
        TApplicationException(TApplicationException::INTERNAL_ERROR, "collector broke").write(protocol.get());
        protocol->writeMessageEnd();
        ThriftQuorEventServerClient client(protocol);
        try {
            client.recv_ackedAppend();
            FAIL() << "no exception";
        } catch (const TApplicationException& exception) {
            EXPECT_EQ(exception.getType(), TApplicationException::INTERNAL_ERROR);
            EXPECT_STREQ(exception.what(), "collector broke");
        }
    }
    // One result class can stand in for both methods, because a struct without fields is a single
    // stop byte and carries no class name.
    for (const bool list : {false, true}) {
        auto buffer = std::make_shared<TMemoryBuffer>();
        auto protocol = strictProtocol(buffer);
        protocol->writeMessageBegin("x", apache::thrift::protocol::T_REPLY, 0);
        AckedAppend_result().write(*protocol);  // no success field
        protocol->writeMessageEnd();
        ThriftQuorEventServerClient client(protocol);
        try {
            list ? client.recv_ackedAppendList() : client.recv_ackedAppend();
            FAIL() << "no exception";
        } catch (const TApplicationException& exception) {
            EXPECT_EQ(exception.getType(), TApplicationException::MISSING_RESULT);
            // The method in the text comes from the recv_ function that was called, since the
            // header on the wire says "x".
            EXPECT_STREQ(exception.what(), list ? "ackedAppendList failed: unknown result" : "ackedAppend failed: unknown result");
        }
    }
}

// Follows one acked call through the processor: request 5 is read from one buffer, the service
// answers 42, and the reply in the other buffer must repeat the name and the id 5. A fixed id of
// 0, as the client stub sends, would not show that the id is copied.
TEST(ThriftQuorEventServerProcessorTest, AnswersCallsWithTheRequestSequenceId) {
    auto service = std::make_shared<RecordingService>();
    ThriftQuorEventServerProcessor processor(service);
    // Comparing vectors pins the order of the names as well as the names.
    EXPECT_EQ(processor.methodNames(), (std::vector<std::string>{"append", "appendList", "ackedAppend", "ackedAppendList"}));

    auto in = std::make_shared<TMemoryBuffer>();
    auto out = std::make_shared<TMemoryBuffer>();
    auto inProtocol = strictProtocol(in);
    inProtocol->writeMessageBegin("ackedAppend", apache::thrift::protocol::T_CALL, 5);
    ackedAppend_args(sampleEvent()).write(*inProtocol);
    inProtocol->writeMessageEnd();
    EXPECT_TRUE(processor.processOnInputProtocol_outputProtocol(inProtocol, strictProtocol(out)));

    ASSERT_EQ(service->events.size(), 1u);
    EXPECT_EQ(service->events[0]->body(), "Start Session");
    auto reader = strictProtocol(out);
    const Message reply = readMessageBegin(*reader);
    EXPECT_EQ(reply.name, "ackedAppend");
    EXPECT_EQ(reply.type, apache::thrift::protocol::T_REPLY);
    EXPECT_EQ(reply.sequenceId, 5);
    AckedAppend_result result;
    result.read(*reader);
    EXPECT_EQ(result.success(), 42);
}

// The request has a well-formed argument struct under a name the service lacks. The processor
// still returns true and answers with an exception message that keeps the name "flush" and id 9,
// so the return value does not tell whether the method was known.
TEST(ThriftQuorEventServerProcessorTest, UnknownMethodGetsAnExceptionUnderItsOwnName) {
    ThriftQuorEventServerProcessor processor(std::make_shared<RecordingService>());
    auto in = std::make_shared<TMemoryBuffer>();
    auto out = std::make_shared<TMemoryBuffer>();
    auto inProtocol = strictProtocol(in);
    inProtocol->writeMessageBegin("flush", apache::thrift::protocol::T_CALL, 9);
    ackedAppend_args(sampleEvent()).write(*inProtocol);
    inProtocol->writeMessageEnd();
    EXPECT_TRUE(processor.processOnInputProtocol_outputProtocol(inProtocol, strictProtocol(out)));
    // Bytes left behind would be taken for the header of the next message on the same connection.
    EXPECT_EQ(in->available_read(), 0u);  // the argument struct was consumed

    auto reader = strictProtocol(out);
    const Message reply = readMessageBegin(*reader);
    EXPECT_EQ(reply.name, "flush");
    EXPECT_EQ(reply.type, apache::thrift::protocol::T_EXCEPTION);
    EXPECT_EQ(reply.sequenceId, 9);
    TApplicationException exception;
    exception.read(reader.get());
    EXPECT_EQ(exception.getType(), TApplicationException::UNKNOWN_METHOD);
    EXPECT_STREQ(exception.what(), "Invalid method name: 'flush'");
}

TEST(ThriftQuorEventServerProcessorTest, ClientAndProcessorAgreeOnEveryMethod) {
    // Calls written by the client stub are understood by the processor, one-way ones included.
    auto service = std::make_shared<RecordingService>();
    ThriftQuorEventServerProcessor processor(service);
    auto wire = std::make_shared<TMemoryBuffer>();
    auto replies = std::make_shared<TMemoryBuffer>();
    // The protocol for replies comes first, the one for requests second. Both one-way calls below
    // run while the reply buffer is still empty, so they must return without reading from it.
    ThriftQuorEventServerClient client(strictProtocol(replies), strictProtocol(wire));
    client.append(sampleEvent());
    client.appendList(ThriftQuorEventList{sampleEvent(), sampleEvent()});
    client.send_ackedAppendList(ThriftQuorEventList{sampleEvent(), sampleEvent(), sampleEvent()});
    // Three requests are queued on one wire and each pass takes exactly one. New protocols per
    // pass do no harm, as the position is kept in the buffers.
    for (int i = 0; i < 3; ++i) processor.processOnInputProtocol_outputProtocol(strictProtocol(wire), strictProtocol(replies));
    EXPECT_EQ(service->calls, (std::vector<std::string>{"append", "appendList", "ackedAppendList"}));
    // The first reply on the wire must already be the acked one: an answer to append or appendList
    // would be read here in its place. Three events, against two in appendList, keep the counts
    // distinct.
    EXPECT_EQ(client.recv_ackedAppendList(), 3);
}

namespace {

// Registers the classes before reading, so that the class name in the archive can be turned back
// into an object. The cast gives null when another class comes back, so the callers' check for a
// non-null result is also a check of the class.
template <class Record>
std::shared_ptr<Record> archivedAndRead(const Record& record) {
    registerThriftQuorEventServerCodableClasses();
    platform::foundation::Error error;
    const auto archive = platform::foundation::KeyedArchiver::archivedDataWithRootObject(record, &error);
    EXPECT_FALSE(archive.empty()) << error.localizedDescription();
    return std::dynamic_pointer_cast<Record>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(archive));
}

}  // namespace

// The argument and result records come back from a keyed archive as the class they were, their
// field set only when it was set; the constants holder holds nothing.
TEST(ThriftQuorEventServerRecordsTest, KeyedCodingKeepsTheClassAndTheSetField) {
    auto one = archivedAndRead(ackedAppend_args(sampleEvent()));
    ASSERT_TRUE(one);
    // The set flag and the value are separate, so both are checked before the event is
    // dereferenced.
    ASSERT_TRUE(one->evtIsSet() && one->evt());
    EXPECT_EQ(*one->evt(), *sampleEvent());
    EXPECT_EQ(one->archiveClassName(), "ackedAppend_args");
    auto unset = archivedAndRead(append_args());
    ASSERT_TRUE(unset);
    EXPECT_FALSE(unset->evtIsSet());

    auto second = sampleEvent();
    // Makes the two list entries differ, so that the comparison at index 1 also proves their
    // order.
    second->setSendTime(42);
    auto list = archivedAndRead(appendList_args(ThriftQuorEventList{sampleEvent(), second}));
    ASSERT_TRUE(list && list->evtIsSet() && list->evt());
    ASSERT_EQ(list->evt()->size(), 2u);
    EXPECT_EQ(*(*list->evt())[1], *second);
    EXPECT_FALSE(archivedAndRead(ackedAppendList_args())->evtIsSet());

    auto result = archivedAndRead(AckedAppend_result(7));
    ASSERT_TRUE(result && result->successIsSet());
    EXPECT_EQ(result->success(), 7);
    AckedAppendList_result unsetResult(3);
    // A value that was given and then unset must come back as unset, just like one never given.
    unsetResult.unsetSuccess();
    auto none = archivedAndRead(unsetResult);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->successIsSet());

    EXPECT_TRUE(std::is_empty_v<quor2Constants>);
    [[maybe_unused]] quor2Constants holder;
}
