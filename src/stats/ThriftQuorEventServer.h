#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Codable.h"
#include "stats/ThriftQuorEvent.h"

namespace apache::thrift::protocol {
class TProtocol;
}

using ThriftQuorEventList = std::vector<std::shared_ptr<ThriftQuorEvent>>;

// ThriftQuorEventServer: the log collector's service, as the client stub offers it and as a
// processor serves it. "append" and "appendList" are one-way; the acked forms answer an
// integer that the log client does not examine. An absent event or list is allowed: the call
// then carries an argument record without fields.
class ThriftQuorEventServer {
public:
    virtual ~ThriftQuorEventServer() = default;
    virtual void append(const std::shared_ptr<ThriftQuorEvent>& evt) = 0;
    virtual void appendList(const std::optional<ThriftQuorEventList>& evt) = 0;
    virtual std::int32_t ackedAppend(const std::shared_ptr<ThriftQuorEvent>& evt) = 0;
    virtual std::int32_t ackedAppendList(const std::optional<ThriftQuorEventList>& evt) = 0;
};

// The argument and result records of the service's calls. Each has one field with its flag:
// `evt` (id 1, a struct or a list of structs) or `success` (id 0, i32). write() writes the
// field only when it is set and present; read() takes the field from its id and wire type and
// skips everything else. description() gives "ackedAppend_args(evt:…)" and the like.
// Keyed coding, as the event has it: archive class the record's name ("ackedAppend_args",
// "AckedAppend_result"...), the field under "evt" (the event, or the array of events) or
// "success" (32-bit integer), present only when its flag is set (and, for "evt", the value is
// present). Reading sets the field, and its flag, only when the key is there.

// An argument record of one event.
class ThriftQuorEventArgument : public platform::foundation::Codable {
public:
    const std::shared_ptr<ThriftQuorEvent>& evt() const { return evt_; }
    void setEvt(std::shared_ptr<ThriftQuorEvent> evt) { evt_ = std::move(evt), evtIsSet_ = true; }
    bool evtIsSet() const { return evtIsSet_; }
    void unsetEvt() { evt_.reset(), evtIsSet_ = false; }

    std::uint32_t read(apache::thrift::protocol::TProtocol& protocol);
    std::uint32_t write(apache::thrift::protocol::TProtocol& protocol) const;
    std::string description() const;

    std::string archiveClassName() const override { return recordName_; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Reads the field's key into this record (see the comment above the records).
    void decodeFromCoder(platform::foundation::Decoder& decoder);

protected:
    explicit ThriftQuorEventArgument(const char* recordName) : recordName_(recordName) {}
    ThriftQuorEventArgument(const char* recordName, std::shared_ptr<ThriftQuorEvent> evt) : recordName_(recordName) {
        setEvt(std::move(evt));
    }

private:
    const char* recordName_;
    std::shared_ptr<ThriftQuorEvent> evt_;
    bool evtIsSet_ = false;
};

// An argument record of a list of events.
class ThriftQuorEventListArgument : public platform::foundation::Codable {
public:
    const std::optional<ThriftQuorEventList>& evt() const { return evt_; }
    void setEvt(std::optional<ThriftQuorEventList> evt) { evt_ = std::move(evt), evtIsSet_ = true; }
    bool evtIsSet() const { return evtIsSet_; }
    void unsetEvt() { evt_.reset(), evtIsSet_ = false; }

    std::uint32_t read(apache::thrift::protocol::TProtocol& protocol);
    std::uint32_t write(apache::thrift::protocol::TProtocol& protocol) const;
    std::string description() const;

    std::string archiveClassName() const override { return recordName_; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Reads the field's key into this record (see the comment above the records).
    void decodeFromCoder(platform::foundation::Decoder& decoder);

protected:
    explicit ThriftQuorEventListArgument(const char* recordName) : recordName_(recordName) {}
    ThriftQuorEventListArgument(const char* recordName, std::optional<ThriftQuorEventList> evt)
        : recordName_(recordName) {
        setEvt(std::move(evt));
    }

private:
    const char* recordName_;
    std::optional<ThriftQuorEventList> evt_;
    bool evtIsSet_ = false;
};

// A result record of an acked call.
class ThriftQuorEventResult : public platform::foundation::Codable {
public:
    std::int32_t success() const { return success_; }
    void setSuccess(std::int32_t success) { success_ = success, successIsSet_ = true; }
    bool successIsSet() const { return successIsSet_; }
    void unsetSuccess() { successIsSet_ = false; }

    std::uint32_t read(apache::thrift::protocol::TProtocol& protocol);
    std::uint32_t write(apache::thrift::protocol::TProtocol& protocol) const;
    std::string description() const;

    std::string archiveClassName() const override { return recordName_; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Reads the field's key into this record (see the comment above the records).
    void decodeFromCoder(platform::foundation::Decoder& decoder);

protected:
    explicit ThriftQuorEventResult(const char* recordName) : recordName_(recordName) {}
    ThriftQuorEventResult(const char* recordName, std::int32_t success) : recordName_(recordName) {
        setSuccess(success);
    }

private:
    const char* recordName_;
    std::int32_t success_ = 0;
    bool successIsSet_ = false;
};

class append_args : public ThriftQuorEventArgument {
public:
    append_args() : ThriftQuorEventArgument("append_args") {}
    explicit append_args(std::shared_ptr<ThriftQuorEvent> evt) : ThriftQuorEventArgument("append_args", std::move(evt)) {}
};

class ackedAppend_args : public ThriftQuorEventArgument {
public:
    ackedAppend_args() : ThriftQuorEventArgument("ackedAppend_args") {}
    explicit ackedAppend_args(std::shared_ptr<ThriftQuorEvent> evt)
        : ThriftQuorEventArgument("ackedAppend_args", std::move(evt)) {}
};

class appendList_args : public ThriftQuorEventListArgument {
public:
    appendList_args() : ThriftQuorEventListArgument("appendList_args") {}
    explicit appendList_args(std::optional<ThriftQuorEventList> evt)
        : ThriftQuorEventListArgument("appendList_args", std::move(evt)) {}
};

class ackedAppendList_args : public ThriftQuorEventListArgument {
public:
    ackedAppendList_args() : ThriftQuorEventListArgument("ackedAppendList_args") {}
    explicit ackedAppendList_args(std::optional<ThriftQuorEventList> evt)
        : ThriftQuorEventListArgument("ackedAppendList_args", std::move(evt)) {}
};

class AckedAppend_result : public ThriftQuorEventResult {
public:
    AckedAppend_result() : ThriftQuorEventResult("AckedAppend_result") {}
    explicit AckedAppend_result(std::int32_t success) : ThriftQuorEventResult("AckedAppend_result", success) {}
};

class AckedAppendList_result : public ThriftQuorEventResult {
public:
    AckedAppendList_result() : ThriftQuorEventResult("AckedAppendList_result") {}
    explicit AckedAppendList_result(std::int32_t success) : ThriftQuorEventResult("AckedAppendList_result", success) {}
};

// The constants holder of the service definition: the definition declares no constants, so the
// holder has none and making it does nothing.
class quor2Constants {
public:
    quor2Constants() = default;
};

// Makes the six records (and the event) known to keyed unarchiving (idempotent, thread-safe).
void registerThriftQuorEventServerCodableClasses();
