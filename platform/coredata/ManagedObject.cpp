/*
 * Keeps one row's attribute values by name and tracks whether they differ from what was last
 * saved.
 */
#include "platform/coredata/ManagedObject.h"

#include "platform/foundation/Log.h"

namespace platform::coredata {

ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity) : entity_(std::move(entity)) {}

const foundation::Value& ManagedObject::valueForKey(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? foundation::Value::null() : it->second;
}

void ManagedObject::setValueForKey(const foundation::Value& value, std::string_view key) {
    if (!entity_->attributeNamed(key)) {
        foundation::log("ManagedObject: the entity " + entity_->name + " has no attribute " + std::string(key));
        return;
    }
    values_.insert_or_assign(std::string(key), value);
    // Only a saved object becomes Updated; one still Inserted keeps that state until its context
    // saves it.
    if (state_ == State::Saved) state_ = State::Updated;
}

}  // namespace platform::coredata
