/*
 * Runs change blocks on the store's serial queue, gathers the creations and deletions they ask
 * for, and commits them once access and, for deletions, the user's answer allow it. In
 * performChanges_completionHandler the block fills the thread's PendingChanges, collectImports
 * then reads the files, and the store does the writing. The shared library and the deletion
 * settings belong to the whole process, each under its own mutex, while the observer map belongs
 * to one library and has a mutex of its own. Change notices reach observers through adapters that
 * hold them weakly.
 */
#include "platform/photos/PhotoLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WorkMeter.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/photos/AssetChangeRequest.h"

namespace platform::photos {

using foundation::Dictionary;
using foundation::Error;

namespace {

std::mutex gSharedMutex;
std::shared_ptr<PhotoLibrary> gShared;

// Guards the policy and the handler below. It is not recursive, so it must be released before a
// handler runs or deletionConfirmation is called, which locks it again.
std::mutex gDeletionMutex;
std::optional<DeletionConfirmation> gDeletionPolicy;
PhotoLibrary::DeletionQuestion gDeletionHandler;

// Only the exact lower-case words refuse and fail are recognised; an unset variable or other text
// gives Confirm.
DeletionConfirmation policyFromEnvironment() {
    const char* configured = std::getenv("SNAPORA_PHOTO_DELETE");
    std::string value = configured ? configured : "";
    if (value == "refuse") return DeletionConfirmation::Refuse;
    if (value == "fail") return DeletionConfirmation::Fail;
    return DeletionConfirmation::Confirm;
}

// Asks the user about deleting count photos; answer gets the reply, at once from the policy or
// later from the question's handler.
void askToDelete(std::size_t count, std::function<void(DeletionConfirmation)> answer) {
    PhotoLibrary::DeletionQuestion handler;
    {
        std::lock_guard lock(gDeletionMutex);
        // Copied so that it can be called after the lock is released; a handler may then change
        // the deletion settings itself without a deadlock.
        handler = gDeletionHandler;
    }
    if (handler) handler(count, std::move(answer));
    else answer(PhotoLibrary::deletionConfirmation());
}

// Sets the thread's pending changes for the length of a change block.
class PendingChangesScope {
public:
    explicit PendingChangesScope(PendingChanges* changes) { setCurrentPendingChanges(changes); }
    // Runs also when the block throws, so later work on this thread does not add to a finished
    // change. It sets nullptr rather than an earlier value, so scopes must not be nested.
    ~PendingChangesScope() { setCurrentPendingChanges(nullptr); }
    PendingChangesScope(const PendingChangesScope&) = delete;
    PendingChangesScope& operator=(const PendingChangesScope&) = delete;
};

// A kept file's bytes, read through the descriptor of its name opened without following a link
// or blocking, and only when that descriptor is the file the caller checked (its device and
// inode, a regular file with one name): a name swapped since the check (for a link to a person's
// photo, or a folder on the way swapped for a link) is never read.
std::optional<foundation::Data> readCheckedFile(const std::string& path, const AssetChangeRequest::CheckedFile& checked) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<foundation::Data> data;
    struct stat st{};
    // The checks use the open descriptor and not the path, so they describe the very file that is
    // read below, whatever happens to the name meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_dev == checked.device &&
        st.st_ino == checked.inode) {
        // The size is only a first guess; reading goes on until read reports the end. A file of
        // 100000 bytes fills the buffer, which grows to 165536, and the next read returns 0 and
        // cuts it back to 100000. An empty file gives empty data, not nullopt.
        foundation::Data bytes(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        for (;;) {
            if (got == bytes.size()) bytes.resize(bytes.size() + 65536);
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Only a clean end of file sets data. An error part-way leaves it unset, so the bytes
            // read so far are dropped instead of being passed on as a whole file.
            if (n <= 0) {
                if (n == 0) {
                    bytes.resize(got);
                    data = std::move(bytes);
                }
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    } else {
        foundation::log("Photo library: " + path + " is no longer the file that was checked; it is not read");
    }
    ::close(fd);
    return data;
}

// The files the creation requests name, read now that the change is being committed.
std::optional<Error> collectImports(const PendingChanges& changes, std::vector<ImportItem>& items) {
    // Items are added in the order of the creations, which the commit relies on to match records
    // with placeholders. The first file that cannot be read ends the loop, and the caller then
    // drops the items gathered before it.
    for (const auto& request : changes.creations) {
        const foundation::URL& url = request->fileURL();
        std::string path = url.path();
        const auto& checked = request->checkedFile();
        std::optional<foundation::Data> data;
        if (url.isFileURL()) {
            // A request with a checked file is read only if it is still that same file; the others
            // are read by path. A URL that is not a file URL leaves data unset and ends in the
            // error below.
            data = checked ? readCheckedFile(path, *checked) : foundation::FileManager::defaultManager().contentsAtPath(path);
        }
        if (!data) {
            Error error(foundation::kCocoaErrorDomain, foundation::kFileReadNoSuchFileError,
                        Dictionary{{foundation::kFilePathErrorKey, path},
                                   {foundation::kLocalizedDescriptionKey, "The file to add cannot be read."}});
            foundation::log("Photo library: cannot read " + url.absoluteString() + " to add it");
            return error;
        }
        items.push_back(ImportItem{request->placeholderForCreatedAsset()->localIdentifier(), std::move(*data),
                                   url.lastPathComponent(), checked.has_value()});
    }
    return std::nullopt;
}

}  // namespace

std::optional<Error> accessError(AuthorizationStatus status) {
    switch (status) {
    case AuthorizationStatus::Authorized:
        return std::nullopt;
    case AuthorizationStatus::Restricted:
        return Error(kPhotosErrorDomain, kPhotosErrorAccessRestricted,
                     Dictionary{{foundation::kLocalizedDescriptionKey, "Access to the photo library is restricted."}});
    // Covers Denied and also NotDetermined: a user who has not decided is treated as one who
    // refused.
    default:
        return Error(kPhotosErrorDomain, kPhotosErrorAccessUserDenied,
                     Dictionary{{foundation::kLocalizedDescriptionKey, "The user denied access to the photo library."}});
    }
}

// Forwards the store's change notices to one observer of the library.
class PhotoLibrary::ObserverAdapter : public StoreObserver {
public:
    explicit ObserverAdapter(std::weak_ptr<PhotoLibraryChangeObserver> target) : target_(std::move(target)) {}
    void photoStoreDidChange(const StoreChange& change) override {
        // The lock keeps the observer alive for the length of the call; once it is gone, notices
        // are dropped silently.
        if (auto target = target_.lock()) target->photoLibraryDidChange(PhotoLibraryChange(change));
    }

private:
    std::weak_ptr<PhotoLibraryChangeObserver> target_;
};

std::shared_ptr<PhotoLibrary> PhotoLibrary::sharedPhotoLibrary() {
    // Held while the library is made, so threads that arrive together get the same one.
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<PhotoLibrary>(PhotoStore::shared());
    return gShared;
}

// The two mutexes are taken one after the other, never together. Code that still holds the old
// library keeps it and its store alive; the next sharedPhotoLibrary call makes a new one.
void PhotoLibrary::resetForTesting() {
    {
        std::lock_guard lock(gSharedMutex);
        gShared.reset();
    }
    {
        std::lock_guard lock(gDeletionMutex);
        gDeletionPolicy.reset();
        gDeletionHandler = nullptr;
    }
    PhotoStore::resetForTesting();
}

AuthorizationStatus PhotoLibrary::authorizationStatus() {
    int status = foundation::DeviceProfile::current().photoLibraryAuthorizationStatus;
    // The range check comes before the cast, so a profile value such as 7 becomes Denied and not
    // an enum value without a name.
    return status >= 0 && status <= 3 ? static_cast<AuthorizationStatus>(status) : AuthorizationStatus::Denied;
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    // The request runs on a global queue, so the caller does not wait for the user's answer.
    dispatch::DispatchQueue::global()->async([handler = std::move(handler)] {
        foundation::DeviceProfile::requestPhotoLibraryAccess();
        if (handler) handler(authorizationStatus());
    });
}

PhotoLibrary::PhotoLibrary(std::shared_ptr<PhotoStore> store) : store_(std::move(store)) {}

void PhotoLibrary::performChanges_completionHandler(ChangeBlock changeBlock, CompletionHandler completionHandler) {
    // The queued work holds the store and not the library, so the library may be destroyed before
    // the work runs.
    auto store = store_;
    store->queue()->async([store, changeBlock = std::move(changeBlock), completionHandler = std::move(completionHandler)] {
        // A change is work its callers may wait for (a quit waits for a photo's import).
        dispatch::WorkMeter::Scope working;
        auto finish = [&](const std::optional<Error>& error) {
            if (completionHandler) completionHandler(!error.has_value(), error);
        };
        // The status is read only after this call, so an answer the user gives in it already
        // counts for this change.
        foundation::DeviceProfile::requestPhotoLibraryAccess();
        if (auto denied = accessError(authorizationStatus())) {
            foundation::log("Photo library: a change was refused: " + denied->localizedDescription());
            return finish(denied);
        }

        // Shared, because a deletion's answer may come long after this queue item has returned,
        // and commit still needs the requests then.
        auto changes = std::make_shared<PendingChanges>();
        {
            PendingChangesScope scope(changes.get());
            if (changeBlock) changeBlock();
        }
        // An empty change block ends here too, as a success.
        if (changes->creations.empty() && changes->deletions.empty()) return finish(std::nullopt);

        // Writes what the block asked for, all or nothing, on the library's queue.
        auto commit = [store, changes, completionHandler](DeletionConfirmation answer) {
            auto finish = [&](const std::optional<Error>& error) {
                if (completionHandler) completionHandler(!error.has_value(), error);
            };
            switch (answer) {
            case DeletionConfirmation::Confirm:
                break;
            // A refusal ends the whole change, so creations asked for in the same block are not
            // made either.
            case DeletionConfirmation::Refuse:
                foundation::log("Photo library: the user did not allow the deletion");
                return finish(Error(kPhotosErrorDomain, kPhotosErrorUserCancelled,
                                    Dictionary{{foundation::kLocalizedDescriptionKey,
                                                "The user did not allow the photos to be deleted."}}));
            case DeletionConfirmation::Fail:
                foundation::log("Photo library: the deletion failed");
                return finish(Error(kPhotosErrorDomain, kPhotosErrorChangeNotSupported,
                                    Dictionary{{foundation::kLocalizedDescriptionKey, "The photos could not be deleted."}}));
            }
            std::vector<ImportItem> items;
            // All files are read before the store is called, so one unreadable file fails the
            // change with nothing written.
            if (auto error = collectImports(*changes, items)) return finish(error);
            if (!items.empty()) {
                std::vector<AssetRecord> added;
                if (auto error = store->importItems(items, &added)) return finish(error);
                // One record an item, in the requests' order.
                for (std::size_t i = 0; i < added.size() && i < changes->creations.size(); ++i) {
                    const auto& placeholder = changes->creations[i]->placeholderForCreatedAsset();
                    // Done before finish, so the placeholder has been given the store's identifier
                    // by the time the completion handler runs.
                    if (placeholder->localIdentifier() != added[i].localIdentifier) placeholder->standFor(added[i].localIdentifier);
                }
            }
            if (!changes->deletions.empty()) {
                if (auto error = store->deleteAssets(changes->deletions)) return finish(error);
            }
            finish(std::nullopt);
        };
        // Without deletions there is no question to ask, and the commit runs at once in this queue
        // item.
        if (changes->deletions.empty()) return commit(DeletionConfirmation::Confirm);
        // Deletions are confirmed by the user before anything is written. A question shown to the
        // user answers later, from another thread: the library's queue goes on meanwhile, and the
        // change is committed there once, with the first answer.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        askToDelete(changes->deletions.size(), [store, commit, answered](DeletionConfirmation answer) {
            // exchange returns the earlier value: false for the first answer, which goes on, and
            // true for later ones, which are dropped. Without it a second answer would commit the
            // change and call the completion handler again.
            if (answered->exchange(true)) return;
            // An answer given at once, as the policy's is, arrives on the library's queue and
            // commits before other queued work. One from another thread is sent back to the queue,
            // where the store's changes are made.
            if (dispatch::DispatchQueue::current() == store->queue()) commit(answer);
            else store->queue()->async([commit, answer] { commit(answer); });
        });
    });
}

void PhotoLibrary::setDeletionConfirmation(DeletionConfirmation policy) {
    std::lock_guard lock(gDeletionMutex);
    gDeletionPolicy = policy;
}

DeletionConfirmation PhotoLibrary::deletionConfirmation() {
    std::lock_guard lock(gDeletionMutex);
    // A policy set in code wins over the environment. Until one is set, the variable is read
    // afresh on each call.
    return gDeletionPolicy.value_or(policyFromEnvironment());
}

// An empty handler brings back the policy, as askToDelete tests for one.
void PhotoLibrary::setDeletionConfirmationHandler(DeletionQuestion handler) {
    std::lock_guard lock(gDeletionMutex);
    gDeletionHandler = std::move(handler);
}

void PhotoLibrary::registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer) {
    if (!observer) return;
    auto adapter = std::make_shared<ObserverAdapter>(observer);
    {
        std::lock_guard lock(mutex_);
        adapters_[observer.get()] = adapter;
    }
    // Called after mutex_ is released, so this lock is never held while the store does its own
    // work.
    store_->addObserver(adapter);
}

void PhotoLibrary::unregisterChangeObserver(const PhotoLibraryChangeObserver* observer) {
    std::shared_ptr<ObserverAdapter> adapter;
    {
        std::lock_guard lock(mutex_);
        auto it = adapters_.find(observer);
        if (it == adapters_.end()) return;
        // This copy keeps the adapter alive after the erase, so the plain pointer given to
        // removeObserver below is still valid.
        adapter = it->second;
        adapters_.erase(it);
    }
    store_->removeObserver(adapter.get());
}

}  // namespace platform::photos
