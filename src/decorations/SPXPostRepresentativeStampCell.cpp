/*
 * Builds a row of stamp thumbnails with a download button at the right, and fills it from a stamp
 * list. The constructor only computes geometry; create then runs the shared cell setup, and
 * setupButtons makes the views. Each fill hands the thumbnails to SPXPostStampCell::showThumbnail,
 * whose loaded callback unhides the download button. prepareForReuse turns the thumbnails
 * transparent, and the next updateCellWithStampList makes the ones it reaches opaque again.
 */
#include "decorations/SPXPostRepresentativeStampCell.h"

#include "catalogue/SPXCamStampModels.h"
#include "decorations/SPXPostStampCell.h"
#include "foundation/SPXUtility.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/Layer.h"

using platform::ui::Button;

std::shared_ptr<SPXPostRepresentativeStampCell> SPXPostRepresentativeStampCell::create(
    platform::ui::TableViewCellStyle style, std::string reuseIdentifier) {
    auto row = std::make_shared<SPXPostRepresentativeStampCell>(style, std::move(reuseIdentifier));
    // Runs after construction because virtual calls made inside a constructor do not reach the
    // overrides of a derived class.
    row->setupCellView();
    return row;
}

SPXPostRepresentativeStampCell::SPXPostRepresentativeStampCell(platform::ui::TableViewCellStyle style,
                                                               std::string reuseIdentifier)
    : SPXPrimeTableViewCell(style, std::move(reuseIdentifier)) {
    const int n = SPXPostStampCell::maxRepresentativeStamps();
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    maxRepresentativeButtonCount = n;
    cellInsets = platform::ui::EdgeInsets{5, 20, 0, 0};
    buttonSize = platform::graphics::Size(65, 65);
    gapOfbuttons = SPXPostStampCell::gapForRuleAWithWidth(width, n);
    fadeImageViewHeight = 70;
    coverButtonHeight = 70;
}

void SPXPostRepresentativeStampCell::setupButtons() {
    buttonArray_.clear();
    for (int i = 0; i < maxRepresentativeButtonCount - 1; ++i) {
        auto button = makeThumbnailButton(i, false);
        contentView()->addSubview(button);
        buttonArray_.push_back(button);
    }
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // On a 375-point screen x is 375 - 20 - 65 = 290. Rule A with five to a row gives a gap of
    // 2.5, so a fifth slot would also start at 20 + 4 * 67.5 = 290.
    downloadButton_ = addDownloadButton(platform::ui::Rect(width - 20 - 65, 5, 65, 65));
    greyRowWhileButtonsPressed(platform::ui::kControlEventTouchUpOutside | platform::ui::kControlEventTouchCancel |
                               platform::ui::kControlEventTouchDragOutside | platform::ui::kControlEventTouchUpInside);
}

void SPXPostRepresentativeStampCell::setHighlighted_animated(bool highlighted, bool animated) {
    SPXPrimeTableViewCell::setHighlighted_animated(highlighted, animated);
    greyBackgroundWhileHighlighted(highlighted);
}

void SPXPostRepresentativeStampCell::prepareForReuse() {
    SPXPrimeTableViewCell::prepareForReuse();
    for (const auto& button : buttonArray_) {
        auto thumbnail = std::dynamic_pointer_cast<TQURLImageButton>(button);
        if (!thumbnail) continue;
        thumbnail->layer()->setOpacity(0);
        thumbnail->setImage_forState(nullptr, platform::ui::kControlStateNormal);
        thumbnail->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
    }
}

void SPXPostRepresentativeStampCell::updateCellWithStampList(const StampList& stamps) {
    if (buttonArray_.size() <= 1) return;
    // Held weakly because a thumbnail may finish loading after the row and its download button are
    // gone.
    std::weak_ptr<Button> weakDownload = downloadButton_;
    const auto showDownload = [weakDownload] {
        if (auto download = weakDownload.lock()) download->setHidden(false);
    };
    for (std::size_t i = 0; i + 1 < buttonArray_.size(); ++i) {
        auto button = std::dynamic_pointer_cast<TQURLImageButton>(buttonArray_[i]);
        if (!button) continue;
        button->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
        button->setImage_forState(nullptr, platform::ui::kControlStateNormal);
        button->layer()->setOpacity(1);
        button->setURLImage(nullptr);
        button->setURLImage_placeholderImage(nullptr, nullptr);
        // Stops at the first gap instead of skipping it. With a nameless second stamp, button 0 is
        // filled, button 1 is left cleared, and the later buttons are not touched, so after
        // prepareForReuse they stay transparent.
        if (i >= stamps.size() || !stamps[i] || !stamps[i]->name) break;
        SPXPostStampCell::showThumbnail(button, stamps[i], SPXStampBackgroundColorImage(*stamps[i]), showDownload);
    }
}
