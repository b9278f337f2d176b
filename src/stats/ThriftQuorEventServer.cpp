/*
 * Turns the service's argument and result records into Thrift structs, keyed archives and log
 * text, and back again. On the Thrift side the three read() methods share one field loop and give
 * it a small function that knows the record's single field, while the write() methods mirror that
 * layout by hand. A setter raises the field's flag even for a null value, so the writing code
 * tests flag and value separately where the value can be missing. Archived records can be rebuilt
 * by name once the registration function at the end has run.
 */
#include "stats/ThriftQuorEventServer.h"

#include <algorithm>
#include <mutex>

#include <thrift/protocol/TProtocol.h>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"

using apache::thrift::protocol::TType;

namespace {

// Reads a struct whose fields are all skipped except `accept`'s, which answers whether it took
// the field (id and wire type match) after reading its value.
template <class Accept>
std::uint32_t readStruct(apache::thrift::protocol::TProtocol& protocol, Accept accept) {
    std::string name;
    TType type;
    std::int16_t id;
    // The count gathers the sizes the protocol reports. In Thrift's binary protocol a result
    // record holding its number comes to 3 bytes of field header, 4 of value and 1 of stop mark,
    // so 8.
    std::uint32_t count = protocol.readStructBegin(name);
    for (;;) {
        count += protocol.readFieldBegin(name, type, id);
        // The stop mark is a bare type with no value and no field end, so the loop leaves before
        // either is read.
        if (type == apache::thrift::protocol::T_STOP) break;
        // accept must refuse a field before reading any of it, because skip() expects to start at
        // the beginning of the value. What accept does read it adds to count itself, through the
        // reference.
        if (!accept(id, type, count)) count += protocol.skip(type);
        count += protocol.readFieldEnd();
    }
    return count + protocol.readStructEnd();
}

std::string eventDescription(const std::shared_ptr<ThriftQuorEvent>& event) {
    return event ? event->description() : "(null)";
}

}  // namespace

std::uint32_t ThriftQuorEventArgument::read(apache::thrift::protocol::TProtocol& protocol) {
    return readStruct(protocol, [&](std::int16_t id, TType type, std::uint32_t& count) {
        if (id != 1 || type != apache::thrift::protocol::T_STRUCT) return false;
        auto event = std::make_shared<ThriftQuorEvent>();
        count += event->read(protocol);
        // The record changes only after the whole event has been read, so an exception halfway
        // leaves the earlier value in place. If the field comes twice, the later event wins.
        setEvt(std::move(event));
        return true;
    });
}

std::uint32_t ThriftQuorEventArgument::write(apache::thrift::protocol::TProtocol& protocol) const {
    std::uint32_t count = protocol.writeStructBegin(recordName_);
    // append_args(nullptr) has its flag raised but holds no event. The pointer test keeps
    // evt_->write() from following null, and the struct then consists of the stop mark alone.
    if (evtIsSet_ && evt_) {
        count += protocol.writeFieldBegin("evt", apache::thrift::protocol::T_STRUCT, 1);
        count += evt_->write(protocol);
        count += protocol.writeFieldEnd();
    }
    count += protocol.writeFieldStop();
    return count + protocol.writeStructEnd();
}

std::string ThriftQuorEventArgument::description() const {
    return std::string(recordName_) + "(evt:" + eventDescription(evt_) + ")";
}

std::uint32_t ThriftQuorEventListArgument::read(apache::thrift::protocol::TProtocol& protocol) {
    return readStruct(protocol, [&](std::int16_t id, TType type, std::uint32_t& count) {
        if (id != 1 || type != apache::thrift::protocol::T_LIST) return false;
        TType elementType;
        std::uint32_t size = 0;
        count += protocol.readListBegin(elementType, size);
        ThriftQuorEventList events;
        // The size comes from the input before a single element has been read, so the memory set
        // aside up front is capped. A list of 5000 reserves 1024 places, still reads all 5000
        // elements and lets push_back grow the vector.
        events.reserve(std::min<std::uint32_t>(size, 1024));
        for (std::uint32_t i = 0; i < size; ++i) {
            auto event = std::make_shared<ThriftQuorEvent>();
            count += event->read(protocol);
            events.push_back(std::move(event));
        }
        count += protocol.readListEnd();
        // A size of 0 still sets the field, which keeps an empty list distinct from a missing one.
        setEvt(std::move(events));
        return true;
    });
}

std::uint32_t ThriftQuorEventListArgument::write(apache::thrift::protocol::TProtocol& protocol) const {
    std::uint32_t count = protocol.writeStructBegin(recordName_);
    // evt_ tests whether there is a list, not whether it has elements: an empty list is written
    // with size 0, a missing one leaves the field out.
    if (evtIsSet_ && evt_) {
        count += protocol.writeFieldBegin("evt", apache::thrift::protocol::T_LIST, 1);
        // The size goes out ahead of the elements, so the loop has to write exactly that many
        // structs. Dropping a null element would make the reader take the bytes that follow for an
        // event.
        count += protocol.writeListBegin(apache::thrift::protocol::T_STRUCT, static_cast<std::uint32_t>(evt_->size()));
        for (const auto& event : *evt_) {
            // An absent element travels as an event without fields.
            count += event ? event->write(protocol) : ThriftQuorEvent().write(protocol);
        }
        count += protocol.writeListEnd();
        count += protocol.writeFieldEnd();
    }
    count += protocol.writeFieldStop();
    return count + protocol.writeStructEnd();
}

// The list has its own parentheses inside the record's. Two null elements give
// "appendList_args(evt:((null), (null)))", an empty list gives "(evt:())" and a missing one
// "(evt:(null))" after the name.
std::string ThriftQuorEventListArgument::description() const {
    std::string text = std::string(recordName_) + "(evt:";
    if (!evt_) return text + "(null))";
    text += "(";
    for (std::size_t i = 0; i < evt_->size(); ++i) text += (i ? ", " : "") + eventDescription((*evt_)[i]);
    return text + "))";
}

std::uint32_t ThriftQuorEventResult::read(apache::thrift::protocol::TProtocol& protocol) {
    return readStruct(protocol, [&](std::int16_t id, TType type, std::uint32_t& count) {
        // Thrift keeps field id 0 of a result struct for the return value, unlike arguments, whose
        // ids here start at 1.
        if (id != 0 || type != apache::thrift::protocol::T_I32) return false;
        std::int32_t value = 0;
        count += protocol.readI32(value);
        setSuccess(value);
        return true;
    });
}

std::uint32_t ThriftQuorEventResult::write(apache::thrift::protocol::TProtocol& protocol) const {
    std::uint32_t count = protocol.writeStructBegin(recordName_);
    // The flag alone decides, since 0 is a valid answer and must reach the caller.
    if (successIsSet_) {
        count += protocol.writeFieldBegin("success", apache::thrift::protocol::T_I32, 0);
        count += protocol.writeI32(success_);
        count += protocol.writeFieldEnd();
    }
    count += protocol.writeFieldStop();
    return count + protocol.writeStructEnd();
}

std::string ThriftQuorEventResult::description() const {
    return std::string(recordName_) + "(success:" + std::to_string(success_) + ")";
}

// ---- Keyed coding ----

void ThriftQuorEventArgument::encodeWithCoder(platform::foundation::Coder& coder) const {
    if (evtIsSet_ && evt_) coder.encodeObject_forKey(std::shared_ptr<const platform::foundation::Codable>(evt_), "evt");
}

void ThriftQuorEventArgument::decodeFromCoder(platform::foundation::Decoder& decoder) {
    if (decoder.containsValueForKey("evt")) setEvt(decoder.decodeObjectOfClass_forKey<ThriftQuorEvent>("evt"));
}

void ThriftQuorEventListArgument::encodeWithCoder(platform::foundation::Coder& coder) const {
    if (evtIsSet_ && evt_) coder.encodeObjects_forKey(*evt_, "evt");
}

void ThriftQuorEventListArgument::decodeFromCoder(platform::foundation::Decoder& decoder) {
    if (decoder.containsValueForKey("evt")) setEvt(decoder.decodeArrayOfClass_forKey<ThriftQuorEvent>("evt"));
}

void ThriftQuorEventResult::encodeWithCoder(platform::foundation::Coder& coder) const {
    if (successIsSet_) coder.encodeInt32_forKey(success_, "success");
}

void ThriftQuorEventResult::decodeFromCoder(platform::foundation::Decoder& decoder) {
    // setSuccess() raises the flag for whatever number it gets, so the key test is what keeps a
    // record archived without an answer unset.
    if (decoder.containsValueForKey("success")) setSuccess(decoder.decodeInt32ForKey("success"));
}

namespace {

// Record needs a default constructor, and name must equal what its archiveClassName() returns, or
// archives written under that name will not find this factory.
template <class Record>
void registerRecord(const char* name) {
    platform::foundation::CodableRegistry::registerClass(
        name, [](platform::foundation::Decoder& decoder) -> std::shared_ptr<platform::foundation::Codable> {
            auto record = std::make_shared<Record>();
            record->decodeFromCoder(decoder);
            return record;
        });
}

}  // namespace

void registerThriftQuorEventServerCodableClasses() {
    static std::once_flag once;
    // Callers arriving at the same time wait until the first has finished. If a registration
    // throws, the flag stays open and the next call starts the list again.
    std::call_once(once, [] {
        ThriftQuorEvent::registerCodableClass();
        registerRecord<append_args>("append_args");
        registerRecord<appendList_args>("appendList_args");
        registerRecord<ackedAppend_args>("ackedAppend_args");
        registerRecord<ackedAppendList_args>("ackedAppendList_args");
        registerRecord<AckedAppend_result>("AckedAppend_result");
        registerRecord<AckedAppendList_result>("AckedAppendList_result");
    });
}
