// SPXCameraBottomMenuView: the camera screen's lower strip: recent photo, shop, shutter, filter and
// the sub-menu button, with a second sliding row (stamp, frame, split, out-focus, vignetting).
// Also the pass-through container of that row and the progress pie over the thumbnail.
#pragma once

#include <memory>
#include <vector>

#include "gallery/SPXGalleryAssetLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"

namespace platform::dispatch {
class Timer;
}
namespace platform::ui {
class GestureRecognizer;
class ImageView;
class Label;
}  // namespace platform::ui
class SPXGalleryRecentAsset;
class SPXCameraBottomMenuView;
class SPXCameraStatusManager;
class SPXCameraTakeButton;
class SPXSplitShootSectionManager;
class SPXSplitshootThumbnailView;

// The camera screen: it changes the camera state for every tap; the bar then redraws.
class SPXCameraBottomMenuViewDelegate {
public:
    using Button = platform::ui::Button;
    virtual ~SPXCameraBottomMenuViewDelegate() = default;
    virtual void bottomMenuView_didTapRecentPhotoButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTapShopButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTapTakeButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTapFilterButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTapSubMenuButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_willSubMenuOpen(SPXCameraBottomMenuView* bar, bool open) = 0;
    virtual void bottomMenuView_didTapStampButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTapFrameButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTapSplitShootButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTapOutFocusButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTapVignettingButton(SPXCameraBottomMenuView* bar, Button& button) = 0;
    virtual void bottomMenuView_didTouched_point_event(SPXCameraBottomMenuView* bar,
                                                       const std::shared_ptr<platform::ui::View>& touched,
                                                       platform::graphics::Point point, platform::ui::Event* event) = 0;
    virtual void bottomMenuView_didLongPressGesture(SPXCameraBottomMenuView* bar,
                                                    platform::ui::GestureRecognizer& recognizer) = 0;
    virtual bool bottomMenuView_stampDecorated(SPXCameraBottomMenuView* bar, Button& shopButton) = 0;
    virtual bool bottomMenuView_frameDecorated(SPXCameraBottomMenuView* bar, Button& shopButton) = 0;
};

// Returns nothing where it only holds the row (no button there), so such touches reach below.
class SPXTouchPassView : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using View::View;
    std::shared_ptr<platform::ui::View> hitTest_withEvent(Point point, platform::ui::Event* event) override;
};

// The white pie over the recent-photo thumbnail while a shot is being saved: every 0.05 s the
// wedge grows by 2 % of a turn (fill, then empty, 2.5 s a cycle); once told to stop it fades by
// 0.15 a tick from 0.7 and removes itself when below 0.09.
class SPXPieAnimationView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    explicit SPXPieAnimationView(const Rect& frame);
    ~SPXPieAnimationView() override;
    void startAnimation();
    void stopAnimation() { isWillFadeOut_ = true; }
    void stopAnimationImmediately();
    // One timer step (also run by the timer).
    void tick();
    void drawRect(const Rect& rect) override;
    float progress() const { return progress_; }
    float currentAlpha() const { return currentAlpha_; }
    bool isRunning() const { return timer_ != nullptr; }

private:
    float progress_ = 0;
    float currentAlpha_ = 0;
    bool isWillFadeOut_ = false;
    std::shared_ptr<platform::dispatch::Timer> timer_;
};

// The icons are untinted over the preview (isBottomBGTransparencyWithCameraPreviewRatio) and
// tinted with key 57 on the opaque bar. The sub-menu's open state is the camera state's
// isBottomSubMenuOpen; the bar only animates to it. Hit tests report every touch to the delegate
// and let touches between the buttons through. Main thread.
// Tests: tests/camera/SPXCameraBarsTest.cpp
class SPXCameraBottomMenuView : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    static constexpr std::int64_t kPieTag = 928703;

    SPXCameraBottomMenuView();
    void setDelegate(std::weak_ptr<SPXCameraBottomMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setSectionManager(std::weak_ptr<SPXSplitShootSectionManager> manager) { sectionManager_ = std::move(manager); }

    // The creator sets the frame (bottomMenuViewFrame), the delegate and the section manager first.
    void setupView();
    void enableButtons(bool enabled);
    void updateViewWithAnimation(bool animated);
    void updateButtonImagesWithAnimation(bool animated);
    void updateRatioMode(std::uint32_t ratio);
    void updateOutfocusButton();
    void updateVignettingButton();
    void updateFilterButton();
    void updateSplitshootThumbnail();
    void reloadDecoButtonImage(bool decorated);
    void rotateAllMenuView_withTransform(int orientation, const platform::ui::Transform3D& rotation);
    // A new thumbnail grows out of its centre, keeping the icons' rotation.
    void updateAssetThumbnail(std::shared_ptr<platform::graphics::Image> image);
    void startRecentPhotoAnimation();
    void stopRecentPhotoAnimation();
    // The newest photo of the library; its thumbnail is asked for and shown with the pop-in.
    void updateRecentAsset(std::shared_ptr<SPXGalleryRecentAsset> asset) { recentAsset_ = std::move(asset); }
    const std::shared_ptr<SPXGalleryRecentAsset>& recentAsset() const { return recentAsset_; }
    void loadRecentPhotoThumbnailFromRecentAsset();
    // A positive count shows over the shutter; anything else fades the count out.
    void showTimer_isShow(int count, bool show);
    // Acts as a tap on the sub-menu button when the sub-menu is closed.
    void openSubMenu();
    std::shared_ptr<platform::ui::View> hitTest_withEvent(Point point, platform::ui::Event* event) override;

    // Button targets.
    void tapSubMenuButton();

    const ButtonPtr& recentPhotoButton() const { return recentPhotoButton_; }
    const std::shared_ptr<platform::ui::ImageView>& recentPhotoImageView() const { return recentPhotoImageView_; }
    const ButtonPtr& shopButton() const { return shopButton_; }
    const std::shared_ptr<SPXCameraTakeButton>& takeButton() const { return takeButton_; }
    const ButtonPtr& filterButton() const { return filterButton_; }
    const ButtonPtr& subMenuButton() const { return subMenuButton_; }
    const ButtonPtr& stampButton() const { return stampButton_; }
    const ButtonPtr& frameButton() const { return frameButton_; }
    const ButtonPtr& splitShootButton() const { return splitShootButton_; }
    const ButtonPtr& outFocusButton() const { return outFocusButton_; }
    const ButtonPtr& vignettingButton() const { return vignettingButton_; }
    const std::shared_ptr<platform::ui::View>& filterNewmarkView() const { return filterNewmarkView_; }
    const std::shared_ptr<platform::ui::View>& shopNewmarkView() const { return shopNewmarkView_; }
    const std::shared_ptr<platform::ui::View>& takeButtonAreaView() const { return takeButtonAreaView_; }
    const std::shared_ptr<platform::ui::View>& subMenuAreaView() const { return subMenuAreaView_; }
    const std::shared_ptr<platform::ui::View>& btmMainMenuBGView() const { return btmMainMenuBGView_; }
    const std::shared_ptr<platform::ui::View>& btmSubMenuBGView() const { return btmSubMenuBGView_; }
    const std::shared_ptr<platform::ui::View>& btmBGView() const { return btmBGView_; }
    const std::shared_ptr<platform::ui::View>& btmMenuDividerLineView() const { return btmMenuDividerLineView_; }
    const std::shared_ptr<platform::ui::Label>& timerCountLabel() const { return timerCountLabel_; }
    const std::shared_ptr<SPXSplitshootThumbnailView>& splitshootThumbnailView() const { return splitshootThumbnailView_; }
    const std::vector<ButtonPtr>& subMenuArray() const { return subMenuArray_; }
    // Where sub-menu button i rests for the given open state (subMenuAreaView coordinates).
    Point subMenuButtonCenter(std::size_t index, bool open) const;
    // The image name the out-focus button shows for a type; empty for a type outside -1..2.
    static std::string outFocusImageName(std::int32_t type);

private:
    ButtonPtr createButtonToParentView(const std::shared_ptr<platform::ui::View>& parent, float width, float height);
    void addTap(const ButtonPtr& button, void (SPXCameraBottomMenuViewDelegate::*op)(SPXCameraBottomMenuView*, platform::ui::Button&));
    void setupBackgroundArea();
    void setupMainButtonArea();
    void setupSubButtonArea();
    bool isTransparent() const;
    void setPlainIcon(const ButtonPtr& button, const std::string& name, bool selectable, std::uint32_t selectedKey = 20);
    void setShopIcon();
    void setFilterIcon();
    std::shared_ptr<SPXCameraBottomMenuViewDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<SPXCameraBottomMenuViewDelegate> delegate_;
    std::shared_ptr<SPXCameraStatusManager> statusManager_;
    std::weak_ptr<SPXSplitShootSectionManager> sectionManager_;
    std::shared_ptr<platform::ui::View> btmMainMenuBGView_, btmSubMenuBGView_, btmBGView_, takeButtonAreaView_;
    std::shared_ptr<platform::ui::View> subMenuAreaView_, btmMenuDividerLineView_;
    std::shared_ptr<platform::ui::View> filterNewmarkView_, shopNewmarkView_;
    ButtonPtr recentPhotoButton_, shopButton_, filterButton_, subMenuButton_;
    std::shared_ptr<SPXCameraTakeButton> takeButton_;
    std::shared_ptr<platform::ui::ImageView> recentPhotoImageView_;
    std::shared_ptr<SPXGalleryRecentAsset> recentAsset_;
    std::shared_ptr<platform::ui::Label> timerCountLabel_;
    ButtonPtr stampButton_, frameButton_, splitShootButton_, outFocusButton_, vignettingButton_;
    std::shared_ptr<SPXSplitshootThumbnailView> splitshootThumbnailView_;
    std::vector<ButtonPtr> mainMenuArray_, subMenuArray_;
    platform::ui::Transform3D menuButtonTransform_ = platform::ui::Transform3D::identity();
};
