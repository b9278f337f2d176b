/*
 * Describes the history entity to the object store and gives typed access to its values. Each
 * accessor reads or writes through the inherited key-value calls, so the keys used there must
 * match the attribute names in the entity description. Finding and inserting go through
 * NSManagedObjectSPXAdditions by class name, and the generic result is then cast back to this
 * class.
 */
#include "foundation/SPXHistory.h"

#include "foundation/NSManagedObjectSPXAdditions.h"
#include "platform/coredata/ManagedObjectContext.h"

using platform::coredata::AttributeType;
using platform::coredata::EntityDescription;
using platform::foundation::Date;
using platform::foundation::Value;

EntityDescription SPXHistory::entityDescription() {
    EntityDescription entity;
    entity.name = kEntityName;
    entity.managedObjectClassName = kClassName;
    entity.attributes = {{"type", AttributeType::String},
                         {"version", AttributeType::String},
                         {"url", AttributeType::String},
                         {"timestamp", AttributeType::Date}};
    // The casts after a find or an insert rely on this factory: an object built as a plain
    // ManagedObject would come out of them as nullptr.
    entity.makeObject = [](std::shared_ptr<const EntityDescription> description) {
        return std::make_shared<SPXHistory>(std::move(description));
    };
    return entity;
}

SPXHistory::SPXHistory(std::shared_ptr<const EntityDescription> entity) : ManagedObject(std::move(entity)) {}

std::optional<std::string> SPXHistory::text(const char* key) const {
    const Value& value = valueForKey(key);
    // An unset value and one of another kind both answer nullopt.
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}

void SPXHistory::setText(const std::optional<std::string>& text, const char* key) {
    // Without a text an empty Value is stored, not "", so text() answers nullopt again.
    setValueForKey(text ? Value(*text) : Value(), key);
}

std::optional<Date> SPXHistory::timestamp() const {
    const Value& value = valueForKey("timestamp");
    if (!value.isDate()) return std::nullopt;
    return *value.asDate();
}

void SPXHistory::setTimestamp(std::optional<Date> timestamp) {
    setValueForKey(timestamp ? Value(*timestamp) : Value(), "timestamp");
}

std::shared_ptr<SPXHistory> SPXHistory::historyAtType_version_inManagedObjectContext(
    const std::string& type, const std::optional<std::string>& version, platform::coredata::ManagedObjectContext& context) {
    NSManagedObjectSPXAdditions::Predicate predicate{{"type", Value(type)}};
    // With "1" and "2" stored for a type, no version finds "2", while version "1" finds "1".
    if (version) predicate.emplace_back("version", Value(*version));
    // The last by version text: the first of the descending order.
    const auto found = NSManagedObjectSPXAdditions::singleObjectInManagedObjectContext(
        kClassName, predicate, {{"version", false}}, context);
    return std::dynamic_pointer_cast<SPXHistory>(found);
}

std::shared_ptr<SPXHistory> SPXHistory::insertNewHistoryWithJSONDictionary_url_inManagedObjectContext(
    const platform::foundation::Dictionary& dictionary, const std::optional<std::string>& url,
    platform::coredata::ManagedObjectContext& context) {
    auto history =
        std::dynamic_pointer_cast<SPXHistory>(NSManagedObjectSPXAdditions::insertInManagedObjectContext(kClassName, context));
    if (!history) return nullptr;
    auto textOf = [&dictionary](const char* key) -> std::optional<std::string> {
        const auto it = dictionary.find(key);
        // The number 3 is kept as "3"; a missing key, null, array or object leaves the attribute
        // empty, and the entry is still made.
        if (it == dictionary.end() || !(it->second.isString() || it->second.isNumber())) return std::nullopt;
        return it->second.stringValue();
    };
    history->setVersion(textOf("version"));
    history->setType(textOf("type"));
    history->setUrl(url);
    history->setTimestamp(Date::now());
    return history;
}
