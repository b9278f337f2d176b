// SPXBoardCell: one thumbnail of the drawing-board strip: a frame image holding the board's
// thumbnail and a selection mark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class ImageView;
}
class SPXCustomSelectionTableView;

// The strip is a table turned a quarter to the left, so the frame image is turned a quarter to
// the right to stand upright. Frames are given in the cell's own (turned) axes, as the table
// lays them out: x across the strip, y along it. Main thread.
// Tests: tests/editor/SPXBoardSelectionViewControllerTest.cpp
class SPXBoardCell : public platform::ui::TableViewCell {
public:
    using CGFloat = platform::graphics::CGFloat;
    static constexpr const char* kReuseIdentifier = "__kBoardCellID__";

    SPXBoardCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXBoardCell"; }

    // Row height for a row extent: extent + 3.
    static CGFloat calcHeight(CGFloat extent) { return extent + 3; }

    // Lays the frame image, thumbnail and mark out for a ratio code (0 1:1, 1 3:4, 2 4:3) and
    // skins the frame image for it; the row is not used.
    void updateViewWithIndex_imageRatio(std::int64_t row, std::int32_t ratio);
    // Ignored while the strip reports a touch sequence; otherwise selects and shows the mark.
    void setSelected_animated(bool selected, bool animated) override;
    // A reused cell shows no mark until its row is selected.
    void prepareForReuse() override;

    const std::shared_ptr<platform::ui::ImageView>& effectImageView() const { return effectImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& boardImageView() const { return boardImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& selectionMark() const { return selectionMark_; }
    void setCustomTableView(const std::shared_ptr<SPXCustomSelectionTableView>& table) { customTableView_ = table; }

private:
    void layout(const platform::graphics::Rect& frame, const platform::graphics::Rect& thumbnail,
                const platform::graphics::Rect& mark);

    std::shared_ptr<platform::ui::ImageView> effectImageView_;
    std::shared_ptr<platform::ui::ImageView> boardImageView_;
    std::shared_ptr<platform::ui::ImageView> selectionMark_;
    std::weak_ptr<SPXCustomSelectionTableView> customTableView_;
};
