// SPXPostBrushCell: a row of the brush picker's catalogue tabs: square buttons, each showing one
// brush's picture, with a light backing plate under a brush whose colour is close to the table's;
// the fade image and cover button show over a folded section. The pictures are prepared images
// (made at build time by tools/brush-thumbs); the row draws no strokes. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/SPXPrimeTableViewCell.h"

namespace platform::graphics {
class Image;
}
class SPXCamBrush;

class SPXPostBrushCell : public SPXPrimeTableViewCell {
public:
    using BrushList = std::vector<std::shared_ptr<SPXCamBrush>>;

    SPXPostBrushCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<SPXPostBrushCell> create(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXPostBrushCell"; }

    static float calcHeight() { return 70; }
    // Shows the brushes (at most one per button); answers the row height.
    float updateCellWithBrushArray(const BrushList& brushes);
    // The brush shown on a button of this row; nullptr for another button.
    std::shared_ptr<SPXCamBrush> brushFromButton(const platform::ui::Button& button) const;
    // Whether the brush's colour is close to the table background.
    static bool isBackgroundColorIsSimilar(const SPXCamBrush& brush);
    // The brush's picture: its display image (an older version's path rewritten into the
    // brush); nullptr when the file is missing.
    static std::shared_ptr<platform::graphics::Image> pictureOfBrush(SPXCamBrush& brush);

protected:
    BrushList dataArray_;
};
