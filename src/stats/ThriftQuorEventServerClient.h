#pragma once

#include <cstdint>
#include <memory>

#include "stats/ThriftQuorEventServer.h"

namespace apache::thrift::protocol {
class TProtocol;
}

// ThriftQuorEventServerClient: the client stub of the log collector's service, written on the
// Thrift C++ protocol classes rather than generated, because the collector expects every call
// (the one-way ones included) as message type CALL with sequence id 0, and a reply is taken
// without comparing its name or sequence id.
// A reply of type EXCEPTION raises the TApplicationException it carries; a reply without
// `success` raises TApplicationException MISSING_RESULT "ackedAppend failed: unknown result"
// (or "ackedAppendList failed: …"). Transport and protocol errors pass on as Thrift exceptions;
// the stub catches nothing. One thread at a time.
class ThriftQuorEventServerClient final : public ThriftQuorEventServer {
public:
    using Protocol = std::shared_ptr<apache::thrift::protocol::TProtocol>;

    ThriftQuorEventServerClient(Protocol inProtocol, Protocol outProtocol);
    // One protocol for both directions.
    explicit ThriftQuorEventServerClient(Protocol protocol);

    // Each writes one call and flushes the output transport (the framed transport sends the frame).
    void send_append(const std::shared_ptr<ThriftQuorEvent>& evt);
    void send_appendList(const std::optional<ThriftQuorEventList>& evt);
    void send_ackedAppend(const std::shared_ptr<ThriftQuorEvent>& evt);
    void send_ackedAppendList(const std::optional<ThriftQuorEventList>& evt);
    // Each reads one reply and answers its `success`.
    std::int32_t recv_ackedAppend();
    std::int32_t recv_ackedAppendList();

    void append(const std::shared_ptr<ThriftQuorEvent>& evt) override;
    void appendList(const std::optional<ThriftQuorEventList>& evt) override;
    std::int32_t ackedAppend(const std::shared_ptr<ThriftQuorEvent>& evt) override;
    std::int32_t ackedAppendList(const std::optional<ThriftQuorEventList>& evt) override;

private:
    template <class Arguments>
    void sendCall(const char* method, const Arguments& arguments);
    template <class Result>
    std::int32_t receiveReply(const char* method);

    Protocol in_;
    Protocol out_;
};
