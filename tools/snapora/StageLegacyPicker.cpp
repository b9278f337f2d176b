// Tour stage "legacy-picker": with the profile "7.1" the gallery door opens the older picker on a
// library of 12 drawn photos over three days (album "Trips"), the clock on the library's last
// day. Screenshots: the camera roll's thumbnails in day sections, the grouping menu, the same
// screen with the phone on its side, the viewer, the album list and the photo stamp's History
// bar. Figures: the album rows, the last two day
// headings, the camera roll's count, the picked asset URLs and the camera state a cancel from the
// viewer leaves.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "Tour.h"
#include "TourSupport.h"
#include "decorations/SPXPhotoStampMenuBarView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "gallery/legacy/KXAlbumsViewController.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetGroupCell.h"
#include "gallery/legacy/KXAssetInfoView.h"
#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXAssetSections.h"
#include "gallery/legacy/KXAssetsCell.h"
#include "gallery/legacy/KXAssetsViewController.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXInstantViewController.h"
#include "gallery/legacy/KXMenuBarView.h"
#include "gallery/legacy/KXMovieMenuBarView.h"
#include "gallery/legacy/KXMoviePlayerViewController.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/SPXMenuBarView.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInput.h"
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"
#include "platform/media/MediaSettings.h"
#include "platform/photos/AssetsGroup.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"

#include <future>
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace {

// A drawn photo: two colour bands and a disc, different for each n.
std::optional<platform::foundation::Data> drawnPhoto(int n, const std::string& exifDate) {
    using namespace platform::graphics;
    auto ctx = BitmapContext::create(1200, 900);
    if (!ctx) return std::nullopt;
    ctx->setFillColor(Color::hsb((n * 17 % 100) / 100.0f, 0.45f, 0.9f));
    ctx->fillRect(Rect(0, 0, 1200, 450));
    ctx->setFillColor(Color::hsb((n * 41 % 100) / 100.0f, 0.6f, 0.55f));
    ctx->fillRect(Rect(0, 450, 1200, 450));
    ctx->setFillColor(Color::hsb((n * 7 % 100) / 100.0f, 0.8f, 0.95f));
    ctx->fillEllipseInRect(Rect(200 + (n * 70) % 600, 200, 360, 360));
    auto bitmap = ctx->makeImage();
    auto jpeg = bitmap ? JpegCodec::encode(*bitmap, 0.85f) : std::nullopt;
    if (!jpeg) return std::nullopt;
    return ImageMetadata::write(*jpeg, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", exifDate}}}});
}

bool writeLibrary(const fs::path& root, std::string& error) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const char* days[] = {"2015:07:10", "2015:07:11", "2015:07:12"};
    for (int n = 0; n < 12; ++n) {
        char time[32];
        std::snprintf(time, sizeof time, "%s %02d:%02d:00", days[n / 4], 9 + n % 4, (n * 7) % 60);
        auto data = drawnPhoto(n, time);
        if (!data) {
            error = "photo " + std::to_string(n) + " could not be made";
            return false;
        }
        const fs::path folder = n % 3 == 0 ? root / "Trips" : root;
        fs::create_directories(folder);
        std::ofstream(folder / ("IMG_" + std::to_string(2000 + n) + ".JPG"), std::ios::binary)
            .write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    }
    return true;
}

platform::foundation::Date lastDayEvening() {
    platform::foundation::Calendar calendar("gregorian");
    platform::foundation::DateComponents parts;
    parts.year = 2015;
    parts.month = 7;
    parts.day = 12;
    parts.hour = 18;
    parts.minute = 0;
    parts.second = 0;
    return calendar.dateFromComponents(parts).value_or(platform::foundation::Date::now());
}

class LegacyTourDelegate : public SPXGalleryControllerDelegate {
public:
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController*, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override {
        for (const auto& info : infos) {
            auto media = std::dynamic_pointer_cast<SPXGalleryMediaInfo>(info);
            auto url = media && media->kxAsset() ? media->kxAsset()->URL() : std::nullopt;
            picked.emplace_back(url ? url->absoluteString() : std::string("(none)"));
        }
    }
    void galleryControllerDidCancel(SPXGalleryController*) override { ++cancels; }
    platform::foundation::Array picked;
    int cancels = 0;
};

// Sets the system version for the stage and restores it after.
class SystemVersionScope {
public:
    explicit SystemVersionScope(const std::string& version) : previous_(platform::foundation::DeviceProfile::current().systemVersion) {
        platform::foundation::DeviceProfile::update([&](auto& profile) { profile.systemVersion = version; });
        SPXUtility::resetForTesting();  // the system version is remembered once read
    }
    ~SystemVersionScope() {
        platform::foundation::DeviceProfile::update([this](auto& profile) { profile.systemVersion = previous_; });
        SPXUtility::resetForTesting();
    }

private:
    std::string previous_;
};


// A 3-second 160 x 120 movie of drawn frames (a bar sweeping across a colour that shifts) with a
// 440 Hz tone for its sound track, for the movie player's screenshot and sound.
bool writeTourClip(const fs::path& path) {
    using platform::gl::MediaTime;
    auto writer = platform::media::AssetWriter::create(path.string(), platform::media::kAVFileTypeQuickTimeMovie, nullptr);
    if (!writer) return false;
    platform::media::VideoSettings video;
    video.width = 160;
    video.height = 120;
    auto input = platform::media::AssetWriterInput::videoInput(video);
    auto adaptor = std::make_shared<platform::media::AssetWriterInputPixelBufferAdaptor>(input, 160, 120);
    writer->addInput(input);
    platform::media::AudioSettings audio;
    auto sound = platform::media::AssetWriterInput::audioInput(audio);
    writer->addInput(sound);
    if (!writer->startWriting()) return false;
    writer->startSessionAtSourceTime(MediaTime::zero());
    constexpr int kRate = 44100, kChunk = 1024;
    for (int start = 0; start < 3 * kRate; start += kChunk) {
        std::vector<std::int16_t> tone(kChunk);
        for (int i = 0; i < kChunk; ++i)
            tone[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * (start + i) / kRate));
        if (!sound->appendSampleBuffer(
                platform::capture::SampleBuffer::createForAudio(tone.data(), kChunk, 1, kRate, MediaTime::make(start, kRate))))
            return false;
    }
    for (int n = 0; n < 45; ++n) {
        const auto shade = static_cast<std::uint32_t>(60 + n * 4);
        std::vector<std::uint32_t> pixels(160 * 120, 0xff000000u | (shade << 16) | (80u << 8) | (200u - shade / 2));
        for (int y = 0; y < 120; ++y)
            for (int x = n * 3; x < n * 3 + 16 && x < 160; ++x) pixels[static_cast<std::size_t>(y) * 160 + x] = 0xffffffffu;
        auto frame = platform::graphics::Bitmap::createWithPixels(160, 120, platform::graphics::Bitmap::Format::ARGB32,
                                                                  reinterpret_cast<const std::uint8_t*>(pixels.data()), 160 * 4);
        if (!frame) return false;
        if (!adaptor->appendPixelBuffer_withPresentationTime(platform::gl::PixelBuffer::createWithBitmap(*frame),
                                                            MediaTime::make(n, 15)))
            return false;
    }
    std::promise<void> done;
    writer->finishWritingWithCompletionHandler([&] { done.set_value(); });
    return done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready &&
           writer->status() == platform::media::AssetWriterStatus::Completed;
}

}  // namespace

bool stageLegacyPicker(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<ManualClock>(5000.0));
    SystemVersionScope version("7.1");
    RunLoop& loop = RunLoop::main();
    platform::photos::PhotoLibrary::resetForTesting();
    platform::photos::PhotoStore::resetForTesting();
    KXUtility::setNowForTesting(lastDayEvening());
    KXImagePickerController::lastGroupURL().reset();
    SPXGalleryController::registerClasses();
    SPXPhotoStampMenuBarView::registerClass();
    if (!writeLibrary(platform::photos::PhotoStore::defaultRoot(), report.message)) return false;

    auto window = std::make_shared<platform::ui::Window>();
    window->setBackgroundColor(Color::white(1));
    auto root = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<LegacyTourDelegate>();
    auto door = SPXGalleryController::initWithDelegate(delegate);
    door->setShouldSaveLastState(true);
    const ScreenShooter shoot(outDir, report);
    auto picker = [&] { return std::dynamic_pointer_cast<KXImagePickerController>(root->presentedViewController()); };
    auto thumbnails = [&]() -> std::shared_ptr<KXAssetsViewController> {
        auto p = picker();
        return p ? std::dynamic_pointer_cast<KXAssetsViewController>(p->topViewController()) : nullptr;
    };
    auto waitForThumbnails = [&](std::int32_t total) {
        return loop.runUntil(
            [&] {
                loop.runFor(0.3);
                auto t = thumbnails();
                return t && t->assetSections() && t->assetSections()->totalAssetsCount() == total &&
                       !t->tableView()->visibleCells().empty();
            },
            20);
    };
    auto thumbnailButton = [&](std::int64_t section, std::int64_t index) -> std::shared_ptr<platform::ui::Button> {
        for (const auto& cell : thumbnails()->tableView()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<KXAssetsCell>(cell))
                for (const auto& button : row->imageButtons())
                    if (!button->isHidden() && button->tag() == section * KXAssetsCell::kTagSection + index) return button;
        return nullptr;
    };
    auto close = [&] {
        root->dismissViewControllerAnimated_completion(false);
        loop.runFor(1.0);
    };

    // The camera roll in day sections.
    door->launchGalleryWithConfig(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true));
    if (!waitForThumbnails(12)) {
        auto t = thumbnails();
        report.message = "the camera roll did not show its 12 photos (" +
                         std::string(!picker() ? "no picker" : !t ? "no thumbnails screen"
                                                  : !t->assetSections() ? "no sections"
                                                  : std::to_string(t->assetSections()->totalAssetsCount()) + " photos") +
                         ")";
        return false;
    }
    loop.runFor(1.0);
    if (!shoot("legacy-thumbnails.png")) return false;
    auto screen = thumbnails();
    const auto& sections = screen->assetSections()->assetSectionArray();
    platform::foundation::Array headings;
    for (std::size_t i = sections.size() >= 2 ? sections.size() - 2 : 0; i < sections.size(); ++i)
        headings.emplace_back(sections[i]->sectionName());
    report.figures["lastSectionHeadings"] = headings;
    report.figures["cameraRollCount"] = static_cast<std::int64_t>(screen->assetSections()->totalAssetsCount());

    // The grouping menu under the title.
    if (auto title = std::dynamic_pointer_cast<platform::ui::Button>(screen->navigationItem()->titleView())) {
        EventInjector::tap(centreInWindow(title), window);
        loop.runFor(0.5);
        if (!shoot("legacy-sort.png")) return false;
        EventInjector::tap(centreInWindow(title), window);
        loop.runFor(0.5);
    }

    // The same screen with the phone on its side, home button left: the door's pickers are
    // portrait only, so this one is let turn for the shot; the window shows the turned screen
    // sideways, as the phone's upright screen does.
    if (auto config = picker()->pickerConfig()) {
        const auto set = config->supportedInterfaceOrientationSet();
        const auto mask = config->supportedInterfaceOrientationMask();
        config->setSupportedInterfaceOrientationSet(std::set<int>{1, 4, 3});
        config->setSupportedInterfaceOrientationMask(26);
        if (!platform::ui::ViewController::turnDeviceToInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeLeft)) {
            report.message = "the picker did not turn with the phone";
            return false;
        }
        loop.runFor(1.0);
        if (!shoot("legacy-landscape.png")) return false;
        // A viewer presented over the turned thumbnails (present style 0) comes up turned too.
        const int style = config->imageEndPresentStyle();
        config->setImageEndPresentStyle(0);
        bool viewerTurned = false;
        if (auto t = thumbnails(); t && t->assetSections() && t->assetSections()->sectionCount() > 0) {
            t->showPhotoViewControllerWithSection_row_animated(static_cast<std::int64_t>(t->assetSections()->sectionCount()) - 1, 0, false);
            loop.runFor(1.0);
            if (auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(picker()->presentedViewController())) {
                viewerTurned = viewer->interfaceOrientation() == platform::ui::InterfaceOrientation::LandscapeLeft;
                if (!shoot("legacy-landscape-viewer.png")) return false;
                picker()->dismissViewControllerAnimated_completion(false);
                loop.runFor(0.5);
            }
        }
        config->setImageEndPresentStyle(style);
        report.figures["presentedViewerTurned"] = viewerTurned;
        platform::ui::ViewController::turnDeviceToInterfaceOrientation(platform::ui::InterfaceOrientation::Portrait);
        config->setSupportedInterfaceOrientationSet(set);
        config->setSupportedInterfaceOrientationMask(mask);
        loop.runFor(0.5);
    }

    // The viewer on today's first photo; closed there, the camera keeps the place.
    const auto last = static_cast<std::int64_t>(sections.size()) - 1;
    if (auto button = thumbnailButton(last, 0)) EventInjector::tap(centreInWindow(button), window);
    waitFor([&] { return std::dynamic_pointer_cast<KXPhotoViewController>(picker()->topViewController()) != nullptr; });
    loop.runFor(1.0);
    auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(picker()->topViewController());
    if (!viewer) {
        report.message = "a thumbnail opened no viewer";
        return false;
    }
    loop.runUntil(
        [&] {
            loop.runFor(0.2);
            auto asset = viewer->currentGalleryAsset();
            auto page = viewer->pageForIndex(viewer->currentIndex());
            return asset && page && asset->fullScreenImage() && page->image() == asset->fullScreenImage();
        },
        10);
    if (!shoot("legacy-viewer.png")) return false;
    // The information panel of that photo, slid up by the info button.
    if (auto info = viewer->bottomMenuBarView() ? viewer->bottomMenuBarView()->infoButton() : nullptr) {
        EventInjector::tap(centreInWindow(info), window);
        waitFor([&] { return viewer->infoView() != nullptr; });
        loop.runFor(1.0);
        if (!viewer->infoView()) {
            report.message = "the info button opened no panel";
            return false;
        }
        if (!shoot("legacy-info.png")) return false;
        viewer->didSelectedInfoViewCloseButton(nullptr);
        loop.runFor(0.5);
    }
    viewer->handleCloseAction();
    loop.runFor(0.5);
    auto state = SPXCameraStatusManager::sharedInstance();
    report.figures["savedCameraState"] = Dictionary{{"state", state->currentAlbumState()},
                                                    {"index", state->currentAlbumIndex()},
                                                    {"assetURL", state->currentAlbumAssetURL().value_or("")}};
    close();

    // The album list, then a pick from the album.
    door = SPXGalleryController::initWithDelegate(delegate);
    door->launchGalleryWithConfig(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true));
    if (!waitForThumbnails(12)) {
        report.message = "the camera roll did not open again";
        return false;
    }
    loop.runFor(1.0);
    EventInjector::tap(centreInWindow(thumbnails()->navigationItem()->leftBarButtonItem()->customView()), window);
    loop.runFor(1.0);
    auto albums = std::dynamic_pointer_cast<KXAlbumsViewController>(picker()->topViewController());
    if (!albums || !loop.runUntil(
                       [&] {
                           loop.runFor(0.3);
                           return albums->tableView()->visibleCells().size() >= 2;
                       },
                       10)) {
        report.message = "the album list did not list its albums (" +
                         (albums ? std::to_string(albums->albumsDataController()->assetGroups().size()) + " listed, " +
                                       std::to_string(albums->tableView()->visibleCells().size()) + " rows)"
                                 : std::string("no album list)"));
        return false;
    }
    loop.runFor(1.0);
    if (!shoot("legacy-albums.png")) return false;
    platform::foundation::Array rows;
    std::shared_ptr<KXAssetGroupCell> trips;
    for (const auto& cell : albums->tableView()->visibleCells()) {
        auto row = std::dynamic_pointer_cast<KXAssetGroupCell>(cell);
        if (!row) continue;
        rows.emplace_back(row->textLabel()->text() + " " + row->detailTextLabel()->text());
        if (row->textLabel()->text() == "Trips") trips = row;
    }
    report.figures["albumRows"] = rows;
    if (!trips) {
        report.message = "no Trips row";
        return false;
    }
    EventInjector::tap(centreInWindow(trips), window);
    if (!waitForThumbnails(4)) {
        report.message = "Trips did not show its 4 photos";
        return false;
    }
    loop.runFor(1.0);
    if (auto button = thumbnailButton(0, 0)) EventInjector::tap(centreInWindow(button), window);
    loop.runFor(1.0);
    if (auto tripsViewer = std::dynamic_pointer_cast<KXPhotoViewController>(picker()->topViewController()))
        EventInjector::tap(centreInWindow(tripsViewer->bottomMenuBarView()->selectButton()), window);
    loop.runUntil(
        [&] {
            loop.runFor(0.2);
            return !delegate->picked.empty();
        },
        10);
    report.figures["pickedAssetURLs"] = delegate->picked;
    close();

    // The photo stamp's bar with its History button.
    door = SPXGalleryController::initWithDelegate(delegate);
    door->launchGalleryWithConfig(SPXGalleryHelper::setupCropToStampConfig(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true)));
    if (!waitForThumbnails(4)) {
        report.message = "the stamp picker did not reopen on Trips";
        return false;
    }
    loop.runFor(1.0);
    if (!shoot("legacy-photo-stamp-bar.png")) return false;
    const bool stampBar = std::dynamic_pointer_cast<SPXPhotoStampMenuBarView>(thumbnails()->bottomMenuBarView()) != nullptr;
    close();

    // Filling a collage: two photos ticked show in the strip of the collage bar.
    door = SPXGalleryController::initWithDelegate(delegate);
    door->launchGalleryWithConfig(SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true), 4));
    if (!waitForThumbnails(4)) {
        report.message = "the collage picker did not reopen on Trips";
        return false;
    }
    loop.runFor(1.0);
    auto tick = [&](std::int64_t index) {
        auto button = thumbnailButton(0, index);
        auto check = button ? button->viewWithTag(KXAssetsCell::kCheckButtonTag) : nullptr;
        if (check) EventInjector::tap(centreInWindow(check), window);
        loop.runFor(0.8);
    };
    tick(0);
    tick(1);
    if (!shoot("legacy-collage-strip.png")) return false;
    auto strip = std::dynamic_pointer_cast<SPXMenuBarView>(thumbnails()->bottomMenuBarView());
    const std::size_t tiles = strip && strip->thumbnailsView() ? strip->thumbnailsView()->tiles().size() : 0;
    close();

    // The instant view of two picks, slid up by the bar's instant button.
    auto instantConfig = SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true);
    instantConfig->legacyConfig()->setCanMultiSelect(true);
    instantConfig->legacyConfig()->setMaxSelectCount(5);
    instantConfig->legacyConfig()->setUsingInstantView(true);
    door = SPXGalleryController::initWithDelegate(delegate);
    door->launchGalleryWithConfig(instantConfig);
    if (!waitForThumbnails(4)) {
        report.message = "the multiple picker did not reopen on Trips";
        return false;
    }
    loop.runFor(1.0);
    tick(0);
    tick(1);
    if (auto bar = thumbnails()->bottomMenuBarView(); bar && bar->instantButton())
        EventInjector::tap(centreInWindow(bar->instantButton()), window);
    loop.runFor(1.0);
    if (!shoot("legacy-instant.png")) return false;
    const bool instant = thumbnails()->bottomMenuBarView() && thumbnails()->bottomMenuBarView()->instantViewController();
    close();

    // A movie one second into play in the movie picker's own player.
    double movieDuration = 0;
    if (writeTourClip(platform::photos::PhotoStore::defaultRoot() / "clip.mov")) {
        platform::photos::PhotoStore::shared()->refresh();
        auto movieConfig = SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true);
        movieConfig->legacyConfig()->setPickerType(1);
        movieConfig->legacyConfig()->setMaxVideoDuration(60);
        door = SPXGalleryController::initWithDelegate(delegate);
        door->launchGalleryWithConfig(movieConfig);
        // The movie picker opens on the camera roll, where the one movie is.
        loop.runFor(1.0);
        if (auto t = thumbnails(); t && t->group() && t->group()->alAssetsGroupType() != platform::photos::kAssetsGroupSavedPhotos)
            EventInjector::tap(centreInWindow(t->navigationItem()->leftBarButtonItem()->customView()), window);
        loop.runFor(1.0);
        if (auto albumList = std::dynamic_pointer_cast<KXAlbumsViewController>(picker()->topViewController()))
            if (!albumList->tableView()->visibleCells().empty())
                EventInjector::tap(centreInWindow(albumList->tableView()->visibleCells().front()), window);
        if (waitForThumbnails(1)) {
            loop.runFor(1.0);
            if (auto button = thumbnailButton(0, 0)) EventInjector::tap(centreInWindow(button), window);
            loop.runFor(1.0);
            if (auto player = std::dynamic_pointer_cast<KXMoviePlayerViewController>(picker()->presentedViewController())) {
                movieDuration = player->totalVideoTime();
                EventInjector::tap(centreInWindow(player->movieMenuBarView()->playButton()), window);
                loop.runFor(1.0);
                // The sound queued to the audio output a little ahead of the picture.
                report.figures["movieSoundQueuedSeconds"] = player->moviePlayer()->audioQueuedUntilForTesting();
                if (!shoot("legacy-movie.png")) return false;
                player->moviePlayer()->stop();
            }
        }
        close();
    }
    report.figures["movieDurationSeconds"] = movieDuration;

    window->setHidden(true);
    KXUtility::resetForTesting();
    if (!stampBar) {
        report.message = "the stamp picker has no History bar";
        return false;
    }
    if (tiles != 2) {
        report.message = "the collage strip shows " + std::to_string(tiles) + " photos, not 2";
        return false;
    }
    if (!instant) {
        report.message = "the instant button opened no drawer";
        return false;
    }
    if (delegate->picked.size() != 1) {
        report.message = "the pick from Trips did not reach the door's delegate";
        return false;
    }
    return true;
}

}  // namespace snapora::tour
