// SPXBorderCell: one thumbnail of the border step's strip (a frame image holding the border's
// thumbnail, a selection mark, and for the first row the "No Frame" label). The shape crop's
// list cells derive from it.
//
// The strip is a table turned a quarter to the left, so the cell's pieces are turned a quarter
// to the right to stand upright; the frames of the turned pieces are given in the cell's turned
// axes (x across the strip, y along it), what lies inside them in their own upright space.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui
class SPXCustomSelectionTableView;

class SPXBorderCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "__kBorderCellID__";

    SPXBorderCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXBorderCell"; }

    // Ignored while the strip reports a touch sequence; otherwise selects and shows the mark.
    void setSelected_animated(bool selected, bool animated) override;

    const std::shared_ptr<platform::ui::ImageView>& effectImageView() const { return effectImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& boardImageView() const { return boardImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& selectionMark() const { return selectionMark_; }
    const std::shared_ptr<platform::ui::Label>& boardText() const { return boardText_; }
    void setCustomTableView(const std::shared_ptr<SPXCustomSelectionTableView>& table) { customTableView_ = table; }
    std::shared_ptr<SPXCustomSelectionTableView> customTableView() const { return customTableView_.lock(); }

protected:
    // Stands view upright at the turned frame inside the cell.
    static void placeUpright(platform::ui::View& view, const platform::graphics::Rect& turnedFrame);

    std::shared_ptr<platform::ui::ImageView> effectImageView_;
    std::shared_ptr<platform::ui::ImageView> boardImageView_;
    std::shared_ptr<platform::ui::ImageView> selectionMark_;
    std::shared_ptr<platform::ui::Label> boardText_;

private:
    std::weak_ptr<SPXCustomSelectionTableView> customTableView_;
};
