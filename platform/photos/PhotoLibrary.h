// platform::photos::PhotoLibrary: stands in for the newer photo framework's photo library
// (PHPhotoLibrary), over the folder library of PhotoStore.
// Reproduced: the authorisation status 0-3 from the device profile and the request for it
//   (the user's configured answer; the handler runs on a background queue); changes made in a
//   change block (asset creation and deletion requests, see AssetChangeRequest.h) and committed
//   together, all or nothing, after the block; the completion handler, called exactly once on
//   the library's serial queue (the change block runs there too, before it) with success and
//   the error; change observers told on the library's queue after each committed change,
//   whichever interface made it and for files changed in the folder by hand; the change details
//   of a fetch result (FetchResult.h).
// Deletions ask the user first, as the phone's dialog does; the answer is the confirmation
//   policy (setDeletionConfirmation, or SNAPORA_PHOTO_DELETE=confirm|refuse|fail): refused
//   fails the change with kPhotosErrorUserCancelled and changes nothing; fail makes the
//   deletion fail with kPhotosErrorChangeNotSupported, nothing changed either. In the window
//   (askInDialog) the question is the system's dialog; the library's queue goes on while the
//   user thinks, and the change is committed on it once the answer comes.
// Left out: edits of assets and albums.
// Blocks on the library's queue must not wait for another change of the library.
// Tests: tests/platform/photos/PhotoLibraryTest.cpp, PhotoChangeTest.cpp (deletions and their
//   question), tests/roads/GalleryRoads.cpp (the dialog in the window)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/LibrarySnapshot.h"
#include "platform/photos/PhotoStore.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::photos {

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The user's answer to the dialog that asks before photos are deleted.
enum class DeletionConfirmation { Confirm, Refuse, Fail };

// What one committed change did (the phone's change object).
class PhotoLibraryChange {
public:
    explicit PhotoLibraryChange(StoreChange change) : change_(std::move(change)) {}
    const std::vector<std::string>& insertedIdentifiers() const { return change_.inserted; }
    const std::vector<std::string>& removedIdentifiers() const { return change_.removed; }
    const std::vector<std::string>& changedIdentifiers() const { return change_.changed; }
    // The library after this change.
    const std::shared_ptr<const LibrarySnapshot>& snapshotAfterChanges() const { return change_.after; }

    // What this change did to a fetch result: nullptr when the result did not change (or was
    // not fetched from the library). Works for results of any age: the result is compared with
    // its fetch made again on the library after this change.
    template <class T>
    std::shared_ptr<FetchResultChangeDetails<T>> changeDetailsForFetchResult(
        const std::shared_ptr<FetchResult<T>>& fetchResult) const {
        if (!change_.after) return nullptr;
        return FetchResultChangeDetails<T>::make(fetchResult, *change_.after);
    }

private:
    StoreChange change_;
};

class PhotoLibraryChangeObserver {
public:
    virtual ~PhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const PhotoLibraryChange& change) = 0;
};

class PhotoLibrary : public foundation::Object {
public:
    using ChangeBlock = std::function<void()>;
    using CompletionHandler = std::function<void(bool success, const std::optional<foundation::Error>& error)>;

    // The library over PhotoStore::shared().
    static std::shared_ptr<PhotoLibrary> sharedPhotoLibrary();
    // Forgets the shared library and the shared store.
    static void resetForTesting();

    static AuthorizationStatus authorizationStatus();
    // Asks the user when undecided; the handler gets the status on a background queue.
    static void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

    explicit PhotoLibrary(std::shared_ptr<PhotoStore> store);

    // Runs the change block on the library's queue, commits what it asked for, then calls the
    // handler there. A change block that asks for nothing succeeds.
    void performChanges_completionHandler(ChangeBlock changeBlock, CompletionHandler completionHandler);

    // The answer to deletion dialogs; the handler, when set, is asked instead of the policy, on
    // the library's queue, with the number of photos and the call that takes the user's answer
    // (from any thread, at once or later; the first answer counts).
    using DeletionQuestion =
        std::function<void(std::size_t count, std::function<void(DeletionConfirmation)> answer)>;
    static void setDeletionConfirmation(DeletionConfirmation policy);
    static DeletionConfirmation deletionConfirmation();
    static void setDeletionConfirmationHandler(DeletionQuestion handler);
    // In a window: the system's question shows as a dialog ("Delete this photo?", Cancel and
    // Delete) and the photos are deleted only on Delete. An answer set in SNAPORA_PHOTO_DELETE
    // stays in force; without a window the policy answers.
    static void askInDialog();

    // Observers are held weakly and told on the library's queue.
    void registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer);
    void unregisterChangeObserver(const PhotoLibraryChangeObserver* observer);

    const std::shared_ptr<PhotoStore>& store() const { return store_; }
    // The serial queue where change blocks and completion handlers run.
    const std::shared_ptr<dispatch::DispatchQueue>& queue() const { return store_->queue(); }

private:
    class ObserverAdapter;

    std::shared_ptr<PhotoStore> store_;
    std::mutex mutex_;
    std::map<const PhotoLibraryChangeObserver*, std::shared_ptr<ObserverAdapter>> adapters_;
};

// The error for a library the user or a restriction keeps closed; nullopt when authorised.
std::optional<foundation::Error> accessError(AuthorizationStatus status);

}  // namespace platform::photos
