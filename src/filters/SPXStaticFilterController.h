// SPXStaticFilterController: the photo editor's filter tool behind the hub's segments 4 (the look
// strip with its opacity bar and manual "Detail" menu) and 5 (vignette and out-focus with their
// intensity panel and the overlay on the photo). It turns taps, swipes and long presses into
// looks and previews, renders the chosen look with its manual values, opacity and effects through
// the editor's still-photo helper, and answers the editor's change tracking.
//
// The hub makes it and holds it; the edit record, the hub,
// the helper and the catalogue are held weakly, and every render completion first checks that the
// helper still exists. Renders run on the helper's queue, newest wins, and a cancelled render calls
// nothing: the stage shows only the newest result. A render that yields no image leaves the stage
// as it was, enables Next again and logs one line. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "editkit/SPXStaticControllerProtocol.h"
#include "filters/SPXFilterOpacityMenuView.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "filters/SPXStaticFilterDetailMenuView.h"
#include "filters/SPXStaticFilterTableView.h"
#include "filters/SPXVignetteOutFocusIntensityView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizerDelegate.h"

class SPXImageEditViewDelegate;
class SPXStaticFXMenuView;
namespace platform::ui {
class ImageView;
class Label;
class LongPressGestureRecognizer;
class SwipeGestureRecognizer;
}  // namespace platform::ui

class SPXFilterManager;
class SPXImageFilterEffect;
class SPXImageFilterHelper;

// The editor's filter tool (filter strip on segment 4, out-focus and vignette on segment 5), as
// the hub and the editor drive it.
class SPXStaticFilterController : public SPXStaticControllerProtocol,
                                  public SPXStaticFXMenuViewDelegate,
                                  public SPXVignetteOutFocusIntensityViewDelegate,
                                  public SPXStaticFilterTableViewDelegate,
                                  public SPXStaticFilterDetailMenuViewDelegate,
                                  public SPXFilterOpacityMenuViewDelegate,
                                  public SPXOutFocusViewDelegate,
                                  public platform::ui::GestureRecognizerDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using EffectPtr = std::shared_ptr<SPXImageFilterEffect>;
    using ImageCompletion = std::function<void(const ImagePtr&)>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    static constexpr std::int64_t kManualLabelTag = 69;
    static constexpr std::int64_t kManualIconTag = 79;

    // initWithImageEditContext:controlDelegate: (becomes the delegate of the record's overlay).
    static std::shared_ptr<SPXStaticFilterController> create(const std::shared_ptr<SPXImageEditContext>& context,
                                                             const std::shared_ptr<SPXStaticCommonControlDelegate>& hub);
    SPXStaticFilterController(const std::shared_ptr<SPXImageEditContext>& context,
                              const std::shared_ptr<SPXStaticCommonControlDelegate>& hub);
    std::string className() const override { return "SPXStaticFilterController"; }
    ~SPXStaticFilterController() override;

    // ---- Tool interface ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    void checkNewMark() override;
    void handleEditMenuChanged() override;
    void handleEditMenuPreprocessing() override;
    virtual void handleEditMenuChanged(std::int32_t segment);
    virtual void handleEditMenuPreprocessing(std::int32_t segment);
    void updateNewMark() override;
    void updateMenuText() override;
    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) override;
    bool isImageChanged(const SPXImageEditChangeManager& changeManager) override;
    virtual bool isFilterEdited() const;
    virtual void updateEditMode();
    void setEditContext(const std::shared_ptr<SPXImageEditContext>& context) override;

    // ---- Services for the editor and the hub ----
    virtual void applyFilterWithImage_completion(const ImagePtr& image, const ImageCompletion& completion);
    virtual void applyFilteredImage_completion(const ImagePtr& image, const ImageCompletion& completion);
    virtual ImagePtr getFilteredSourceImage_filterEffect(const ImagePtr& image, const EffectPtr& effect);
    virtual EffectPtr filterEffectCopy() const;
    virtual ImagePtr filteredThumbnailImage();
    virtual void waitUntilAllFilterOperationsAreFinished();
    virtual void reloadFilterTableViewWithCropImage(const ImagePtr& image);
    virtual void reloadFilterTableViewWithCurrentCropImage();
    virtual void setCropImage(const ImagePtr& image) { cropImage_ = image; }
    const ImagePtr& cropImage() const { return cropImage_; }
    // Thumbnail frame in the strip for the crop's width / height (1 or NaN: square).
    virtual void updateThumbnailSizeWithImageRatio(CGFloat ratio);
    virtual void updateFitlerTableSize(std::int32_t imageMode);
    virtual void setFilterHelper(const std::shared_ptr<SPXImageFilterHelper>& helper);
    virtual void setFilterManager(const std::shared_ptr<SPXFilterManager>& manager);
    std::shared_ptr<SPXImageFilterHelper> filterHelper() const { return filterHelper_.lock(); }
    std::shared_ptr<SPXFilterManager> filterManager() const { return filterManager_.lock(); }

    virtual std::shared_ptr<platform::ui::View> filterTableView() const { return filterTableView_; }
    const std::shared_ptr<SPXStaticFilterTableView>& filterStrip() const { return filterTableView_; }
    virtual std::int32_t filterTableSelectedIndex() const;
    virtual std::shared_ptr<SPXStaticFXMenuView> fxMenuView() const { return fxMenuView_; }
    virtual ButtonPtr filterManualButton() const { return filterManualButton_; }
    virtual std::shared_ptr<platform::ui::View> filterOpacityMenuView() const { return filterOpacityMenuView_; }
    const std::shared_ptr<SPXFilterOpacityMenuView>& opacityMenu() const { return filterOpacityMenuView_; }
    const std::shared_ptr<SPXStaticFilterDetailMenuView>& filterDetailMenuView() const { return filterDetailMenuView_; }
    const std::shared_ptr<SPXVignetteOutFocusIntensityView>& vignetteOutFocusIntensityView() const {
        return vignetteOutFocusIntensityView_;
    }
    const ButtonPtr& vignetteOutFocusDetailButton() const { return vignetteOutFocusDetailButton_; }
    const ImagePtr& previousFilterImage() const { return previousFilterImage_; }
    bool wasManualViewShowed() const { return wasManualViewShowed_; }
    virtual void setWasManualViewShowed(bool value) { wasManualViewShowed_ = value; }
    bool wasVignetteOutFocusDetailShown() const { return wasVignetteOutFocusDetailShown_; }
    virtual void setWasVignetteOutFocusDetailShown(bool value) { wasVignetteOutFocusDetailShown_ = value; }
    std::int32_t prevOutFocusingType() const { return prevOutFocusingType_; }
    std::int32_t prevVignettingType() const { return prevVignettingType_; }
    // The editor-view recognizers of segment 4 (nil elsewhere).
    std::shared_ptr<platform::ui::GestureRecognizer> longPressGesture() const;

    // ---- Look choice, previews, manual and opacity menus ----
    void handleTapFilterThumbnail_randomFilter_skipOpacity(std::int64_t index, bool randomFilter,
                                                           bool skipOpacity) override;
    void handleFilterThumbLongPress(std::int64_t index) override;
    void handleFilterThumbLongPressEnd() override;
    void staticFilterTableViewDidTapFilterSettingButton(SPXStaticFilterTableView& strip) override;
    void staticFilterTableViewDidPopView(SPXStaticFilterTableView& strip) override;
    void staticFilterTableViewDidReloadTableView_filterIndex(SPXStaticFilterTableView& strip,
                                                             std::int64_t index) override;
    bool isOriginalFilter() override;
    void applyBCS() override;
    void updateStagePhotoView(const ImagePtr& image) override;
    virtual void showManualMenu_animated(bool show, bool animated);
    void applyOpacity() override;
    void saveOpacity() override;
    void tapManualButton();
    void updateOpacityMenuView_tooltipShow(std::int64_t index, bool showTooltip);
    void changeManualButtonImage();
    void selectNextFilter();
    void selectPrevFilter();
    void updateThumbnailImage();
    void updateThumbnailImageForRandomSeed(std::int64_t index);
    void showSmartTooltipFilterDetail();
    void removeSmartTooltipFilterDetail();
    void handleSwipeLeft();
    void handleSwipeRight();
    void handleLongPress(platform::ui::GestureRecognizer& recognizer);
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;

    // ---- Out-focus and vignette (segment 5) ----
    void setupFXMenuView(const std::shared_ptr<platform::ui::View>& parent);
    virtual void updateFXMenuText();
    void staticFXMenuViewDidTapOutFocusCircleButton(SPXStaticFXMenuView* menu) override;
    void staticFXMenuViewDidTapOutFocusLinearButton(SPXStaticFXMenuView* menu) override;
    void staticFXMenuView_didTapVignettingButton(SPXStaticFXMenuView* menu,
                                                 const std::shared_ptr<platform::ui::Button>& button) override;
    void handleVignetteOutFocusDetailButton();
    virtual void showVignetteOutFocusDetailMenu_animated(bool show, bool animated);
    void vignetteOutFocusIntensityViewDidTapCloseButton(SPXVignetteOutFocusIntensityView& view) override;
    void vignetteOutFocusIntensityViewDidChangeSlider(SPXVignetteOutFocusIntensityView& view) override;
    void vignetteOutFocusIntensityViewDidFinishChangingSlider(SPXVignetteOutFocusIntensityView& view) override;
    void applyOutFocusVignetting();
    void applyOutFocusVignettingByPowerChange(bool powerOnly);
    void applyFilterWithoutOutFocusVignetting();
    void updateVignetteOutFocusEditButtonsAlpha(CGFloat alpha);
    void setBeautyOriginalButton(const ButtonPtr& button) { beautyOriginalButton_ = button; }
    void hideBeautyOriginalButton(bool hide);
    void updateVignetteOutFocusSliderEnabled();
    void updateVignetteOutFocusDetailButton();
    void updateVignetteOutFocusDetailButtonFrame();

    // ---- Overlay hooks ----
    bool outFocusGestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                      platform::ui::Touch& touch) override;
    void outFocusView_didBeginGesture(SPXOutFocusView& view, platform::ui::GestureRecognizer& recognizer) override;
    void outFocusView_didEndGesture(SPXOutFocusView& view, platform::ui::GestureRecognizer& recognizer) override;
    void outFocusViewDidTransformed(SPXOutFocusView& view) override;
    virtual void updateOutFocusValues();
    virtual void rotateOutFocusingPoints();
    virtual void flipOutFocusingPoints();
    virtual void resetOutFocusFlipAndRotate(const ImagePtr& image);

private:
    std::shared_ptr<SPXStaticFilterController> self();
    std::shared_ptr<SPXImageEditViewDelegate> editor() const;
    std::shared_ptr<platform::ui::View> editorView() const;
    std::shared_ptr<SPXOutFocusView> outFocusView() const;
    std::shared_ptr<SPXStaticFXMenuView> fxMenu() const;
    std::int64_t selectedIndex() const;
    std::int32_t opacityValue() const;
    void setupManualButton();
    void setupDetailView();
    void takeOverlay();
    void addFilterGestures();
    void removeFilterGestures();
    // Shows a finished render; a missing image leaves the stage and only gives Next back.
    void showRendered(const ImagePtr& image, bool reEnableNext);
    void respondToVignetteOutFocusButtonTap();
    void afterOutFocusButtonTap(std::int32_t type, bool selected);

    std::weak_ptr<SPXImageFilterHelper> filterHelper_;
    std::weak_ptr<SPXFilterManager> filterManager_;
    ImagePtr cropImage_;
    ImagePtr previousFilterImage_;
    std::shared_ptr<SPXStaticFilterTableView> filterTableView_;
    std::shared_ptr<SPXStaticFilterDetailMenuView> filterDetailMenuView_;
    std::shared_ptr<SPXFilterOpacityMenuView> filterOpacityMenuView_;
    ButtonPtr filterManualButton_;
    std::weak_ptr<platform::ui::SwipeGestureRecognizer> swipeLeftGesture_, swipeRightGesture_;
    std::weak_ptr<platform::ui::LongPressGestureRecognizer> longPressGesture_;
    bool wasManualViewShowed_ = false;
    bool isFilterLongPressEnded_ = false;
    bool isNewmarkChecked_ = false;
    // A preview is showing (its begin ignored touches); its end must come once.
    bool isLongPressShowing_ = false;
    std::int32_t prevOutFocusingType_ = 0;
    std::int32_t prevVignettingType_ = -1;
    std::shared_ptr<SPXStaticFXMenuView> fxMenuView_;
    std::shared_ptr<SPXVignetteOutFocusIntensityView> vignetteOutFocusIntensityView_;
    ButtonPtr vignetteOutFocusDetailButton_;
    std::shared_ptr<platform::ui::ImageView> detailButtonImageView_;
    std::shared_ptr<platform::ui::Label> detailButtonLabel_;
    bool wasVignetteOutFocusDetailShown_ = false;
    ButtonPtr beautyOriginalButton_;

    // What a save renders with, read on the main thread by filterEffectCopy.
    // What a save renders with, read on the main thread with the effect copy it belongs to.
    struct SaveSnapshot {
        bool valid = false;
        std::weak_ptr<const SPXImageFilterEffect> effect;  // the copy handed out with these values
        int filterID = 0, patternId = -1;
        int brightness = 0, contrast = 0, saturation = 0, opacity = 100;
    };
    mutable std::mutex saveMutex_;
    mutable SaveSnapshot saveSnapshot_;
    mutable std::shared_ptr<SPXImageFilterHelper> saver_;
};
