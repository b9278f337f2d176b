// SPXActivityHUD: the application's shared activity panel: a spinner with a status line over
// the screen, ending in a success, error or saved mark that fades after a delay.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

namespace platform::dispatch {
class Timer;
}
namespace platform::ui {
class ActivityIndicatorView;
class ImageView;
class Label;
}  // namespace platform::ui

// SPXActivityHUD: the application's one activity indicator: a rounded box in the skin's panel
// colour (key 30, alpha 0.8) with a spinner and an optional status text, put over a view while
// work runs and ended silently (dismiss) or with a success, error or saved image and a text that
// stays for a moment before the HUD fades out.
//
// Driven through the class operations, which all act on one shared instance (sharedView), made on
// first use and dropped by a memory warning while it is not on screen. A nil view means the key
// window's root view controller's view, else the key window; with neither, nothing is shown.
// Showing fades the HUD in over 0.15 s (layer opacity); dismissing scales it to 0.8 and fades it
// out over 0.15 s, then removes it, unless a show during the fade has brought it back.
// Masks: 0 none (touches reach the views below), 1 a clear view over the whole target view that
// takes every touch, 2 the same dimmed to black at alpha 0.5 while the HUD shows.
// The status bar's network activity indicator is on only for the shows that ask for it; dismiss
// and every ending turn it off.
//
// The class and instance operations of the same selector cannot share a name in C++: the
// instance forms behind setStatus, dismiss and the standard show are layoutStatus, dismissView
// and showStandardInView_status_networkIndicator_posY_maskType.
// Main thread only. Tests: tests/ui/panels/SPXActivityHUDTest.cpp
class SPXActivityHUD : public platform::ui::View {
public:
    using ViewPtr = std::shared_ptr<platform::ui::View>;
    using Text = std::optional<std::string>;
    using CGFloat = platform::graphics::CGFloat;

    // The delay of dismissWithSuccess, dismissWithError and dismissWithStatus_error.
    static constexpr float kDefaultEndingDelay = 0.9f;

    // ---- Class operations (the shared HUD) ----
    static std::shared_ptr<SPXActivityHUD> sharedView();
    static void setStatus(Text status);
    static void show();
    static void showInView(const ViewPtr& view);
    // Turns the network indicator on.
    static void showInView_status(const ViewPtr& view, Text status);
    static void showInView_status_networkIndicator(const ViewPtr& view, Text status, bool networkIndicator);
    static void showInView_status_networkIndicator_posY(const ViewPtr& view, Text status, bool networkIndicator,
                                                        float posY);
    // posY -1 centres the HUD vertically in the view (floor of half its height).
    static void showInView_status_networkIndicator_posY_maskType(const ViewPtr& view, Text status,
                                                                 bool networkIndicator, float posY,
                                                                 std::int32_t maskType);
    // Fixed 100 x 100 box without text, at half the portrait screen height; no network indicator.
    static void showInCenter(const ViewPtr& view);
    // The same at (portrait screen height - 160) / 2, above a photo's toolbar.
    static void showInPhotoImage(const ViewPtr& view);
    // The same at floor(view height / 2).
    static void showInFixedSize(const ViewPtr& view);
    // The fixed-size HUD at floor(view height / 2), fading in after the delay; the status is not
    // shown (the fixed-size HUD has no text).
    static void showInView_status_afterDelay(const ViewPtr& view, Text status, float delay);
    static void dismiss();
    static void dismissWithSuccess(Text successString);
    static void dismissWithSuccess_afterDelay(Text successString, float seconds);
    static void dismissWithError(Text errorString);
    static void dismissWithError_afterDelay(Text errorString, float seconds);
    static void dismissWithSaved_afterDelay(Text savedString, float seconds);
    // Clears the shared HUD's background until the next access of the spinner restores it.
    static void setBackgroundTransparent();
    // Drops the shared HUD (removing it from its view) so the next use makes a new one.
    static void resetForTesting();

    // ---- Instance operations ----
    SPXActivityHUD();
    ~SPXActivityHUD() override;
    std::string className() const override { return "SPXActivityHUD"; }

    // The status layout: the box widens for a long text (100 at least, an even width), the label
    // shows the text under the image, the spinner moves up to make room for it.
    void layoutStatus(Text status);
    // The standard show: cancels a pending ending, shows the spinner with the status, adds the
    // mask and the HUD to the view, centres the HUD at (view width / 2, posY) and fades it in.
    void showStandardInView_status_networkIndicator_posY_maskType(const ViewPtr& view, Text status,
                                                                  bool networkIndicator, float posY,
                                                                  std::int32_t maskType);
    // The fixed-size show: a 100 x 100 box with the spinner in its middle and no text, faded in
    // after the delay when it is not fully shown already.
    void showInView_status_networkIndicator_posY_maskType_afterDelay(const ViewPtr& view, Text status,
                                                                    bool networkIndicator, float posY,
                                                                    std::int32_t maskType, float delay);
    void dismissView();
    void dismissWithStatus_error(Text string, bool error);
    // Success ("success.png") or error ("error.png") image with the text; dismissed after seconds.
    void dismissWithStatus_error_afterDelay(Text string, bool error, float seconds);
    // The saved ending: the skin's check icon with the text; dismissed after seconds.
    void dismissWithStatus_afterDelay(Text string, float seconds);
    // Observer of the memory warning: forgets the shared HUD unless it is on screen.
    void memoryWarning(const platform::foundation::Notification& notification);

    // ---- Parts (made on first access) ----
    const std::shared_ptr<platform::ui::Label>& stringLabel();
    const std::shared_ptr<platform::ui::ImageView>& imageView();
    // Every access restores the HUD's background (key 30, alpha 0.8) and the spinner's colour
    // (key 10), so a skin change reaches the HUD the next time it shows.
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& spinnerView();
    const std::shared_ptr<platform::dispatch::Timer>& fadeOutTimer() const { return fadeOutTimer_; }
    const ViewPtr& maskView() const { return maskView_; }

private:
    void initHUD();
    // Shared steps of both shows.
    void cancelPendingEnding();
    void addToView(const ViewPtr& view, std::int32_t maskType);
    void fadeIn(double delay, std::int32_t maskType);
    void scheduleDismiss(float seconds);

    std::shared_ptr<platform::ui::Label> stringLabel_;
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> spinnerView_;
    ViewPtr maskView_;
    // Last: cancelled before the state they touch goes.
    std::shared_ptr<platform::dispatch::Timer> fadeOutTimer_;
    platform::foundation::ObserverToken memoryWarningToken_;
    platform::foundation::ObserverToken dismissRequestToken_;
};
