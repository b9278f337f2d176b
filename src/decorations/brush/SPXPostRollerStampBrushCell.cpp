/*
 * Lays out a table row of wide brush buttons, fitting their number and width to the portrait
 * screen. The constructor fills in the base cell's measurements, and setupButtons places each
 * button with rollerButtonFrame.
 */
#include "decorations/brush/SPXPostRollerStampBrushCell.h"

#include <algorithm>
#include <cmath>

#include "net/TQURLImageButton.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"

namespace {

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

}  // namespace

SPXPostRollerStampBrushCell::SPXPostRollerStampBrushCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : SPXPostBrushCell(style, std::move(reuseIdentifier)) {
    maxRepresentativeButtonCount = maxRepresentativeStamps();
    cellInsets = platform::ui::EdgeInsets{0, 24, 0, 0};
    buttonSize = platform::graphics::Size(127, 55);
    fadeImageViewHeight = 50;
    coverButtonHeight = 60;
}

std::shared_ptr<SPXPostRollerStampBrushCell> SPXPostRollerStampBrushCell::create(platform::ui::TableViewCellStyle style,
                                                                                 std::string reuseIdentifier) {
    auto row = std::make_shared<SPXPostRollerStampBrushCell>(style, std::move(reuseIdentifier));
    // Called after construction because virtual calls made from a base constructor do not reach
    // this class's overrides.
    row->setupCellView();
    return row;
}

int SPXPostRollerStampBrushCell::maxRepresentativeStamps() {
    // Worked out once and kept. A width of 320 gives (320 - 32) / 144 = 2.
    static const int count = static_cast<int>((SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 24 - 8) / 144);
    return count;
}

platform::ui::Rect SPXPostRollerStampBrushCell::rollerButtonFrame(int index) {
    const float A = portraitWidth() - 48;
    const int k = static_cast<int>(std::min(A / 127, static_cast<float>(maxRepresentativeStamps())));
    // A row of one button needs no gap.
    const float gap = k > 1 ? (A - 127.0f * k) / static_cast<float>(k - 1) : 24;
    const float g = std::min(24.0f, gap);
    if (g == 24) {
        const float width = (A - 24) / 2;
        return {24 + (24 + width) * index, 0, width, width * 55 / 127};
    }
    return {24 + (g + 127) * index, 0, 127, 55};
}

void SPXPostRollerStampBrushCell::setupButtons() {
    // Emptied first so that position i in the array stays the button in slot i.
    buttonArray_.clear();
    for (int i = 0; i < maxRepresentativeStamps(); ++i) {
        auto button = makeThumbnailButton(i, true);
        button->setFrame(rollerButtonFrame(i));
        contentView()->addSubview(button);
        buttonArray_.push_back(button);
    }
}
