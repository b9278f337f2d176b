// SPXDataManager: the process-wide keeper of local data:
//   - the start sticker catalogue, the bundle resource "marlo_start_sticker" of type "json": an
//     object whose "data" array holds sticker entries with an "id"; read on first use and kept;
//   - the keyed archives of the messenger profile ("vomo_profile.ser") and friends list
//     ("vomo_friends_list.ser") in Documents, replaced on every save;
//   - the older local store, which the current app no longer fills: the "Marlo" data folders in
//     Documents and in the temporary folder, the SQLite object store "Marlo.sqlite" (one entity,
//     SPXHistory) with its main-queue context, an in-memory store with its private-queue
//     context, and their housekeeping (module version, clearing, version checks).
// An archive that cannot be read answers no object and clears the matching ETag of the
// messenger network manager, so a stored ETag always has its archive on disk; a damaged archive
// is also renamed aside with one log line, never overwritten unseen. The messenger's archive
// members are defined with the messenger (share/SPXDataManager+Vomo.cpp), which knows their record
// classes and ETags; this file keeps the archive reading and writing they share.
// One instance per process; any thread.
// Tests: tests/foundation/SPXDataManagerTest.cpp, SPXDataManagerStoreTest.cpp (the older store)
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform::coredata {
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
}
namespace platform::foundation {
class Codable;
}

class SPXDataManager : public platform::foundation::Object {
public:
    // The one instance; allocation and copying answer it as well.
    static std::shared_ptr<SPXDataManager> sharedManager();
    static std::shared_ptr<SPXDataManager> allocWithZone(void* zone = nullptr);
    std::shared_ptr<SPXDataManager> copyWithZone(void* zone = nullptr);
    // Forgets the instance (and with it the kept catalogue).
    static void resetForTesting();

    // The JSON object in the file (read as UTF-8, strictly, then leniently) when it is a
    // dictionary; nullopt for a missing or unreadable file, damaged JSON, or any other kind.
    std::optional<platform::foundation::Dictionary> bundleJSONWithPath(const std::string& path) const;

    // The start sticker catalogue, or nullopt when it cannot be read; a failed or empty read is
    // tried again at the next call, a good one is kept for the life of the process.
    std::optional<platform::foundation::Dictionary> bundleStickerJSON();
    // The start catalogues of frames, filters and brushes ("marlo_start_frame", "..._filter",
    // "..._brush", type "json"), read and kept as the sticker one is; nothing in the app reads
    // them and the bundle ships none, so they answer nullopt.
    std::optional<platform::foundation::Dictionary> bundleFrameJSON();
    std::optional<platform::foundation::Dictionary> bundleFilterJSON();
    std::optional<platform::foundation::Dictionary> bundleBrushJSON();

    // ---- Messenger archives (share/SPXDataManager+Vomo.cpp) ----
    // Archive the messenger's root object, replacing the file; YES when it was written.
    bool saveProfile(const std::shared_ptr<platform::foundation::Codable>& profile);
    bool saveFriendsList(const std::shared_ptr<platform::foundation::Codable>& friendsList);
    // The archived object, or nullptr when there is none or it cannot be read (the matching
    // ETag is then cleared).
    std::shared_ptr<platform::foundation::Codable> loadProfile();
    std::shared_ptr<platform::foundation::Codable> loadFriendsList();

    // Never set: nothing imports into the older store.
    bool isImporting() const { return false; }

    // ---- The older object store (made on first use, kept for the life of the instance) ----
    static constexpr const char* kStoreFileName = "Marlo.sqlite";
    // The model "Marlo": the one entity "History" of SPXHistory.
    std::shared_ptr<const platform::coredata::ManagedObjectModel> managedObjectModel();
    // The coordinator of "Marlo.sqlite" in the "Marlo" folder of Documents, opened with automatic
    // migration and an inferred mapping, on the guarded SQLite layer (platform/foundation/SQLiteGuard.h:
    // only the store's own files are ever opened, read or deleted; a journal naming a
    // super-journal is set aside as "Marlo.sqlite-journal.foreign-<time>"). A damaged file is
    // moved aside (SPXDamagedFile, one log line) and a fresh store made; a store locked by another
    // process, or replaced or moved while open, is opened again at the next fetch or save; any
    // other store that cannot be opened (one of a newer model, a schema not exactly the model's,
    // a folder, FIFO or link in its place or beside it) is logged and left as it is: the
    // coordinator then has no store, and the contexts' fetches and saves fail.
    std::shared_ptr<platform::coredata::PersistentStoreCoordinator> persistentStoreCoordinator();
    // The main-queue context of that store (a confinement context on a system below 5.0).
    std::shared_ptr<platform::coredata::ManagedObjectContext> managedObjectContext();
    // The coordinator of an in-memory store of the same model, and its private-queue context
    // (a confinement context on a system below 5.0).
    std::shared_ptr<platform::coredata::PersistentStoreCoordinator> memoryPSC();
    std::shared_ptr<platform::coredata::ManagedObjectContext> memoryMOC();
    // YES when "Marlo.sqlite" exists and was written with a model other than managedObjectModel().
    // What cannot be read there (a folder, a FIFO, a damaged file) answers NO with a log line.
    bool isMigrationRequired();
    static std::string storePath();

    // ---- The older data folders, each created (with its parents) when asked for ----
    // "Stickers", "Frames", "Filters" and "Brushes".
    static constexpr const char* kDataKinds[] = {"Stickers", "Frames", "Filters", "Brushes"};
    // Documents/Marlo.
    static std::string dataDirectory();
    // Documents/Marlo/<kind> and Documents/Marlo/<kind>/thumbnails.
    static std::string dataDirectoryWithKind(std::string_view kind);
    static std::string thumbnailsDirectoryWithKind(std::string_view kind);
    // <tmp>/Marlo and <tmp>/Marlo/Filters.
    static std::string temporaryDirectory();
    static std::string temporaryFiltersDirectory();

    // Older store housekeeping, which the current app no longer calls.
    // `parent`/`name`, created with intermediate folders when missing (errors ignored).
    static std::string directoryWithName_parentDirectory(std::string_view name, std::string_view parent);
    // An image of the main bundle by file name ("name.ext"), else its "name@2x.ext".
    static std::optional<std::string> bundleImagePathWithFilename(std::string_view filename);
    // Writes the module version "4" to the user defaults when none is stored.
    void install();
    // Empties the "Marlo" folder in Documents and removes the older store's user defaults. A
    // symbolic link in the folder's place is removed, not followed.
    void clearAllData();
    bool isInstallRequired() const { return false; }
    bool isUpgradeRequired() const { return false; }
    // The older store's only upgrade step has nothing left to move: it does nothing.
    void upgradeMarloFrom1_0_0To1_1_0() {}

    SPXDataManager(const SPXDataManager&) = delete;
    SPXDataManager& operator=(const SPXDataManager&) = delete;

private:
    SPXDataManager() = default;

    // Archives `root` into the Documents file, replacing it; false (and a log line) when it
    // cannot be written.
    static bool saveArchive(const std::shared_ptr<platform::foundation::Codable>& root, const char* fileName);
    // Reads the Documents file's archive. When nothing can be read, `clearEtag` forgets the
    // resource's ETag so that the next request fetches it in full; a damaged file is also kept
    // aside and logged once.
    static std::shared_ptr<platform::foundation::Codable> loadArchive(const char* fileName,
                                                                      const std::function<void()>& clearEtag);

    // The catalogue `resource` of type "json", kept in `kept` once read with content.
    std::optional<platform::foundation::Dictionary> bundleJSONNamed(const char* resource,
                                                                    std::optional<platform::foundation::Dictionary>& kept,
                                                                    bool logMissing);

    mutable std::mutex catalogueMutex_;
    std::optional<platform::foundation::Dictionary> bundleStickerJSON_;
    std::optional<platform::foundation::Dictionary> bundleFrameJSON_;
    std::optional<platform::foundation::Dictionary> bundleFilterJSON_;
    std::optional<platform::foundation::Dictionary> bundleBrushJSON_;

    mutable std::recursive_mutex storeMutex_;  // the members make each other on first use
    std::shared_ptr<const platform::coredata::ManagedObjectModel> managedObjectModel_;
    std::shared_ptr<platform::coredata::PersistentStoreCoordinator> persistentStoreCoordinator_;
    std::shared_ptr<platform::coredata::ManagedObjectContext> managedObjectContext_;
    std::shared_ptr<platform::coredata::PersistentStoreCoordinator> memoryPSC_;
    std::shared_ptr<platform::coredata::ManagedObjectContext> memoryMOC_;
};
