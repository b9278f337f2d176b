// Tour stage "frames": the content server on the catalogue fixture (tools/deco-catalogue), the
// tour photo in the editor on the frame segment: the strip, the sponsor pack's nine-patch frame
// chosen (its parts fetched from the server), its transparency set to 30 through its Detail
// values, Next: the saved JPEG,
// the overlay as composed and the frame history; the Detail panel at that transparency
// (frames-detail.png). Figures: the overlay's alpha, the saved photo's
// largest channel difference from a CPU blend of the photo and the overlay, the history's first
// frame, whether choosing the cached frame again showed the HUD, and the requests per part URL.
// Then the camera's frame mode over a 3:4 preview: the pack's attached frame (its parts and
// stickers), turned with the phone (orientation 3, image mode 2), and its hue changed in the
// camera's Detail toast (the screen with the toast over the frame menu) and kept with Done
// (figures cameraDetailHue, cameraDetailToastShown).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Tour.h"
#include "TourSupport.h"
#include "camera/SPXCameraToastMenuView.h"
#include "camera/SPXLiveFrameController.h"
#include "camera/SPXLiveFrameDetailMenuView.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "editkit/SPXImageEditContext.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXStaticFrameController.h"
#include "frames/SPXStaticFrameTableView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tools/content-server/ContentServer.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXPinSlider.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::graphics::Image;

namespace {

std::optional<platform::foundation::Value> readManifest(const fs::path& root) {
    std::ifstream file(root / "manifest.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::foundation::JSONSerialization::JSONObjectWithData(text);
}

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

}  // namespace

bool stageFrames(const fs::path& outDir, StageReport& report) {
    const fs::path root = fs::path(platform::foundation::Bundle::mainBundle()->resourcePath()).parent_path() / "deco-catalogue";
    const auto manifest = readManifest(root);
    if (!manifest) {
        report.message = "no catalogue fixture at " + root.string();
        return false;
    }
    snapora::tools::ContentServer server(root.string());
    if (!server.start("127.0.0.1", 0)) {
        report.message = "the content server could not listen on 127.0.0.1";
        return false;
    }
    EndpointScope endpoints(server);
    SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(
        static_cast<double>((*manifest)["now"].integerValue())));
    struct ClockReset {
        ~ClockReset() { SPXDecoClock::setNowForTesting(std::nullopt); }
    } clockReset;
    SPXPostFrameHistory::sharedHistory()->setUserHash("snapora");

    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    auto owner = std::make_shared<EditorOwner>();
    auto [window, editor] = showPhotoInEditor(coffee, owner);
    settleEditor();
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFrame);
    settleEditor();
    auto tool = std::dynamic_pointer_cast<SPXStaticFrameController>(editor->staticController()->staticFrameController());
    if (!tool || !tool->frameTableView()) {
        report.message = "the editor has no frame tool";
        return false;
    }
    auto strip = tool->frameTableView();
    waitFor([&] { return strip->isDisplayFrameCategory(SPXFrameTabIndexSponsor); });
    strip->reloadData();
    settleEditor();
    const ScreenShooter shoot(outDir, report);
    if (!shoot("frames-strip.png")) return false;

    // The sponsor pack's nine-patch frame (its second), its transparency set to 30.
    const auto path = strip->getIndexPathWithCategory_section_row(strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSponsor), 2, 1);
    const auto name = strip->frameNameFromIndexPathRow(path);
    if (!name) {
        report.message = "the strip lists no sponsor frame";
        return false;
    }
    tool->frameEffectManager()->updateEffectAtName_withValues(*name, {0, 0, 30, 0});
    auto stage = editor->editContext()->stageFrameView;
    auto choose = [&] {
        strip->selectRowAtIndexPath_animated_scrollPosition(path, false, platform::ui::TableViewScrollPosition::None);
        strip->tableView_didSelectRowAtIndexPath(*strip, path);
    };
    choose();
    waitFor([&] { return stage->image() != nullptr && !tool->isProgressing(); });
    settleEditor();
    if (!stage->image()) {
        report.message = "the chosen frame did not come over the photo";
        return false;
    }
    report.figures["overlayAlpha"] = stage->alpha();
    if (!shoot("frames-editor.png")) return false;
    // The Detail panel over the strip, its transparency slider at the frame's 30.
    tool->tapFrameManualButton();
    waitFor([&] { return tool->frameDetailMenuView() && !tool->frameDetailMenuView()->isHidden(); });
    settleEditor();
    const auto detailPanel = tool->frameDetailMenuView();
    const bool detailShown = detailPanel && !detailPanel->isHidden();
    const float detailTransparency = detailShown ? detailPanel->transparencySlider()->value() : -1;
    report.figures["detailTransparency"] = detailTransparency;
    if (!shoot("frames-detail.png")) return false;
    if (!detailShown || detailTransparency != 30 || !fs::exists(outDir / "frames-detail.png")) {
        report.message = "the Detail panel did not show the frame's transparency 30";
        return false;
    }
    tool->showFrameManualMenu_animated(false, false);
    settleEditor();
    if (!writeLayerScreenshot(*stage->layer(), outDir, "frames-overlay.png", "the frame overlay", report)) return false;

    // Chosen again: the parts are cached, so no "Loading..." at all.
    tool->tapFrameOriginalImageButton(true);
    settleEditor();
    bool hudShown = false;
    choose();
    // Looked at on every turn of the loop until the frame is over the photo again.
    waitFor([&] {
        hudShown = hudShown || SPXActivityHUD::sharedView()->superview() != nullptr;
        return !tool->isProgressing() && stage->image();
    });
    settleEditor();
    report.figures["cacheHitShowedHUD"] = hudShown;
    for (const auto& request : server.requests())
        if (request.path.find("/res/frame/") != std::string::npos) {
            auto& slot = report.figures["partRequests " + request.path];
            slot = platform::foundation::Value(slot.integerValue() + 1);
        }

    // Next: the saved photo against the photo with the overlay laid over at 0.7.
    const auto overlay = stage->image();
    const auto before = libraryPhotoFiles();
    if (!tapNextAndWaitForPhoto(*editor, *owner, report)) return false;
    if (!copySavedPhoto(before, outDir, "frames-saved.jpg", report)) return false;
    auto saved = owner->result->CGImage();
    const int W = saved->width(), H = saved->height();
    auto reference = platform::graphics::BitmapContext::create(W, H);
    reference->drawImage({0, 0, static_cast<float>(W), static_cast<float>(H)}, *coffee->uprightBitmap());
    reference->setAlpha(0.7f);
    reference->drawImage({0, 0, static_cast<float>(W), static_cast<float>(H)}, *overlay->uprightBitmap());
    auto expected = reference->makeImage();
    int worst = 0;
    for (int y = 4; y < H / 6; y += 3)  // the band along the top, away from its inner edge
        for (int x = W / 4; x < 3 * W / 4; x += 7)
            for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(channel(saved->pixelAt(x, y), shift) - channel(expected->pixelAt(x, y), shift)));
    report.figures["savedBandError"] = worst;
    const auto history = SPXPostFrameHistory::sharedHistory()->frameHistoryList();
    report.figures["historyFirst"] = history.empty() ? std::string() : history.front()->name.value_or("");
    strip->remakeFrameCategoryArray();
    strip->reloadData();
    settleEditor();
    if (!shoot("frames-history.png")) return false;
    editor.reset();
    window.reset();

    // ---- The camera's frame mode over a 3:4 preview: the same frame, then the phone turned ----
    // A camera screen in a window: the tour photo as the preview, the overlay over it and the frame
    // menu in a pop-up holder above the button strip (the Detail toast goes over that holder).
    auto cameraWindow = std::make_shared<platform::ui::Window>();
    auto cameraScreen = std::make_shared<platform::ui::ViewController>();
    cameraWindow->setRootViewController(cameraScreen);
    cameraWindow->makeKeyAndVisible();
    cameraScreen->view()->setBackgroundColor(platform::graphics::Color::black());
    auto preview = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect(0, 50, 320, 427));
    preview->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    preview->setClipsToBounds(true);
    preview->setImage(coffee);
    cameraScreen->view()->addSubview(preview);
    auto camera = SPXLiveFrameController::create(preview, cameraScreen);
    cameraScreen->view()->addSubview(camera->frameImageView());
    const auto screenBounds = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float menuHeight = SPXCameraViewLayout::toastMenuHeight();
    auto menuHolder = std::make_shared<platform::ui::View>(platform::graphics::Rect(
        0, screenBounds.size.height - SPXCameraToastMenuView::kButtonStripHeight - menuHeight, screenBounds.size.width, menuHeight));
    menuHolder->addSubview(camera->menuView());
    cameraScreen->view()->addSubview(menuHolder);
    auto liveStrip = camera->frameTableView();
    waitFor([&] { return liveStrip->isDisplayFrameCategory(SPXFrameTabIndexSponsor); });
    // The pack's attached frame (its third).
    const auto livePath =
        liveStrip->getIndexPathWithCategory_section_row(liveStrip->getCategoryIndexForCategoryType(SPXFrameTabIndexSponsor), 2, 2);
    liveStrip->selectRowAtIndexPath_animated_scrollPosition(livePath, false, platform::ui::TableViewScrollPosition::None);
    liveStrip->tableView_didSelectRowAtIndexPath(*liveStrip, livePath);
    auto overlayView = std::dynamic_pointer_cast<platform::ui::ImageView>(camera->frameImageView());
    waitFor([&] { return overlayView && overlayView->image() != nullptr; });
    if (!overlayView || !overlayView->image()) {
        report.message = "the camera's frame mode showed no frame";
        return false;
    }
    if (!writeLayerScreenshot(*overlayView->layer(), outDir, "frames-camera.png", "the camera's frame", report)) return false;
    const auto upright = overlayView->image();
    camera->handleOrientationChange_ratioMode(3, 1);
    waitFor([&] { return overlayView->image() != upright; });
    report.figures["imageModeTurned"] = camera->imageMode();
    if (!writeLayerScreenshot(*overlayView->layer(), outDir, "frames-camera-turned.png", "the camera's frame turned", report)) return false;

    // The camera's Detail panel: the hue slider moved previews on the overlay; Done keeps it.
    camera->showFrameDetailMenuWithAnimation(false);
    auto panel = camera->frameDetailMenuView();
    const auto beforeHue = overlayView->image();
    panel->hueSlider()->setValue(60);
    panel->changeBHST();
    waitFor([&] { return overlayView->image() != beforeHue; });
    settleEditor();
    report.figures["cameraDetailToastShown"] = camera->frameDetailToastMenuView() &&
                                               camera->frameDetailToastMenuView()->superview() == cameraScreen->view() &&
                                               camera->frameDetailToastMenuView()->isMenuShow();
    if (!shoot("frames-camera-detail-toast.png")) return false;
    panel->tapFrameManualDoneButton();
    settleEditor();
    const auto liveName = liveStrip->selectedFrameName();
    const float storedHue = camera->frameEffectManager()->effectAtName(liveName)[SPXFrameEffectManager::kHue];
    report.figures["cameraDetailHue"] = storedHue;
    if (!writeLayerScreenshot(*overlayView->layer(), outDir, "frames-camera-detail.png", "the camera's frame after Detail", report))
        return false;
    camera->frameEffectManager()->updateEffectAtName_withValues(liveName.value_or(""), {0, 0, 0, 0});
    camera->frameEffectManager()->saveFrameEffectValues();
    camera->handleOriginalButton(false);
    camera.reset();
    cameraWindow.reset();

    const bool ok = !history.empty() && history.front()->name == name && !hudShown && worst <= 12 &&
                    report.figures["imageModeTurned"].integerValue() == 2 && storedHue == 60 &&
                    report.figures["cameraDetailToastShown"].boolValue();
    if (!ok) report.message = "the saved photo, the history or the cache hit is not as chosen";
    return ok;
}

}  // namespace snapora::tour
