/*
 * Sends each service call as one Thrift message and, for the acked calls, reads one message back.
 * The public methods wrap their parameter in an argument record, and two private templates do the
 * protocol work for all of them. An acked call is a send followed by a receive on the same object,
 * so calls sent ahead must have their replies fetched in the order they were sent.
 */
#include "stats/ThriftQuorEventServerClient.h"

#include <string>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocol.h>
#include <thrift/transport/TTransport.h>

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TMessageType;

ThriftQuorEventServerClient::ThriftQuorEventServerClient(Protocol inProtocol, Protocol outProtocol)
    : in_(std::move(inProtocol)), out_(std::move(outProtocol)) {}

// Both members share the one protocol object, and with it its transport.
ThriftQuorEventServerClient::ThriftQuorEventServerClient(Protocol protocol) : in_(protocol), out_(protocol) {}

template <class Arguments>
void ThriftQuorEventServerClient::sendCall(const char* method, const Arguments& arguments) {
    out_->writeMessageBegin(method, apache::thrift::protocol::T_CALL, 0);
    arguments.write(*out_);
    out_->writeMessageEnd();
    // A buffering transport holds the message back until it is flushed; without this an acked call
    // would wait for a reply to a request that never left.
    out_->getTransport()->flush();
}

template <class Result>
std::int32_t ThriftQuorEventServerClient::receiveReply(const char* method) {
    std::string name;
    TMessageType type;
    std::int32_t sequenceId = 0;
    in_->readMessageBegin(name, type, sequenceId);
    // An exception message carries a TApplicationException struct in place of the result record,
    // so the type has to be known before the body is read.
    if (type == apache::thrift::protocol::T_EXCEPTION) {
        TApplicationException exception;
        exception.read(in_.get());
        // The message is finished before the throw, which leaves the input at the start of the
        // next reply.
        in_->readMessageEnd();
        throw exception;
    }
    Result result;
    result.read(*in_);
    in_->readMessageEnd();
    // The flag, not the number, tells an answer of 0 from a reply without one.
    if (result.successIsSet()) return result.success();
    throw TApplicationException(TApplicationException::MISSING_RESULT, std::string(method) + " failed: unknown result");
}

void ThriftQuorEventServerClient::send_append(const std::shared_ptr<ThriftQuorEvent>& evt) {
    sendCall("append", append_args(evt));
}

void ThriftQuorEventServerClient::send_appendList(const std::optional<ThriftQuorEventList>& evt) {
    sendCall("appendList", appendList_args(evt));
}

void ThriftQuorEventServerClient::send_ackedAppend(const std::shared_ptr<ThriftQuorEvent>& evt) {
    sendCall("ackedAppend", ackedAppend_args(evt));
}

void ThriftQuorEventServerClient::send_ackedAppendList(const std::optional<ThriftQuorEventList>& evt) {
    sendCall("ackedAppendList", ackedAppendList_args(evt));
}

std::int32_t ThriftQuorEventServerClient::recv_ackedAppend() { return receiveReply<AckedAppend_result>("ackedAppend"); }

std::int32_t ThriftQuorEventServerClient::recv_ackedAppendList() {
    return receiveReply<AckedAppendList_result>("ackedAppendList");
}

// Returns once the message is flushed and reads nothing, so a failure on the collector's side goes
// unnoticed here.
void ThriftQuorEventServerClient::append(const std::shared_ptr<ThriftQuorEvent>& evt) { send_append(evt); }

void ThriftQuorEventServerClient::appendList(const std::optional<ThriftQuorEventList>& evt) { send_appendList(evt); }

std::int32_t ThriftQuorEventServerClient::ackedAppend(const std::shared_ptr<ThriftQuorEvent>& evt) {
    send_ackedAppend(evt);
    return recv_ackedAppend();
}

std::int32_t ThriftQuorEventServerClient::ackedAppendList(const std::optional<ThriftQuorEventList>& evt) {
    send_ackedAppendList(evt);
    return recv_ackedAppendList();
}
