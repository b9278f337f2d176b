// SPXAssetWriter: puts one finished photo (encoded image data and a metadata dictionary) into the
// device's photo library and reports the new item's identifier. The camera and the editor each
// keep one, made with assetWriterWitDelegate, which picks the kind for the running system:
// SPXPHAssetWriter (the newer photo framework, OS 8 and later) or SPXALAssetWriter (the older
// assets library). The base class itself saves nothing.
//
// The rule callers rely on: for every save of a concrete writer, the completion (when given) is
// called exactly once, on the photo library's serial queue, with the identifier or the error.
// Several saves may be in flight at once; the writer keeps no state between them. The delegate is
// held weakly; a writer dropped while a save is in flight tells no delegate, but the completion
// still runs.
// Photos on their way: every save of a concrete writer holds a pending photo from its call until
// its completion has run (or would have, when none was given), and a caller may hold one from
// earlier (the camera, from the shutter). The app's quit waits until none is pending, so a photo
// the person asked for is in the library or kept when the process ends: for as long as the photos
// move, however slowly (each step of their way holds a platform::dispatch::WorkMeter scope while
// it works), and only a wait in which none of them moved for the stall limit ends early. A
// pending photo may carry a keepable input (setKeepableInput): what keeps it for the next start
// when such a wait gave up. The quit then runs keepStalledPhotos, so a stalled photo is kept as a
// refused save's photo is, in the staging folder that importKeptPhotos takes into the library at
// the next start. A concrete save carries its own once its file is staged (the staged file
// itself); the camera's shot carries one from its finished image until the writer has it. A photo
// without one (a still not yet through the filter chain) has nothing to keep and is lost.
// Tests: tests/foundation/SPXAssetWriterTest.cpp
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class SPXAssetWriter;

// SPXAssetWriterDelegate: told the identifier of each saved photo, once per save, before the
// save's completion runs, on the photo library's queue. The identifier is nullopt when the
// older library failed.
class SPXAssetWriterDelegate {
public:
    virtual ~SPXAssetWriterDelegate() = default;
    virtual void assetWriter_didAcquireAssetIdentifier(const std::shared_ptr<SPXAssetWriter>& writer,
                                                       const std::optional<std::string>& identifier) = 0;
};

class SPXAssetWriter : public platform::foundation::Object {
public:
    using Data = platform::foundation::Data;
    using Dictionary = platform::foundation::Dictionary;
    using Error = platform::foundation::Error;
    using Completion =
        std::function<void(const std::optional<std::string>& identifier, const std::optional<Error>& error)>;

    // In the user information of a save's error: true when the writer kept the photo, which
    // importKeptPhotos puts into the library later. Absent otherwise (nothing was kept).
    static constexpr const char* kPhotoKeptKey = "SPXAssetWriterPhotoKept";
    // Beside kPhotoKeptKey: the path of the kept file, for withdrawKeptPhoto.
    static constexpr const char* kKeptPhotoPathKey = "SPXAssetWriterKeptPhotoPath";

    // A photo on its way, pending until the last copy of the hold is gone (any thread).
    using PendingHold = std::shared_ptr<void>;
    static PendingHold holdPendingPhoto();
    static std::size_t pendingPhotoCount();
    // Main thread: serves the main loop until no photo is pending, or until the photos' work (the
    // WorkMeter's reading) has not moved for `stallLimit` seconds of real time; answers whether
    // none is pending. A photo still moving is waited for, however long it takes.
    static bool waitForPendingPhotos(double stallLimit);
    // Any thread: the function that keeps the held photo for the next start and answers whether
    // it did; nullptr clears it. The entry goes with the hold's last copy, so the function must
    // not hold the hold itself. Only holds of holdPendingPhoto take one.
    static void setKeepableInput(const PendingHold& hold, std::function<bool()> keep);
    // Any thread: the held photo goes on as another pending photo from now (the writer's own save
    // has it, with its own keepable input): a quit that gives up neither keeps it through this hold
    // nor counts it twice.
    static void setHandedOver(const PendingHold& hold);
    // The photos a quit gave up on: kept for the next start, and those with nothing kept.
    struct StalledPhotos {
        std::size_t kept = 0;
        std::size_t notKept = 0;
    };
    // Main thread, at a quit whose wait gave up: runs every still-pending photo's keep function
    // once, oldest photo first, and counts the photos (a handed-over hold is not one of its own).
    static StalledPhotos keepStalledPhotos();
    // Keeps the photo (encoded with the metadata as a save would) as a kept file of the staging
    // folder, flushed to the disk, for the next importKeptPhotos. Answers whether it is kept; the
    // older library (below OS 8) has no such place and keeps nothing.
    static bool keepPhotoForNextStart(const Data& photoData, const std::optional<Dictionary>& metaData);

    // A new writer of the kind for the system's version (isOSVersionOverIOS8), delegate set.
    static std::shared_ptr<SPXAssetWriter> assetWriterWitDelegate(const std::shared_ptr<SPXAssetWriterDelegate>& delegate);

    // Saves asynchronously and returns at once. photoKey is the caller's and is not used; a
    // nil metadata dictionary saves the data's own properties.
    virtual void savePhotoData_metaData_photoKey_completion(const Data& photoData,
                                                            const std::optional<Dictionary>& metaData,
                                                            const std::optional<std::string>& photoKey,
                                                            Completion completion);

    // Tries again to put into the library the photos that earlier saves had to keep (the
    // library refused them, say, its folder read-only), oldest first; each one taken leaves the
    // keeping place. The completion (may be nil) gets how many were taken, on the library's queue,
    // or at once when nothing is kept. The base class and the older library keep nothing: 0.
    virtual void importKeptPhotos(std::function<void(std::size_t imported)> completion);

    // Takes back a photo that a save had to keep (kKeptPhotoPathKey of its error), so that the
    // next save, a newer version of the same photo, replaces it: no import offers it any more, and
    // it goes once that save has staged its own photo (a failure before that keeps it again).
    // Refused while an import is handing it to the library. Answers whether it is taken back (also
    // when it was imported already). The base class and the older library keep nothing: true.
    virtual bool withdrawKeptPhoto(const std::string& path);

    std::shared_ptr<SPXAssetWriterDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<SPXAssetWriterDelegate>& delegate);

protected:
    // The completion a save hands on: it holds a pending photo (the given hold, or a new one)
    // from now until it has run (the given completion, which may be nil, called once inside it)
    // or is dropped unrun. Its run clears the hold's keepable input.
    static Completion holdingPendingPhoto(Completion completion, PendingHold hold = nullptr);
    // Sends the identifier to the delegate of the writer behind weakWriter, if both still live.
    static void tellDelegate(const std::weak_ptr<platform::foundation::Object>& weakWriter,
                             const std::optional<std::string>& identifier);

private:
    mutable std::mutex mutex_;
    std::weak_ptr<SPXAssetWriterDelegate> delegate_;
};
