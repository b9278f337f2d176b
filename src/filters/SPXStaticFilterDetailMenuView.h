// SPXStaticFilterDetailMenuView: the editor's manual adjustment menu for the applied look: the
// brightness, contrast and saturation panel made live. It keeps one set of values per filter id
// in its SPXFilterManualRecord (shared with the still-photo helper, so every later render, thumbnail
// and save reads the same values), asks its owner to re-render after every slider movement, resets
// to 0 and closes the manual mode. Values go into the record untruncated; the sliders show and
// the renders use them truncated toward zero to whole numbers. The owner, renderer and catalogue
// are held weakly. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "filters/SPXFilterManualView.h"
#include "platform/graphics/Image.h"

class SPXFilterManager;
class SPXFilterManualRecord;
class SPXImageEditChangeManager;
class SPXImageFilterHelper;

class SPXStaticFilterDetailMenuViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXStaticFilterDetailMenuViewDelegate() = default;
    // YES while the unfiltered photo (row 0) is selected.
    virtual bool isOriginalFilter() = 0;
    // Re-render the photo with the current look and the record's values.
    virtual void applyBCS() = 0;
    virtual void updateStagePhotoView(const ImagePtr& image) = 0;
    virtual void showManualMenu_animated(bool show, bool animated) = 0;
};

class SPXStaticFilterDetailMenuView : public SPXFilterManualView {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ImageCompletion = std::function<void(const ImagePtr&)>;

    static std::shared_ptr<SPXStaticFilterDetailMenuView> create(
        const Rect& frame, std::weak_ptr<SPXStaticFilterDetailMenuViewDelegate> filterDelegate);
    explicit SPXStaticFilterDetailMenuView(const Rect& frame);
    std::string className() const override { return "SPXStaticFilterDetailMenuView"; }

    const std::shared_ptr<SPXFilterManualRecord>& manualRecord() const { return manualRecord_; }
    void setFilterHelper(std::weak_ptr<SPXImageFilterHelper> helper) { filterHelper_ = std::move(helper); }
    void setFilterManager(std::weak_ptr<SPXFilterManager> manager) { filterManager_ = std::move(manager); }
    std::uint32_t selectedFilterIndexForManual() const { return selectedFilterIndexForManual_; }
    void setSelectedFilterIndexForManual(std::uint32_t index) { selectedFilterIndexForManual_ = index; }
    int selectedFilterId() const { return selectedFilterId_; }
    void setSelectedFilterId(int filterId) { selectedFilterId_ = filterId; }

    // Slider moved: the values go into the record, reset disabled app-wide, the owner re-renders.
    void changeBCS();
    // Finger lifted: the buttons come back to the front and reset is enabled app-wide.
    void endUpdateBCS();
    void updateBcsHistory();
    // Ignored (no statistics) while a render is pending.
    void tapManualResetButton();
    void tapManualCloseButton();
    bool isBcsChanged() const;
    void updateManualCloseButton();

    // Loads the row's kept values into the sliders, draws a new pattern when random, and renders
    // the row over image (nil: the helper's current source) with progress and touches blocked.
    // The completion gets nil when the render ran and gave no image; a cancelled one calls nothing.
    void handleFilterChanged_random_completion_image(std::uint32_t row, bool random, ImageCompletion completion,
                                                     const ImagePtr& image);
    // Renders the current row again with its kept values (out-focus or vignette changed).
    void applyOutFocusVignetting(ImageCompletion completion);

    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) const;
    bool isImageChanged(const SPXImageEditChangeManager& changeManager) const;

private:
    void init(std::weak_ptr<SPXStaticFilterDetailMenuViewDelegate> filterDelegate);
    void renderRow(std::uint32_t row, ImageCompletion completion, const ImagePtr& image, bool showProgress);
    template <typename F>
    void tellOwner(F&& call) {
        if (auto d = filterDelegate_.lock()) call(*d);
    }

    std::shared_ptr<SPXFilterManualRecord> manualRecord_;
    std::weak_ptr<SPXStaticFilterDetailMenuViewDelegate> filterDelegate_;
    std::weak_ptr<SPXImageFilterHelper> filterHelper_;
    std::weak_ptr<SPXFilterManager> filterManager_;
    std::uint32_t selectedFilterIndexForManual_ = 0;
    int selectedFilterId_ = 0;
};
