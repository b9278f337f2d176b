/*
 * Lays out and fills the table row for one stamp set: a large picture on the left, the title
 * beside it and a line of small thumbnails below. The subviews are built once per cell, and each
 * reuse only swaps their content. A row request dequeues or creates a cell, fills the title and
 * pictures from the section, then decides on the new mark. Layout and filling share the same
 * screen-width limits, so the number of buttons and the number of stamps stay in step.
 */
#include "store/SPXStampProductCell.h"

#include <algorithm>
#include <cmath>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/foundation/Calendar.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// Counts the buttons to build, the large one included: what fits at 32 points each right of x =
// 108, capped by the shop maximum. At width 320 that is min(212 / 32 = 6.6, 6), so 6.
int thumbnailCount(float screenWidth) {
    const float width = screenWidth - 108;
    return static_cast<int>(std::min<float>(width / 32, static_cast<float>(SPXStampProductCell::maxRepresentativeStampsForShop())));
}

}  // namespace

// Small thumbnails at a 37-point pitch, plus one for the large picture. At width 320, 187 / 37
// truncates to 5, giving 6.
std::int32_t SPXStampProductCell::maxRepresentativeStampsForShop() {
    return static_cast<std::int32_t>((screenWidth() - 133) / 37) + 1;
}

SPXStampProductCell::SPXStampProductCell(const std::string& reuseIdentifier) : SPXShopProductCell(reuseIdentifier) {}

// Use this rather than the constructor alone: build() creates the subviews that the update methods
// rely on.
std::shared_ptr<SPXStampProductCell> SPXStampProductCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<SPXStampProductCell>(reuseIdentifier);
    cell->build();
    return cell;
}

void SPXStampProductCell::build() {
    const float W = screenWidth();
    buildLineHighlightAndTitle(Rect(108, 13, W - 133, 60));
    const int n = thumbnailCount(W);
    // Step between the left edges of small thumbnails, with the spare width shared out as gaps. At
    // width 320 with n = 6 it is (212 - 192) / 5 + 32 = 36, so they start at 108, 144, 180, 216
    // and 252. The n > 1 test avoids dividing by zero.
    const float spacing = n > 1 ? ((W - 108) - 32.0f * n) / (n - 1) + 32 : 32;
    for (int i = 0; i < n; ++i) {
        auto thumbnail = std::make_shared<TQURLImageButton>(i == 0 ? Rect(12, 14, 86, 86) : Rect(spacing * (i - 1) + 108, 68, 32, 32));
        thumbnail->setAdjustsImageWhenHighlighted(false);
        thumbnail->setUserInteractionEnabled(false);
        thumbnail->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        // Fades a picture in over half a second when the button reports its image.
        thumbnail->setUpdateCallback([](TQURLImageButton& button, const std::shared_ptr<platform::graphics::Image>&) {
            button.setAlpha(0);
            platform::ui::View::animateWithDuration_animations(0.5, [&button] { button.setAlpha(1); });
            return true;
        });
        addSubview(thumbnail);
        thumbnailViewArray_.push_back(thumbnail);
    }
    buildArrowAndMarks();
}

std::shared_ptr<SPXStampProductCell> SPXStampProductCell::cellAtIndexPath_inTableView_withEventDelegate_stampSection(
    const platform::ui::IndexPath& indexPath, platform::ui::TableView& table, const NewMarkListener& listener,
    const std::shared_ptr<SPXCamStampSection>& section) {
    auto cell = std::dynamic_pointer_cast<SPXStampProductCell>(table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    // The cast gives null both when nothing can be reused and when the dequeued cell is of another
    // type; either way a new cell is built.
    if (!cell) cell = create();
    if (section) {
        cell->updateCellWithStampSection(*section);
        cell->updateNewMarkState_atSection_withEventDelegate(*section, indexPath.row(), listener);
    }
    return cell;
}

void SPXStampProductCell::updateCellWithStampSection(const SPXCamStampSection& section) {
    const float W = screenWidth();
    titleLabel_->setText(section.name.value_or(""));
    const Size fit = titleLabel_->sizeThatFits(Size(W - 133, 60));
    // Shrinks the frame to the measured text, within the title box. It starts from the constants
    // rather than the current frame, so a short title does not narrow the next one in a reused
    // cell.
    titleLabel_->setFrame(Rect(108, 13, std::min<float>(fit.width, W - 133), std::min<float>(fit.height, 60)));
    for (const auto& thumbnail : thumbnailViewArray_)
        thumbnail->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
    updateLimitedMarkAndArrow(section.downloadableDate);
    std::vector<std::shared_ptr<SPXCamStampV2>> stamps;
    if (section.representativeStampListForShop) {
        const auto& all = *section.representativeStampListForShop;
        // Capping at the list size keeps the end iterator below within the list.
        const std::size_t count = std::min<std::size_t>(all.size(), static_cast<std::size_t>(maxRepresentativeStampsForShop()));
        stamps.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    }
    updateCellWithStampList(stamps);
}

void SPXStampProductCell::updateCellWithStampList(const std::vector<std::shared_ptr<SPXCamStampV2>>& stamps) {
    // The index runs over both the stamps and the buttons, so the smallest of the three limits
    // applies.
    const std::size_t count = std::min({static_cast<std::size_t>(maxRepresentativeStampsForShop()), stamps.size(),
                                        thumbnailViewArray_.size()});
    for (std::size_t i = 0; i < count; ++i) {
        const auto& stamp = stamps[i];
        // A skipped stamp leaves its slot unfilled; later stamps keep their own positions.
        if (!stamp || !stamp->name) continue;
        auto& thumbnail = thumbnailViewArray_[i];
        auto image = TQURLImage::imageWithURL_scope(stamp->thumbnailURL(), std::string("TQURLImage/Stamp"));
        if (image && image->image()) {
            // An image already at hand is shown at once. Alpha must be restored here because
            // prepareForReuse() leaves it at 0.
            thumbnail->setAlpha(1);
            thumbnail->setImage_forState(image->image(), platform::ui::kControlStateNormal);
        } else {
            thumbnail->setURLImage_placeholderImage(image, nullptr);
        }
    }
}

void SPXStampProductCell::updateNewMarkState_atSection_withEventDelegate(const SPXCamStampSection& section,
                                                                         std::int64_t row,
                                                                         const NewMarkListener& listener) {
    // Hidden first, so a section without a new-mark date cannot keep the mark of the row shown
    // before.
    newmark_->setHidden(true);
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId);
    if (!section.newmarkDate) return;
    // Compares the saved date with the section's current one, so a section given a different date
    // counts as unseen again.
    const bool seen = state->sectionNewMarkDate && *state->sectionNewMarkDate == *section.newmarkDate;
    showNewMarkWhileNew(*section.newmarkDate, seen, state->downloadStatus == 2, SPXDecoClock::now(), row, listener);
}

// Changes the style only; the title frame is not measured again until the next
// updateCellWithStampSection().
void SPXStampProductCell::updateTitleThinLabel() {
    titleLabel_->setFont(platform::graphics::Font::systemFontOfSize(15));
    titleLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0x2F3033));
}

void SPXStampProductCell::prepareForReuse() {
    platform::ui::TableViewCell::prepareForReuse();
    for (const auto& thumbnail : thumbnailViewArray_) {
        // Starts the next row's thumbnails invisible and empty, so slots it does not fill show
        // nothing from the previous set.
        thumbnail->setAlpha(0);
        thumbnail->setImage_forState(nullptr, platform::ui::kControlStateNormal);
        thumbnail->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
    }
}
