// SPXFilterSelectionContentView: the content of one cell of the filter thumbnail strips: the
// thumbnail with a 3-point margin, the name under it, the new, random and special marks and a
// spinner while the thumbnail is computed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform::dispatch {
class BlockOperation;
}
namespace platform::ui {
class ActivityIndicatorView;
class ImageView;
class Label;
}  // namespace platform::ui

// The owning picker fills the title, image, marks and index, sets the frame to the thumbnail
// rectangle and decides which marks show; this view only places them. For bounds W x H: random
// mark at (W - 20, H - 20), special badge at (W - 26, H - 26), name at y H - 2, centred. Long-
// length languages (ja, es, pt, de, it) set the name in bold 8 points, or 6 points when it is
// wider than 50 points at 8 (not in Spanish). In the other languages a name wider than 50 points
// in the skin's font is set smaller until it fits 48, so that no two names of a strip touch.
// Main thread.
class SPXFilterSelectionContentView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    using ImageViewPtr = std::shared_ptr<platform::ui::ImageView>;

    static std::shared_ptr<SPXFilterSelectionContentView> create(const Rect& frame);
    explicit SPXFilterSelectionContentView(const Rect& frame);
    std::string className() const override { return "SPXFilterSelectionContentView"; }

    const ImageViewPtr& backgroundImageView() const { return backgroundImageView_; }
    const ImageViewPtr& imageView() const { return imageView_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activity() const { return activity_; }
    const ImageViewPtr& newMarkView() const { return mNewMarkView_; }
    const ImageViewPtr& randomMarkView() const { return mRandomMarkView_; }
    const ImageViewPtr& orboIconView() const { return orboIconView_; }

    std::string title() const;
    // Empty hides the name; any other text shows it, sized to fit.
    void setTitle(const std::string& title);
    bool showLoading() const { return showLoading_; }
    // A change starts or stops the spinner and hides the thumbnail while loading.
    void setShowLoading(bool showLoading);
    // Every code but 1 clips the name to its bounds; then the name is placed again.
    void setLabelEffect(std::uint32_t effect);
    void updateTitleLabel();
    static bool isLongLengthLanguage();

    std::uint32_t contentIndex() const { return contentIndex_; }
    void setContentIndex(std::uint32_t index) { contentIndex_ = index; }
    const std::shared_ptr<platform::dispatch::BlockOperation>& filterThumbOperation() const {
        return filterThumbOperation_;
    }
    void setFilterThumbOperation(std::shared_ptr<platform::dispatch::BlockOperation> operation) {
        filterThumbOperation_ = std::move(operation);
    }

    void layoutSubviews() override;

private:
    void init();
    void layoutThumbnail();

    ImageViewPtr backgroundImageView_;
    ImageViewPtr imageView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activity_;
    ImageViewPtr mNewMarkView_;
    ImageViewPtr mRandomMarkView_;
    ImageViewPtr orboIconView_;
    bool showLoading_ = false;
    std::uint32_t contentIndex_ = 0;
    std::shared_ptr<platform::dispatch::BlockOperation> filterThumbOperation_;
};
