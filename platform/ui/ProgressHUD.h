// platform::ui::ProgressHUD: stands in for the loading indicator panel that hosts put over a
// window while work runs (the phone's usual third-party HUD): a rounded dark box in the middle of
// its bounds with a spinner and optional label and details texts, over an optionally dimmed
// background.
// Reproduced: creation over a frame, the dimmed-background switch, label and details texts, the
//   indeterminate spinner mode (the only mode), removal from the superview on hide, show with or
//   without a 0.3 s fade, hide after a delay on the injectable clock (again with or without the
//   fade), and the delegate told once when the HUD has hidden (hudWasHidden).
// Left out: determinate and custom-view modes (no caller uses them).
// Main thread only; the delegate is held weakly.
// Tests: tests/platform/ui/ProgressHUDTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class ActivityIndicatorView;
class Label;
class ProgressHUD;

class ProgressHUDDelegate {
public:
    virtual ~ProgressHUDDelegate() = default;
    virtual void hudWasHidden(ProgressHUD& hud) { (void)hud; }
};

enum class ProgressHUDMode { Indeterminate = 0 };

class ProgressHUD : public View {
public:
    explicit ProgressHUD(const Rect& frame);
    std::string className() const override { return "MBProgressHUD"; }

    bool dimBackground() const { return dimBackground_; }
    void setDimBackground(bool dim);
    std::shared_ptr<ProgressHUDDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ProgressHUDDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<std::string>& labelText() const { return labelText_; }
    void setLabelText(std::optional<std::string> text);
    const std::optional<std::string>& detailsLabelText() const { return detailsLabelText_; }
    void setDetailsLabelText(std::optional<std::string> text);
    bool removeFromSuperViewOnHide() const { return removeFromSuperViewOnHide_; }
    void setRemoveFromSuperViewOnHide(bool remove) { removeFromSuperViewOnHide_ = remove; }
    ProgressHUDMode mode() const { return mode_; }
    void setMode(ProgressHUDMode mode) { mode_ = mode; }

    void show(bool animated);
    // Hides now or, with a delay, on the clock later; a show in between cancels it.
    void hide_afterDelay(bool animated, double delay);
    // Showing (not hidden and not on its way out).
    bool isShowing() const { return showing_; }

    void layoutSubviews() override;
    // The parts exist from the first show or layout on (nullptr before).
    const std::shared_ptr<ActivityIndicatorView>& indicator() const { return indicator_; }
    const std::shared_ptr<Label>& label() const { return label_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }

private:
    void ensureParts();
    void hideNow(bool animated);
    void done();

    bool dimBackground_ = false;
    bool removeFromSuperViewOnHide_ = false;
    bool showing_ = false;
    ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
    std::optional<std::string> labelText_, detailsLabelText_;
    std::weak_ptr<ProgressHUDDelegate> delegate_;
    std::shared_ptr<View> box_;
    std::shared_ptr<ActivityIndicatorView> indicator_;
    std::shared_ptr<Label> label_, detailsLabel_;
    int generation_ = 0;  // a show cancels the hides planned before it
};

}  // namespace platform::ui
