// SPXHomeBackgroundSettingView: the home design screen's background panel, a grid of background
// thumbnails (folded to two rows behind a "more" cell) above a blur and a brightness slider.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "home/SPXHomeBackgroundImageModel.h"
#include "home/SPXSkinSettingMenuView.h"

namespace platform::ui {
class ScrollView;
}
class SPXPinSlider;
class SPXHomeBackgroundSettingView;

// Told of the panel's choices (all required).
class SPXHomeBackgroundSettingViewDelegate {
public:
    virtual ~SPXHomeBackgroundSettingViewDelegate() = default;
    virtual void homeBackgroundSettingViewDismissCurrentPage(SPXHomeBackgroundSettingView& view) = 0;
    virtual void homeBackgroundSettingViewTapAlbumButton(SPXHomeBackgroundSettingView& view) = 0;
    virtual void homeBackgroundSettingView_didSelectImageId(SPXHomeBackgroundSettingView& view, std::int64_t imageId) = 0;
    virtual void homeBackgroundSettingViewDidUpdatePhotoBackground(SPXHomeBackgroundSettingView& view) = 0;
    virtual void homeBackgroundSettingView_didApplyBlur_brightness(SPXHomeBackgroundSettingView& view, int blur,
                                                                   int brightness) = 0;
};

// Cells are 45 x 43 buttons tagged with their background id (-3 skin colour, -2 album, -1 photo,
// 4 to 51 thumbnails; ids 52 and 53 have none) or kMoreButtonTag. Positions run left to right,
// thumbCountInRow per row; the photo cell (position 2) shows only once a photo was set, and the
// thumbnails follow it. Folded, positions up to foldLimit() show and "more" takes the next one.
// Slider moves reach the delegate 0.1 s after the last change. Call
// initWithFrame_withCurrentBackgroundImageId after making it. Main thread only.
// Tests: tests/home/SPXHomeDesignPanelsTest.cpp
class SPXHomeBackgroundSettingView : public SPXHomeDesignBaseMenuView {
public:
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    static constexpr std::int64_t kMoreButtonTag = 990922;
    static constexpr std::int64_t kBorderTag = -18;

    using SPXHomeDesignBaseMenuView::SPXHomeDesignBaseMenuView;
    ~SPXHomeBackgroundSettingView() override;
    std::string className() const override { return "SPXHomeBackgroundSettingView"; }

    void initWithFrame_withCurrentBackgroundImageId(const platform::graphics::Rect& frame, std::int64_t imageId);
    void setDelegate(std::weak_ptr<SPXHomeBackgroundSettingViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Called by the screen ----
    void updateSlidersWithBlur_brightness(int blur, int brightness);
    void updateBGSelectionViewWithImageId(std::int64_t imageId);
    void updatePhotoThumb(const ImagePtr& image);
    void enableSliders(bool enable);
    std::shared_ptr<SPXHomeBackgroundImageModel> backgroundImageModelWithImageId(std::int64_t imageId);

    // ---- Taps ----
    void handleThumbButton(std::int64_t imageId);
    void handleAlbumButton();
    void handlePhotoButton();
    void handleMoreButton();
    void handleBackButton() override;
    void handleSliderChange();
    void applySliderValue();

    // ---- Geometry and state ----
    std::int64_t thumbCountInRow() const { return thumbCountInRow_; }
    std::int64_t maxThumbRowCount() const { return maxThumbRowCount_; }
    std::int64_t foldLimit() const { return 2 * thumbCountInRow_ - 2; }
    std::int64_t indexWithImageId(std::int64_t imageId) const;
    std::int64_t currentBackgroundImageId() const { return currentBackgroundImageId_; }
    bool isFolded() const { return isFolded_; }
    bool wasPhotoBGSet() const { return wasPhotoBGSet_; }
    // The cell of an id (or kMoreButtonTag); nullptr when there is none.
    ButtonPtr cellWithTag(std::int64_t tag) const;
    // YES when the cell of the id shows its selection border.
    bool isBorderShown(std::int64_t imageId) const;
    const std::shared_ptr<platform::ui::ImageView>& bgSelectionView() const { return bgSelectionView_; }
    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<SPXPinSlider>& blurSlider() const { return blurSlider_; }
    const std::shared_ptr<SPXPinSlider>& brightnessSlider() const { return brightnessSlider_; }
    const std::shared_ptr<platform::ui::Label>& blurSliderLabel() const { return blurSliderLabel_; }
    const std::shared_ptr<platform::ui::Label>& brightnessSliderLabel() const { return brightnessSliderLabel_; }

private:
    platform::graphics::Point positionOrigin(std::int64_t position) const;
    void setupBGSelectionView();
    std::shared_ptr<platform::ui::ImageView> setupSliderRow(const char* box, const char* labelKey, platform::graphics::CGFloat height,
                                                            float minimum, float maximum,
                                                            std::shared_ptr<platform::ui::Label>& label,
                                                            std::shared_ptr<SPXPinSlider>& slider);
    ButtonPtr addCell(std::int64_t tag, std::int64_t position, const ImagePtr& image, bool cover, bool border);
    void showBorderImage_forBackgroundImageId(bool show, std::int64_t imageId);
    void updateFoldingStatus();
    void foldThumbs(bool fold);
    void showPhotoButton(bool show);

    std::weak_ptr<SPXHomeBackgroundSettingViewDelegate> delegate_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::ImageView> bgSelectionView_, photoImageView_, blurSliderView_, brightnessSliderView_;
    ButtonPtr emptyButton_, photoButton_, moreButton_;
    std::vector<ButtonPtr> placedCells_;  // the thumbnails in list order, then "more"
    std::shared_ptr<SPXPinSlider> blurSlider_, brightnessSlider_;
    std::shared_ptr<platform::ui::Label> blurSliderLabel_, brightnessSliderLabel_;
    std::int64_t currentBackgroundImageId_ = SPXHomeBackgroundIdSkin;
    bool isFolded_ = true;
    bool wasPhotoBGSet_ = false;
    std::int64_t thumbCountInRow_ = 6;
    std::int64_t maxThumbRowCount_ = 9;
    std::vector<std::shared_ptr<SPXHomeBackgroundImageModel>> imageModelList_;
    std::map<std::int64_t, std::shared_ptr<SPXHomeBackgroundImageModel>> imageModelDictionary_;
};
