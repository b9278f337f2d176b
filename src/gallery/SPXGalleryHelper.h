// SPXGalleryHelper: the picker configurations every caller builds, the conversions between the
// two photo-library interfaces, the picked photo's image loading, and the checks every photo
// road makes before a picked photo lands.
// - checkSizeOfImage: YES when the image is at least kMinimumPixelSize pixels wide and high
//   (points times scale); otherwise a custom alert with the localised "Less than 200px in width
//   or height" (shown on the main thread) and NO. A nil image (a photo that cannot be decoded)
//   answers NO with one log line and the alert of showCannotBeOpenedAlert instead.
// - showCannotBeOpenedAlert: a custom alert saying the photo cannot be opened, in the gallery's
//   words, on the main thread (at once when called there).
// - isCannotBeOpenedAnswer: the one judgement of an image request's final answer that the photo's
//   picture cannot be decoded (no image, with the image manager's error; a cancelled request is
//   no such answer). The grid marks its cell by it, the viewer its page, and canOpenAsset uses it.
// - canOpenAsset: the judgement of a library photo (either interface, as an object): the verdict
//   already known for it, else a decode at the grid's thumbnail size on the calling thread judged
//   as the grid does, so that every place a photo can be chosen refuses what the grid marks as
//   unopenable. NO for no asset.
// - Verdicts are kept per photo file (its identifier, path, size and modification date, so a
//   replaced file is judged again): every final answer the grid's thumbnails and the viewer's
//   pictures get is recorded (recordOpenAnswer), and so is every decode of canOpenAsset.
// - judgeOpenAsset: the verdict at once when known (the completion is not called); otherwise
//   nullopt, and the photo is decoded at the thumbnail size on a background queue (one decode
//   however often it is asked for meanwhile); each completion then runs on the main queue with
//   the verdict. A pick never waits for a decode on the main thread.
// - isExceedLimitRatio: the width-to-height ratio is above 16:9 or below 9:16; NO for a nil or
//   empty image.
// - Assets are the newer interface's platform::photos::Asset or the older interface's
//   AssetsLibraryAsset, passed as objects; anything else answers nil.
// - ALAssetFromAsset_withAssetsLibrary never waits on the library's own queue and waits at most
//   kLookupTimeout seconds elsewhere; then it answers nil.
// Tests: tests/gallery/SPXGalleryHelperTest.cpp, tests/gallery/SPXGalleryMediaInfoTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "gallery/SPXGalleryConfig.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/photos/Asset.h"

class SPXGalleryControllerDelegate;

class SPXGalleryHelper {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ObjectPtr = std::shared_ptr<platform::foundation::Object>;
    using Progress = SPXGalleryMediaInfo::Progress;
    using Completion = SPXGalleryMediaInfo::Completion;
    using ALAssetPtr = std::shared_ptr<platform::photos::AssetsLibraryAsset>;

    static constexpr float kMinimumPixelSize = 200.0f;
    static constexpr double kMaximumRatio = 16.0 / 9.0;
    static constexpr double kMinimumRatio = 9.0 / 16.0;
    static constexpr double kLookupTimeout = 2.0;
    static constexpr const char* kAssetURLFormat = "assets-library://asset/asset.JPG?id=%s&ext=JPG";

    SPXGalleryHelper() = delete;

    static bool checkSizeOfImage(const ImagePtr& image);
    static void showCannotBeOpenedAlert();
    static bool isCannotBeOpenedAnswer(const ImagePtr& image, const platform::foundation::Dictionary& info);
    static bool canOpenAsset(const ObjectPtr& asset);
    static std::optional<bool> knownOpenVerdict(const ObjectPtr& asset);
    static void recordOpenAnswer(const ObjectPtr& asset, const ImagePtr& image,
                                 const platform::foundation::Dictionary& info);
    static std::optional<bool> judgeOpenAsset(const ObjectPtr& asset, std::function<void(bool openable)> completion);
    // Forgets every verdict (tests, and a library that was replaced).
    static void forgetOpenVerdicts();
    // Tests hold the background judgement back: the decoder runs on the background queue in place
    // of the thumbnail decode; nullptr restores the decode.
    static void setOpenDecoderForTesting(std::function<bool(const ObjectPtr&)> decoder);
    static bool isExceedLimitRatio(const ImagePtr& image);

    // ---- Configurations ----
    // A single-pick configuration presented over parent; the delegate is kept when it is an
    // image-picker delegate (the door replaces it at launch anyway).
    static std::shared_ptr<SPXGalleryConfig> createConfigWithParentViewController_delegate_withHiddenStatusBar(
        const std::shared_ptr<platform::ui::ViewController>& parent,
        const std::shared_ptr<SPXGalleryControllerDelegate>& delegate, bool hiddenStatusBar);
    // The collage's one-photo pick (no multi-select, no limit).
    static std::shared_ptr<SPXGalleryConfig> setupCollageConfig(std::shared_ptr<SPXGalleryConfig> config);
    static std::shared_ptr<SPXGalleryConfig> setupCollageConfig_withMaxSelectCount(std::shared_ptr<SPXGalleryConfig> config,
                                                                                  std::uint32_t count);
    static std::shared_ptr<SPXGalleryConfig> setupCropToStampConfig(std::shared_ptr<SPXGalleryConfig> config);
    static std::shared_ptr<SPXGalleryConfig> setupSkipCropConfig(std::shared_ptr<SPXGalleryConfig> config);

    // ---- Conversions between the two interfaces ----
    static std::optional<platform::foundation::URL> ALAssetURLFromAsset(const ObjectPtr& asset);
    static std::shared_ptr<platform::photos::Asset> PHAssetFromAsset(const ObjectPtr& asset);
    static void getALAssetFromAsset_resultBlock(const ObjectPtr& asset, std::function<void(ALAssetPtr)> resultBlock);
    static ALAssetPtr ALAssetFromAsset_withAssetsLibrary(const ObjectPtr& asset,
                                                         const std::shared_ptr<platform::photos::AssetsLibrary>& library);

    // ---- Images ----
    // Screen-sized (portrait screen in pixels, aspect fit); nil for no asset. A photo that the
    // fit would take under the size rule's minimum though it is above it (a panorama) keeps its
    // short side at the screen's short side, or its own when smaller, within the pixels of a
    // full-resolution square picture: the size rule then judges what the photo is (up to a
    // ratio of about 160:1).
    static ImagePtr fullscreenImageFromAsset(const ObjectPtr& asset);
    // The pixel target of that picture for a photo of this shown size.
    static platform::graphics::Size fullscreenTargetSizeForPixelSize(int width, int height);
    // 2560 (1280 on a low-end device) on the longer side; the completion runs before the call
    // returns.
    static void fullResolutionImageFromAsset_progressHandler_completionBlock(const ObjectPtr& asset, Progress progress,
                                                                              Completion completion);
    static float fullResolutionLength();
};
