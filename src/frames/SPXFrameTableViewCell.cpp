/*
 * Lays out one table row of frame thumbnails and fills it from a slice of a pack's frames. The
 * constructor works out slot count and spacing, create then runs the view setup, and setupButtons
 * puts one button per slot into buttonArray_. Filling the row stores the slice in frames_ and
 * pairs button i with frame i, with images taken from the shared preloader pool or loaded on
 * demand. frameFromButton maps a button back through the slot index, so buttonArray_ and frames_
 * must keep the same order.
 */
#include "frames/SPXFrameTableViewCell.h"

#include <cmath>

#include "catalogue/SPXCamFrameModels.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIViewTTCategory.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"

using platform::ui::Button;
using platform::ui::Rect;

namespace {
constexpr const char* kFrameScope = "TQURLImage/Frame";
constexpr float kGradientZ = -100;
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

int SPXFrameTableViewCell::maxRepresentativeFramesForWidth(float screenWidth) {
    return SPXFrameRow::capacityForWidth(screenWidth);
}

int SPXFrameTableViewCell::maxRepresentativeFrames() { return SPXFrameRow::capacity(); }

// Spreads the width left after both insets and the thumbnails over the count - 1 spaces between
// them. For width 320 and 4 thumbnails: (320 - 46 - 196) / 3 = 26. A row of one has no space to
// fill, and the early return also avoids dividing by zero.
float SPXFrameTableViewCell::gapForWidth(float screenWidth, int count) {
    if (count <= 1) return 0;
    return (screenWidth - 2 * kInset - kThumbnailWidth * static_cast<float>(count)) / static_cast<float>(count - 1);
}

std::shared_ptr<SPXFrameTableViewCell> SPXFrameTableViewCell::create(platform::ui::TableViewCellStyle style,
                                                                     std::string reuseIdentifier) {
    auto row = std::make_shared<SPXFrameTableViewCell>(style, std::move(reuseIdentifier));
    // Runs after make_shared because makeFrameButton calls shared_from_this, which needs an owning
    // shared_ptr and so cannot work inside the constructor.
    row->setupCellView();
    return row;
}

SPXFrameTableViewCell::SPXFrameTableViewCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : SPXPrimeTableViewCell(style, std::move(reuseIdentifier)) {
    const int n = maxRepresentativeFrames();
    maxRepresentativeButtonCount = n;
    cellInsets = platform::ui::EdgeInsets{0, kInset, 0, 0};
    buttonSize = platform::graphics::Size(kThumbnailWidth, kThumbnailHeight);
    // Uses the portrait width, so the spacing does not depend on how the device is held when the
    // cell is made.
    gapOfbuttons = gapForWidth(portraitWidth(), n);
    fadeImageViewHeight = kRowHeight;
    coverButtonHeight = kRowHeight;
}

std::shared_ptr<TQURLImageButton> SPXFrameTableViewCell::makeFrameButton(int index) {
    auto button = std::make_shared<TQURLImageButton>(buttonFrameAtIndex(index));
    // Tags are one-based: slot 0 gets tag 1.
    button->setTag(index + 1);
    button->setAdjustsImageWhenHighlighted(false);
    button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Fill);
    button->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Fill);
    // Held weakly because the cell owns its buttons through buttonArray_; a strong pointer in the
    // handler would keep the cell alive in a cycle. A tap that comes after the cell is gone does
    // nothing.
    std::weak_ptr<SPXPrimeTableViewCell> weakSelf = std::static_pointer_cast<SPXPrimeTableViewCell>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weakSelf, "tapCellButton:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->tapCellButton(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    auto gradient = platform::ui::GradientLayer::layer();
    gradient->setFrame(Rect(0, 0, kThumbnailWidth, kThumbnailHeight));
    // The negative z position keeps the gradient behind the thumbnail drawn by the same button.
    gradient->setZPosition(kGradientZ);
    button->layer()->addSublayer(gradient);
    // The shadow, the gradient and the thumbnail are laid over as one kept picture while the
    // frame shown stays the same (a scrolled or reloaded table draws each thumbnail once).
    button->layer()->setShouldRasterize(true);
    return button;
}

void SPXFrameTableViewCell::setupButtons() {
    // Positions in this array are the slot indexes, so buttons are appended strictly left to
    // right.
    buttonArray_.clear();
    for (int i = 0; i < maxRepresentativeButtonCount; ++i) {
        auto button = makeFrameButton(i);
        contentView()->addSubview(button);
        buttonArray_.push_back(button);
    }
}

// Reaches just the buttons already in buttonArray_, so setupButtons has to come first. Each call
// adds another recognizer to each button, so call it once per cell.
void SPXFrameTableViewCell::addLongPressGestureToButtons() {
    std::weak_ptr<SPXPrimeTableViewCell> weakSelf = std::static_pointer_cast<SPXPrimeTableViewCell>(shared_from_this());
    for (const auto& button : buttonArray_) {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.3);
        press->addTarget_action(weakSelf, "handleLongPressGesture:", [weakSelf](platform::ui::GestureRecognizer& gesture) {
            if (auto self = weakSelf.lock()) self->handleLongPressGesture(gesture);
        });
        button->addGestureRecognizer(press);
    }
}

void SPXFrameTableViewCell::prepareForReuse() {
    SPXPrimeTableViewCell::prepareForReuse();
    for (const auto& button : buttonArray_) {
        auto thumbnail = std::dynamic_pointer_cast<TQURLImageButton>(button);
        if (!thumbnail) continue;
        // Transparent until showThumbnail raises the opacity again. Slots the next row has no
        // frame for are skipped by the update and so stay invisible.
        thumbnail->layer()->setOpacity(0);
        thumbnail->setURLImage(nullptr);
        thumbnail->setImage_forState(nullptr, platform::ui::kControlStateNormal);
        thumbnail->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
    }
}

std::shared_ptr<SPXCamFrameV4> SPXFrameTableViewCell::frameFromButton(const Button& button) const {
    const int index = indexOfButton(button);
    // The negative test comes before the cast, since a negative index would wrap to a huge
    // unsigned value. A slot beyond a short last row also ends here.
    if (index < 0 || static_cast<std::size_t>(index) >= frames_.size()) return nullptr;
    return frames_[static_cast<std::size_t>(index)];
}

void SPXFrameTableViewCell::setGradientColors(Button& button, std::uint32_t start, std::uint32_t end) {
    // The gradient is found by its type because makeFrameButton keeps no pointer to it.
    for (const auto& sublayer : button.layer()->sublayers()) {
        if (auto gradient = std::dynamic_pointer_cast<platform::ui::GradientLayer>(sublayer))
            gradient->setColors({UIColorSPXAdditions::colorWithRGB(start), UIColorSPXAdditions::colorWithRGB(end)});
    }
}

void SPXFrameTableViewCell::showThumbnail(const std::shared_ptr<TQURLImageButton>& button,
                                          const std::shared_ptr<SPXCamFrameV4>& frame, std::function<void()> onShown) {
    const auto url = frame->combineVerticalSmallURL();
    // The URL text is the pool key, so rows showing the same thumbnail address share one loaded
    // image.
    const std::string key = url ? url->absoluteString() : std::string();
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
    auto urlImage = std::dynamic_pointer_cast<TQURLImage>(preloader->objectFromPool(key));
    if (!urlImage) {
        urlImage = TQURLImage::imageWithURL_retry_completion_scope(
            url, 0,
            [key](const std::shared_ptr<TQURLImage>& image, int status) {
                // A failed load is not pooled, so the next time the thumbnail is shown a new
                // request is made.
                if (status == TQURLImage::kStatusFailed) return;
                SPXRemoteDecoPreLoader::sharedPreLoader()->insertToPool_withURL(image, key);
            },
            std::string(kFrameScope));
    }
    if (urlImage && urlImage->image()) {
        // Drops the fade callback that an earlier load may have left on this reused button. With
        // the image at hand the thumbnail appears at once, and onShown runs before this method
        // returns.
        button->setUpdateCallback(nullptr);
        button->layer()->setOpacity(1);
        button->setImage_forState(urlImage->image(), platform::ui::kControlStateNormal);
        UIViewTTCategory::applyShadow(button.get());
        if (onShown) onShown();
        return;
    }
    button->layer()->setOpacity(0);
    // The image arrives later: it fades in over a second.
    button->setUpdateCallback([onShown](TQURLImageButton& target, const TQURLImageButton::ImagePtr&) {
        UIViewTTCategory::applyShadow(&target);
        auto layer = target.layer();
        platform::ui::View::animateWithDuration_delay_options_animations_completion(
            1.0, 0, platform::ui::kViewAnimationOptionCurveEaseOut, [layer] { layer->setOpacity(1); },
            [onShown](bool) {
                if (onShown) onShown();
            });
        return true;
    });
    button->setURLImage_placeholderImage(urlImage, nullptr);
}

void SPXFrameTableViewCell::updateCellWithFrameArray_endBackgroundColor(const FrameList& frames, std::uint32_t endColor) {
    frames_ = frames;
    for (std::size_t i = 0; i < buttonArray_.size(); ++i) {
        auto button = std::dynamic_pointer_cast<TQURLImageButton>(buttonArray_[i]);
        if (!button) continue;
        button->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
        button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        // Goes on rather than stopping, so the spare buttons of a short row still lose their
        // background image.
        if (i >= frames.size()) continue;
        const auto& frame = frames[i];
        // A missing or unnamed frame ends the row: with A, B, an unnamed frame and D, slots 0 and
        // 1 are filled and D is not placed.
        if (!frame || !frame->name) break;
        showThumbnail(button, frame, nullptr);
        std::uint32_t end = frame->endBackgroundColor;
        if (endColor != kKeepEndColor) {
            end = endColor;
            // The frame object is shared, so the new end colour is seen by everyone else who holds
            // this frame.
            frame->endBackgroundColor = endColor;
        }
        setGradientColors(*button, frame->backgroundColor, end);
        button->setHidden(false);
    }
}

// Moves the buttons vertically only and keeps their x. Call it on each fill, since a reused cell
// may go from a pack's first row to a later one, and the table's row heights count on these
// offsets.
void SPXFrameTableViewCell::updateButtonFrameOfRow(std::int64_t row) {
    const float y = row == 0 ? 15.0f : 7.5f;
    for (const auto& button : buttonArray_) {
        auto frame = button->frame();
        frame.origin.y = y;
        button->setFrame(frame);
    }
}
