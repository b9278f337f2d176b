/*
 * Keeps one in-memory object per stored row and works out what fetches, counts and saves must see
 * of rows and unsaved changes together. Objects with a key live in registered_ and new ones in
 * inserted_; a deleted row's object waits in deleted_ but stays registered until the save. Fetches
 * read rows through the coordinator, keep local changes, then filter, sort and cut. A save turns
 * the pending work into one list of changes and resets the states only once the coordinator has
 * written it. Entities are found through the coordinator's model, so it must be set before
 * inserting or fetching.
 */
#include "platform/coredata/ManagedObjectContext.h"

#include <algorithm>
#include <stdexcept>

#include "platform/coredata/PersistentStoreCoordinator.h"
#include "platform/dispatch/DispatchQueue.h"

namespace platform::coredata {

using foundation::Error;
using foundation::Value;

namespace {

// The order of two attribute values: unset first, then texts by bytes, numbers and dates by
// value; values of different kinds by kind.
int compareValues(const Value& a, const Value& b) {
    // Two unset values are equal, so a null in a predicate matches an object without that
    // attribute.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Tested before the types are compared, so two numbers of different types are still ordered by
    // value.
    if (a.isNumber() && b.isNumber()) {
        const double x = a.doubleValue(), y = b.doubleValue();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.type() != b.type()) return a.type() < b.type() ? -1 : 1;
    if (a.isDate()) return *a.asDate() < *b.asDate() ? -1 : (*b.asDate() < *a.asDate() ? 1 : 0);
    const int order = a.stringValue().compare(b.stringValue());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool matches(const ManagedObject& object, const FetchRequest& request) {
    for (const auto& [key, value] : request.predicate)
        if (compareValues(object.valueForKey(key), value) != 0) return false;
    return true;
}

std::logic_error noQueue(const char* member) {
    return std::logic_error(std::string("ManagedObjectContext: ") + member +
                            " is not allowed on a confinement context, which has no queue");
}

}  // namespace

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(ConcurrencyType type) {
    // The private constructor is out of make_shared's reach, and makeObject needs a shared_ptr
    // owner for shared_from_this().
    return std::shared_ptr<ManagedObjectContext>(new ManagedObjectContext(type));
}

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type) : type_(type) {
    // A confinement context matches neither test; its queue_ stays null, which is what makes
    // performBlock and performBlockAndWait throw.
    if (type == ConcurrencyType::MainQueue) queue_ = dispatch::DispatchQueue::main();
    if (type == ConcurrencyType::PrivateQueue) queue_ = dispatch::DispatchQueue::createSerial("ManagedObjectContext");
}

ManagedObjectContext::~ManagedObjectContext() = default;

void ManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator) {
    coordinator_ = std::move(coordinator);
}

void ManagedObjectContext::performBlock(Block block) {
    if (!queue_) throw noQueue("performBlock");
    queue_->async(std::move(block));
}

void ManagedObjectContext::performBlockAndWait(const Block& block) {
    if (!queue_) throw noQueue("performBlockAndWait");
    // Waiting with sync() on the serial queue that is running the caller would never end, so a
    // nested call runs the block directly.
    if (queue_->isCurrent()) block();
    else queue_->sync(block);
}

std::shared_ptr<const EntityDescription> ManagedObjectContext::entityNamed(std::string_view name, Error* error) const {
    std::shared_ptr<const EntityDescription> entity;
    if (coordinator_) entity = coordinator_->managedObjectModel()->entityNamed(name);
    if (!entity && error)
        *error = Error(kCocoaErrorDomain, kPersistentStoreOpenError,
                       {{foundation::kLocalizedDescriptionKey,
                         coordinator_ ? "the model has no entity " + std::string(name) : std::string("the context has no coordinator")}});
    return entity;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::makeObject(const std::shared_ptr<const EntityDescription>& entity) {
    auto object = entity->makeObject ? entity->makeObject(entity) : std::make_shared<ManagedObject>(entity);
    // The link back is weak: the context owns its objects, and a strong one would keep both alive
    // in a cycle.
    object->context_ = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
    return object;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObjectForEntityForName(std::string_view entityName) {
    const auto entity = entityNamed(entityName, nullptr);
    if (!entity) return nullptr;
    auto object = makeObject(entity);
    object->state_ = ManagedObject::State::Inserted;
    // registered_ is keyed by row, and this object has no key yet; save() moves it there.
    inserted_.push_back(object);
    return object;
}

std::optional<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request, Error* error) {
    const auto entity = entityNamed(request.entityName, error);
    if (!entity) return std::nullopt;
    // Where the store can match the predicate, rows that cannot match are left unread.
    const bool inStore = PersistentStoreCoordinator::matchesInStore(*entity, request.predicate);
    // coordinator_ is set here, as entityNamed finds an entity only through it. An empty predicate
    // asks for every row and leaves the filtering to matches().
    const auto rows = coordinator_->rowsOfEntity(*entity, error, inStore ? request.predicate : FetchRequest{}.predicate);
    if (!rows) return std::nullopt;

    // The store's rows as this context's objects; an object changed here keeps its changes.
    std::vector<std::shared_ptr<ManagedObject>> candidates;
    for (const auto& row : *rows) {
        // For a row not met before this makes an empty slot, and as object is a reference, the
        // assignment below fills it.
        auto& object = registered_[{entity->name, row.objectID}];
        if (!object) {
            object = makeObject(entity);
            object->objectID_ = row.objectID;
        }
        // The whole map is replaced, so an attribute that has become null in the store reads as
        // unset again.
        if (object->state_ == ManagedObject::State::Saved) object->values_ = {row.values.begin(), row.values.end()};
        if (!object->deleted_) candidates.push_back(object);
    }
    // Say row 7 was saved with "a" and is changed here to "b". A fetch for "b" does not get it
    // from the store, so it is added below; a fetch for "a" does get it, and matches() drops it
    // later.
    if (inStore) {
        // An object changed here may match by its new values where its saved row did not.
        const std::size_t fromStore = candidates.size();
        for (const auto& [key, object] : registered_)
            if (object->entity_ == entity && object->isUpdated() && !object->deleted_ &&
                std::find(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(fromStore), object) ==
                    candidates.begin() + static_cast<std::ptrdiff_t>(fromStore))
                candidates.push_back(object);
        // In the store's order, as without a predicate.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a->objectID_ < b->objectID_; });
    }
    for (const auto& object : inserted_)
        if (object->entity_ == entity) candidates.push_back(object);

    std::vector<std::shared_ptr<ManagedObject>> result;
    // Needed even after a match in the store, since changed objects are judged by their present
    // values and inserted ones have not been tested yet.
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(result),
                 [&request](const auto& object) { return matches(*object, request); });
    // The first descriptor that tells two objects apart decides. With age descending, then name
    // ascending, (30, "b") and (30, "a") tie on age and "a" comes first. Full ties keep the order
    // so far: stored rows by key, then new objects as inserted.
    std::stable_sort(result.begin(), result.end(), [&request](const auto& a, const auto& b) {
        for (const auto& sort : request.sortDescriptors) {
            const int order = compareValues(a->valueForKey(sort.key), b->valueForKey(sort.key));
            if (order != 0) return sort.ascending ? order < 0 : order > 0;
        }
        return false;
    });
    // The cut comes after the sort: with values 5 and 3 ascending and a limit of 1, the answer
    // must be 3.
    if (request.fetchLimit && result.size() > request.fetchLimit) result.resize(request.fetchLimit);
    return result;
}

std::optional<std::size_t> ManagedObjectContext::countForFetchRequest(const FetchRequest& request, Error* error) {
    const auto entity = entityNamed(request.entityName, error);
    if (!entity) return std::nullopt;
    if (PersistentStoreCoordinator::matchesInStore(*entity, request.predicate)) {
        // The store matches the saved rows by their keys alone, so no row is read to count it;
        // this context's own changes are then counted on its objects.
        const auto identifiers = coordinator_->objectIDsOfEntity(*entity, request.predicate, error);
        if (!identifiers) return std::nullopt;
        std::size_t count = 0;
        // Rows deleted or changed here are passed over, and changed ones are judged again below.
        // If the store answers 1, 2 and 3, with 2 deleted and 3 changed so that it no longer
        // matches, one is counted; a matching new object makes it two.
        for (const auto identifier : *identifiers) {
            const auto known = registered_.find({entity->name, identifier});
            if (known == registered_.end() || (!known->second->deleted_ && !known->second->isUpdated())) ++count;
        }
        for (const auto& [key, object] : registered_)
            if (object->entity_ == entity && object->isUpdated() && !object->deleted_ && matches(*object, request)) ++count;
        for (const auto& object : inserted_)
            if (object->entity_ == entity && matches(*object, request)) ++count;
        return count;
    }
    FetchRequest all = request;
    // The order cannot alter how many objects are found, so the sort is spared.
    all.sortDescriptors.clear();
    const auto objects = executeFetchRequest(all, error);
    if (!objects) return std::nullopt;
    return objects->size();
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    // An object whose context is gone yields a null pointer here and is ignored like one of
    // another context.
    if (!object || object->deleted_ || object->managedObjectContext().get() != this) return;
    object->deleted_ = true;
    const auto pending = std::find(inserted_.begin(), inserted_.end(), object);
    // An unsaved object has no row to delete, so dropping it from inserted_ cancels the insert.
    if (pending != inserted_.end()) inserted_.erase(pending);
    else deleted_.push_back(object);
}

bool ManagedObjectContext::hasChanges() const {
    if (!inserted_.empty() || !deleted_.empty()) return true;
    return std::any_of(registered_.begin(), registered_.end(),
                       [](const auto& entry) { return entry.second->isUpdated() && !entry.second->deleted_; });
}

std::optional<Error> ManagedObjectContext::save() {
    // Without changes a save succeeds even when no coordinator is set.
    if (!hasChanges()) return std::nullopt;
    if (!coordinator_)
        return Error(kCocoaErrorDomain, kPersistentStoreSaveError,
                     {{foundation::kLocalizedDescriptionKey, "the context has no coordinator"}});

    using Change = PersistentStoreCoordinator::Change;
    std::vector<Change> changes;
    for (const auto& object : deleted_) changes.push_back({Change::Kind::Delete, object->entity_, object->objectID_, {}});
    std::vector<std::shared_ptr<ManagedObject>> updated;
    for (const auto& [key, object] : registered_) {
        // An object changed and then deleted is already in the list as a delete.
        if (!object->isUpdated() || object->deleted_) continue;
        // The whole map is sent, because applyChanges writes null for an attribute it does not
        // find there.
        changes.push_back({Change::Kind::Update, object->entity_, object->objectID_,
                           {object->values_.begin(), object->values_.end()}});
        updated.push_back(object);
    }
    for (const auto& object : inserted_)
        changes.push_back({Change::Kind::Insert, object->entity_, 0, {object->values_.begin(), object->values_.end()}});

    Error error;
    const auto identifiers = coordinator_->applyChanges(changes, &error);
    // Nothing has been reset yet, so after a failure the same changes are still pending for
    // another save().
    if (!identifiers) return error;

    // Written: the store's identifiers go to the inserted objects, and every state is saved.
    for (const auto& object : deleted_) registered_.erase({object->entity_->name, object->objectID_});
    // applyChanges answers keys for inserts alone, in list order: after one delete and two
    // inserts, identifiers 0 and 1 belong to inserted_ 0 and 1.
    for (std::size_t i = 0; i < inserted_.size(); ++i) {
        inserted_[i]->objectID_ = (*identifiers)[i];
        inserted_[i]->state_ = ManagedObject::State::Saved;
        // Registering the object makes later fetches of its row answer this same object.
        registered_[{inserted_[i]->entity_->name, inserted_[i]->objectID_}] = inserted_[i];
    }
    for (const auto& object : updated) object->state_ = ManagedObject::State::Saved;
    inserted_.clear();
    deleted_.clear();
    return std::nullopt;
}

}  // namespace platform::coredata
