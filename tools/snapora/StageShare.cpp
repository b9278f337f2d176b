// Tour stage "share": the share page after a save of the tour photo (its source beside it), the
// before/after viewer, the square for the photo-sharing application (fitted, white, watermark 3)
// and its ".igo" hand-over file, the Facebook composer of a tour account, and Others: the open-in menu listing the tour's one desktop
// application (a viewer entry in a tour XDG folder that copies the file it gets into the output
// folder as share-handed-over.jpg), chosen as a person would.
// Figures: gridTargets (the grid's targets before Others), uploads of the square (its pixel
// size), and whether the viewer received the JPEG byte for byte.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Tour.h"
#include "TourSupport.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/ImageContext.h"
#include "platform/system/DocumentInteractionController.h"
#include "platform/system/SocialComposer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "share/SPXShareImageCropViewController.h"
#include "share/SPXSharePageViewController.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;

namespace {

void settle(double seconds = 0.6) { RunLoop::main().runFor(seconds); }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tour's desktop: one viewer registered for JPEG and the photo-sharing type, copying what it
// gets to `received`. The registry reads its folders once, so this comes before any lookup.
bool makeTourDesktop(const fs::path& folder, const fs::path& received) {
    std::error_code error;
    fs::create_directories(folder / "applications", error);
    if (error) return false;
    std::ofstream entry(folder / "applications" / "snapora-tour-viewer.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Tour Viewer\n"
          << "Exec=sh -c 'cp \"$0\" \"" << received.string() << ".part\" && mv \"" << received.string() << ".part\" \""
          << received.string() << "\"' %f\n"
          << "MimeType=image/jpeg;application/x-instagram-exclusivegram;\n";
    std::ofstream cache(folder / "applications" / "mimeinfo.cache");
    cache << "[MIME Cache]\napplication/x-instagram-exclusivegram=snapora-tour-viewer.desktop;\n"
          << "image/jpeg=snapora-tour-viewer.desktop;\n";
    setenv("XDG_DATA_DIRS", (folder.string() + ":/usr/share").c_str(), 1);
    setenv("XDG_DATA_HOME", "/nonexistent/snapora-tour-xdg-data", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent/snapora-tour-xdg-config", 1);
    return entry.good() && cache.good();
}

// The photo as edited: a warm tint over it.
std::shared_ptr<platform::graphics::Image> edited(const std::shared_ptr<platform::graphics::Image>& photo) {
    const auto size = photo->size();
    platform::graphics::ImageContextScope scope(size, true, 1);
    photo->drawInRect({0, 0, size.width, size.height});
    scope.context()->setFillColor(platform::graphics::Color::rgb(1, 0.6f, 0.2f, 0.25f));
    scope.context()->fillRect({0, 0, size.width, size.height});
    return scope.image();
}

}  // namespace

bool stageShare(const fs::path& outDir, StageReport& report) {
    const fs::path received = outDir / "share-handed-over.jpg";
    fs::remove(received);
    if (!makeTourDesktop(outDir / "xdg", received)) {
        report.message = "the tour's desktop folder cannot be written";
        return false;
    }
    auto photo = loadTourPhoto(report);
    if (!photo) return false;
    ClockScope clockScope(std::make_shared<ManualClock>(5000.0));
    auto& application = platform::ui::Application::sharedApplication();
    application.installURLScheme("instagram");
    SPXSettings::setInstagramLogoIndex_isSync(3, true);
    SPXSettings::setInstagramBGColor_isSync(platform::graphics::Color::whiteColor(), true);

    auto window = std::make_shared<platform::ui::Window>();
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();

    auto page = std::make_shared<SPXSharePageViewController>();
    page->setAfterShareImage(edited(photo));
    page->setBeforeShareImage(photo);
    navigation->pushViewController_animated(page, false);
    settle();
    report.figures["gridTargets"] = static_cast<std::int64_t>(page->installedSendToAppCount());
    if (!writeScreenshot(screenImage(), outDir, "share-page.png", report)) return false;

    // The viewer, opened from the result.
    page->tapResultImageButton(page->afterThumbnailButton().get());
    settle(1.0);
    if (!writeScreenshot(screenImage(), outDir, "share-before-after.png", report)) return false;
    navigation->dismissViewControllerAnimated_completion(false);
    settle(4.5);  // the button lock runs out

    // The square: fitted on white with the third watermark, sent as the ".igo" file.
    page->handleSendToInstagram();
    settle();
    auto crop = page->cropViewController();
    if (!crop) {
        report.message = "the square crop did not open";
        return false;
    }
    if (!writeScreenshot(screenImage(), outDir, "share-square.png", report)) return false;
    crop->handleSendButton();
    RunLoop::main().runUntil([&] { return page->docInteractionController() && page->docInteractionController()->openInMenu(); },
                             30);
    const fs::path square = fs::path(platform::foundation::Sandbox::current().caches()) / "snapora_shareimage.igo";
    std::error_code error;
    fs::copy_file(square, outDir / "share-square.igo", fs::copy_options::overwrite_existing, error);
    if (error) {
        report.message = "no square was handed over: " + error.message();
        return false;
    }
    report.files.push_back("share-square.igo");
    if (auto image = platform::graphics::Image::imageWithContentsOfFile(square.string()))
        report.figures["uploads"] = static_cast<std::int64_t>(image->size().width);
    if (auto menu = page->docInteractionController()->openInMenu())
        menu->dismissWithClickedButtonIndex_animated(menu->cancelButtonIndex(), false);
    settle();
    navigation->dismissViewControllerAnimated_completion(false);
    settle(4.5);

    // The composer of the tour's Facebook account (shown, then cancelled: nothing is posted).
    setenv("SNAPORA_FACEBOOK_SERVER", "http://127.0.0.1:9", 1);
    setenv("SNAPORA_FACEBOOK_TOKEN", "tour-account", 1);
    page->handleSendToFacebook();
    settle();
    auto composer = std::dynamic_pointer_cast<platform::system::SocialComposer>(navigation->presentedViewController());
    if (composer) {
        composer->setInitialText("#velmo");
        if (!writeScreenshot(screenImage(), outDir, "share-composer.png", report)) return false;
        composer->cancel();
        settle();
    }
    unsetenv("SNAPORA_FACEBOOK_SERVER");
    unsetenv("SNAPORA_FACEBOOK_TOKEN");
    report.figures["socialPosts"] = static_cast<std::int64_t>(0);

    // Others: the open-in menu, and the viewer chosen.
    page->handleSendToOthers();
    settle();
    if (!writeScreenshot(screenImage(), outDir, "share-open-in.png", report)) return false;
    auto menu = page->docInteractionController() ? page->docInteractionController()->openInMenu() : nullptr;
    if (!menu) {
        report.message = "the open-in menu did not show";
        return false;
    }
    menu->buttonAtIndex(0)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(received) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const fs::path handed = fs::path(platform::foundation::Sandbox::current().caches()) / "snapora_shareimage.jpg";
    const bool same = fs::exists(received) && readFile(received) == readFile(handed);
    report.figures["handedOverByteForByte"] = same;
    if (!same) {
        report.message = "the tour viewer did not receive the JPEG";
        return false;
    }
    report.files.push_back("share-handed-over.jpg");
    navigation->popToRootViewControllerAnimated(false);
    settle();
    application.uninstallURLScheme("instagram");
    return true;
}

}  // namespace snapora::tour
