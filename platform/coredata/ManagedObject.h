// platform::coredata::ManagedObject: stands in for the phone's managed object (NSManagedObject).
// Reproduced: one row of an entity, made by its context; values read and set by attribute name
//   (an unset attribute reads null; a name the entity does not have is refused with a log line);
//   the inserted, updated and deleted states until the context saves; the store's identifier of
//   a saved row (0 while the object was never saved).
// Used on its context's queue only, as on the phone. Tests: tests/platform/coredata/ManagedObjectContextTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/coredata/ManagedObjectModel.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform::coredata {

class ManagedObjectContext;

class ManagedObject : public foundation::Object {
public:
    explicit ManagedObject(std::shared_ptr<const EntityDescription> entity);

    std::string className() const override { return entity_->managedObjectClassName; }
    const EntityDescription& entity() const { return *entity_; }
    // The row's key in the store; 0 until the object is saved.
    std::int64_t objectID() const { return objectID_; }
    // The context the object belongs to (empty once that context is gone).
    std::shared_ptr<ManagedObjectContext> managedObjectContext() const { return context_.lock(); }

    const foundation::Value& valueForKey(std::string_view key) const;
    void setValueForKey(const foundation::Value& value, std::string_view key);

    bool isInserted() const { return state_ == State::Inserted; }
    bool isUpdated() const { return state_ == State::Updated; }
    bool isDeleted() const { return deleted_; }

private:
    friend class ManagedObjectContext;
    enum class State { Saved, Inserted, Updated };

    std::shared_ptr<const EntityDescription> entity_;
    std::weak_ptr<ManagedObjectContext> context_;
    std::map<std::string, foundation::Value, std::less<>> values_;
    std::int64_t objectID_ = 0;
    State state_ = State::Saved;
    bool deleted_ = false;
};

}  // namespace platform::coredata
