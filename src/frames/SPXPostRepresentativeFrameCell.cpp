/*
 * Lays out one table row that shows a pack's first frames as thumbnails, with a download button in
 * the slot after them. The factory builds the cell and then runs its setup; buttons are made once
 * and refilled by each updateCellWithFrameArray call. Thumbnails load through callbacks, and the
 * download button is revealed from those callbacks, not by the update itself.
 */
#include "frames/SPXPostRepresentativeFrameCell.h"

#include "catalogue/SPXCamFrameModels.h"
#include "foundation/SPXUtility.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"

using platform::ui::Button;

std::shared_ptr<SPXPostRepresentativeFrameCell> SPXPostRepresentativeFrameCell::create(
    platform::ui::TableViewCellStyle style, std::string reuseIdentifier) {
    // Setup runs on the finished object, because virtual calls made during base construction would
    // not reach this class's overrides.
    auto row = std::make_shared<SPXPostRepresentativeFrameCell>(style, std::move(reuseIdentifier));
    row->setupCellView();
    return row;
}

SPXPostRepresentativeFrameCell::SPXPostRepresentativeFrameCell(platform::ui::TableViewCellStyle style,
                                                               std::string reuseIdentifier)
    : SPXFrameTableViewCell(style, std::move(reuseIdentifier)) {}

void SPXPostRepresentativeFrameCell::setupButtons() {
    buttonArray_.clear();
    const int n = maxRepresentativeButtonCount;
    for (int i = 0; i < n - 1; ++i) {
        auto button = makeFrameButton(i);
        // The representative thumbnails keep the platform's content alignment.
        button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Center);
        button->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Center);
        contentView()->addSubview(button);
        buttonArray_.push_back(button);
    }
    // The x position is that of slot n - 1: with n = 4, thumbnails take slots 0 to 2 and this
    // button slot 3.
    downloadButton_ = addDownloadButton(
        platform::ui::Rect(kInset + (gapOfbuttons + kThumbnailWidth) * static_cast<float>(n - 1), 15, 65, 65));
    greyRowWhileButtonsPressed(platform::ui::kControlEventTouchUpOutside | platform::ui::kControlEventTouchCancel |
                               platform::ui::kControlEventTouchDragOutside);
}

void SPXPostRepresentativeFrameCell::setHighlighted_animated(bool highlighted, bool animated) {
    SPXFrameTableViewCell::setHighlighted_animated(highlighted, animated);
    greyBackgroundWhileHighlighted(highlighted);
}

void SPXPostRepresentativeFrameCell::updateCellWithFrameArray(const FrameList& frames) {
    frames_ = frames;
    if (buttonArray_.size() <= 1) return;
    std::weak_ptr<Button> weakDownload = downloadButton_;
    // Stops before the last entry of buttonArray_: with 5 entries, i runs from 0 to 3.
    for (std::size_t i = 0; i + 1 < buttonArray_.size(); ++i) {
        auto button = std::dynamic_pointer_cast<TQURLImageButton>(buttonArray_[i]);
        if (!button) continue;
        // Cleared before the frame count is checked, so a refilled cell drops the old picture even
        // in slots beyond a shorter list.
        button->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
        button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        if (i >= frames.size()) continue;
        const auto frame = frames[i];
        if (!frame || !frame->name) break;
        // Weak references let the callback outlive the cell without keeping its buttons alive; the
        // frame is captured by shared pointer so its colours stay readable.
        std::weak_ptr<TQURLImageButton> weakButton = button;
        // The gradient and the download button wait for the thumbnail.
        showThumbnail(button, frame, [weakButton, weakDownload, frame] {
            if (auto target = weakButton.lock()) setGradientColors(*target, frame->backgroundColor, frame->endBackgroundColor);
            if (auto download = weakDownload.lock()) download->setHidden(false);
        });
        button->setHidden(false);
    }
}

// The row number is ignored: only y changes, to the same 15 the download button is created with.
void SPXPostRepresentativeFrameCell::updateButtonFrameOfRow(std::int64_t) {
    for (const auto& button : buttonArray_) {
        auto frame = button->frame();
        frame.origin.y = 15;
        button->setFrame(frame);
    }
}
