// Tour stage "beauty": the router opens the editor on the tour's portrait and its beauty button
// opens the beauty screen: the first automatic retouch, the smoothing slider released at 80,
// slimming 60 on the face tab, enlarging 70 at balance 60 on the eyes tab, warm 20 on the tone
// tab, two blemish taps committed with OK, two undos, show-original held, Done back in
// the editor; then the editor on the coffee photo, which has no face, opened the same way: the
// eyes tab's first visit opening the face setting menu with its popup, Cancel showing the eyes
// tab's no-face panel, the face tab's no-face view leading to the marks again, the mouth mark
// dragged and confirmed, slimming 60 on the marked face, and Done. Figures: whether a face was found, the automatic whitening, the
// history's length, the time from a slider release to its preview, the handed-back size, and the
// application's ignore count after the roads (0: every road ends its touch block).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "Tour.h"
#include "TourSupport.h"
#include "app/SPXNavigationController.h"
#include "beauty/SPXBeautyFaceCanvas.h"
#include "beauty/SPXBeautyFaceRecognitionFailView.h"
#include "beauty/SPXBeautyFaceSettingMenuView.h"
#include "beauty/SPXBeautyImageEditViewController.h"
#include "beauty/SPXBeautyStatusManager.h"
#include "beauty/SPXBeautyToneController.h"
#include "beauty/SPXBeautyToneMenuView.h"
#include "beauty/SPXBeautyTouchCanvas.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "beauty/SPXImageEditStatusManager.h"
#include "editor/SPXImageEditViewController.h"
#include "filters/SPXFilterHelper.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"
#include "ui/SPXPinSlider.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::graphics::Image;

namespace {

// Waits in real time: the bridge renders on its own thread, while the tour's manual clock may
// jump from timer to timer much faster.
bool waitReal(const std::function<bool()>& done, double seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        RunLoop::main().runFor(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The router's beauty road from the editor on top, up to the screen's first preview.
std::shared_ptr<SPXBeautyImageEditViewController> openBeauty(SPXNavigationController& router,
                                                             const std::shared_ptr<SPXImageEditViewController>& editor) {
    router.imageEditViewControllerDidSelectBeautyMode(editor.get());
    RunLoop::main().runFor(0.1);
    // The editor sits in the router's stack, so the router presents on its behalf.
    auto beauty = std::dynamic_pointer_cast<SPXBeautyImageEditViewController>(router.presentedViewController());
    if (!beauty) return nullptr;
    waitReal([&] { return beauty->isOpeningFinished() && beauty->renderCount() >= 1; });
    RunLoop::main().runFor(1.0);
    return beauty;
}

bool waitForRenders(const std::shared_ptr<SPXBeautyImageEditViewController>& beauty, int count) {
    return waitReal([&] { return beauty->renderCount() >= count; });
}

bool waitForHandBack(SPXNavigationController& router) {
    return waitReal([&] { return router.presentedViewController() == nullptr; });
}

void tap(const std::shared_ptr<platform::ui::Button>& button) {
    button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
}

}  // namespace

bool stageBeauty(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<platform::dispatch::ManualClock>(3000.0));
    auto& loop = RunLoop::main();
    auto& app = platform::ui::Application::sharedApplication();
    const auto portrait = Image::imageWithContentsOfFile(tourResourcePath("portrait-astronaut.png"));
    const auto coffee = Image::imageWithContentsOfFile(tourResourcePath("coffee.png"));
    if (!portrait || !coffee) {
        report.message = "tour/portrait-astronaut.png or tour/coffee.png could not be loaded";
        return false;
    }
    auto window = std::make_shared<platform::ui::Window>();
    auto router = std::make_shared<SPXNavigationController>();
    window->setRootViewController(router);
    window->makeKeyAndVisible();
    loop.runFor(0.5);
    const int ignoreBefore = app.ignoringInteractionEventsCountForTesting();
    const ScreenShooter shoot(outDir, report);

    // 1. The portrait: opening, a slider, undo, Done.
    router->moveToEditViewWithImage_pickerController(portrait, nullptr);
    waitFor([&] { return std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController()) != nullptr; });
    loop.runFor(1.5);
    auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    if (!editor) {
        report.message = "the router did not open the editor";
        return false;
    }
    auto beauty = openBeauty(*router, editor);
    if (!beauty || beauty->renderCount() < 1) {
        report.message = std::string("the beauty screen did not show its first retouch (working image ") +
                         (editor->cropImageForBeauty() ? "present" : "missing") + ", bridge " +
                         (editor->beautyHelper() ? "present" : "missing") + ")";
        return false;
    }
    auto status = std::dynamic_pointer_cast<SPXBeautyStatusManager>(
        SPXImageEditStatusManager::sharedManager()->beautyStatusManager());
    report.figures["faceRecognized"] = status && status->isFaceRecognized();
    // The engine's answer (0 found, 15 no face, 3-6 a cascade missing) tells a miss from a setup fault.
    if (auto helper = beauty->beautyHelper()) report.figures["faceRecognitionCode"] = helper->lastRecognitionCode();
    report.figures["autoWhitening"] = static_cast<int>(beauty->whiteningSlider()->value());
    if (!shoot("beauty-open.png")) return false;

    const auto released = std::chrono::steady_clock::now();
    beauty->smoothingSlider()->setValue(80);
    beauty->smoothingSlider()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    if (!waitForRenders(beauty, 2)) {
        report.message = "no preview after the slider's release";
        return false;
    }
    report.figures["releaseToPreviewMs"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - released).count();
    loop.runFor(0.5);
    if (!shoot("beauty-skin.png")) return false;
    // The face tab: slimming 60 released; the eyes tab: enlarging 70 at balance 60.
    beauty->selectTab(1);
    beauty->slimmingSlider()->setValue(60);
    beauty->slimmingSlider()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    waitForRenders(beauty, 3);
    loop.runFor(0.5);
    if (!shoot("beauty-face.png")) return false;
    beauty->selectTab(2);
    beauty->eyesBalanceSlider()->setValue(60);
    beauty->enlargeEyesSlider()->setValue(70);
    beauty->enlargeEyesSlider()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    waitForRenders(beauty, 4);
    loop.runFor(0.5);
    if (!shoot("beauty-eyes.png")) return false;
    report.figures["historyCount"] = beauty->historyManager()->historyCount(false);
    // The tone tab: warm 20, re-toned without a retouch render; back on the eyes tab for the undos
    // (undo and redo hide on the tone tab).
    beauty->selectTab(5);
    {
        auto toneSlider = beauty->toneController()->toneMenuView()->toneSlider();
        toneSlider->setValue(20);
        toneSlider->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    }
    loop.runFor(1.0);
    if (!shoot("beauty-tone.png")) return false;
    // The touch tab: the slim tool, its first-use help closed, a stroke pushing the left cheek in;
    // the stroke must change the photo.
    beauty->selectTab(3);
    loop.runFor(0.6);
    beauty->chooseTouchTool(SPXBeautyTouchModeSlimming);
    loop.runFor(0.8);
    if (const auto& page = beauty->touchApplyDetailPage()) page->tapHelpOkButton();
    loop.runFor(0.6);
    {
        const auto before = beauty->photoView()->image();
        const int renders = beauty->renderCount();
        const auto& canvas = beauty->touchCanvas();
        const auto area = beauty->touchController()->getImageAreaRectForImageSize(editor->cropImageForBeauty()->size());
        const platform::graphics::Point from{area.origin.x + area.size.width * 0.36f,
                                             area.origin.y + area.size.height * 0.30f};
        const platform::graphics::Point to{from.x + area.size.width * 0.05f, from.y};
        platform::ui::EventInjector::drag(canvas->convertPoint_toView(from, nullptr),
                                          canvas->convertPoint_toView(to, nullptr), 0.4, window);
        waitForRenders(beauty, renders + 1);
        loop.runFor(0.5);
        const auto after = beauty->photoView()->image();
        const bool changed = before && after && before != after &&
                             SPXFilterHelper::bitmapFromImage_alphaPremultiply(before, false) !=
                                 SPXFilterHelper::bitmapFromImage_alphaPremultiply(after, false);
        report.figures["touchSlimChanged"] = changed;
        if (!shoot("beauty-touch-slim.png")) return false;
        if (!changed) {
            report.message = "the slim stroke left the photo as it was";
            return false;
        }
    }
    // OK keeps the slimmed photo as the new base (Cancel after a stroke would ask first).
    tap(beauty->touchOkButton());
    loop.runFor(1.0);
    // The skin-care tab: two blemish taps on the face, then OK (the touched photo becomes a new base).
    beauty->selectTab(4);
    beauty->chooseTouchTool(SPXBeautyTouchModeBlemishes);
    // The tool's first use shows its help over the screen, grown from the help button; OK
    // shrinks it back.
    loop.runFor(0.25);
    if (!shoot("beauty-touch-help-growing.png")) return false;
    loop.runFor(0.45);
    if (!shoot("beauty-touch-help.png")) return false;
    if (const auto& page = beauty->touchApplyDetailPage()) page->tapHelpOkButton();
    loop.runFor(0.6);
    {
        const auto& canvas = beauty->touchCanvas();
        const auto area = beauty->touchController()->getImageAreaRectForImageSize(editor->cropImageForBeauty()->size());
        for (auto [fx, fy] : {std::pair{0.40f, 0.26f}, std::pair{0.47f, 0.22f}}) {
            const int before = beauty->renderCount();
            const platform::graphics::Point p{area.origin.x + area.size.width * fx,
                                              area.origin.y + area.size.height * fy};
            platform::ui::EventInjector::tap(canvas->convertPoint_toView(p, nullptr), window);
            waitForRenders(beauty, before + 1);
        }
    }
    loop.runFor(0.5);
    if (!shoot("beauty-skin-care.png")) return false;
    tap(beauty->touchOkButton());
    loop.runFor(1.0);
    beauty->selectTab(2);
    for (int i = 0; i < 2; ++i) {
        const int before = beauty->renderCount();
        tap(beauty->undoButton());
        waitForRenders(beauty, before + 1);
    }
    loop.runFor(0.5);
    if (!shoot("beauty-undo.png")) return false;
    // Show original held: the untouched photo; released before Done.
    beauty->showOriginalButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchDown);
    loop.runFor(0.3);
    if (!shoot("beauty-original.png")) return false;
    beauty->showOriginalButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    loop.runFor(0.3);

    tap(beauty->doneButton());
    if (!waitForHandBack(*router)) {
        report.message = "Done did not hand the photo back";
        return false;
    }
    loop.runFor(1.0);
    beauty.reset();
    if (auto image = editor->cropImage())
        report.figures["doneImageSize"] = Dictionary{{"width", image->size().width * image->scale()},
                                                     {"height", image->size().height * image->scale()}};
    if (!shoot("beauty-done.png")) return false;

    // 2. The coffee photo: no face; the opening still ends, Close hands back nothing.
    router->moveToEditViewWithImage_pickerController(coffee, nullptr);
    waitFor([&] {
        auto shown = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
        return shown && shown != editor;
    });
    loop.runFor(1.5);
    auto coffeeEditor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    if (!coffeeEditor || coffeeEditor == editor) {
        report.message = "the router did not open the editor on the coffee photo";
        return false;
    }
    beauty = openBeauty(*router, coffeeEditor);
    if (!beauty) {
        report.message = "the beauty screen did not open on the coffee photo";
        return false;
    }
    // The eyes tab's first visit without a face opens the face setting menu with its popup.
    beauty->selectTab(2);
    loop.runFor(0.6);
    if (!shoot("beauty-face-setting.png")) return false;
    loop.runFor(3.5);  // the popup goes by itself
    // Cancel: the eyes panel says there is no face.
    if (const auto& menu = beauty->faceSettingMenuView()) tap(menu->cancelButton());
    loop.runFor(0.6);
    if (!shoot("beauty-no-face.png")) return false;
    // The face tab's no-face view leads to the marks again; the mouth mark is dragged down and
    // the marks confirmed.
    beauty->selectTab(1);
    loop.runFor(0.4);
    if (auto fail = std::dynamic_pointer_cast<SPXBeautyFaceRecognitionFailView>(
            beauty->slimmingSlider()->superview()->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag)))
        tap(fail->faceSetButton());
    loop.runFor(0.6);
    if (const auto& canvas = beauty->faceCanvas()) {
        const auto mouth = canvas->facePosition().mouth;
        const platform::graphics::Point from{mouth.origin.x + mouth.size.width / 2, mouth.origin.y + mouth.size.height / 2};
        platform::ui::EventInjector::drag(canvas->convertPoint_toView(from, nullptr),
                                          canvas->convertPoint_toView({from.x, from.y + 20}, nullptr), 0.3, window);
        loop.runFor(0.3);
    }
    if (!shoot("beauty-face-marks.png")) return false;
    if (const auto& menu = beauty->faceSettingMenuView()) tap(menu->okButton());
    loop.runFor(0.6);
    {
        auto coffeeStatus = std::dynamic_pointer_cast<SPXBeautyStatusManager>(
            SPXImageEditStatusManager::sharedManager()->beautyStatusManager());
        report.figures["faceMarkedByHand"] = coffeeStatus && coffeeStatus->isFaceRecognized();
    }
    {
        const int before = beauty->renderCount();
        beauty->slimmingSlider()->setValue(60);
        beauty->slimmingSlider()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        waitForRenders(beauty, before + 1);
    }
    loop.runFor(0.5);
    if (!shoot("beauty-marked-slim.png")) return false;
    tap(beauty->doneButton());
    if (!waitForHandBack(*router)) {
        report.message = "Done did not hand the coffee photo back";
        return false;
    }
    loop.runFor(1.0);
    beauty.reset();
    report.figures["ignoreCountAfterRoads"] = app.ignoringInteractionEventsCountForTesting() - ignoreBefore;
    return app.ignoringInteractionEventsCountForTesting() == ignoreBefore;
}

}  // namespace snapora::tour
