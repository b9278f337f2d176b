/*
 * Looks up, inserts, counts, fetches and aggregates objects by class name. Each call first turns
 * the class name into an entity name through the context's coordinator and model; without one it
 * yields nothing instead of an error. Counting asks the store for a number, while single objects
 * and aggregates go through the list fetch. Failed reads are logged and then look the same as an
 * empty result, so callers cannot tell the two apart.
 */
#include "foundation/NSManagedObjectSPXAdditions.h"

#include "platform/coredata/PersistentStoreCoordinator.h"
#include "platform/foundation/Log.h"

namespace NSManagedObjectSPXAdditions {

using platform::coredata::FetchRequest;
using platform::foundation::Value;

namespace {

std::optional<FetchRequest> requestForClass(std::string_view className, const Predicate& predicate,
                                            const SortDescriptors& sort, std::size_t limit,
                                            const ManagedObjectContext& context) {
    const auto entity = entityName(className, context);
    if (!entity) return std::nullopt;
    return FetchRequest{*entity, predicate, sort, limit};
}

std::vector<std::shared_ptr<ManagedObject>> fetchOrNothing(const FetchRequest& request, ManagedObjectContext& context) {
    platform::foundation::Error error;
    auto objects = context.executeFetchRequest(request, &error);
    // An empty list is a successful fetch; only a missing list reaches the log line below.
    if (objects) return std::move(*objects);
    platform::foundation::log("fetch of " + request.entityName + " failed: " + error.localizedDescription());
    return {};
}

}  // namespace

std::optional<std::string> entityName(std::string_view className, const ManagedObjectContext& context) {
    const auto coordinator = context.persistentStoreCoordinator();
    // A context not joined to a store coordinator has no model to search, so the lookup ends here.
    if (!coordinator) return std::nullopt;
    const auto entity = coordinator->managedObjectModel()->entityForClassName(className);
    if (!entity) return std::nullopt;
    return entity->name;
}

std::shared_ptr<ManagedObject> insertInManagedObjectContext(std::string_view className, ManagedObjectContext& context) {
    const auto entity = entityName(className, context);
    return entity ? context.insertNewObjectForEntityForName(*entity) : nullptr;
}

std::size_t countInManagedObjectContext(std::string_view className, const Predicate& predicate,
                                        ManagedObjectContext& context) {
    // Sort order cannot change a count, so none is given; limit 0 counts all matches.
    const auto request = requestForClass(className, predicate, {}, 0, context);
    if (!request) return 0;
    // Counted by the store: the rows themselves are not read.
    platform::foundation::Error error;
    const auto count = context.countForFetchRequest(*request, &error);
    if (count) return *count;
    platform::foundation::log("count of " + request->entityName + " failed: " + error.localizedDescription());
    return 0;
}

std::shared_ptr<ManagedObject> singleObjectInManagedObjectContext(std::string_view className, const Predicate& predicate,
                                                                  const SortDescriptors& sort,
                                                                  ManagedObjectContext& context) {
    // Limit 1 spares fetching the other matches, as only the first in the sort order is wanted.
    const auto objects = objectsInManagedObjectContext(className, predicate, sort, 1, context);
    return objects.empty() ? nullptr : objects.front();
}

std::vector<std::shared_ptr<ManagedObject>> objectsInManagedObjectContext(std::string_view className,
                                                                          const Predicate& predicate,
                                                                          const SortDescriptors& sort, std::size_t limit,
                                                                          ManagedObjectContext& context) {
    const auto request = requestForClass(className, predicate, sort, limit, context);
    return request ? fetchOrNothing(*request, context) : std::vector<std::shared_ptr<ManagedObject>>{};
}

std::optional<Value> aggregateOperation(std::string_view function, std::string_view attribute,
                                        std::string_view className, const Predicate& predicate,
                                        ManagedObjectContext& context) {
    const bool extreme = function == "max:" || function == "min:";
    // Unknown names, and ones without the colon such as "max", end here before a fetch.
    if (!extreme && function != "sum:" && function != "average:") return std::nullopt;
    // Objects without the attribute sort first: an ascending order puts the least value after them.
    const SortDescriptors sort{{std::string(attribute), function != "max:"}};
    std::vector<Value> values;
    // The fetch has no limit, since with one the rows returned might all lack the attribute. For
    // 3, null and 7, "min:" collects 3, 7 and "max:" collects 7, 3.
    for (const auto& object : objectsInManagedObjectContext(className, predicate, sort, 0, context))
        if (!object->valueForKey(attribute).isNull()) values.push_back(object->valueForKey(attribute));
    if (values.empty()) return std::nullopt;
    // The sort has already put the wanted value first, so texts and dates work without being
    // compared here.
    if (extreme) return values.front();

    double sum = 0;
    for (const auto& value : values) {
        // One value that is not a number voids the whole result rather than being left out.
        if (!value.isNumber()) return std::nullopt;
        sum += value.doubleValue();
    }
    // Objects without the attribute do not count in the divisor: 3, null and 7 average 10 / 2 = 5.
    return Value(function == "sum:" ? sum : sum / static_cast<double>(values.size()));
}

}  // namespace NSManagedObjectSPXAdditions
