/*
 * Serves one Thrift message at a time: the header is read, a table of member function pointers
 * picks the handler by name, and the handler reads the arguments and calls the service. Each
 * handler reads its message to the end before it calls the service or writes, so the input stands
 * at the next message even when the service throws. The acked handlers then send their number
 * through one shared reply function. Without a service the messages are still consumed, and acked
 * calls are answered with 0.
 */
#include "stats/ThriftQuorEventServerProcessor.h"

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocol.h>
#include <thrift/transport/TTransport.h>

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TMessageType;

namespace {

template <class Result>
void writeReply(const ThriftQuorEventServerProcessor::Protocol& out, const char* method, std::int32_t sequenceId,
                std::int32_t success) {
    out->writeMessageBegin(method, apache::thrift::protocol::T_REPLY, sequenceId);
    // Building the record from a number also raises its flag, so even 0 is written as a field and
    // the client does not take it for a missing result.
    Result(success).write(*out);
    out->writeMessageEnd();
    out->getTransport()->flush();
}

}  // namespace

ThriftQuorEventServerProcessor::ThriftQuorEventServerProcessor(std::shared_ptr<ThriftQuorEventServer> service)
    : service_(std::move(service)) {
    // A vector keeps the entries in the order written here, which is both the search order and the
    // order methodNames() reports. A new call needs an entry here as well as a handler.
    methodMap_ = {
        {"append", &ThriftQuorEventServerProcessor::process_append_withSequenceID_inProtocol_outProtocol},
        {"appendList", &ThriftQuorEventServerProcessor::process_appendList_withSequenceID_inProtocol_outProtocol},
        {"ackedAppend", &ThriftQuorEventServerProcessor::process_ackedAppend_withSequenceID_inProtocol_outProtocol},
        {"ackedAppendList", &ThriftQuorEventServerProcessor::process_ackedAppendList_withSequenceID_inProtocol_outProtocol},
    };
}

std::vector<std::string> ThriftQuorEventServerProcessor::methodNames() const {
    std::vector<std::string> names;
    for (const auto& entry : methodMap_) names.push_back(entry.first);
    return names;
}

bool ThriftQuorEventServerProcessor::processOnInputProtocol_outputProtocol(const Protocol& in, const Protocol& out) {
    std::string name;
    TMessageType type;
    std::int32_t sequenceId = 0;
    in->readMessageBegin(name, type, sequenceId);
    for (const auto& [method, handler] : methodMap_) {
        if (method == name) {
            (this->*handler)(sequenceId, in, out);
            return true;
        }
    }
    // The unknown call's arguments must still be consumed, or the next read on this connection
    // would start in the middle of them.
    in->skip(apache::thrift::protocol::T_STRUCT);
    in->readMessageEnd();
    const TApplicationException exception(TApplicationException::UNKNOWN_METHOD, "Invalid method name: '" + name + "'");
    out->writeMessageBegin(name, apache::thrift::protocol::T_EXCEPTION, sequenceId);
    exception.write(out.get());
    out->writeMessageEnd();
    out->getTransport()->flush();
    // Thrift's servers take false as the sign to stop serving the connection, so an unknown name
    // still answers true and the client can go on.
    return true;
}

void ThriftQuorEventServerProcessor::process_append_withSequenceID_inProtocol_outProtocol(std::int32_t, const Protocol& in,
                                                                                          const Protocol&) {
    append_args arguments;
    arguments.read(*in);
    in->readMessageEnd();
    // The event is null when the message had no usable field, and the service has to accept that.
    if (service_) service_->append(arguments.evt());
}

void ThriftQuorEventServerProcessor::process_appendList_withSequenceID_inProtocol_outProtocol(std::int32_t,
                                                                                              const Protocol& in,
                                                                                              const Protocol&) {
    appendList_args arguments;
    arguments.read(*in);
    in->readMessageEnd();
    // The service can tell a missing list (no value) from an empty one (a value with no elements).
    if (service_) service_->appendList(arguments.evt());
}

void ThriftQuorEventServerProcessor::process_ackedAppend_withSequenceID_inProtocol_outProtocol(std::int32_t sequenceId,
                                                                                               const Protocol& in,
                                                                                               const Protocol& out) {
    ackedAppend_args arguments;
    arguments.read(*in);
    in->readMessageEnd();
    const std::int32_t success = service_ ? service_->ackedAppend(arguments.evt()) : 0;
    // The reply is written after the service returns; if it throws, this line is not reached and
    // no reply goes out.
    writeReply<AckedAppend_result>(out, "ackedAppend", sequenceId, success);
}

void ThriftQuorEventServerProcessor::process_ackedAppendList_withSequenceID_inProtocol_outProtocol(
    std::int32_t sequenceId, const Protocol& in, const Protocol& out) {
    ackedAppendList_args arguments;
    arguments.read(*in);
    in->readMessageEnd();
    // As in ackedAppend, 0 stands in when there is no service, so the waiting client still gets a
    // reply.
    const std::int32_t success = service_ ? service_->ackedAppendList(arguments.evt()) : 0;
    writeReply<AckedAppendList_result>(out, "ackedAppendList", sequenceId, success);
}
