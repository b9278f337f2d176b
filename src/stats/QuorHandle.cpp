/*
 * Holds the settings of one logging target together with the event to be sent, and moves them
 * through keyed archives. A live handle begins with the defaults, and copySettings duplicates it
 * without its event; a decoded handle begins blank and takes its values from the archive.
 * registerCodableClass has to run before an archive naming this class can be turned back into
 * handles.
 */
#include "stats/QuorHandle.h"

#include <mutex>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Log.h"

using platform::foundation::Value;

QuorHandle::QuorHandle()
    : logType_(kDefaultLogType), logSource_(kDefaultLogSource), customFields_(QuorFieldMap()) {
    collectorPort_.store(kDefaultCollectorPort);
    logLevelFilter_.store(kDefaultLogLevelFilter);
    customFields_->reserve(10);
}

// Leaves the members at their in-class initialisers, so a restored handle does not mix defaults
// with archived values: before decoding its port is 0, not 10006.
QuorHandle::QuorHandle(Empty) {}

std::shared_ptr<QuorHandle> QuorHandle::copySettings() const {
    // Copied member by member because the atomic integers make the class non-copyable. A new
    // setting has to be added here by hand, or queued events would carry its default.
    auto copy = std::make_shared<QuorHandle>();
    copy->projectName_ = projectName_;
    copy->projectVersion_ = projectVersion_;
    copy->collectorUrl_ = collectorUrl_;
    copy->setCollectorPort(collectorPort());
    copy->userId_ = userId_;
    copy->logType_ = logType_;
    copy->logSource_ = logSource_;
    copy->customFields_ = customFields_;
    copy->setSendProtocol(sendProtocol());
    copy->setLogLevelFilter(logLevelFilter());
    return copy;
}

std::string QuorHandle::description() const {
    const auto text = [](const Text& value) { return value.value_or("(null)"); };
    return "QuorHandle: ProjectName=" + text(projectName_) + " /  ProjectVersion=" + text(projectVersion_) +
           " / url=" + text(collectorUrl_) + " / port=" + std::to_string(collectorPort()) +
           " / userId=" + text(userId_) + " / logType=" + text(logType_) + " / logSource=" + text(logSource_) +
           " / logLevelFilter=" + std::to_string(logLevelFilter()) + " / protocol=" + std::to_string(sendProtocol()) +
           " ";
}

void QuorHandle::encodeWithCoder(platform::foundation::Coder& coder) const {
    // An absent text writes no key at all, while an empty text is still written, so the two stay
    // distinct in the archive.
    const auto text = [&](const Text& value, const char* key) {
        if (value) coder.encodeObject_forKey(Value(*value), key);
    };
    text(projectName_, "projectName");
    text(projectVersion_, "projectVersion");
    text(logType_, "logType");
    text(logSource_, "logSource");
    text(collectorUrl_, "collectorUrl");
    coder.encodeInt32_forKey(collectorPort(), "collectorPort");
    text(userId_, "userId");
    coder.encodeInt32_forKey(sendProtocol(), "sendProtocol");
    coder.encodeInt32_forKey(logLevelFilter(), "logLevelFilter");
    if (quorEvent_) coder.encodeObject_forKey(std::static_pointer_cast<const platform::foundation::Codable>(quorEvent_), "quorEvent");
}

std::shared_ptr<QuorHandle> QuorHandle::initWithCoder(platform::foundation::Decoder& decoder) {
    // make_shared cannot reach the private constructor, so the object is created with new inside
    // this static member.
    auto handle = std::shared_ptr<QuorHandle>(new QuorHandle(Empty{}));
    handle->projectName_ = decoder.decodeStringForKey("projectName");
    handle->projectVersion_ = decoder.decodeStringForKey("projectVersion");
    handle->logType_ = decoder.decodeStringForKey("logType");
    handle->logSource_ = decoder.decodeStringForKey("logSource");
    handle->collectorUrl_ = decoder.decodeStringForKey("collectorUrl");
    handle->setCollectorPort(decoder.decodeInt32ForKey("collectorPort"));
    handle->userId_ = decoder.decodeStringForKey("userId");
    handle->setSendProtocol(decoder.decodeInt32ForKey("sendProtocol"));
    handle->setLogLevelFilter(decoder.decodeInt32ForKey("logLevelFilter"));
    handle->quorEvent_ = decoder.decodeObjectOfClass_forKey<ThriftQuorEvent>("quorEvent");
    platform::foundation::log("[QuorHandle] initWithCoder : " + handle->description());
    return handle;
}

void QuorHandle::registerCodableClass() {
    // Registered first because a handle's archive can contain an event under "quorEvent".
    ThriftQuorEvent::registerCodableClass();
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass(
            "QuorHandle", [](platform::foundation::Decoder& decoder) -> std::shared_ptr<platform::foundation::Codable> {
                return initWithCoder(decoder);
            });
    });
}
