/*
 * Moves one log event between its in-memory form, the Thrift wire, a keyed archive and a printable
 * line. Wire traffic passes through a temporary generated record, while archiving talks to the
 * coder directly. Both output paths apply the same test, flag raised and value present, and both
 * input paths store through the setters, so that a field's flag rises together with its value.
 * Printing ignores the flags, but equality takes them into account. The class must be registered
 * before a keyed archive can rebuild events by class name.
 */
#include "stats/ThriftQuorEvent.h"

#include <cstdio>
#include <mutex>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Value.h"
#include "stats/thrift/quor2_types.h"

using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

// Both conversions copy by range, not as C strings, so zero bytes inside a body or field value
// survive.
Data toData(const std::string& bytes) { return Data(bytes.begin(), bytes.end()); }
std::string fromData(const Data& data) { return std::string(data.begin(), data.end()); }

// Bytes as the platform prints a data object: "<48656c6c 6f>".
std::string bytesDescription(const std::string& bytes) {
    std::string text = "<";
    char digits[3];
    // The space goes in before bytes 4, 8 and so on, never at the end: five bytes give one group
    // of four and one of one. The cast to unsigned char matters because a negative char would
    // widen to eight hex digits, and the three-char buffer would keep only the leading "ff".
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
        text += digits;
    }
    return text + ">";
}

// An absent text prints exactly like a text whose content is "(null)", and inner quotes are not
// escaped, so the result is for reading, not parsing.
std::string quoted(const std::optional<std::string>& text) { return "\"" + text.value_or("(null)") + "\""; }

// Each entry ends in "; ", the last one too: key "a" holding "Hi" gives "{a = <4869>; }". An empty
// map gives "{}", which tells it apart from an absent one.
std::string mapDescription(const std::optional<QuorFieldMap>& fields) {
    if (!fields) return "(null)";
    std::string text = "{";
    for (const auto& [key, value] : *fields) text += key + " = " + bytesDescription(value) + "; ";
    return text + "}";
}

}  // namespace

// Going through the setters is what raises all eight flags; plain member initialisers would leave
// them false and nothing would be written. A sendTime of 0 therefore still counts as set.
ThriftQuorEvent::ThriftQuorEvent(Text projectName, Text projectVersion, Text logType, Text logSource, Text body,
                                 std::int64_t sendTime, Text host, std::optional<QuorFieldMap> fields) {
    setProjectName(std::move(projectName));
    setProjectVersion(std::move(projectVersion));
    setLogType(std::move(logType));
    setLogSource(std::move(logSource));
    setBody(std::move(body));
    setSendTime(sendTime);
    setHost(std::move(host));
    setFields(std::move(fields));
}

std::uint32_t ThriftQuorEvent::write(apache::thrift::protocol::TProtocol& protocol) const {
    // The generated record writes exactly the fields whose flag it holds, in id order.
    quor2::ThriftQuorEvent wire;
    // Both tests are needed: a set field may hold nullopt, which must not be dereferenced.
    // Skipping it leaves the generated flag down, so the field stays off the wire.
    if (projectNameIsSet_ && projectName_) wire.__set_projectName(*projectName_);
    if (projectVersionIsSet_ && projectVersion_) wire.__set_projectVersion(*projectVersion_);
    if (logTypeIsSet_ && logType_) wire.__set_logType(*logType_);
    if (logSourceIsSet_ && logSource_) wire.__set_logSource(*logSource_);
    if (bodyIsSet_ && body_) wire.__set_body(*body_);
    if (sendTimeIsSet_) wire.__set_sendTime(sendTime_);
    if (hostIsSet_ && host_) wire.__set_host(*host_);
    if (fieldsIsSet_ && fields_) wire.__set_fields(*fields_);
    return wire.write(&protocol);
}

std::uint32_t ThriftQuorEvent::read(apache::thrift::protocol::TProtocol& protocol) {
    quor2::ThriftQuorEvent wire;
    // The whole struct is decoded into the temporary first, so an exception thrown here leaves
    // this event unchanged. Fields missing from the input keep their earlier value and flag, so
    // reading into a used event merges rather than resets.
    const std::uint32_t count = wire.read(&protocol);
    if (wire.__isset.projectName) setProjectName(std::move(wire.projectName));
    if (wire.__isset.projectVersion) setProjectVersion(std::move(wire.projectVersion));
    if (wire.__isset.logType) setLogType(std::move(wire.logType));
    if (wire.__isset.logSource) setLogSource(std::move(wire.logSource));
    if (wire.__isset.body) setBody(std::move(wire.body));
    if (wire.__isset.sendTime) setSendTime(wire.sendTime);
    if (wire.__isset.host) setHost(std::move(wire.host));
    if (wire.__isset.fields) setFields(std::move(wire.fields));
    return count;
}

// Values are printed without looking at the flags, so a sendTime of 5 that was later unset still
// shows as 5.
std::string ThriftQuorEvent::description() const {
    return "ThriftQuorEvent(projectName:" + quoted(projectName_) + ",projectVersion:" + quoted(projectVersion_) +
           ",logType:" + quoted(logType_) + ",logSource:" + quoted(logSource_) +
           ",body:\"" + (body_ ? bytesDescription(*body_) : "(null)") + "\"" +
           ",sendTime:" + std::to_string(sendTime_) + ",host:" + quoted(host_) + ",fields:" + mapDescription(fields_) +
           ")";
}

void ThriftQuorEvent::encodeWithCoder(platform::foundation::Coder& coder) const {
    // A set but absent text leaves no key behind and therefore comes back unset. Such an event
    // does not compare equal to its decoded copy, because equality looks at the flags.
    const auto text = [&](bool isSet, const Text& value, const char* key) {
        if (isSet && value) coder.encodeObject_forKey(Value(*value), key);
    };
    text(projectNameIsSet_, projectName_, "projectName");
    text(projectVersionIsSet_, projectVersion_, "projectVersion");
    text(logTypeIsSet_, logType_, "logType");
    text(logSourceIsSet_, logSource_, "logSource");
    // Stored as data, not as a string, to match the decodeDataForKey call in initWithCoder; the
    // two must change together.
    if (bodyIsSet_ && body_) coder.encodeObject_forKey(Value(toData(*body_)), "body");
    if (sendTimeIsSet_) coder.encodeInt64_forKey(sendTime_, "sendTime");
    text(hostIsSet_, host_, "host");
    if (fieldsIsSet_ && fields_) {
        Dictionary map;
        for (const auto& [key, value] : *fields_) map.emplace(key, Value(toData(value)));
        coder.encodeObject_forKey(Value(std::move(map)), "fields");
    }
}

std::shared_ptr<ThriftQuorEvent> ThriftQuorEvent::initWithCoder(platform::foundation::Decoder& decoder) {
    auto event = std::make_shared<ThriftQuorEvent>();
    // The key's presence decides whether the setter runs, and so whether the flag rises. A present
    // key that decodes to nullopt yields a field that is set but absent.
    const auto text = [&](const char* key, void (ThriftQuorEvent::*setter)(Text)) {
        if (decoder.containsValueForKey(key)) (event.get()->*setter)(decoder.decodeStringForKey(key));
    };
    text("projectName", &ThriftQuorEvent::setProjectName);
    text("projectVersion", &ThriftQuorEvent::setProjectVersion);
    text("logType", &ThriftQuorEvent::setLogType);
    text("logSource", &ThriftQuorEvent::setLogSource);
    if (decoder.containsValueForKey("body")) {
        const auto data = decoder.decodeDataForKey("body");
        event->setBody(data ? Text(fromData(*data)) : std::nullopt);
    }
    if (decoder.containsValueForKey("sendTime")) event->setSendTime(decoder.decodeInt64ForKey("sendTime"));
    text("host", &ThriftQuorEvent::setHost);
    if (decoder.containsValueForKey("fields")) {
        const auto map = decoder.decodeDictionaryForKey("fields");
        // A "fields" entry that yields no dictionary leaves the field unset, unlike "body", which
        // becomes set but absent. This return ends the whole decode, so any field decoded after
        // this block would be skipped in that case.
        if (!map) return event;
        QuorFieldMap fields;
        for (const auto& [key, value] : *map) {
            const Data* bytes = value.asData();
            // One value of the wrong kind rejects the entire event, not just that entry: the
            // reason is recorded on the decoder and the fields already read are discarded.
            if (!bytes) {
                decoder.failWithReason("a field value of \"fields\" is not data");
                return nullptr;
            }
            fields.set(key, fromData(*bytes));
        }
        // An empty dictionary also gets here and gives a set, empty map, which is distinct from an
        // unset one.
        event->setFields(std::move(fields));
    }
    return event;
}

void ThriftQuorEvent::registerCodableClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The name must stay identical to what archiveClassName() returns, since it links an
        // archived object to this factory.
        platform::foundation::CodableRegistry::registerClass(
            "ThriftQuorEvent", [](platform::foundation::Decoder& decoder) -> std::shared_ptr<platform::foundation::Codable> {
                return initWithCoder(decoder);
            });
    });
}

// Flags are compared along with values, so an unset host differs from one set to nullopt. sendTime
// is compared only while set, because unsetting keeps the old number: an event set to 5 and then
// unset equals a fresh one holding 0. The other fields need no such guard, as their unset calls
// clear the value.
bool operator==(const ThriftQuorEvent& a, const ThriftQuorEvent& b) {
    return a.projectNameIsSet_ == b.projectNameIsSet_ && a.projectName_ == b.projectName_ &&
           a.projectVersionIsSet_ == b.projectVersionIsSet_ && a.projectVersion_ == b.projectVersion_ &&
           a.logTypeIsSet_ == b.logTypeIsSet_ && a.logType_ == b.logType_ &&
           a.logSourceIsSet_ == b.logSourceIsSet_ && a.logSource_ == b.logSource_ &&
           a.bodyIsSet_ == b.bodyIsSet_ && a.body_ == b.body_ && a.sendTimeIsSet_ == b.sendTimeIsSet_ &&
           (!a.sendTimeIsSet_ || a.sendTime_ == b.sendTime_) && a.hostIsSet_ == b.hostIsSet_ && a.host_ == b.host_ &&
           a.fieldsIsSet_ == b.fieldsIsSet_ && a.fields_ == b.fields_;
}
