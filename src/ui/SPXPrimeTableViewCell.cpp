/*
 * Builds a table row of thumbnail buttons and passes its touches on to a weakly held delegate. A
 * subclass fills in the geometry fields, setupCellView then creates the subviews from them, and a
 * later setFrame sizes the fade picture and the cover. Taps on thumbnails and on the download
 * button meet in tapCellButton; a delegate can tell them apart with indexOfButton, so the order of
 * buttonArray_ matters. Press handlers set the cell's highlight, while greying the background is a
 * separate step that saves and restores its colour.
 */
#include "ui/SPXPrimeTableViewCell.h"

#include "foundation/UIColorSPXAdditions.h"
#include "net/TQURLImageButton.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "skin/SPXSkinManager+Common.h"

using platform::ui::Button;
using platform::ui::Rect;

SPXPrimeTableViewCell::SPXPrimeTableViewCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(platform::graphics::Color::clear());
}

// Call it after construction, on a cell already owned by a shared_ptr: the button builders use
// shared_from_this, which throws inside a constructor. Later subviews lie above earlier ones, so
// the background stays under the buttons, and the cover lies over both the thumbnails and the fade
// picture.
void SPXPrimeTableViewCell::setupCellView() {
    cellBackgroundView_ = std::make_shared<platform::ui::View>();
    cellBackgroundView_->setBackgroundColor(platform::graphics::Color::clear());
    contentView()->addSubview(cellBackgroundView_);
    setupButtons();
    setupFadeImageView();
    setupCoverButton();
}

// With a left inset of 10, a width of 70 and a gap of 5, button 2 starts at 10 + 75 * 2 = 160. The
// row's own width plays no part, so the geometry has to fit it.
Rect SPXPrimeTableViewCell::buttonFrameAtIndex(int index) const {
    return Rect(cellInsets.left + (buttonSize.width + gapOfbuttons) * static_cast<float>(index), cellInsets.top,
                buttonSize.width, buttonSize.height);
}

std::shared_ptr<TQURLImageButton> SPXPrimeTableViewCell::makeThumbnailButton(int index, bool withTagAndLongPress) {
    auto button = std::make_shared<TQURLImageButton>(buttonFrameAtIndex(index));
    // Tags count from 1 and indexes from 0: button 0 carries tag 1.
    if (withTagAndLongPress) button->setTag(index + 1);
    button->setAdjustsImageWhenHighlighted(false);
    button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    // A loaded image fades in over half a second.
    button->setUpdateCallback([](TQURLImageButton& target, const TQURLImageButton::ImagePtr&) {
        auto layer = target.layer();
        layer->setOpacity(0);
        // The completion sets full opacity whether or not the animation finished, so an
        // interrupted fade cannot leave the thumbnail transparent.
        platform::ui::View::animateWithDuration_delay_options_animations_completion(
            0.5, 0, 0, [layer] { layer->setOpacity(1); }, [layer](bool) { layer->setOpacity(1); });
        return true;
    });
    // The cell owns the button and the button owns its actions, so a strong capture would be a
    // cycle that keeps the row alive.
    std::weak_ptr<SPXPrimeTableViewCell> weakSelf = std::static_pointer_cast<SPXPrimeTableViewCell>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weakSelf, "tapCellButton:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->tapCellButton(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    if (withTagAndLongPress) {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.3);
        press->addTarget_action(weakSelf, "handleLongPressGesture:", [weakSelf](platform::ui::GestureRecognizer& gesture) {
            if (auto self = weakSelf.lock()) self->handleLongPressGesture(gesture);
        });
        button->addGestureRecognizer(press);
    }
    return button;
}

void SPXPrimeTableViewCell::setupButtons() {
    buttonArray_.clear();
    // The count is read here, so it must be set before setupCellView; at its default of 0 the row
    // gets no thumbnails.
    for (int i = 0; i < maxRepresentativeButtonCount; ++i) {
        auto button = makeThumbnailButton(i, true);
        contentView()->addSubview(button);
        buttonArray_.push_back(button);
    }
}

void SPXPrimeTableViewCell::setupFadeImageView() {
    fadeImageView_ = std::make_shared<platform::ui::ImageView>();
    SPXSkinManager::setCommonFoldedSectionBackground(fadeImageView_);
    contentView()->addSubview(fadeImageView_);
}

void SPXPrimeTableViewCell::setupCoverButton() {
    coverButton_ = std::make_shared<Button>();
    coverButton_->setExclusiveTouch(true);
    std::weak_ptr<SPXPrimeTableViewCell> weakSelf = std::static_pointer_cast<SPXPrimeTableViewCell>(shared_from_this());
    coverButton_->addTarget_action_forControlEvents(
        weakSelf, "tapCoverButton:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->tapCoverButton(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    contentView()->addSubview(coverButton_);
}

// The fade picture and the cover are created without a frame and get one only here, at full row
// width. A call before setupCellView finds them null and skips them, and a changed height takes
// effect at the next call.
void SPXPrimeTableViewCell::setFrame(const Rect& frame) {
    platform::ui::TableViewCell::setFrame(frame);
    if (fadeImageView_) fadeImageView_->setFrame(Rect(0, 0, frame.size.width, fadeImageViewHeight));
    if (coverButton_) coverButton_->setFrame(Rect(0, 0, frame.size.width, coverButtonHeight));
}

void SPXPrimeTableViewCell::prepareForReuse() {
    platform::ui::TableViewCell::prepareForReuse();
    // Clears a grey or other colour left by the row's last use. The delegate, the section id and
    // the thumbnails stay as they were, so whoever reuses the row sets them again.
    if (cellBackgroundView_) cellBackgroundView_->setBackgroundColor(platform::graphics::Color::clear());
}

// Compares addresses, not tags, so it also finds the download button, which has no tag: after four
// thumbnails, that button is index 4.
int SPXPrimeTableViewCell::indexOfButton(const Button& button) const {
    for (std::size_t i = 0; i < buttonArray_.size(); ++i)
        if (buttonArray_[i].get() == &button) return static_cast<int>(i);
    return -1;
}

void SPXPrimeTableViewCell::tapCellButton(Button& button) {
    // The locked pointer keeps the delegate alive for the length of the call; once the delegate is
    // gone, taps are dropped.
    if (auto target = delegate()) target->primeTableViewCell_didTapButton(*this, button);
}

void SPXPrimeTableViewCell::tapCoverButton(Button& button) {
    if (auto target = delegate()) target->primeTableViewCell_didTapCoverButton(*this, button);
}

void SPXPrimeTableViewCell::handleLongPressGesture(platform::ui::GestureRecognizer& gesture) {
    // The gesture's state is not filtered, so one press reaches the delegate several times and the
    // delegate has to look at the state itself.
    auto target = delegate();
    auto button = std::dynamic_pointer_cast<Button>(gesture.view());
    if (target && button && target->respondsToLongPress())
        target->primeTableViewCell_didLongPressButton_gesture(*this, *button, gesture);
}

// ---- The row of a pack not downloaded yet ----

SPXPrimeTableViewCell::ButtonPtr SPXPrimeTableViewCell::addDownloadButton(const Rect& frame) {
    auto download = std::make_shared<Button>(frame);
    download->setHidden(true);
    SPXSkinManager::setShopButtonDownload(download);
    contentView()->addSubview(download);
    std::weak_ptr<SPXPrimeTableViewCell> weakSelf = std::static_pointer_cast<SPXPrimeTableViewCell>(shared_from_this());
    download->addTarget_action_forControlEvents(
        weakSelf, "tapCellButton:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->tapCellButton(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    // Being in buttonArray_ is what lets indexOfButton find this button and
    // greyRowWhileButtonsPressed include it.
    buttonArray_.push_back(download);
    return download;
}

// Covers just the buttons in buttonArray_ at the time of the call, so add the download button
// first. The release mask should name each way a press can end, cancelling included, or the row
// stays highlighted after it.
void SPXPrimeTableViewCell::greyRowWhileButtonsPressed(unsigned releaseEvents) {
    std::weak_ptr<SPXPrimeTableViewCell> weakSelf = std::static_pointer_cast<SPXPrimeTableViewCell>(shared_from_this());
    for (const auto& button : buttonArray_) {
        button->addTarget_action_forControlEvents(
            weakSelf, "changeTouchDownButtonDown:",
            [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
                if (auto self = weakSelf.lock()) self->changeTouchDownButtonDown(static_cast<Button&>(sender));
            },
            platform::ui::kControlEventTouchDown);
        button->addTarget_action_forControlEvents(
            weakSelf, "changeTouchDownButtonNormal:",
            [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
                if (auto self = weakSelf.lock()) self->changeTouchDownButtonNormal(static_cast<Button&>(sender));
            },
            releaseEvents);
    }
}

// These two change only the cell's highlighted state; a subclass has to pass that state on to
// greyBackgroundWhileHighlighted for the grey to appear.
void SPXPrimeTableViewCell::changeTouchDownButtonDown(Button&) { setHighlighted(true); }
void SPXPrimeTableViewCell::changeTouchDownButtonNormal(Button&) { setHighlighted(false); }

void SPXPrimeTableViewCell::greyBackgroundWhileHighlighted(bool highlighted) {
    auto background = cellBackgroundView();
    if (!background) return;
    if (highlighted) {
        // Saved at the moment of the press, because the row's colour may have changed since it was
        // built.
        colorBeforePress_ = background->backgroundColor();
        background->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xDFDFDF));
    } else if (colorBeforePress_) {
        background->setBackgroundColor(*colorBeforePress_);
    }
}
