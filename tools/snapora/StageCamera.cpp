// Tour stage "camera": the camera screen on the synthetic camera. Checked: the first-launch intro is
// swiped through; live frames reach the
// preview (camera-synthetic.png); the more menu with the flash at the torch (camera-more.png); grid and level (camera-grid-level.png); the five-second timer at
// "3" (camera-timer.png); zoom x2.0 (camera-zoom.png); the vignetting button's vignette over the
// live look (camera-vignette.png); look 51 "Negative" is chosen by a long press
// in the filter list and one portrait shot and one
// shot held with the left edge down are taken, saved through the photo writer into the tour's
// photo library and read back (camera-shot.jpg, camera-landscape.jpg) with their EXIF
// orientations; the screen after the shots, the last one on the recent-photo button
// (camera-negative.png); split layout 7 shot section by
// section (camera-split.png) and its merge saved (camera-split.jpg); and a photo camera on the
// portrait with its face found and boxed once the preview shows it (camera-faces.png).
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "Tour.h"
#include "TourSupport.h"
#include "camera/SPXCameraViewController.h"
#include "filters/SPXFilterManager.h"
#include "foundation/SPXCameraStatusManager.h"
#include "gpu/RastelView.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/PhotoFrameSource.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/photos/Asset.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "platform/system/MotionManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

constexpr double kWait = kHangLimit;  // real seconds any one step may take: a limit that only bounds a hang

// The owner of the camera screen: keeps shooting and counts the photos handed over.
class TourOwner : public SPXCameraViewControllerDelegate {
public:
    int shots = 0;
    void cameraViewController_didFinishResolutionCapturedImage(Camera*, const ImagePtr& image) override {
        if (image) ++shots;
    }
};

std::int64_t photoCount() {
    auto result = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    return result ? static_cast<std::int64_t>(result->count()) : 0;
}

// Takes one shot and waits until its photo is in the library; answers the milliseconds from the
// shutter to the saved photo, or a negative number on failure.
double shootAndSave(SPXCameraViewController& camera, TourOwner& owner) {
    auto& loop = platform::dispatch::RunLoop::main();
    const auto before = photoCount();
    const int shots = owner.shots;
    const auto start = std::chrono::steady_clock::now();
    camera.handleTakeButton();
    if (!loop.runUntil([&] { return owner.shots > shots && photoCount() > before && !camera.isTakingPicture(); }, kWait)) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Copies the newest photo to outDir/name; answers its EXIF orientation (0 when unreadable).
// The newest photo not kept before: shots taken within one second share their date, so the
// library's order alone cannot tell which of them came last.
std::int64_t keepNewestPhoto(const fs::path& outDir, const std::string& name, StageReport& report) {
    static std::set<std::string> kept;
    std::shared_ptr<platform::photos::Asset> asset;
    if (auto result = platform::photos::Asset::fetchAssetsWithOptions(nullptr)) {
        for (std::size_t i = result->count(); i-- > 0 && !asset;) {
            auto candidate = result->objectAtIndex(i);
            if (candidate && !kept.count(candidate->localIdentifier())) asset = candidate;
        }
    }
    if (!asset) return 0;
    kept.insert(asset->localIdentifier());
    fs::path file = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(asset->record());
    std::error_code ec;
    fs::copy_file(file, outDir / name, fs::copy_options::overwrite_existing, ec);
    if (ec) return 0;
    report.files.push_back(name);
    Value stored(platform::graphics::ImageMetadata::readFile(file).value_or(Dictionary{}));
    return stored["Orientation"].integerValue();
}

bool screenshot(SPXCameraViewController& camera, const fs::path& outDir, const std::string& name, StageReport& report) {
    camera.view()->layoutIfNeeded();  // buttons place their icons in a layout pass
    return writeLayerScreenshot(*camera.view()->layer(), outDir, name, name, report);
}

}  // namespace

bool stageCamera(const fs::path& outDir, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    SPXCameraStatusManager::resetForTesting();
    auto owner = std::make_shared<TourOwner>();
    auto camera = SPXCameraViewController::make();
    camera->setDelegate(owner);
    camera->loadViewIfNeeded();
    camera->viewWillAppear(false);
    camera->viewDidAppear(false);
    if (!camera->camManager()) {
        report.message = "the camera could not be opened";
        return false;
    }
    if (!loop.runUntil([&] { return camera->liveFilterView()->layer()->contents() != nullptr; }, kWait)) {
        report.message = std::string("live frames did not reach the preview (session ") +
                         (camera->camManager()->isRunning() ? "running" : "stopped") + ", chain " +
                         (camera->cameraOutput() ? "wired" : "not wired") + ")";
        return false;
    }
    // The first-launch intro, swiped through to its empty last page.
    if (auto intro = camera->introView()) {
        auto& scroll = *intro->mainScrollView();
        const float width = camera->view()->frame().size.width;
        for (int page = 1; page <= 3; ++page) {
            intro->scrollViewWillBeginDragging(scroll);
            scroll.setContentOffset({width * static_cast<float>(page), 0});
            intro->scrollViewDidEndDragging_willDecelerate(scroll, false);
            loop.runFor(0.8);
        }
        // The intro goes once its last page has come to rest.
        waitFor([&] { return camera->introView() == nullptr; });
        report.figures["introSwipedThrough"] = static_cast<std::int64_t>(camera->introView() == nullptr);
    }
    if (!screenshot(*camera, outDir, "camera-synthetic.png", report)) return false;

    auto state = SPXCameraStatusManager::sharedInstance();
    // The more menu unfolded and the flash stepped to the torch through its button (camera-more.png).
    auto top = camera->topMenuView();
    top->moreButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    for (int i = 0; i < 4 && state->flashMode() != 3; ++i) {
        top->flashButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    }
    loop.runFor(1.0);
    const bool moreShot = screenshot(*camera, outDir, "camera-more.png", report);
    report.figures["flashMode"] = static_cast<std::int64_t>(state->flashMode());
    top->hideMoreMenusWithAnimation(false);
    camera->turnOnOffFlash(false);
    state->setFlashMode(2);
    camera->turnOnOffFlash(true);
    if (!moreShot) return false;

    // Grid and level on (camera-grid-level.png).
    camera->cameraTopMenuView_didTapGridButton(nullptr);
    state->setInclinometerMode(1);
    camera->showInclinometerIfNeeded();
    loop.runFor(1.0);
    if (!screenshot(*camera, outDir, "camera-grid-level.png", report)) return false;
    camera->cameraTopMenuView_didTapGridButton(nullptr);
    state->setInclinometerMode(0);

    // The five-second timer at "3" (camera-timer.png), then stopped.
    state->setTimerMode(2);
    camera->handleTakeButton();
    loop.runUntil([&] { return camera->currentTimerNumer() == 3; }, kWait);
    loop.runFor(0.3);
    const bool timerShot = screenshot(*camera, outDir, "camera-timer.png", report);
    // The mode goes off first: stopping re-shows the count of a mode still set.
    state->setTimerMode(0);
    camera->killTimer();
    if (!timerShot) return false;

    // Look 51 "Negative" chosen by a long press in the filter list.
    camera->liveFilterController_didLongpressAtIndex(camera->filterManager()->filterIndexForFilterID(51));
    const double portraitMs = shootAndSave(*camera, *owner);
    const auto portraitOrientation = portraitMs >= 0 ? keepNewestPhoto(outDir, "camera-shot.jpg", report) : 0;
    // The phone turned with its left edge down, as the accelerometer tells the screen.
    platform::system::MotionManager::setDeviceAcceleration({-1, 0, 0});
    loop.runUntil([&] { return camera->deviceOrientation() == 3; }, kWait);
    const double landscapeMs = shootAndSave(*camera, *owner);
    const auto landscapeOrientation = landscapeMs >= 0 ? keepNewestPhoto(outDir, "camera-landscape.jpg", report) : 0;
    platform::system::MotionManager::setDeviceAcceleration({0, -1, 0});
    loop.runUntil([&] { return camera->deviceOrientation() == 1; }, kWait);
    loop.runUntil([&] { return camera->photoSaveQueue()->operationCount() == 0; }, kWait);
    loop.runFor(0.5);
    const bool shotTaken = screenshot(*camera, outDir, "camera-negative.png", report);

    // Zoomed to x2.0, as a pinch to twice the distance does (camera-zoom.png).
    camera->changeZoomScale_transform(2.0f, platform::ui::Transform3D::identity());
    loop.runFor(1.0);
    const bool zoomShot = screenshot(*camera, outDir, "camera-zoom.png", report);
    report.figures["zoomScale"] = static_cast<double>(state->liveZoomScale());
    camera->changeZoomScale_transform(1.0f, platform::ui::Transform3D::identity());
    // The recent-photo button shows the last saved shot once its thumbnail is made.
    waitFor([&] { return camera->cameraBottomMenuView()->recentPhotoImageView()->image() != nullptr; });
    report.figures["recentPhotoShown"] =
        static_cast<std::int64_t>(camera->cameraBottomMenuView()->recentPhotoImageView()->image() != nullptr);

    // The vignetting button builds the live look again with a vignette (camera-vignette.png).
    platform::ui::Button vignetteButton;
    camera->bottomMenuView_didTapVignettingButton(camera->cameraBottomMenuView().get(), vignetteButton);
    loop.runFor(1.0);
    const bool vignetteShot = screenshot(*camera, outDir, "camera-vignette.png", report);
    report.figures["vignetteId"] = static_cast<std::int64_t>(state->selectedVignettingId());
    camera->bottomMenuView_didTapVignettingButton(camera->cameraBottomMenuView().get(), vignetteButton);
    loop.runFor(0.5);

    // Split layout 7: each shot fills a section; the screen with all but the last filled
    // (camera-split.png), then the merge handed over and saved (camera-split.jpg).
    constexpr std::int32_t kSplitLayout = 7;
    camera->changeSplitshootIndex(kSplitLayout);
    loop.runFor(0.5);
    const std::int32_t sections = camera->sectionManager()->numberOfSectionsAtSplitshootIndex(kSplitLayout);
    const auto photosBeforeSplit = photoCount();
    const int handedBeforeSplit = owner->shots;
    bool splitDone = sections > 0;
    bool splitShot = false;
    for (std::int32_t i = 0; i < sections && splitDone; ++i) {
        camera->handleTakeButton();
        const bool last = i == sections - 1;
        splitDone = loop.runUntil(
            [&] {
                if (camera->isTakingPicture()) return false;
                if (!last) return state->splitshootNextShootIndex() == i + 1;
                return owner->shots > handedBeforeSplit && photoCount() > photosBeforeSplit;
            },
            kWait);
        if (i == sections - 2) {
            loop.runFor(0.5);
            splitShot = screenshot(*camera, outDir, "camera-split.png", report);
        }
    }
    loop.runUntil([&] { return camera->photoSaveQueue()->operationCount() == 0; }, kWait);
    if (splitDone) keepNewestPhoto(outDir, "camera-split.jpg", report);
    report.figures["splitSections"] = static_cast<std::int64_t>(sections);
    camera->changeSplitshootIndex(0);
    loop.runFor(0.5);

    // A photo-folder camera on the portrait: the face is found and boxed over the preview. The
    // screenshot waits until the preview has shown a few frames of the portrait as well.
    auto back = platform::capture::CaptureDevice::defaultDeviceWithMediaType(platform::capture::kAVMediaTypeVideo);
    const std::string portrait = tourResourcePath("portrait-astronaut.png");
    back->setFrameSource(std::make_shared<platform::capture::PhotoFrameSource>(portrait));
    const bool faced = loop.runUntil([&] { return camera->faceCount() >= 1; }, kWait);
    for (int frames = 0; frames < 3; ++frames) {
        const auto shown = camera->liveFilterView()->presentedImage();
        loop.runUntil([&] { return camera->liveFilterView()->presentedImage() != shown; }, kWait);
    }
    loop.runFor(0.5);
    const int faces = camera->faceCount();
    const bool facesShot = screenshot(*camera, outDir, "camera-faces.png", report);
    back->setFrameSource(nullptr);

    report.figures["faceCount"] = static_cast<std::int64_t>(faces);
    report.figures["shotToSavedMilliseconds"] = portraitMs;
    report.figures["shotExifOrientation"] = portraitOrientation;
    report.figures["landscapeExifOrientation"] = landscapeOrientation;
    report.figures["savedPhotos"] = photoCount();
    camera->viewWillDisappear(false);
    camera->viewDidDisappear(false);
    if (portraitMs < 0 || landscapeMs < 0) {
        report.message = "a shot was not saved";
        return false;
    }
    if (portraitOrientation != 1 || landscapeOrientation != 8) {
        report.message = "the saved photos carry the wrong EXIF orientation";
        return false;
    }
    if (!splitDone || !splitShot) {
        report.message = "the split series of layout 7 did not finish";
        return false;
    }
    if (!faced || faces != 1) {
        report.message = "the portrait gave " + std::to_string(faces) + " faces instead of one";
        return false;
    }
    return shotTaken && zoomShot && facesShot && vignetteShot;
}

}  // namespace snapora::tour
