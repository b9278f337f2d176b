// NSManagedObjectSPXAdditions: the shortcuts by which a managed-object class of the older local
// store inserts and fetches its own objects: the entity is the one of the context's model whose
// objects are of that class. Each runs on the caller's thread, which must be the context's.
// A store that cannot be read counts as holding nothing (with a log line). Serves only the
// older local store of SPXDataManager.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coredata/ManagedObjectContext.h"

namespace NSManagedObjectSPXAdditions {

using platform::coredata::ManagedObject;
using platform::coredata::ManagedObjectContext;
using Predicate = std::vector<std::pair<std::string, platform::foundation::Value>>;
using SortDescriptors = std::vector<platform::coredata::SortDescriptor>;

// The name of the entity whose objects are of the class, in the context's model; nullopt when
// there is none.
std::optional<std::string> entityName(std::string_view className, const ManagedObjectContext& context);

// A new object of the class's entity, inserted into the context; nullptr when the model has no
// entity for the class.
std::shared_ptr<ManagedObject> insertInManagedObjectContext(std::string_view className, ManagedObjectContext& context);

// How many objects match.
std::size_t countInManagedObjectContext(std::string_view className, const Predicate& predicate,
                                        ManagedObjectContext& context);
// The first matching object in the sort order, or nullptr.
std::shared_ptr<ManagedObject> singleObjectInManagedObjectContext(std::string_view className, const Predicate& predicate,
                                                                  const SortDescriptors& sort,
                                                                  ManagedObjectContext& context);
// The matching objects in the sort order, at most `limit` of them (0: all).
std::vector<std::shared_ptr<ManagedObject>> objectsInManagedObjectContext(std::string_view className,
                                                                          const Predicate& predicate,
                                                                          const SortDescriptors& sort, std::size_t limit,
                                                                          ManagedObjectContext& context);

// An aggregate of one attribute over the matching objects that have it: "max:" and "min:" in
// the fetch order (texts, numbers, dates), "sum:" and "average:" of numbers; nullopt when no
// object has the attribute, for an unknown function, or a sum or average over other values.
std::optional<platform::foundation::Value> aggregateOperation(std::string_view function, std::string_view attribute,
                                                              std::string_view className, const Predicate& predicate,
                                                              ManagedObjectContext& context);

}  // namespace NSManagedObjectSPXAdditions
