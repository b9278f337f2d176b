// Tour stage "skin-kit": the shared interface kit under three skins (0, 3 and 24, switched with
// changeSkin). For each skin one sheet of five phone screens is saved:
//   1. a title bar, a segmented control (its second segment tapped), a pin slider held in the
//      middle of a drag with its pin up, the colour picker and a smart tooltip;
//   2. a common tooltip pointing at the bar's button;
//   3. the custom alert with two buttons (its right button is then tapped);
//   4. the activity HUD ending with success; 5. the HUD ending with an error, over a progress panel.
// Touches are injected and the clock is manual, so fades and delays take no real time. The
// figures record, per skin, sampled pixels against the palette colours the bindings name.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "foundation/SPXTooltipManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngCodec.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXColorPickerView.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXSegmentedControl.h"
#include "ui/SPXSkinManager+PinSlider.h"
#include "ui/SPXSmartTooltip.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

constexpr float kScreenWidth = 320;
constexpr float kScreenHeight = 568;
// Pixels per point. The screenshots, the pixel samples and the sheet must all use the same value,
// or pixelShows would read the wrong place.
constexpr float kScale = 2;
// Has to equal the number of panes pushed for one skin, because the sheet is drawn only when the
// two match.
constexpr int kPanes = 5;
constexpr float kGap = 16;

// Every button under the view, in drawing order.
void collectButtons(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<Button>>& out) {
    // Walks depth first, a parent ahead of its children, and also descends into the buttons
    // themselves. The view passed in is not tested, and out is appended to without being cleared.
    for (const auto& subview : view->subviews()) {
        if (auto button = std::dynamic_pointer_cast<Button>(subview)) out.push_back(button);
        collectButtons(subview, out);
    }
}

// The mask drops the alpha byte, so 0xFF1A2B3C becomes "#1A2B3C".
std::string hex(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFFu);
    return text;
}

std::string hex(const std::optional<Color>& color) {
    if (!color) return "nil";
    // Clamping first keeps an out-of-range component from spilling into the neighbouring byte once
    // shifted. A component of 0.5 gives 127.5, which rounds to 128, or 80 in hex.
    auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return hex(channel(color->red()) << 16 | channel(color->green()) << 8 | channel(color->blue()));
}

// Whether an opaque screen pixel (in points) shows the palette colour, within 3 of 255.
bool pixelShows(const std::shared_ptr<Image>& screen, Point point, const std::optional<Color>& color, std::string& seen) {
    // A missing screenshot or palette colour counts as no match, and seen is then left as it was.
    if (!screen || !color) return false;
    // The point is in screen points, so (160, 42) reads pixel (320, 84). It must lie inside the
    // screen.
    const std::uint32_t argb = screen->uprightBitmap()->pixelAt(static_cast<int>(point.x * kScale), static_cast<int>(point.y * kScale));
    seen = hex(argb);
    // The palette value is not rounded before comparing: for 0.5 the target is 127.5, so bytes 125
    // to 130 pass. The slack absorbs rounding in drawing and blending.
    auto near = [](std::uint32_t byte, double value) { return std::abs(static_cast<int>(byte) - value * 255) <= 3; };
    return near(argb >> 16 & 0xFF, color->red()) && near(argb >> 8 & 0xFF, color->green()) && near(argb & 0xFF, color->blue());
}

// The kit's main screen, built with the common bindings of the current skin.
struct KitScreen {
    std::shared_ptr<Window> window;
    std::shared_ptr<View> root;
    std::shared_ptr<ImageView> titleBar;
    std::shared_ptr<Label> title;
    std::shared_ptr<Button> moreButton;
    std::shared_ptr<SPXSegmentedControl> segments;
    std::shared_ptr<SPXPinSlider> slider;
    std::shared_ptr<SPXColorPickerView> picker;
    std::shared_ptr<SPXSmartTooltip> smartTooltip;
    // Raised by the handler that stageSkinKit attaches to segments, so selections made while the
    // screen is built are not counted.
    int valueChanges = 0;
};

// The skin number only goes into the title text. The colours and images come from whichever skin
// is current, so changeSkin has to run before this.
KitScreen buildKitScreen(std::uint32_t skin) {
    KitScreen kit;
    kit.window = std::make_shared<Window>(Rect{0, 0, kScreenWidth, kScreenHeight});
    kit.root = std::make_shared<View>(kit.window->bounds());
    kit.window->addSubview(kit.root);
    SPXSkinManager::setCommonTableViewBackground(kit.root);

    kit.titleBar = std::make_shared<ImageView>(Rect{0, 20, kScreenWidth, 44});
    SPXSkinManager::setCommonNavigationCustomImageTitleBar(kit.titleBar);
    kit.root->addSubview(kit.titleBar);
    kit.title = std::make_shared<Label>(Rect{60, 20, 200, 44});
    kit.title->setText("Skin " + std::to_string(skin));
    SPXSkinManager::setCommonNavigationTitleLabel(kit.title);
    kit.root->addSubview(kit.title);
    auto back = std::make_shared<Button>(Rect{0, 20, 44, 44});
    SPXSkinManager::setCommonNavigationButtonBack(back);
    kit.root->addSubview(back);
    // Spans x 276 to 320, so its middle is at x 298, where the common tooltip is later pointed.
    kit.moreButton = std::make_shared<Button>(Rect{kScreenWidth - 44, 20, 44, 44});
    SPXSkinManager::setCommonNavigationButtonMore(kit.moreButton);
    kit.root->addSubview(kit.moreButton);

    // Three category tabs.
    kit.segments = SPXSegmentedControl::create(Rect{0, 64, kScreenWidth, 44});
    // The loop below asks for buttons 0 to 2, so this count and the icons array have to change
    // together.
    kit.segments->setNumberOfSegments(3);
    SPXSkinManager::setCommonTableViewCategoryBackground(kit.segments);
    const char* icons[] = {"take_top_more_flash_on", "take_top_more_grid", "take_top_more_mirror"};
    for (std::size_t i = 0; i < 3; ++i)
        SPXSkinManager::setCommonTableViewCategoryButton_imageName(kit.segments->buttonAtSegmentIndex(i), icons[i]);
    // Starting on tab 0 makes the stage's later tap on tab 1 a real change of selection.
    kit.segments->setSelectedSegmentIndexWithNoEvent(0);
    kit.root->addSubview(kit.segments);

    // A section header and a value slider with its pin.
    auto header = std::make_shared<Button>(Rect{0, 120, kScreenWidth, 30});
    SPXSkinManager::setCommonButtonSectionHeaderBackground(header);
    kit.root->addSubview(header);
    auto headerLabel = std::make_shared<Label>(Rect{12, 120, 200, 30});
    headerLabel->setText("Brightness");
    SPXSkinManager::setCommonSectionHeaderLabel(headerLabel);
    kit.root->addSubview(headerLabel);
    kit.slider = SPXPinSlider::create(Rect{30, 200, 260, 30});
    kit.slider->setMinimumValue(-100);
    kit.slider->setMaximumValue(100);
    // Zero is halfway between -100 and 100, which puts the thumb in the middle of the track, where
    // the stage sets its finger down.
    kit.slider->setValue(0);
    SPXSkinManager::setSliderTrackImage(kit.slider);
    SPXSkinManager::setSliderThumbWithSlider(kit.slider);
    kit.root->addSubview(kit.slider);

    // The colour picker along the bottom, with a swatch or two in its history.
    kit.picker = std::make_shared<SPXColorPickerView>(Rect{0, 400, kScreenWidth, 160}, 1);
    kit.picker->init();
    kit.root->addSubview(kit.picker);
    kit.picker->updateRGBColors(Color::rgb(0.95, 0.35, 0.4));
    kit.picker->updateRGBColors(Color::rgb(0.2, 0.55, 0.95));
    kit.picker->selectPickerColor(Color::rgb(0.2, 0.55, 0.95));

    kit.window->makeKeyAndVisible();
    return kit;
}

}  // namespace

// Returns true only if no skin recorded a failure. A failed check does not end the run, so the
// remaining skins still get their figures and the starting skin is still restored.
bool stageSkinKit(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<ManualClock>(5000.0));
    RunLoop& loop = RunLoop::main();
    const std::uint32_t startSkin = SPXSkinManager::skinType();
    Array skins;
    bool allOk = true;

    for (const std::uint32_t skin : {0u, 3u, 24u}) {
        // Must precede buildKitScreen and the colorFromColorKey lookups below, which both work on
        // the current skin.
        SPXSkinManager::changeSkin(skin);
        SPXTooltipManager::resetTooltipManager_isSync(true, false);
        std::vector<std::shared_ptr<Image>> panes;
        Dictionary figures{{"skin", static_cast<std::int64_t>(skin)}};
        std::vector<std::string> failures;
        // Records a failed check and carries on. It hands the condition back so that a caller can
        // also use it as a guard, as the alert step does. The order of calls matters, since the
        // first failure recorded becomes the stage's message.
        auto expect = [&](bool condition, const std::string& what) {
            if (!condition) failures.push_back(what);
            return condition;
        };

        KitScreen kit = buildKitScreen(skin);
        // The handler holds a reference to kit, so it must be attached to this local and not
        // inside buildKitScreen, and kit has to outlive the events of this pass.
        kit.segments->addTarget_action_forControlEvents(
            {}, "segmentChanged", [&kit](Control&, Event*) { ++kit.valueChanges; }, kControlEventValueChanged);
        loop.runFor(0.1);

        // 1. A tab tapped, the slider held mid-drag with its pin up, a smart tooltip over it.
        EventInjector::tap(centreInWindow(kit.segments->buttonAtSegmentIndex(1)), kit.window);
        loop.runFor(0.1);
        // A null target view converts to window coordinates, which the injector is given. The
        // slider's frame starts at (30, 200) and its middle is (130, 15), so the finger lands at
        // (160, 215).
        const Point thumb = kit.slider->convertPoint_toView(
            Point{kit.slider->bounds().size.width / 2, kit.slider->bounds().size.height / 2}, nullptr);
        auto touches = EventInjector::touchDown({thumb}, kit.window);
        // Six moves of 10 points take the finger from x 160 to 220, with a frame run after each so
        // the slider handles them as a drag. Over a 260 point slider with a range of 200 that is
        // roughly 46, well above the 10 checked below.
        for (int step = 1; step <= 6; ++step) {
            EventInjector::touchMove(touches, {Point{thumb.x + 10.0f * step, thumb.y}});
            loop.runFor(EventInjector::kFrameInterval);
        }
        kit.smartTooltip = std::make_shared<SPXSmartTooltip>();
        kit.smartTooltip->initWithTooltipType_withDeviceOrientation(5, 1);
        kit.smartTooltip->show(kit.root);
        kit.smartTooltip->moveArrow(Point{250, 330});
        loop.runFor(0.5);
        // Read, like the screenshot after it, while the finger is still down; after touchUp the
        // pin need not be up.
        const bool pinShownWhileDragging = kit.slider->isPinShown();
        auto controls = screenImage(kScale);
        panes.push_back(controls);
        EventInjector::touchUp(touches);
        loop.runFor(0.1);
        figures["sliderValueAfterDrag"] = static_cast<double>(kit.slider->value());
        figures["pinShownWhileDragging"] = pinShownWhileDragging;
        figures["segmentValueChanges"] = kit.valueChanges;
        expect(pinShownWhileDragging, "the pin was not up during the drag");
        // The count catches a tap that reports twice or not at all, and the index catches a tap
        // that reached the wrong tab.
        expect(kit.valueChanges == 1 && kit.segments->selectedSegmentIndex() == 1, "the tab tap was not one change");
        expect(kit.slider->value() > 10, "the drag did not move the slider");

        // One string serves both samples, so each record is built straight after its own
        // pixelShows call. Both read the screenshot taken during the drag, not the present screen.
        std::string seen;
        const bool barOk = pixelShows(controls, Point{160, 42}, SPXSkinManager::colorFromColorKey(31), seen);
        figures["titleBar"] = Dictionary{{"key", 31}, {"palette", hex(SPXSkinManager::colorFromColorKey(31))},
                                         {"pixel", seen}, {"equal", barOk}};
        // y 375 lies between the slider, which ends at 230, and the picker, which starts at 400. A
        // view added to the kit screen at this point would hide the background and fail the check.
        const bool backgroundOk = pixelShows(controls, Point{160, 375}, SPXSkinManager::colorFromColorKey(53), seen);
        figures["screenBackground"] = Dictionary{{"key", 53}, {"palette", hex(SPXSkinManager::colorFromColorKey(53))},
                                                 {"pixel", seen}, {"equal", backgroundOk}};
        expect(barOk, "the title bar is not colour 31");
        expect(backgroundOk, "the background is not colour 53");

        // 2. A common tooltip pointing at the bar's more button.
        kit.smartTooltip->close();
        // The sender is the root view, not the button, so the point is given in the root's
        // coordinates: 320 - 22 = 298 across, and 56 down, within the bar's 20 to 64.
        SPXCommonTooltip::sharedObject()->presentModeType_sender_positionFromSender(
            4, kit.root, Point{kScreenWidth - 22, 56});
        loop.runFor(0.6);
        // Has to be read before dismissTooltip below. The tooltip is a shared object, so it is
        // dismissed here rather than left for the next pane.
        const bool commonShown = SPXCommonTooltip::sharedObject()->displayingTooltipController() != nullptr;
        figures["commonTooltipShown"] = commonShown;
        expect(commonShown, "the common tooltip did not show");
        panes.push_back(screenImage(kScale));
        SPXCommonTooltip::sharedObject()->dismissTooltip();

        // 3. The custom alert; its right button's action runs once, then it fades away.
        int rightTaps = 0;
        auto alert = SPXCustomAlertView::initWithStyle(2);
        alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            "Discard the changes to this photo?", "Cancel", nullptr, "Discard", [&rightTaps] { ++rightTaps; }, true);
        // Lets the animated appearance finish, so that the screenshot and the button positions
        // show the alert at rest.
        loop.runFor(0.6);
        panes.push_back(screenImage(kScale));
        std::vector<std::shared_ptr<Button>> alertButtons;
        collectButtons(alert, alertButtons);
        // The guard also keeps front() from being called on an empty list.
        if (expect(alertButtons.size() >= 2, "the alert has no two buttons")) {
            // Drawing order does not tell which button is on the right, so the one with the
            // largest window x is picked; on a tie the earlier one stays.
            auto right = alertButtons.front();
            for (const auto& button : alertButtons)
                if (centreInWindow(button).x > centreInWindow(right).x) right = button;
            EventInjector::tap(centreInWindow(right), kit.window);
            // The loop does not run between the two taps, so the second arrives before the alert
            // has had time to fade. The action must still run only once.
            EventInjector::tap(centreInWindow(right), kit.window);
        }
        loop.runFor(1.0);
        figures["alertRightActionRuns"] = rightTaps;
        figures["alertGoneAfterFade"] = alert->superview() == nullptr;
        expect(rightTaps == 1, "the alert's action did not run exactly once");
        expect(alert->superview() == nullptr, "the alert stayed after its fade");

        // 4. The HUD ending with success.
        SPXActivityHUD::showInView_status(kit.root, std::string("Saving"));
        loop.runFor(0.3);
        SPXActivityHUD::dismissWithSuccess(std::string("Saved"));
        loop.runFor(0.3);
        panes.push_back(screenImage(kScale));
        // Time for the success message to go before the next pane is set up.
        loop.runFor(2.0);

        // 5. A progress panel, then the HUD ending with an error over it.
        auto progress = SPXProgressView::initWithFrame(kit.root->bounds());
        kit.root->addSubview(progress);
        progress->setViewType_withText_withText2(2, std::string("Network Error"), std::string("(-1009)"));
        progress->showWithDuration(5);
        loop.runFor(0.4);
        SPXActivityHUD::showInView_status_networkIndicator_posY(kit.root, std::string("Uploading"), true, 150);
        loop.runFor(0.3);
        SPXActivityHUD::dismissWithError(std::string("Failed"));
        loop.runFor(0.3);
        panes.push_back(screenImage(kScale));
        // With the 1.0 second already run since showWithDuration(5), this makes 7.0, leaving 2
        // seconds past the duration for the panel to fade.
        loop.runFor(6.0);
        // Recorded only; unlike the checks made through expect, a false here does not fail the
        // stage.
        figures["progressHiddenAfterDuration"] = progress->alpha() < 0.01;

        // Re-applying a binding after the skin change must add nothing.
        const std::size_t headerViews = kit.root->subviews().size();
        // Same skin and same view as in buildKitScreen, so the count must not move. Only direct
        // subviews of the root are compared.
        SPXSkinManager::setCommonTableViewBackground(kit.root);
        expect(kit.root->subviews().size() == headerViews, "re-applying added views");

        // The sheet: five screens side by side.
        const Size sheetSize{kPanes * kScreenWidth + (kPanes - 1) * kGap, kScreenHeight};
        // In points the sheet is 5 * 320 + 4 * 16 = 1664 wide and 568 high, which at scale 2 is
        // 3328 by 1136 pixels.
        auto sheet = platform::graphics::BitmapContext::createImageContext(sheetSize, true, kScale);
        bool drawn = sheet && panes.size() == static_cast<std::size_t>(kPanes);
        // Stops at the first missing pane, and no image is then made from the half-filled sheet.
        // Pane i starts at x = i * 336, so the last one covers 1344 to 1664.
        for (std::size_t i = 0; drawn && i < panes.size(); ++i) {
            if (!panes[i]) drawn = false;
            else panes[i]->drawInRect(*sheet, Rect{i * (kScreenWidth + kGap), 0, kScreenWidth, kScreenHeight});
        }
        const std::string name = "skin-kit-" + std::to_string(skin) + ".png";
        auto bitmap = drawn ? sheet->makeImage() : nullptr;
        // Runs even when earlier checks failed, so the sheet can help explain them.
        expect(writeScreenshot(bitmap ? Image::imageWithCGImage(bitmap, kScale) : nullptr, outDir, name, report),
               name + " could not be written");

        // Takes this skin's window off the screen before the next pass builds and photographs its
        // own.
        kit.window->setHidden(true);
        loop.runFor(0.1);
        Array failed;
        for (const auto& failure : failures) failed.emplace_back(failure);
        figures["failures"] = std::move(failed);
        // figures is moved from here, so anything to be recorded for this skin has to be set
        // above.
        skins.emplace_back(std::move(figures));
        if (!failures.empty()) {
            allOk = false;
            // Only the first failure of the first failing skin becomes the message, and one
            // already set is kept. The full lists are in the figures.
            if (report.message.empty()) report.message = "skin " + std::to_string(skin) + ": " + failures.front();
        }
    }

    // Puts back the skin that was current on entry, so code that runs after this stage does not
    // inherit skin 24.
    SPXSkinManager::changeSkin(startSkin);
    // Replaces the whole dictionary, so a figure written straight to the report earlier in the
    // stage would be lost.
    report.figures = {{"skins", std::move(skins)}};
    return allOk;
}

}  // namespace snapora::tour
