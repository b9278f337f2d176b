/*
 * Pins down how an event is encoded, both as Thrift binary and in a keyed archive. Events are
 * written to or read from a memory buffer, with the expected bytes spelled out by hand where the
 * layout matters and with a round trip where equality is enough. Running through the tests is the
 * difference between a field's set flag and its value: a field can be flagged but absent, or unset
 * while its number remains, and neither is encoded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "stats/ThriftQuorEvent.h"

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

namespace {

// Member order matters: the protocol is initialised from the buffer, so the buffer has to be
// declared first.
struct Wire {
    std::shared_ptr<TMemoryBuffer> buffer = std::make_shared<TMemoryBuffer>();
    TBinaryProtocol protocol{buffer, 0, 0, true, true};

    std::string bytes() const { return buffer->getBufferAsString(); }
    void load(const std::string& bytes) {
        // Drops earlier content, because write appends and reading would otherwise start with the
        // old bytes.
        buffer->resetBuffer();
        buffer->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    }
};

// Takes numbers rather than a string literal because the encodings are full of zero bytes, which
// would end a C string. Character constants such as 'p' convert to int and can be mixed in.
std::string bytesOf(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

}  // namespace

// A field on the wire is a type byte, a two-byte id and the value, all big-endian. The send time
// 258 is 0x0102, so its last two bytes, 01 02, would expose a wrong byte order. The host is
// flagged as set but has no value, and so leaves no trace.
TEST(ThriftQuorEventTest, WritesOnlySetPresentFieldsInIdOrder) {
    // Every flag set, but only the project name, the send time and the map hold values.
    const ThriftQuorEvent event("p", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 258, std::nullopt,
                                QuorFieldMap{{"k", "v"}});
    EXPECT_TRUE(event.hostIsSet());
    Wire wire;
    event.write(wire.protocol);
    const std::string expected = bytesOf({
        0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 'p',                                            // 1: string
        0x0A, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02,                         // 6: i64
        0x0D, 0x00, 0x08, 0x0B, 0x0B, 0x00, 0x00, 0x00, 0x01,                                     // 8: map header
        0x00, 0x00, 0x00, 0x01, 'k', 0x00, 0x00, 0x00, 0x01, 'v',                                 //    one entry
        0x00,                                                                                     // stop
    });
    EXPECT_EQ(wire.bytes(), expected);
}

// A skipped field must be passed over by the type on the wire, not the type the id should have:
// field 6 arrives with four bytes instead of eight, and taking eight would swallow the start of
// field 9. Field 7 coming after 9 shows that ids may arrive in any order.
TEST(ThriftQuorEventTest, ReadSkipsUnknownAndMistypedFields) {
    Wire wire;
    wire.load(bytesOf({
        0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05,        // 6 as i32: skipped
        0x0B, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 'x',   // 9: unknown, skipped
        0x0B, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 'h',   // 7: host
        0x0D, 0x00, 0x08, 0x0B, 0x0B, 0x00, 0x00, 0x00, 0x00,  // 8: empty map
        0x00,
    }));
    ThriftQuorEvent event;
    event.read(wire.protocol);
    EXPECT_FALSE(event.sendTimeIsSet());
    EXPECT_EQ(event.host(), "h");
    // A map without entries still counts as set, unlike a map that was never sent.
    ASSERT_TRUE(event.fieldsIsSet());
    EXPECT_TRUE(event.fields()->empty());
    EXPECT_FALSE(event.projectNameIsSet());
}

TEST(ThriftQuorEventTest, RoundTripKeepsFieldOrderAndBinaryBody) {
    QuorFieldMap fields{{"Platform", "iOS 8.4"}, {"DeviceModel", "Unknown iPhone"}, {"logLevel", "FATAL"}};
    fields.set("Platform", "iOS 7.1");  // a later write replaces in place
    // The explicit length 4 keeps the bytes after the embedded zero, and 0xFF is not valid UTF-8,
    // so the body must travel as raw bytes.
    const std::string body("a\0b\xff", 4);
    const ThriftQuorEvent sent("snapora_ios_REAL", "1.0", "quor2-log", "ios-log", body, 1435000000123, "10.0.0.1", fields);
    Wire wire;
    sent.write(wire.protocol);
    ThriftQuorEvent received;
    received.read(wire.protocol);
    EXPECT_EQ(received, sent);
    EXPECT_EQ(received.body(), body);
    // Platform was set twice yet stays in front, since replacing a value keeps the key's place.
    EXPECT_EQ(received.fields()->keys(), (std::vector<std::string>{"Platform", "DeviceModel", "logLevel"}));
    EXPECT_EQ(*received.fields()->find("Platform"), "iOS 7.1");
}

// Unsetting clears the flag and leaves 99 readable, so callers must ask sendTimeIsSet() before
// relying on the number. On the wire just the stop byte remains.
TEST(ThriftQuorEventTest, UnsetSendTimeKeepsNumberButIsNeitherWrittenNorArchived) {
    ThriftQuorEvent event;
    event.setSendTime(99);
    event.unsetSendTime();
    EXPECT_EQ(event.sendTime(), 99);
    Wire wire;
    event.write(wire.protocol);
    EXPECT_EQ(wire.bytes(), bytesOf({0x00}));

    ThriftQuorEvent::registerCodableClass();
    const auto archive = platform::foundation::KeyedArchiver::archivedDataWithRootObject(event);
    auto restored = std::dynamic_pointer_cast<ThriftQuorEvent>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(archive));
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->sendTimeIsSet());
}

// An archive round trip can change flags: logType and host are passed as nullopt, which the
// constructor flags as set, but they come back unset because there was no value to store.
TEST(ThriftQuorEventTest, KeyedCodingRestoresPresentSetFieldsOnly) {
    ThriftQuorEvent::registerCodableClass();
    ThriftQuorEvent event("p", "1.0", std::nullopt, "ios-log", std::string("\x01\x02", 2), -5, std::nullopt,
                          QuorFieldMap{{"errorCode", "SIGSEGV"}});
    const auto archive = platform::foundation::KeyedArchiver::archivedDataWithRootObject(event);
    ASSERT_FALSE(archive.empty());
    auto restored = std::dynamic_pointer_cast<ThriftQuorEvent>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(archive));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->projectName(), "p");
    EXPECT_EQ(restored->body(), std::string("\x01\x02", 2));
    EXPECT_EQ(restored->sendTime(), -5);
    EXPECT_FALSE(restored->logTypeIsSet());  // absent values are not archived
    EXPECT_FALSE(restored->hostIsSet());
    EXPECT_EQ(restored->fields(), (QuorFieldMap{{"errorCode", "SIGSEGV"}}));
}

TEST(ThriftQuorEventTest, DescriptionPrintsEveryField) {
    ThriftQuorEvent event;
    event.setProjectName("p");
    event.setBody(std::string("Hello"));
    event.setSendTime(7);
    // The body prints as hex in groups of four bytes, so the five bytes of "Hello" become 48656c6c
    // and 6f. Missing texts show a quoted (null), a missing map an unquoted one.
    EXPECT_EQ(event.description(),
              "ThriftQuorEvent(projectName:\"p\",projectVersion:\"(null)\",logType:\"(null)\",logSource:\"(null)\","
              "body:\"<48656c6c 6f>\",sendTime:7,host:\"(null)\",fields:(null))");
}
