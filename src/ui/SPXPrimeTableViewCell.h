// SPXPrimeTableViewCell: the base row of the decoration lists, a strip of square thumbnail
// buttons with a cover and a fade picture over a folded section's row. Subclasses set the geometry
// (button count, insets, size, gap, heights) and then call setupCellView; they may replace
// setupButtons, setupFadeImageView and setupCoverButton. Taps go to the delegate (held weakly).
// Main thread only. Tests: tests/decorations/SPXStampListRowsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
}  // namespace platform::ui
class TQURLImageButton;
class SPXPrimeTableViewCell;

class SPXPrimeTableViewCellDelegate {
public:
    virtual ~SPXPrimeTableViewCellDelegate() = default;
    virtual void primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) = 0;
    virtual void primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) = 0;
    // Optional: sent for every state change of a thumbnail's long-press recogniser, only when
    // respondsToLongPress() answers YES.
    virtual bool respondsToLongPress() const { return false; }
    virtual void primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell, platform::ui::Button& button,
                                                               platform::ui::GestureRecognizer& gesture) {
        (void)cell, (void)button, (void)gesture;
    }
};

class SPXPrimeTableViewCell : public platform::ui::TableViewCell {
public:
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    SPXPrimeTableViewCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXPrimeTableViewCell"; }

    std::shared_ptr<SPXPrimeTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXPrimeTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<ButtonPtr>& buttonArray() const { return buttonArray_; }
    std::int32_t sectionId() const { return sectionId_; }
    void setSectionId(std::int32_t sectionId) { sectionId_ = sectionId; }
    const std::shared_ptr<platform::ui::View>& cellBackgroundView() const { return cellBackgroundView_; }
    const ButtonPtr& coverButton() const { return coverButton_; }
    const std::shared_ptr<platform::ui::ImageView>& fadeImageView() const { return fadeImageView_; }

    std::int32_t maxRepresentativeButtonCount = 0;
    platform::ui::EdgeInsets cellInsets{};
    platform::graphics::Size buttonSize{};
    float gapOfbuttons = 0;
    float fadeImageViewHeight = 0;
    float coverButtonHeight = 0;

    // Builds the background view, the buttons, the fade view and the cover, in this order.
    void setupCellView();
    virtual void setupButtons();
    virtual void setupFadeImageView();
    virtual void setupCoverButton();
    void prepareForReuse() override;
    void setFrame(const platform::ui::Rect& frame) override;

    // The frame of button i by the row's geometry.
    platform::ui::Rect buttonFrameAtIndex(int index) const;
    // The index of a button in buttonArray, -1 when it is not the row's.
    int indexOfButton(const platform::ui::Button& button) const;

    void tapCellButton(platform::ui::Button& button);
    void tapCoverButton(platform::ui::Button& button);
    void handleLongPressGesture(platform::ui::GestureRecognizer& gesture);

protected:
    // One thumbnail button at index i with the fade-in callback and the tap action; the long
    // press only when asked.
    std::shared_ptr<TQURLImageButton> makeThumbnailButton(int index, bool withTagAndLongPress);

    // ---- The row of a pack not downloaded yet (stamps and frames) ----
    // Its download button at frame: hidden until a thumbnail shows, a tap on it a button tap; added
    // last to buttonArray.
    ButtonPtr addDownloadButton(const platform::ui::Rect& frame);
    // Every button of the row greys the row while pressed: from touch down until one of the
    // release events (a mask of platform::ui control events).
    void greyRowWhileButtonsPressed(unsigned releaseEvents);
    void changeTouchDownButtonDown(platform::ui::Button& sender);
    void changeTouchDownButtonNormal(platform::ui::Button& sender);
    // Greys the background view while highlighted and gives it its colour from before back after.
    void greyBackgroundWhileHighlighted(bool highlighted);
    const std::optional<platform::graphics::Color>& colorBeforePress() const { return colorBeforePress_; }

    std::vector<ButtonPtr> buttonArray_;

private:
    std::weak_ptr<SPXPrimeTableViewCellDelegate> delegate_;
    std::int32_t sectionId_ = 0;
    std::shared_ptr<platform::ui::View> cellBackgroundView_;
    ButtonPtr coverButton_;
    std::shared_ptr<platform::ui::ImageView> fadeImageView_;
    std::optional<platform::graphics::Color> colorBeforePress_;
};
