// platform::ui::ActivityIndicatorView: stands in for the phone's spinner (UIActivityIndicatorView).
// Reproduced: the styles white large (37 points), white and grey (20 points) with their colours,
//   a colour of one's own (nullopt: the style's), startAnimating / stopAnimating / isAnimating,
//   hidesWhenStopped (on by default: the view is hidden while stopped and shown when it starts);
//   the twelve spokes turn once a second, centred in the view, as a layer animation on the run
//   loop's clock (so window screenshots show them); sizeThatFits answers the style's size.
// Main thread only. Tests: tests/platform/ui/ActivityIndicatorViewTest.cpp
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace platform::ui {

// The phone's styles (UIActivityIndicatorViewStyle).
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
public:
    // The key of the turning animation on the spokes' layer.
    static constexpr const char* kSpinAnimationKey = "spin";

    // A view of the style's size at the origin, stopped (and so hidden).
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    explicit ActivityIndicatorView(const Rect& frame);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    // Keeps the frame; the spokes take the new style's size and colour.
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
    // The colour of the spokes.
    Color color() const;
    void setColor(std::optional<Color> color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // The layer the spokes are drawn on (turned while animating).
    const std::shared_ptr<Layer>& spokesLayer() const { return spokes_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    void redrawSpokes();
    void attachSpokes();

    std::shared_ptr<Layer> spokes_;
    std::optional<Color> color_;
    ActivityIndicatorViewStyle style_ = ActivityIndicatorViewStyle::White;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace platform::ui
