#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Codable.h"
#include "stats/QuorFieldMap.h"

namespace apache::thrift::protocol {
class TProtocol;
}

// ThriftQuorEvent: one log event of the log client, as it travels to the log collector
// (field ids of thrift/quor2.thrift) and as it is stored inside a queued handle.
//
// Eight optional fields, each with an is-set flag. A text, bytes or map field may be set and
// still absent (the eight-value constructor sets every flag, absent values included); such a
// field is neither written to the wire nor archived. `sendTime` has no absent state: unsetting
// it clears only the flag and keeps the number, which is then neither written nor archived.
// Bytes (`body`, field values) are held in std::string.
//
// Wire: read and write use the generated record of the service definition (strict binary
// protocol or any other Thrift protocol): fields in id order, the map with key and value type
// string; reading skips unknown ids and known ids of another wire type.
// Keyed coding: one entry per present set field under its name; `sendTime` as a 64-bit integer,
// `body` and the field values as data.
// A record is not locked; one thread at a time.
class ThriftQuorEvent final : public platform::foundation::Codable {
public:
    using Text = std::optional<std::string>;

    // Every field unset.
    ThriftQuorEvent() = default;
    // Every field set, absent values included.
    ThriftQuorEvent(Text projectName, Text projectVersion, Text logType, Text logSource, Text body,
                    std::int64_t sendTime, Text host, std::optional<QuorFieldMap> fields);

    const Text& projectName() const { return projectName_; }
    void setProjectName(Text value) { projectName_ = std::move(value), projectNameIsSet_ = true; }
    bool projectNameIsSet() const { return projectNameIsSet_; }
    void unsetProjectName() { projectName_.reset(), projectNameIsSet_ = false; }

    const Text& projectVersion() const { return projectVersion_; }
    void setProjectVersion(Text value) { projectVersion_ = std::move(value), projectVersionIsSet_ = true; }
    bool projectVersionIsSet() const { return projectVersionIsSet_; }
    void unsetProjectVersion() { projectVersion_.reset(), projectVersionIsSet_ = false; }

    const Text& logType() const { return logType_; }
    void setLogType(Text value) { logType_ = std::move(value), logTypeIsSet_ = true; }
    bool logTypeIsSet() const { return logTypeIsSet_; }
    void unsetLogType() { logType_.reset(), logTypeIsSet_ = false; }

    const Text& logSource() const { return logSource_; }
    void setLogSource(Text value) { logSource_ = std::move(value), logSourceIsSet_ = true; }
    bool logSourceIsSet() const { return logSourceIsSet_; }
    void unsetLogSource() { logSource_.reset(), logSourceIsSet_ = false; }

    // The message bytes (UTF-8).
    const Text& body() const { return body_; }
    void setBody(Text value) { body_ = std::move(value), bodyIsSet_ = true; }
    bool bodyIsSet() const { return bodyIsSet_; }
    void unsetBody() { body_.reset(), bodyIsSet_ = false; }

    std::int64_t sendTime() const { return sendTime_; }
    void setSendTime(std::int64_t value) { sendTime_ = value, sendTimeIsSet_ = true; }
    bool sendTimeIsSet() const { return sendTimeIsSet_; }
    void unsetSendTime() { sendTimeIsSet_ = false; }

    const Text& host() const { return host_; }
    void setHost(Text value) { host_ = std::move(value), hostIsSet_ = true; }
    bool hostIsSet() const { return hostIsSet_; }
    void unsetHost() { host_.reset(), hostIsSet_ = false; }

    const std::optional<QuorFieldMap>& fields() const { return fields_; }
    void setFields(std::optional<QuorFieldMap> value) { fields_ = std::move(value), fieldsIsSet_ = true; }
    bool fieldsIsSet() const { return fieldsIsSet_; }
    void unsetFields() { fields_.reset(), fieldsIsSet_ = false; }

    // Reads one struct; replaces the fields present on the wire. Thrift exceptions of the
    // protocol and transport pass on.
    std::uint32_t read(apache::thrift::protocol::TProtocol& protocol);
    std::uint32_t write(apache::thrift::protocol::TProtocol& protocol) const;

    // "ThriftQuorEvent(projectName:"…",projectVersion:"…",logType:"…",logSource:"…",
    // body:"<bytes>",sendTime:N,host:"…",fields:{…})": every field, set or not; absent texts
    // print as (null), bytes as hexadecimal groups.
    std::string description() const;

    // Keyed coding (archive class "ThriftQuorEvent").
    std::string archiveClassName() const override { return "ThriftQuorEvent"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    static std::shared_ptr<ThriftQuorEvent> initWithCoder(platform::foundation::Decoder& decoder);
    // Makes the class known to keyed unarchiving (idempotent, thread-safe).
    static void registerCodableClass();

    friend bool operator==(const ThriftQuorEvent& a, const ThriftQuorEvent& b);

private:
    Text projectName_;
    Text projectVersion_;
    Text logType_;
    Text logSource_;
    Text body_;
    std::int64_t sendTime_ = 0;
    Text host_;
    std::optional<QuorFieldMap> fields_;
    bool projectNameIsSet_ = false;
    bool projectVersionIsSet_ = false;
    bool logTypeIsSet_ = false;
    bool logSourceIsSet_ = false;
    bool bodyIsSet_ = false;
    bool sendTimeIsSet_ = false;
    bool hostIsSet_ = false;
    bool fieldsIsSet_ = false;
};
