// NSManagedObjectContextSPXAdditions: runs work on an object context's own queue when it has
// one, and at once on the caller's thread when it has none (a confinement context, whose
// performBlock would raise). Serves only the older local store of SPXDataManager.
#pragma once

#include <functional>

#include "platform/coredata/ManagedObjectContext.h"

namespace NSManagedObjectContextSPXAdditions {

// performBlock on a queue context; the block at once on a confinement one.
void performBlockIfPossible(platform::coredata::ManagedObjectContext& context, std::function<void()> block);
// performBlockAndWait on a queue context; the block at once on a confinement one.
void performBlockAndWaitIfPossible(platform::coredata::ManagedObjectContext& context, const std::function<void()>& block);

}  // namespace NSManagedObjectContextSPXAdditions
