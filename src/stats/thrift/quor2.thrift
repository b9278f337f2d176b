// The log collector's service: one log event per call, over the framed transport with the
// binary protocol in strict mode. Field ids, wire types, record and message names are the
// contract with the collector; do not renumber.

namespace cpp quor2

// The event map keeps its entries in the order they were written, on the wire and in memory.
cpp_include "stats/QuorFieldMap.h"

// One log event. Every field is optional: a field is written only when it is set.
struct ThriftQuorEvent {
  1: optional string projectName,
  2: optional string projectVersion,
  3: optional string logType,
  4: optional string logSource,
  // The log message as UTF-8 bytes.
  5: optional binary body,
  // Milliseconds since 1970-01-01 00:00 UTC, fraction dropped.
  6: optional i64 sendTime,
  7: optional string host,
  // Named fields (device facts, custom fields, crash data); values are UTF-8 bytes.
  8: optional map cpp_type "::QuorFieldMap" <string, binary> fields,
}

service ThriftQuorEventServer {
  oneway void append(1: ThriftQuorEvent evt),
  oneway void appendList(1: list<ThriftQuorEvent> evt),
  // Answers an acknowledgement number that the client does not examine.
  i32 ackedAppend(1: ThriftQuorEvent evt),
  i32 ackedAppendList(1: list<ThriftQuorEvent> evt),
}
