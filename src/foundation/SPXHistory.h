// SPXHistory: the one entity ("History") of the older local store: which version of a kind of
// downloaded data (`type`) came from which address (`url`), and when (`timestamp`). Nothing in
// the current app records or reads it. Objects live in their context and are used on its queue.
// Tests: tests/foundation/SPXDataManagerStoreTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/coredata/ManagedObject.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

namespace platform::coredata {
class ManagedObjectContext;
}

class SPXHistory : public platform::coredata::ManagedObject {
public:
    static constexpr const char* kClassName = "SPXHistory";
    static constexpr const char* kEntityName = "History";

    // The entity as the store's model describes it: texts type, version and url, date timestamp.
    static platform::coredata::EntityDescription entityDescription();

    explicit SPXHistory(std::shared_ptr<const platform::coredata::EntityDescription> entity);

    std::optional<std::string> type() const { return text("type"); }
    std::optional<std::string> version() const { return text("version"); }
    std::optional<std::string> url() const { return text("url"); }
    std::optional<platform::foundation::Date> timestamp() const;
    void setType(const std::optional<std::string>& type) { setText(type, "type"); }
    void setVersion(const std::optional<std::string>& version) { setText(version, "version"); }
    void setUrl(const std::optional<std::string>& url) { setText(url, "url"); }
    void setTimestamp(std::optional<platform::foundation::Date> timestamp);

    // The entry of the type (and of the version, when one is given) whose version text sorts
    // last; nullptr when there is none.
    static std::shared_ptr<SPXHistory> historyAtType_version_inManagedObjectContext(
        const std::string& type, const std::optional<std::string>& version, platform::coredata::ManagedObjectContext& context);

    // A new entry, inserted into the context (not saved): the "version" and "type" of the
    // dictionary (texts, or numbers written as text), the address and the current time.
    // nullptr when the context's model has no history entity.
    static std::shared_ptr<SPXHistory> insertNewHistoryWithJSONDictionary_url_inManagedObjectContext(
        const platform::foundation::Dictionary& dictionary, const std::optional<std::string>& url,
        platform::coredata::ManagedObjectContext& context);

private:
    std::optional<std::string> text(const char* key) const;
    void setText(const std::optional<std::string>& text, const char* key);
};
