// SPXBaseManager: the base of the managers that could keep their records in the older local
// store (the sticker canvas's manager). It has no state of its own: its two contexts are the
// shared SPXDataManager's, made there on first use. Nothing the managers do touches them.
// Tests: tests/foundation/SPXDataManagerStoreTest.cpp
#pragma once

#include <memory>

#include "platform/foundation/Object.h"

namespace platform::coredata {
class ManagedObjectContext;
}

class SPXBaseManager : public platform::foundation::Object {
public:
    // The main-queue context of the store on disk.
    std::shared_ptr<platform::coredata::ManagedObjectContext> managedObjectContext() const;
    // The private-queue context of the in-memory store.
    std::shared_ptr<platform::coredata::ManagedObjectContext> memoryMOC() const;
};
