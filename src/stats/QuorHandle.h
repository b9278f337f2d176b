#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "stats/QuorFieldMap.h"
#include "stats/ThriftQuorEvent.h"

// QuorHandle: one logging target's settings (project, collector address, user, log type and
// source, custom fields, level filter, send protocol) and one pending event. A log instance
// keeps one as its settings; every queued event travels in a handle of its own, a copy of the
// settings with the event attached; the persisted send queue stores handles by keyed coding.
//
// The three integer fields are read and written atomically; the other fields are guarded by the
// owning instance's lock where the instance writes them (QuorLogInstance).
// Keyed coding (archive class "QuorHandle"): "projectName", "projectVersion", "logType",
// "logSource", "collectorUrl" (texts), "collectorPort" (integer), "userId" (text),
// "sendProtocol", "logLevelFilter" (integers), "quorEvent" (the event). Custom fields are not
// stored. A decoded handle starts empty (every field absent or 0, not the defaults below).
class QuorHandle final : public platform::foundation::Object, public platform::foundation::Codable {
public:
    using Text = std::optional<std::string>;

    static constexpr std::int32_t kDefaultCollectorPort = 10006;
    static constexpr const char* kDefaultLogType = "quor2-log";
    static constexpr const char* kDefaultLogSource = "ios-log";
    static constexpr std::int32_t kDefaultLogLevelFilter = 50;

    // The initial values: port 10006, "quor2-log", "ios-log", an empty custom-field map, protocol
    // 0 and filter 50; everything else absent.
    QuorHandle();
    // A copy of the settings (custom fields included) without the event.
    std::shared_ptr<QuorHandle> copySettings() const;

    const Text& projectName() const { return projectName_; }
    void setProjectName(Text value) { projectName_ = std::move(value); }
    const Text& projectVersion() const { return projectVersion_; }
    void setProjectVersion(Text value) { projectVersion_ = std::move(value); }
    const Text& collectorUrl() const { return collectorUrl_; }
    void setCollectorUrl(Text value) { collectorUrl_ = std::move(value); }
    std::int32_t collectorPort() const { return collectorPort_.load(); }
    void setCollectorPort(std::int32_t value) { collectorPort_.store(value); }
    const Text& userId() const { return userId_; }
    void setUserId(Text value) { userId_ = std::move(value); }
    const Text& logType() const { return logType_; }
    void setLogType(Text value) { logType_ = std::move(value); }
    const Text& logSource() const { return logSource_; }
    void setLogSource(Text value) { logSource_ = std::move(value); }
    // Absent on a handle restored from the send queue's file.
    const std::optional<QuorFieldMap>& customFields() const { return customFields_; }
    std::optional<QuorFieldMap>& customFields() { return customFields_; }
    void setCustomFields(std::optional<QuorFieldMap> value) { customFields_ = std::move(value); }
    std::int32_t sendProtocol() const { return sendProtocol_.load(); }
    void setSendProtocol(std::int32_t value) { sendProtocol_.store(value); }
    std::int32_t logLevelFilter() const { return logLevelFilter_.load(); }
    void setLogLevelFilter(std::int32_t value) { logLevelFilter_.store(value); }
    const std::shared_ptr<ThriftQuorEvent>& quorEvent() const { return quorEvent_; }
    void setQuorEvent(std::shared_ptr<ThriftQuorEvent> value) { quorEvent_ = std::move(value); }

    // "QuorHandle: ProjectName=… /  ProjectVersion=… / url=… / port=N / userId=… / logType=… /
    // logSource=… / logLevelFilter=N / protocol=N " (absent texts print as "(null)").
    std::string description() const;

    std::string archiveClassName() const override { return "QuorHandle"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Writes "[QuorHandle] initWithCoder : <description>" to the system log.
    static std::shared_ptr<QuorHandle> initWithCoder(platform::foundation::Decoder& decoder);
    // Makes the handle and its event known to keyed unarchiving (idempotent, thread-safe).
    static void registerCodableClass();

private:
    struct Empty {};
    explicit QuorHandle(Empty);

    Text projectName_;
    Text projectVersion_;
    Text collectorUrl_;
    std::atomic<std::int32_t> collectorPort_{0};
    Text userId_;
    Text logType_;
    Text logSource_;
    std::optional<QuorFieldMap> customFields_;
    std::atomic<std::int32_t> sendProtocol_{0};
    std::atomic<std::int32_t> logLevelFilter_{0};
    std::shared_ptr<ThriftQuorEvent> quorEvent_;
};
