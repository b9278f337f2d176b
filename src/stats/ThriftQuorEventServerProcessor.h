#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <thrift/TProcessor.h>

#include "stats/ThriftQuorEventServer.h"

// ThriftQuorEventServerProcessor: the server side of the log collector's service. Reads one
// message, finds its handler by message name ("append", "appendList", "ackedAppend",
// "ackedAppendList", in that order) and runs it; the message type is not checked.
// - An unknown name: the argument struct is skipped and an EXCEPTION message under that same
//   name and the request's sequence id answers TApplicationException UNKNOWN_METHOD
//   "Invalid method name: '<name>'".
// - "ackedAppend" / "ackedAppendList": the service's answer goes back as a REPLY with the
//   request's sequence id.
// - "append" / "appendList": the service is told and nothing is written back (one-way).
// Exceptions of the service or the transport pass on. No locks; the service is shared.
class ThriftQuorEventServerProcessor final : public apache::thrift::TProcessor {
public:
    using Protocol = std::shared_ptr<apache::thrift::protocol::TProtocol>;

    explicit ThriftQuorEventServerProcessor(std::shared_ptr<ThriftQuorEventServer> service);

    const std::shared_ptr<ThriftQuorEventServer>& service() const { return service_; }

    // Handles one message; always answers true.
    bool processOnInputProtocol_outputProtocol(const Protocol& in, const Protocol& out);
    bool process(Protocol in, Protocol out, void* connectionContext) override {
        return processOnInputProtocol_outputProtocol(in, out);
    }

    void process_append_withSequenceID_inProtocol_outProtocol(std::int32_t sequenceId, const Protocol& in, const Protocol& out);
    void process_appendList_withSequenceID_inProtocol_outProtocol(std::int32_t sequenceId, const Protocol& in,
                                                                  const Protocol& out);
    void process_ackedAppend_withSequenceID_inProtocol_outProtocol(std::int32_t sequenceId, const Protocol& in,
                                                                   const Protocol& out);
    void process_ackedAppendList_withSequenceID_inProtocol_outProtocol(std::int32_t sequenceId, const Protocol& in,
                                                                       const Protocol& out);

    // The method table's names, in order.
    std::vector<std::string> methodNames() const;

private:
    using Handler = void (ThriftQuorEventServerProcessor::*)(std::int32_t, const Protocol&, const Protocol&);

    std::shared_ptr<ThriftQuorEventServer> service_;
    std::vector<std::pair<std::string, Handler>> methodMap_;
};
