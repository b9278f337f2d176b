// SPXShopProductCell: what the shop rows of one pack share (the frame row SPXFrameProductCell and
// the stamp row SPXStampProductCell): a row 112 points high with a bottom line, a grey highlight
// shown while touched, the pack's name, a strip of sample thumbnails (the subclass lays them out
// and fills them), a disclosure arrow, the time-limit badge of a pack with a last download date,
// and a new mark beside the name while the pack is new to the user. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/TableViewCell.h"

class TQURLImageButton;
namespace platform::ui {
class ImageView;
class Label;
class View;
}  // namespace platform::ui

class SPXShopProductCell : public platform::ui::TableViewCell {
public:
    // Told the row of each pack whose new mark is shown.
    using NewMarkListener = std::function<void(std::int64_t row)>;

    explicit SPXShopProductCell(const std::string& reuseIdentifier);
    std::string className() const override { return "SPXShopProductCell"; }

    static float heightForCell() { return 112; }

    void setHighlighted_animated(bool highlighted, bool animated) override;

    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& newmark() const { return newmark_; }
    const std::shared_ptr<platform::ui::ImageView>& limitedMarkView() const { return limitedMarkView_; }
    const std::shared_ptr<platform::ui::View>& highlightView() const { return highlightView_; }
    const std::vector<std::shared_ptr<TQURLImageButton>>& thumbnailViewArray() const { return thumbnailViewArray_; }

protected:
    // The portrait screen's width, which the row spans.
    static float screenWidth();

    // The views under the thumbnails: the bottom line, the highlight and the title at titleFrame.
    void buildLineHighlightAndTitle(const platform::graphics::Rect& titleFrame);
    // The views over the thumbnails: the arrow, the (hidden) new mark and the time-limit badge.
    void buildArrowAndMarks();
    // The time-limit badge while the pack has a last download date; the arrow skinned anew.
    void updateLimitedMarkAndArrow(const std::optional<platform::foundation::Date>& downloadableDate);
    // Shows the new mark beside the title and tells the listener the row, from the pack's new-mark
    // date through 23:59:59 of that day plus 14 days, unless that date was seen or the pack is
    // downloaded. The caller hides the mark first.
    void showNewMarkWhileNew(const platform::foundation::Date& newmarkDate, bool seen, bool downloaded,
                             const platform::foundation::Date& now, std::int64_t row, const NewMarkListener& listener);

    std::shared_ptr<platform::ui::View> grayLineView_;
    std::shared_ptr<platform::ui::View> highlightView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::ImageView> arrowView_;
    std::shared_ptr<platform::ui::ImageView> newmark_;
    std::shared_ptr<platform::ui::ImageView> limitedMarkView_;
    std::vector<std::shared_ptr<TQURLImageButton>> thumbnailViewArray_;
};
