#include "foundation/SPXDataManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

#include "foundation/SPXDamagedFile.h"
#include "foundation/SPXHistory.h"
#include "foundation/TQJSON.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/ManagedObjectModel.h"
#include "platform/coredata/PersistentStoreCoordinator.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Codable.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StringCompare.h"
#include "platform/foundation/UserDefaults.h"

using platform::coredata::ConcurrencyType;
using platform::coredata::ManagedObjectContext;
using platform::coredata::ManagedObjectModel;
using platform::coredata::PersistentStoreCoordinator;
using platform::foundation::Bundle;
using platform::foundation::Codable;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::KeyedArchiver;
using platform::foundation::KeyedUnarchiver;
using platform::foundation::Sandbox;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

constexpr const char* kStartStickerResource = "marlo_start_sticker";
constexpr const char* kStartFrameResource = "marlo_start_frame";
constexpr const char* kStartFilterResource = "marlo_start_filter";
constexpr const char* kStartBrushResource = "marlo_start_brush";
constexpr const char* kMarloFolder = "Marlo";
constexpr const char* kModuleVersionKey = "_marlo_module_version";
constexpr const char* kModuleVersion = "4";
// The user defaults of the older store that clearAllData forgets.
constexpr const char* kOlderStoreKeys[] = {
    "_marlo_module_version", "_marlo_recent_stickers", "_marlo_flash_mode", "_marlo_timer_mode",
    "_marlo_ratio_mode",     "QBOneTouchViewKey",      "QBGridViewKey",
};

std::mutex gSharedMutex;
std::shared_ptr<SPXDataManager> gShared;

std::string documentsPath(std::string_view fileName) {
    return platform::foundation::stringByAppendingPathComponent(Sandbox::current().documents(), fileName);
}

// Queue contexts came with system 5.0; below it the contexts are confined to their thread.
ConcurrencyType contextType(ConcurrencyType wanted) {
    const auto& version = platform::foundation::DeviceProfile::current().systemVersion;
    return platform::foundation::compareNumeric(version, "5.0") < 0 ? ConcurrencyType::Confinement : wanted;
}

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// A damaged store is kept aside, as the other stores of the app keep theirs, so that a fresh one
// can be made. Its journal goes with it: replayed into the new file it would damage that too.
// Logs one line; whether the file was moved.
bool keepDamagedStoreAside(const std::string& path, const Error& damage) {
    const auto keptAs = SPXDamagedFile::keepAside(path);
    if (keptAs && FileManager::defaultManager().fileExistsAtPath(path + "-journal"))
        (void)FileManager::defaultManager().moveItemAtPath_toPath(path + "-journal", *keptAs + "-journal");
    platform::foundation::log("SPXDataManager: the local store is damaged (" + damage.localizedDescription() + "); " +
                              (keptAs ? "moved aside as " + platform::foundation::lastPathComponent(*keptAs) +
                                            ", starting a fresh store"
                                      : std::string("it cannot be moved aside and is left in place")));
    return keptAs.has_value();
}

}  // namespace

// MARK: - One instance

std::shared_ptr<SPXDataManager> SPXDataManager::sharedManager() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::shared_ptr<SPXDataManager>(new SPXDataManager());
    return gShared;
}

std::shared_ptr<SPXDataManager> SPXDataManager::allocWithZone(void*) {
    return sharedManager();
}

std::shared_ptr<SPXDataManager> SPXDataManager::copyWithZone(void*) {
    return std::static_pointer_cast<SPXDataManager>(shared_from_this());
}

void SPXDataManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

// MARK: - Bundle JSON

std::optional<Dictionary> SPXDataManager::bundleJSONWithPath(const std::string& path) const {
    const auto text = readText(path);
    const auto object = TQJSONObjectFromString(text);
    if (!object) return std::nullopt;
    if (!object->isDictionary()) {
        platform::foundation::log("SPXDataManager: " + platform::foundation::lastPathComponent(path) +
                                  " holds no JSON object");
        return std::nullopt;
    }
    return *object->asDictionary();
}

std::optional<Dictionary> SPXDataManager::bundleJSONNamed(const char* resource, std::optional<Dictionary>& kept,
                                                          bool logMissing) {
    std::lock_guard lock(catalogueMutex_);
    // Kept once read with content; a failed or empty read is tried again next time.
    if (!kept || kept->empty()) {
        const auto path = Bundle::mainBundle()->pathForResource(resource, "json");
        if (!path) {
            if (logMissing) platform::foundation::log(std::string("SPXDataManager: the bundle has no ") + resource + ".json");
            kept.reset();
            return std::nullopt;
        }
        kept = bundleJSONWithPath(*path);
    }
    return kept;
}

std::optional<Dictionary> SPXDataManager::bundleStickerJSON() {
    return bundleJSONNamed(kStartStickerResource, bundleStickerJSON_, true);
}

// The frame, filter and brush start catalogues are read the same way; nothing reads them, and
// the bundle ships none, so a missing file is not worth a log line.
std::optional<Dictionary> SPXDataManager::bundleFrameJSON() {
    return bundleJSONNamed(kStartFrameResource, bundleFrameJSON_, false);
}

std::optional<Dictionary> SPXDataManager::bundleFilterJSON() {
    return bundleJSONNamed(kStartFilterResource, bundleFilterJSON_, false);
}

std::optional<Dictionary> SPXDataManager::bundleBrushJSON() {
    return bundleJSONNamed(kStartBrushResource, bundleBrushJSON_, false);
}

// MARK: - Archives

bool SPXDataManager::saveArchive(const std::shared_ptr<Codable>& root, const char* fileName) {
    if (!root) return false;
    Error error;
    if (KeyedArchiver::archiveRootObject_toFile(*root, documentsPath(fileName), &error)) return true;
    platform::foundation::log(std::string("SPXDataManager: cannot write ") + fileName + ": " +
                              error.localizedDescription());
    return false;
}

std::shared_ptr<Codable> SPXDataManager::loadArchive(const char* fileName, const std::function<void()>& clearEtag) {
    const std::string path = documentsPath(fileName);
    if (!FileManager::defaultManager().fileExistsAtPath(path)) {
        clearEtag();
        return nullptr;
    }

    Error error;
    std::shared_ptr<Codable> object;
    try {
        object = KeyedUnarchiver::unarchiveObjectWithFile(path, &error);
    } catch (const std::exception& exception) {
        error = Error(platform::foundation::kCocoaErrorDomain, KeyedUnarchiver::kReadCorruptError,
                      {{platform::foundation::kLocalizedDescriptionKey, exception.what()}});
    }
    if (object) return object;
    // What stood at the name was no file of the app's (a link, FIFO or folder): the read set it
    // aside whole; nothing damaged to keep.
    if (error.code == platform::foundation::kFileReadNoSuchFileError) {
        clearEtag();
        return nullptr;
    }

    const auto keptAs = SPXDamagedFile::keepAside(path);
    platform::foundation::log(std::string("SPXDataManager: ") + fileName + " cannot be read (" +
                              error.localizedDescription() + "); ETag cleared, " +
                              (keptAs ? "damaged file kept as " + platform::foundation::lastPathComponent(*keptAs)
                                      : std::string("damaged file left in place")));
    clearEtag();
    return nullptr;
}

// MARK: - Older object store

std::shared_ptr<const ManagedObjectModel> SPXDataManager::managedObjectModel() {
    std::lock_guard lock(storeMutex_);
    // The phone's compiled model "Marlo" holds this one entity; here the model is written out.
    if (!managedObjectModel_)
        managedObjectModel_ = std::make_shared<const ManagedObjectModel>(
            std::vector<platform::coredata::EntityDescription>{SPXHistory::entityDescription()});
    return managedObjectModel_;
}

std::string SPXDataManager::storePath() {
    return platform::foundation::stringByAppendingPathComponent(dataDirectory(), kStoreFileName);
}

std::shared_ptr<PersistentStoreCoordinator> SPXDataManager::persistentStoreCoordinator() {
    std::lock_guard lock(storeMutex_);
    if (persistentStoreCoordinator_) return persistentStoreCoordinator_;
    persistentStoreCoordinator_ = std::make_shared<PersistentStoreCoordinator>(managedObjectModel());
    const Dictionary options{{platform::coredata::kMigratePersistentStoresAutomaticallyOption, Value(true)},
                             {platform::coredata::kInferMappingModelAutomaticallyOption, Value(true)}};
    const std::string path = storePath();
    // Damage found later, by a fetch or a save, is kept aside the same way; the coordinator then
    // opens a fresh store at its next call, so neither this run nor the next stays on the damage.
    persistentStoreCoordinator_->setDamageHandler(keepDamagedStoreAside);
    auto error = persistentStoreCoordinator_->addPersistentStore(platform::coredata::kSQLiteStoreType, path, options);
    if (error && error->code == platform::coredata::kFileReadCorruptFileError && keepDamagedStoreAside(path, *error))
        error = persistentStoreCoordinator_->addPersistentStore(platform::coredata::kSQLiteStoreType, path, options);
    // A store whose data are not this model's (a newer or different model's table or column, an
    // index, trigger or view of its own) is refused and stays where it is, unlike a photo index of
    // another version: its rows cannot be rebuilt, nothing of the app needs the store, and the
    // version that wrote it finds them again at this path; a fresh store here would be taken for
    // that version's own and its rows stranded beside.
    // Another process's lock is waited out at the next fetch or save: the coordinator opens the
    // store then.
    if (error) platform::foundation::log("SPXDataManager: the local store cannot be opened: " + error->localizedDescription());
    return persistentStoreCoordinator_;
}

std::shared_ptr<ManagedObjectContext> SPXDataManager::managedObjectContext() {
    std::lock_guard lock(storeMutex_);
    if (!managedObjectContext_) {
        managedObjectContext_ = ManagedObjectContext::create(contextType(ConcurrencyType::MainQueue));
        managedObjectContext_->setPersistentStoreCoordinator(persistentStoreCoordinator());
    }
    return managedObjectContext_;
}

std::shared_ptr<PersistentStoreCoordinator> SPXDataManager::memoryPSC() {
    std::lock_guard lock(storeMutex_);
    if (!memoryPSC_) {
        memoryPSC_ = std::make_shared<PersistentStoreCoordinator>(managedObjectModel());
        if (auto error = memoryPSC_->addPersistentStore(platform::coredata::kInMemoryStoreType, {}))
            platform::foundation::log("SPXDataManager: the memory store cannot be made: " + error->localizedDescription());
    }
    return memoryPSC_;
}

std::shared_ptr<ManagedObjectContext> SPXDataManager::memoryMOC() {
    std::lock_guard lock(storeMutex_);
    if (!memoryMOC_) {
        memoryMOC_ = ManagedObjectContext::create(contextType(ConcurrencyType::PrivateQueue));
        memoryMOC_->setPersistentStoreCoordinator(memoryPSC());
    }
    return memoryMOC_;
}

bool SPXDataManager::isMigrationRequired() {
    Error error;
    const auto metadata = PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(
        platform::coredata::kSQLiteStoreType, storePath(), &error);
    if (!metadata && !error.domain.empty())
        platform::foundation::log("SPXDataManager: the local store's version cannot be read: " + error.localizedDescription());
    return metadata && !managedObjectModel()->isConfigurationCompatibleWithStoreMetadata(*metadata);
}

// MARK: - Older data folders

std::string SPXDataManager::dataDirectory() {
    return directoryWithName_parentDirectory(kMarloFolder, Sandbox::current().documents());
}

std::string SPXDataManager::dataDirectoryWithKind(std::string_view kind) {
    return directoryWithName_parentDirectory(kind, dataDirectory());
}

std::string SPXDataManager::thumbnailsDirectoryWithKind(std::string_view kind) {
    return directoryWithName_parentDirectory("thumbnails", dataDirectoryWithKind(kind));
}

std::string SPXDataManager::temporaryDirectory() {
    return directoryWithName_parentDirectory(kMarloFolder, Sandbox::current().tmp());
}

std::string SPXDataManager::temporaryFiltersDirectory() {
    return directoryWithName_parentDirectory("Filters", temporaryDirectory());
}

// MARK: - Older store housekeeping

std::string SPXDataManager::directoryWithName_parentDirectory(std::string_view name, std::string_view parent) {
    std::string path = platform::foundation::stringByAppendingPathComponent(parent, name);
    if (!FileManager::defaultManager().fileExistsAtPath(path))
        (void)FileManager::defaultManager().createDirectoryAtPath(path, true);
    return path;
}

std::optional<std::string> SPXDataManager::bundleImagePathWithFilename(std::string_view filename) {
    const std::string name = platform::foundation::stringByDeletingPathExtension(filename);
    const std::string extension = platform::foundation::pathExtension(filename);
    auto bundle = Bundle::mainBundle();
    if (auto path = bundle->pathForResource(name, extension)) return path;
    return bundle->pathForResource(name + "@2x", extension);
}

void SPXDataManager::install() {
    auto& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(kModuleVersionKey)) defaults.setObject(Value(kModuleVersion), kModuleVersionKey);
}

void SPXDataManager::clearAllData() {
    // The store file goes with the folder: its open coordinator and context would go on reading
    // and writing a file no longer there, so they go too and the next use opens a new store.
    {
        std::lock_guard lock(storeMutex_);
        managedObjectContext_.reset();
        persistentStoreCoordinator_.reset();
    }
    auto& files = FileManager::defaultManager();
    const std::string folder = documentsPath(kMarloFolder);
    // Only a folder of our own is emptied. A symbolic link in its place is removed, never followed:
    // what it points at is not the app's to delete. (Removing an entry removes links inside the
    // folder the same way.)
    struct stat st{};
    if (::lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        if (::unlink(folder.c_str()) != 0)
            platform::foundation::log("SPXDataManager: cannot remove " + folder + ": " + std::strerror(errno));
    } else {
        // What cannot be removed (the store among it) is said, each with its reason: the next use
        // would otherwise meet the old data with no word why.
        for (const auto& name : files.contentsOfDirectoryAtPath(folder).value_or(std::vector<std::string>{})) {
            const std::string path = platform::foundation::stringByAppendingPathComponent(folder, name);
            Error error;
            if (!files.removeItemAtPath(path, &error))
                platform::foundation::log("SPXDataManager: cannot remove " + path + ": " + error.localizedDescription());
        }
    }

    auto& defaults = UserDefaults::standardUserDefaults();
    for (const char* key : kOlderStoreKeys) defaults.removeObjectForKey(key);
}
