/*
 * Builds the information panel and appends its rows. initPanel creates the scroll view, the row
 * container inside it and the top bar over it; addRowWithTitleText_detailText then adds boxes to
 * the container and grows it. layoutSubviews places the bar and the scroll view again on each
 * pass, so the frames given to those two while building are only starting values. The views are
 * used without a null check, so initPanel has to run before a row is added or a layout pass comes.
 */
#include "gallery/legacy/KXPhotoInfoView.h"

#include <cmath>

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/Font.h"

using platform::graphics::Rect;

namespace {

// The portrait device's bar sizes (the picker's screens do not turn here).
constexpr float kNavigationBarHeight = 44;
constexpr float kNavigationBarButtonHeight = 30;
constexpr float kNavigationBarTitleFontSize = 20;

}  // namespace

KXPhotoInfoView::KXPhotoInfoView(const Rect& frame, std::weak_ptr<KXPhotoViewController> delegate)
    : View(frame), mDelegate_(std::move(delegate)) {}

// A viewer that is already gone counts as no messenger skin, which puts the close button on the
// left. addTopBar asks once, while building, so a later change does not move the button.
bool KXPhotoInfoView::isVomoConfigLoaded() const {
    auto viewer = mDelegate_.lock();
    return viewer && viewer->isVomoConfigLoaded();
}

void KXPhotoInfoView::initPanel() {
    scrollView_ = std::make_shared<platform::ui::ScrollView>(bounds());
    scrollView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                     platform::ui::kViewAutoresizingFlexibleHeight);
    addSubview(scrollView_);
    // The scroll view has to exist by now, since the row container goes into it. The bar comes
    // last so that it lies over the scroll view, which covers the whole panel until the first
    // layout.
    addBackgroundImage();
    addTopBar();
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
}

void KXPhotoInfoView::addBackgroundImage() {
    SPXSkinManager::setGalleryEndImageInfoBackground(std::static_pointer_cast<platform::ui::View>(shared_from_this()));
    infoBgImageView_ = std::make_shared<platform::ui::View>(Rect(10, 10, bounds().size.width - 20, 0));
    infoBgImageView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    scrollView_->addSubview(infoBgImageView_);
}

void KXPhotoInfoView::addTopBar() {
    const float W = bounds().size.width;
    navibarView_ = std::make_shared<platform::ui::View>(Rect(0, kTopBarOffset, W, kNavigationBarHeight));
    navibarView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    if (auto pattern = SPXSkinManager::galleryNavigationBarBackgroundImage())
        navibarView_->setBackgroundColor(platform::graphics::Color::patternWithImage(pattern));
    addSubview(navibarView_);

    closeButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->setExclusiveTouch(true);
    closeButton_->setTitle_forState(KXUtility::localizedStringForKey_bundleName("gallery_close", "VomoGallery_VOMOSkin.bundle"),
                                    platform::ui::kControlStateNormal);
    SPXSkinManager::setGalleryNavigationBarButtonAction(closeButton_);
    closeButton_->setContentEdgeInsets(platform::graphics::EdgeInsets{0, 15, 0, 15});
    closeButton_->sizeToFit();
    // The handler holds the viewer weakly and does not touch the panel, so the button keeps
    // neither of them alive; a tap after the viewer is gone does nothing.
    auto weakDelegate = mDelegate_;
    closeButton_->addTarget_action_forControlEvents(
        weak_from_this(), "didSelectedInfoViewCloseButton:",
        [weakDelegate](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto viewer = weakDelegate.lock())
                viewer->didSelectedInfoViewCloseButton(static_cast<platform::ui::Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    // Read after sizeToFit, so the width covers the themed title plus the 15-point insets on both
    // sides.
    const float buttonWidth = closeButton_->frame().size.width;
    if (isVomoConfigLoaded()) {
        closeButton_->setFrame(Rect(W - buttonWidth, 0, buttonWidth, kNavigationBarButtonHeight));
        closeButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    } else {
        closeButton_->setFrame(Rect(0, 0, buttonWidth, kNavigationBarButtonHeight));
        closeButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleRightMargin);
    }
    navibarView_->addSubview(closeButton_);

    titleLabel_ = std::make_shared<platform::ui::Label>(Rect(70, 0, W - 140, kNavigationBarHeight));
    titleLabel_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    SPXSkinManager::setGalleryNavigationBarTitleLabel(titleLabel_);
    titleLabel_->setText(KXUtility::localizedStringForKey_bundleName("gallery_image_info", "VomoGallery_VOMOSkin.bundle"));
    navibarView_->addSubview(titleLabel_);
}

void KXPhotoInfoView::layoutSubviews() {
    View::layoutSubviews();
    const float W = bounds().size.width, H = bounds().size.height;
    navibarView_->setFrame(Rect(0, kTopBarOffset, W, kNavigationBarHeight));
    auto close = closeButton_->frame();
    close.size.height = kNavigationBarButtonHeight;
    // (44 - 30) / 2 leaves 7 points above and below the button.
    close.origin.y = std::floor((kNavigationBarHeight - kNavigationBarButtonHeight) / 2);
    closeButton_->setFrame(close);
    auto title = titleLabel_->frame();
    title.size.height = kNavigationBarHeight;
    titleLabel_->setFrame(title);
    titleLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(kNavigationBarTitleFontSize));
    const float top = kTopBarOffset + kNavigationBarHeight;
    // The bar ends at 20 + 44 = 64, so a panel 480 high leaves 416 for the rows; one lower than 64
    // gets height 0, not a negative one.
    scrollView_->setFrame(Rect(0, top, W, std::max(0.0f, H - top)));
}

void KXPhotoInfoView::addRowWithTitleText_detailText(const std::string& title, const std::string& detail) {
    const float width = bounds().size.width - 18;
    // Both values come from the number of rows so far, so they are read before push_back. For the
    // third row y is 44 * 2 + 1 = 89 and the height 44, and the container then ends at 133.
    const float y = nextRowYPosition(), height = nextRowHeight();
    auto box = std::make_shared<platform::ui::ImageView>(Rect(0, y, width, height));
    box->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    if (rows_.empty()) {
        SPXSkinManager::setGalleryEndImageInfoBoxTop(box);
    } else {
        SPXSkinManager::setGalleryEndImageInfoBoxMiddle(box);
    }
    auto titleLabel = std::make_shared<platform::ui::Label>(Rect(15, 0, 100, height));
    SPXSkinManager::setGalleryEndImageInfoBoxLabel(titleLabel);
    titleLabel->setText(title);
    box->addSubview(titleLabel);
    // Ends 15 points short of the box's right edge, as the title starts 15 in from the left: a box
    // 302 wide has the value from 87 to 287.
    auto valueLabel = std::make_shared<platform::ui::Label>(Rect(width - 215, 0, 200, height));
    SPXSkinManager::setGalleryEndImageInfoBoxValueLabel(valueLabel);
    valueLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
    valueLabel->setText(detail);
    box->addSubview(valueLabel);
    infoBgImageView_->addSubview(box);
    rows_.push_back({box, titleLabel, valueLabel});
    auto container = infoBgImageView_->frame();
    container.size.height = y + height;
    infoBgImageView_->setFrame(container);
}
