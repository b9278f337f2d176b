/*
 * Both getters ask the shared SPXDataManager afresh on each call; no context pointer is cached in
 * this object.
 */
#include "foundation/SPXBaseManager.h"

#include "foundation/SPXDataManager.h"

std::shared_ptr<platform::coredata::ManagedObjectContext> SPXBaseManager::managedObjectContext() const {
    return SPXDataManager::sharedManager()->managedObjectContext();
}

std::shared_ptr<platform::coredata::ManagedObjectContext> SPXBaseManager::memoryMOC() const {
    return SPXDataManager::sharedManager()->memoryMOC();
}
