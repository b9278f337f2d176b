/*
 * Decides whether a picture or library photo can be used, prepares picker configurations, and
 * converts and loads photos held through either photo interface. Verdicts on whether a photo opens
 * are kept in one process-wide table: canOpenAsset decodes on the calling thread, judgeOpenAsset
 * on a global queue, and recordOpenAnswer adds what other image requests learned. The setup
 * methods change the configuration they are given and, where it carries one, the older picker's
 * configuration with it. The image loaders share the size rules of
 * fullscreenTargetSizeForPixelSize and fullResolutionLength.
 */
#include "gallery/SPXGalleryHelper.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility+AssetImage.h"
#include "foundation/SPXUtility.h"
#include "gallery/SPXAsset.h"
#include "gallery/SPXGalleryAssetsLayout.h"
#include "gallery/SPXGalleryImagePickerDelegate.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "gallery/legacy/KXConfig.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoStore.h"
#include "platform/ui/Screen.h"
#include "ui/SPXCustomAlertView.h"

using platform::photos::Asset;
using platform::photos::AssetsLibraryAsset;

namespace {

void showTooSmallAlert() {
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_animated(SPXLocalizedString("Less than 200px in width or height"), true);
}

// Points times scale, in portrait whichever way the device is held: 375 x 667 points at scale 2
// give 750 x 1334 pixels.
platform::graphics::Size screenPixelSize() {
    const auto bounds = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float scale = platform::ui::Screen::mainScreen()->scale();
    return {bounds.size.width * scale, bounds.size.height * scale};
}

}  // namespace

bool SPXGalleryHelper::checkSizeOfImage(const ImagePtr& image) {
    if (image) {
        const auto size = image->size();
        const float scale = image->scale();
        // The rule is about pixels, not points: a 150 x 300 point image at scale 2 counts as 300 x
        // 600. Both sides have to reach the minimum.
        if (size.width * scale >= kMinimumPixelSize && size.height * scale >= kMinimumPixelSize) return true;
    } else {
        platform::foundation::log("SPXGalleryHelper checkSizeOfImage: no image");
        // No picture at all is no small picture: the photo cannot be opened.
        showCannotBeOpenedAlert();
        return false;
    }
    // Off the main thread the alert is only queued, so false can be returned before the user sees
    // it.
    if (platform::dispatch::isMainThread()) {
        showTooSmallAlert();
    } else {
        platform::dispatch::DispatchQueue::main()->async(showTooSmallAlert);
    }
    return false;
}

void SPXGalleryHelper::showCannotBeOpenedAlert() {
    const auto show = [] {
        SPXCustomAlertView::init()->showMessage_animated(
            SPXGalleryLocaleManager::localizedStringForKey("gallery_photo_cannot_be_opened")
                .value_or("gallery_photo_cannot_be_opened"),
            true);
    };
    if (platform::dispatch::isMainThread()) {
        show();
    } else {
        platform::dispatch::DispatchQueue::main()->async(show);
    }
}

// A missing image alone proves nothing. It counts as unopenable only when the info carries an
// error and the request was not cancelled; a cancelled request gives false even if an error is
// there too.
bool SPXGalleryHelper::isCannotBeOpenedAnswer(const ImagePtr& image, const platform::foundation::Dictionary& info) {
    if (image) return false;
    const auto cancelled = info.find(platform::photos::kImageCancelledKey);
    if (cancelled != info.end() && cancelled->second.boolValue()) return false;
    return info.count(platform::photos::kImageErrorKey) > 0;
}

namespace {

// The library photo behind either interface's object; nullptr for anything else.
std::shared_ptr<Asset> photoOf(const SPXGalleryHelper::ObjectPtr& asset) {
    if (auto photo = std::dynamic_pointer_cast<Asset>(asset)) return photo;
    // An older-interface photo is the same file of the same library: judged through its record.
    if (auto al = std::dynamic_pointer_cast<AssetsLibraryAsset>(asset)) return std::make_shared<Asset>(al->record());
    return nullptr;
}

// One file as it is now: a file replaced under the same identifier is another key.
std::string verdictKey(const Asset& photo) {
    // A photo without a modification date counts as 0. The line breaks keep neighbouring fields
    // apart: without them "a1" with "2" and "a" with "12" would make the same key.
    const auto& record = photo.record();
    const double modified = record.modificationDate ? record.modificationDate->timeIntervalSinceReferenceDate() : 0.0;
    return record.localIdentifier + '\n' + record.relativePath + '\n' + std::to_string(record.fileSize) + '\n' +
           std::to_string(modified);
}

// The mutex guards all the other fields. A key present in waiting means that its decode is under
// way, even when its list is empty.
struct Verdicts {
    std::mutex mutex;
    std::map<std::string, bool> known;
    std::map<std::string, std::vector<std::function<void(bool)>>> waiting;
    std::function<bool(const SPXGalleryHelper::ObjectPtr&)> decoderForTesting;
};

Verdicts& verdicts() {
    static Verdicts* made = new Verdicts;  // outlives every queue that may still answer
    return *made;
}

// Takes the lock itself, so a caller must not hold it. A later verdict replaces an earlier one for
// the same key.
void remember(const std::string& key, bool openable) {
    auto& v = verdicts();
    std::lock_guard lock(v.mutex);
    v.known[key] = openable;
}

// The decode itself: the grid's thumbnail size, the fast format, on the calling thread.
bool decodesAtThumbnailSize(const Asset& photo) {
    // The grid may not have a thumbnail size yet; the minimum size then stands in, so that the
    // request does not ask for an empty picture.
    auto target = SPXGalleryAssetsLayout::thumbnailPixelSize();
    if (target.width <= 0 || target.height <= 0)
        target = {SPXGalleryHelper::kMinimumPixelSize, SPXGalleryHelper::kMinimumPixelSize};
    platform::photos::ImageRequestOptions options;
    // The handler writes to a local variable by reference and the result is read right after the
    // call, so the request has to be answered before it returns.
    options.synchronous = true;
    options.deliveryMode = platform::photos::ImageRequestOptionsDeliveryMode::FastFormat;
    // Starts as true so that a request whose handler is never called counts as not openable. An
    // answer with neither image nor error, or a cancelled one, sets it to false.
    bool unopenable = true;
    platform::photos::ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        photo, target, platform::photos::ImageContentMode::AspectFill, options,
        [&unopenable](const SPXGalleryHelper::ImagePtr& image, const platform::foundation::Dictionary& info) {
            unopenable = SPXGalleryHelper::isCannotBeOpenedAnswer(image, info);
        });
    return !unopenable;
}

void logRefused(const Asset& photo) {
    platform::foundation::log("SPXGalleryHelper: a photo that cannot be opened was refused: " + photo.localIdentifier());
}

}  // namespace

// Blocks for a decode when no verdict is known, without holding the lock meanwhile. Two threads
// may therefore decode the same photo at once; the later result is the one kept. A refusal is
// logged on every call, also when it comes from the table.
bool SPXGalleryHelper::canOpenAsset(const ObjectPtr& asset) {
    auto photo = photoOf(asset);
    if (!photo) return false;
    bool openable = false;
    if (auto known = knownOpenVerdict(asset)) {
        openable = *known;
    } else {
        openable = decodesAtThumbnailSize(*photo);
        remember(verdictKey(*photo), openable);
    }
    if (!openable) logRefused(*photo);
    return openable;
}

// Three outcomes: a stored verdict, nullopt for a photo not judged yet, and plain false for null
// or an object that is no library photo. Never starts a decode.
std::optional<bool> SPXGalleryHelper::knownOpenVerdict(const ObjectPtr& asset) {
    auto photo = photoOf(asset);
    if (!photo) return false;
    auto& v = verdicts();
    std::lock_guard lock(v.mutex);
    const auto it = v.known.find(verdictKey(*photo));
    if (it == v.known.end()) return std::nullopt;
    return it->second;
}

void SPXGalleryHelper::recordOpenAnswer(const ObjectPtr& asset, const ImagePtr& image,
                                        const platform::foundation::Dictionary& info) {
    auto photo = photoOf(asset);
    if (!photo) return;
    // A quick first image says nothing of the final decode, and a cancelled request nothing at all.
    const auto degraded = info.find(platform::photos::kImageResultIsDegradedKey);
    if (degraded != info.end() && degraded->second.boolValue()) return;
    // An image proves that the photo opens, an error that it does not. An answer with neither
    // leaves the table as it was, so a later call can still decode.
    if (image) {
        remember(verdictKey(*photo), true);
    } else if (isCannotBeOpenedAnswer(image, info)) {
        remember(verdictKey(*photo), false);
    }
}

// A returned value is the whole answer, and completion is then not called. With nullopt the
// completion runs later on the main queue. Callers have to handle both ways.
std::optional<bool> SPXGalleryHelper::judgeOpenAsset(const ObjectPtr& asset, std::function<void(bool openable)> completion) {
    auto photo = photoOf(asset);
    if (!photo) return false;
    const std::string key = verdictKey(*photo);
    std::function<bool(const ObjectPtr&)> decoder;
    {
        auto& v = verdicts();
        std::lock_guard lock(v.mutex);
        if (const auto it = v.known.find(key); it != v.known.end()) return it->second;
        // Has to be read before the next line: operator[] creates the entry, and that entry is
        // what marks the decode as started.
        const bool inFlight = v.waiting.count(key) > 0;
        auto& waiters = v.waiting[key];
        // Without a completion the entry still exists, so the decode runs and its verdict is
        // remembered for later calls.
        if (completion) waiters.push_back(std::move(completion));
        // A second caller for the same key only joins the list; one decode answers them all.
        if (inFlight) return std::nullopt;
        // Copied under the lock, so the queued block does not read the shared field while
        // setOpenDecoderForTesting may be changing it.
        decoder = v.decoderForTesting;
    }
    platform::dispatch::DispatchQueue::global(platform::dispatch::Priority::High)->async([asset, photo, key, decoder] {
        const bool openable = decoder ? decoder(asset) : decodesAtThumbnailSize(*photo);
        std::vector<std::function<void(bool)>> waiters;
        {
            auto& v = verdicts();
            std::lock_guard lock(v.mutex);
            // Storing the verdict and removing the waiting entry under one lock leaves no gap: a
            // call made in between would find neither and start a second decode.
            v.known[key] = openable;
            if (auto it = v.waiting.find(key); it != v.waiting.end()) {
                waiters = std::move(it->second);
                v.waiting.erase(it);
            }
        }
        // The waiters run after the lock is released, so they can call back into the verdict
        // methods without blocking on it.
        platform::dispatch::DispatchQueue::main()->async([waiters = std::move(waiters), openable] {
            for (const auto& waiter : waiters) waiter(openable);
        });
    });
    return std::nullopt;
}

// Clears only finished verdicts. Decodes under way keep their waiters, answer them, and put their
// verdict back in the table.
void SPXGalleryHelper::forgetOpenVerdicts() {
    auto& v = verdicts();
    std::lock_guard lock(v.mutex);
    v.known.clear();
}

// Used by judgeOpenAsset only; canOpenAsset always runs the real decode. An empty function brings
// the real decode back, and a decode already queued keeps the decoder it copied.
void SPXGalleryHelper::setOpenDecoderForTesting(std::function<bool(const ObjectPtr&)> decoder) {
    auto& v = verdicts();
    std::lock_guard lock(v.mutex);
    v.decoderForTesting = std::move(decoder);
}

bool SPXGalleryHelper::isExceedLimitRatio(const ImagePtr& image) {
    if (!image) return false;
    const auto size = image->size();
    if (size.width <= 0 || size.height <= 0) return false;
    // Width over height, so 3000 x 1000 gives 3.0 and 1000 x 3000 about 0.33. A ratio exactly on a
    // limit passes; a missing or empty image was already let through above.
    const double ratio = static_cast<double>(size.width) / size.height;
    return ratio > kMaximumRatio || ratio < kMinimumRatio;
}

// ---- Configurations ----

std::shared_ptr<SPXGalleryConfig> SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(
    const std::shared_ptr<platform::ui::ViewController>& parent,
    const std::shared_ptr<SPXGalleryControllerDelegate>& delegate, bool hiddenStatusBar) {
    // The cast gives null when the delegate does not also implement SPXGalleryImagePickerDelegate.
    auto config = SPXGalleryConfig::commonConfigWithParentViewController_imagePickerDelegate(
        parent, std::dynamic_pointer_cast<SPXGalleryImagePickerDelegate>(delegate));
    config->setIsStatusBarHiddenAlways(hiddenStatusBar);
    if (!SPXUtility::isOSVersionOverIOS8()) {
        // Below iOS 8 the older picker runs: one photo, pushed viewer, the camera skin's bundle,
        // the sort option, portrait only. The door becomes its delegate at launch.
        auto legacy = KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate(parent, {});
        legacy->setImageEndPresentStyle(1);
        legacy->setBundleName("VomoGallery_CameraSkin.bundle");
        legacy->setUsingSortOption(true);
        legacy->toNotSupportRotationConfig();
        legacy->setIsStatusBarHiddenAlways(hiddenStatusBar);
        config->setLegacyConfig(std::move(legacy));
    }
    return config;
}

std::shared_ptr<SPXGalleryConfig> SPXGalleryHelper::setupCollageConfig(std::shared_ptr<SPXGalleryConfig> config) {
    return setupCollageConfig_withMaxSelectCount(std::move(config), SPXGalleryConfig::kUnlimited);
}

std::shared_ptr<SPXGalleryConfig> SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(
    std::shared_ptr<SPXGalleryConfig> config, std::uint32_t count) {
    if (!config) return config;
    // The unlimited count means single selection here, not a selection without end:
    // setupCollageConfig passes it and so turns multi-select off, while any other count turns it
    // on.
    config->setCanMultiSelect(count != SPXGalleryConfig::kUnlimited);
    config->setMaxSelectCount(count);
    if (const auto& legacy = config->legacyConfig()) {
        legacy->setCanMultiSelect(count != SPXGalleryConfig::kUnlimited);
        legacy->setMaxSelectCount(count);
        if (legacy->canMultiSelect()) {
            // The replacements are given as plain strings that the compiler cannot check, so
            // renaming one of these classes means changing it here too. The two menu bars are
            // replaced only for multi-select.
            legacy->setOverridenClassDictionary(KXConfig::ClassDictionary{{"KXAssetsLibrary", "SPXAssetsLibrary"},
                                                                          {"KXMenuBarView", "SPXMenuBarView"},
                                                                          {"KXEndMenuBarView", "SPXEndMenuBarView"}});
        } else {
            legacy->setOverridenClassDictionary(KXConfig::ClassDictionary{{"KXAssetsLibrary", "SPXAssetsLibrary"}});
        }
    }
    return config;
}

// Like the other setup methods, it returns the same object it was given, changed in place, and
// passes null through.
std::shared_ptr<SPXGalleryConfig> SPXGalleryHelper::setupCropToStampConfig(std::shared_ptr<SPXGalleryConfig> config) {
    if (!config) return config;
    config->setHasStampHistory(true);
    if (const auto& legacy = config->legacyConfig()) {
        legacy->setHasStampHistory(true);
        legacy->setOverridenClassDictionary(KXConfig::ClassDictionary{{"KXMenuBarView", "SPXPhotoStampMenuBarView"}});
    }
    return config;
}

std::shared_ptr<SPXGalleryConfig> SPXGalleryHelper::setupSkipCropConfig(std::shared_ptr<SPXGalleryConfig> config) {
    if (!config) return config;
    config->setSkipCrop(true);
    if (const auto& legacy = config->legacyConfig()) legacy->setSkipCrop(true);
    return config;
}

// ---- Conversions ----

std::optional<platform::foundation::URL> SPXGalleryHelper::ALAssetURLFromAsset(const ObjectPtr& asset) {
    if (auto al = std::dynamic_pointer_cast<AssetsLibraryAsset>(asset)) return al->assetURL();
    if (auto ph = std::dynamic_pointer_cast<Asset>(asset)) {
        const std::string& identifier = ph->localIdentifier();
        // Keeps what stands before the first slash: "ABC/L0/001" becomes "ABC". Without a slash
        // find returns npos and substr keeps the whole identifier.
        const std::string shortId = identifier.substr(0, identifier.find('/'));
        char buffer[512];
        // kAssetURLFormat has to take exactly one string argument. The buffer bounds the result to
        // 511 characters.
        std::snprintf(buffer, sizeof buffer, kAssetURLFormat, shortId.c_str());
        return platform::foundation::URL::URLWithString(buffer);
    }
    return std::nullopt;
}

std::shared_ptr<Asset> SPXGalleryHelper::PHAssetFromAsset(const ObjectPtr& asset) {
    if (auto ph = std::dynamic_pointer_cast<Asset>(asset)) return ph;
    if (auto al = std::dynamic_pointer_cast<AssetsLibraryAsset>(asset)) {
        const auto options = SPXAsset::defaultFetchOptions();
        auto result = Asset::fetchAssetsWithALAssetURLs_options({al->assetURL()}, &options);
        // The URL may match no photo, so callers have to expect nullptr even for a valid
        // older-interface asset.
        return result ? result->firstObject() : nullptr;
    }
    return nullptr;
}

void SPXGalleryHelper::getALAssetFromAsset_resultBlock(const ObjectPtr& asset, std::function<void(ALAssetPtr)> resultBlock) {
    // A null result stands for every failure. For an older-interface asset, or when no URL can be
    // made, the block runs before this method returns; otherwise the library's answer calls it.
    if (!resultBlock) return;
    if (auto al = std::dynamic_pointer_cast<AssetsLibraryAsset>(asset)) {
        resultBlock(al);
        return;
    }
    auto url = std::dynamic_pointer_cast<Asset>(asset) ? ALAssetURLFromAsset(asset) : std::nullopt;
    if (!url) {
        resultBlock(nullptr);
        return;
    }
    auto library = std::make_shared<platform::photos::AssetsLibrary>();
    // Both handlers need the one callback, so it is shared rather than moved into either. They
    // also hold the library, which keeps it alive until it has answered.
    auto block = std::make_shared<std::function<void(ALAssetPtr)>>(std::move(resultBlock));
    library->assetForURL_resultBlock_failureBlock(
        *url, [block, library](ALAssetPtr found) { (*block)(std::move(found)); },
        [block, library](const platform::foundation::Error&) { (*block)(nullptr); });
}

SPXGalleryHelper::ALAssetPtr SPXGalleryHelper::ALAssetFromAsset_withAssetsLibrary(
    const ObjectPtr& asset, const std::shared_ptr<platform::photos::AssetsLibrary>& library) {
    if (auto al = std::dynamic_pointer_cast<AssetsLibraryAsset>(asset)) return al;
    if (!std::dynamic_pointer_cast<Asset>(asset) || !library) return nullptr;
    auto url = ALAssetURLFromAsset(asset);
    if (!url) return nullptr;
    // The library answers on its own queue: waiting there could never end.
    if (platform::dispatch::DispatchQueue::current() == library->store()->queue()) return nullptr;
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        ALAssetPtr found;
    };
    // Shared with the answer handler because the library may still answer after the timeout, when
    // this call's stack frame is gone.
    auto wait = std::make_shared<Wait>();
    auto answer = [wait](ALAssetPtr found) {
        std::lock_guard lock(wait->mutex);
        wait->found = std::move(found);
        wait->answered = true;
        wait->done.notify_all();
    };
    library->assetForURL_resultBlock_failureBlock(*url, answer,
                                                  [answer](const platform::foundation::Error&) { answer(nullptr); });
    // Locked only after the request was made: an answer given at once on this thread would
    // otherwise block on the mutex.
    std::unique_lock lock(wait->mutex);
    // The predicate covers an answer that came before the wait began, and wake-ups without an
    // answer. The wait releases the lock, which lets the handler store its result.
    if (!wait->done.wait_for(lock, std::chrono::duration<double>(kLookupTimeout), [&] { return wait->answered; })) {
        platform::foundation::log("SPXGalleryHelper: the assets library did not answer in time");
        return nullptr;
    }
    return wait->found;
}

// ---- Images ----

platform::graphics::Size SPXGalleryHelper::fullscreenTargetSizeForPixelSize(int width, int height) {
    const auto screen = screenPixelSize();
    if (width <= 0 || height <= 0) return screen;
    const double w = width, h = height;
    // The 1.0 keeps small photos from being enlarged. On a 750 x 1334 screen a 4000 x 3000 photo
    // gets 0.1875 and becomes 750 x 563.
    const double fit = std::min({screen.width / w, screen.height / h, 1.0});
    double scale = fit;
    if (std::min(w, h) * fit < kMinimumPixelSize) {
        // Fitted into the portrait screen a panorama would fall under the size rule though the
        // photo is well above it: its short side is kept at the screen's short side (or its own
        // when that is smaller), within the pixels of a full-resolution square picture.
        const double keep = std::min(1.0, std::min(screen.width, screen.height) / std::min(w, h));
        const double budget = static_cast<double>(fullResolutionLength()) * fullResolutionLength();
        // On a 750 x 1334 screen a 10000 x 2000 panorama would fit at 750 x 150. keep is 0.375;
        // with a length of 2560 the budget allows about 0.572, so the result is 3750 x 750. With
        // 1280 it allows only about 0.286, giving 2862 x 572. The max with fit means the budget
        // never makes the picture smaller than the plain fit.
        scale = std::max(fit, std::min(keep, std::sqrt(budget / (w * h))));
    }
    return {static_cast<float>(std::round(w * scale)), static_cast<float>(std::round(h * scale))};
}

SPXGalleryHelper::ImagePtr SPXGalleryHelper::fullscreenImageFromAsset(const ObjectPtr& asset) {
    const auto request = [](const Asset& photo) {
        // Filled by the handler through a reference and returned at once, so the request options
        // have to make the manager answer before the call returns.
        ImagePtr result;
        platform::photos::ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
            photo, fullscreenTargetSizeForPixelSize(photo.pixelWidth(), photo.pixelHeight()),
            platform::photos::ImageContentMode::AspectFit, SPXAsset::defaultImageRequestOptions(),
            [&result](ImagePtr image, const platform::foundation::Dictionary&) { result = std::move(image); });
        return result;
    };
    if (auto ph = std::dynamic_pointer_cast<Asset>(asset)) return request(*ph);
    if (auto al = std::dynamic_pointer_cast<AssetsLibraryAsset>(asset)) {
        const auto& record = al->record();
        const auto screen = screenPixelSize();
        // The max with 1 avoids a division by zero for a record without a size. A photo whose own
        // short side is under the minimum does not take the panorama path below, since keeping
        // that side could not lift it to the minimum.
        const double fit = std::min({screen.width / std::max(1, record.pixelWidth()),
                                     screen.height / std::max(1, record.pixelHeight()), 1.0f});
        // The library's own full-screen bitmap is fitted into the screen: a panorama is read
        // through the image manager instead, at the size that keeps its short side.
        if (std::min(record.pixelWidth(), record.pixelHeight()) * fit < kMinimumPixelSize &&
            std::min(record.pixelWidth(), record.pixelHeight()) >= kMinimumPixelSize) {
            // When the image manager gives nothing, the library's own bitmap is still tried below.
            if (auto image = request(Asset(record))) return image;
        }
        auto representation = al->defaultRepresentation();
        auto bitmap = representation ? representation->fullScreenImage() : nullptr;
        return bitmap ? platform::graphics::Image::imageWithCGImage(bitmap) : nullptr;
    }
    return nullptr;
}

// Also squared as the pixel budget for panoramas, so changing a length here changes the size of
// full-screen pictures too.
float SPXGalleryHelper::fullResolutionLength() { return SPXUtility::isAvailableCropImage2560Size() ? 2560.0f : 1280.0f; }

void SPXGalleryHelper::fullResolutionImageFromAsset_progressHandler_completionBlock(const ObjectPtr& asset,
                                                                                   Progress progress,
                                                                                   Completion completion) {
    // Without a completion nothing is loaded and no progress is reported.
    if (!completion) return;
    if (auto ph = std::dynamic_pointer_cast<Asset>(asset)) {
        const float length = fullResolutionLength();
        auto options = SPXAsset::defaultImageRequestOptions();
        if (progress) progress(0.0);
        // The handler fills these locals by reference and they are read right after the request,
        // which therefore has to be answered before it returns.
        ImagePtr result;
        platform::foundation::Dictionary resultInfo;
        platform::photos::ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
            *ph, {length, length}, platform::photos::ImageContentMode::AspectFit, options,
            [&](ImagePtr image, const platform::foundation::Dictionary& info) {
                result = std::move(image);
                resultInfo = info;
            });
        if (result) {
            auto it = resultInfo.find(platform::photos::kImageFileOrientationKey);
            if (it != resultInfo.end() && it->second.isInteger() && result->CGImage()) {
                // Wraps the same bitmap again with the orientation from the file and the screen's
                // scale; the pixels are not redrawn. Without an integer orientation in the info
                // the image stays as delivered.
                result = platform::graphics::Image::imageWithCGImage(
                    result->CGImage(), platform::ui::Screen::mainScreen()->scale(),
                    static_cast<platform::graphics::ImageOrientation>(it->second.integerValue()));
            }
        }
        // Reported even when no image came, so progress 1.0 is no sign of success; the image
        // passed to the completion is. Older-interface assets report no progress at all.
        if (progress) progress(1.0);
        completion(result, resultInfo);
        return;
    }
    if (auto al = std::dynamic_pointer_cast<AssetsLibraryAsset>(asset)) {
        auto representation = al->defaultRepresentation();
        platform::foundation::Dictionary info;
        ImagePtr image;
        if (representation) {
            // The type is added only when it is known, so the completion has to allow for an info
            // without this key.
            if (!representation->UTI().empty()) info[platform::photos::kImageFileUTIKey] = representation->UTI();
            if (auto bitmap = representation->fullResolutionImage())
                image = platform::graphics::Image::imageWithCGImage(bitmap, platform::ui::Screen::mainScreen()->scale(),
                                                                    representation->orientation());
        }
        completion(image, info);
        return;
    }
    // Null or an object of another class still gets its completion, with no image and an empty
    // info, so a caller waiting for it is not left hanging.
    completion(nullptr, {});
}
