/*
 * Fills a history row from a list of ids and turns a tapped button back into its id. The
 * constructor fixes the layout figures. An update then keeps the ids and gives each button its
 * thumbnail through the virtual getImageFromStampId, which the brush and text kinds override to
 * read their own history. stampIdFromButton relies on the ids kept by the last update.
 */
#include "decorations/SPXPostStampHistoryCell.h"

#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/SPXPostStampCell.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

SPXPostStampHistoryCell::SPXPostStampHistoryCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : SPXPrimeTableViewCell(style, std::move(reuseIdentifier)) {
    const int n = SPXPostStampCell::maxRepresentativeStamps();
    maxRepresentativeButtonCount = n;
    cellInsets = platform::ui::EdgeInsets{10, 20, 0, 0};
    buttonSize = platform::graphics::Size(65, 65);
    // The gap comes from the portrait-fixed screen width, not from the row's own size, so it does
    // not depend on rotation.
    gapOfbuttons =
        SPXPostStampCell::gapForRuleBWithWidth(SPXUtility::screenBoundsFixedToPortraitOrientation().size.width, n);
    fadeImageViewHeight = 85;
    coverButtonHeight = 70;
}

float SPXPostStampHistoryCell::updateCellWithStampIdArray_isCheckBackground(const IdList& ids, bool) {
    ids_ = ids;
    // Visits every button, not just one per id, because a reused row may still show older
    // thumbnails. With 3 ids, the buttons from index 3 on stay hidden.
    for (std::size_t i = 0; i < buttonArray_.size(); ++i) {
        const auto& button = buttonArray_[i];
        button->setHidden(true);
        button->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
        button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        if (i >= ids.size()) continue;
        button->setImage_forState(getImageFromStampId(ids[i]), platform::ui::kControlStateNormal);
        button->setHidden(false);
    }
    return 70;
}

std::shared_ptr<platform::graphics::Image> SPXPostStampHistoryCell::getImageFromStampId(std::int64_t stampId) const {
    return SPXPostStampHistory::sharedHistory()->stampThumbnail(stampId);
}

std::optional<std::int64_t> SPXPostStampHistoryCell::stampIdFromButton(const platform::ui::Button& button) const {
    const int index = indexOfButton(button);
    // Rejects a button that is not in this row as well as a spare one beyond the last id.
    if (index < 0 || static_cast<std::size_t>(index) >= ids_.size()) return std::nullopt;
    return ids_[static_cast<std::size_t>(index)];
}

std::shared_ptr<platform::graphics::Image> SPXPostStampHistoryBrushCell::getImageFromStampId(std::int64_t stampId) const {
    return SPXPostBrushHistory::sharedHistory()->stampThumbnail(stampId);
}

std::shared_ptr<platform::graphics::Image> SPXPostTextCell::getImageFromStampId(std::int64_t stampId) const {
    return SPXPostTextHistory::sharedHistory()->stampThumbnail(stampId);
}
