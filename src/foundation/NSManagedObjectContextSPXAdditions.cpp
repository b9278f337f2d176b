/*
 * Runs a block directly on a confinement context and through the context's queue otherwise, either
 * waiting for it or not.
 */
#include "foundation/NSManagedObjectContextSPXAdditions.h"

namespace NSManagedObjectContextSPXAdditions {

using platform::coredata::ConcurrencyType;

// On a queue context the block may run after this returns, so it must not refer to the caller's
// locals.
void performBlockIfPossible(platform::coredata::ManagedObjectContext& context, std::function<void()> block) {
    if (context.concurrencyType() == ConcurrencyType::Confinement) block();
    else context.performBlock(std::move(block));
}

void performBlockAndWaitIfPossible(platform::coredata::ManagedObjectContext& context, const std::function<void()>& block) {
    if (context.concurrencyType() == ConcurrencyType::Confinement) block();
    else context.performBlockAndWait(block);
}

}  // namespace NSManagedObjectContextSPXAdditions
