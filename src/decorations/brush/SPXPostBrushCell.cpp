/*
 * Shows a group of brushes as one table row of picture buttons. create builds the row,
 * updateCellWithBrushArray fills it again for each group it is to show, and brushFromButton leads
 * from a button back to its brush. Buttons and brushes are matched by position alone, so both
 * arrays must keep the same order. A brush too close in colour to the table background gets a
 * light plate behind its picture.
 */
#include "decorations/brush/SPXPostBrushCell.h"

#include <algorithm>

#include "catalogue/SPXCamBrush.h"
#include "decorations/SPXPostStampCell.h"
#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXBrushManager.h"
#include "decorations/brush/SPXSplinePath.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "net/TQURLImageButton.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Image;
using platform::graphics::Size;

namespace {

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

}  // namespace

SPXPostBrushCell::SPXPostBrushCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : SPXPrimeTableViewCell(style, std::move(reuseIdentifier)) {
    // Takes its button count from the stamp row, so a change there alters this row as well.
    const int n = SPXPostStampCell::maxRepresentativeStamps();
    maxRepresentativeButtonCount = n;
    cellInsets = platform::ui::EdgeInsets{5, 24, 0, 0};
    // The gap below spreads buttons of this width over the screen less 24 points on each side:
    // five on a 375 point screen leave (375 - 48 - 275) / 4 = 13 between neighbours.
    buttonSize = Size(55, 55);
    // A row of one button needs no gap.
    gapOfbuttons = n > 1 ? (portraitWidth() - 48 - 55.0f * n) / static_cast<float>(n - 1) : 0;
    fadeImageViewHeight = 60;
    coverButtonHeight = 60;
}

std::shared_ptr<SPXPostBrushCell> SPXPostBrushCell::create(platform::ui::TableViewCellStyle style, std::string reuseIdentifier) {
    auto row = std::make_shared<SPXPostBrushCell>(style, std::move(reuseIdentifier));
    // Runs on the finished object, once the constructor has set the insets, sizes and gap.
    row->setupCellView();
    return row;
}

// Makes a temporary stroke of the brush's class, loads its preset and lets it compare itself with
// the table background. A draw type without a class, or a missing background colour, counts as not
// similar, so the button gets no plate.
bool SPXPostBrushCell::isBackgroundColorIsSimilar(const SPXCamBrush& brush) {
    const auto name = SPXBrushManager::getBrushClassFromBrushDrawType(SPXBrushManager::brushDrawTypeFromBrushId(brush.brushID()));
    auto stroke = name ? SPXBrushClass::make(*name) : nullptr;
    const auto background = SPXSkinManager::commonTableViewBackgroundColor();
    if (!stroke || !background) return false;
    stroke->setBrushIndex(SPXBrushManager::brushIndexFromBrushId(brush.brushID()));
    return stroke->isSimilarColor(*background);
}

std::shared_ptr<Image> SPXPostBrushCell::pictureOfBrush(SPXCamBrush& brush) {
    // Pictures of an older version's paths live in the classic bundle now.
    const std::string legacy = "snaporacore.bundle/images/";
    // rfind with position 0 matches only at the start of the name.
    // "snaporacore.bundle/images/a.png" becomes "classic.bundle/a.png"; the new name is stored in
    // the brush, so later calls find nothing to replace.
    if (brush.displayImageName().rfind(legacy, 0) == 0)
        brush.setDisplayImageName("classic.bundle/" + brush.displayImageName().substr(legacy.size()));
    // The pictures are made at build time (tools/brush-thumbs); a missing one leaves the button
    // without an image.
    return UIImageSPXAdditions::imageWithRetinaNamedForCamera(brush.displayImageName());
}

float SPXPostBrushCell::updateCellWithBrushArray(const BrushList& brushes) {
    // Kept for brushFromButton, which needs the brushes in the order they are shown.
    dataArray_ = brushes;
    for (std::size_t i = 0; i < buttonArray_.size(); ++i) {
        const auto& button = buttonArray_[i];
        // A row may have shown another group before, so each button is first hidden and stripped
        // of its plate. Without this, old buttons would remain after a shorter list and old plates
        // behind new pictures.
        button->setHidden(true);
        button->setBackgroundImage_forState(nullptr, platform::ui::kControlStateNormal);
        button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        // A null entry leaves its place empty instead of moving later brushes up, which keeps
        // button i paired with brush i.
        if (i >= brushes.size() || !brushes[i]) continue;
        auto& brush = *brushes[i];
        button->setImage_forState(pictureOfBrush(brush), platform::ui::kControlStateNormal);
        button->setHidden(false);
        if (isBackgroundColorIsSimilar(brush)) {
            // A light plate under a brush that would vanish on the table.
            button->setBackgroundImage_forState(
                SPXSkinManager::getImageWithSkinModel(
                    SPXSkinModel::skinModelWithImageName("simple_01_01_layer01")->color(57)->alpha(0.2f)),
                platform::ui::kControlStateNormal);
        }
    }
    return calcHeight();
}

std::shared_ptr<SPXCamBrush> SPXPostBrushCell::brushFromButton(const platform::ui::Button& button) const {
    // Both lengths are checked because a row can have more buttons than brushes: with five buttons
    // and three brushes, the fourth button yields null.
    for (std::size_t i = 0; i < buttonArray_.size() && i < dataArray_.size(); ++i) {
        // Compares addresses, so only the row's own button objects match; any other button ends in
        // the null return.
        if (buttonArray_[i].get() == &button) return dataArray_[i];
    }
    return nullptr;
}
