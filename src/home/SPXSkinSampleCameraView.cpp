/*
 * Builds a mock camera screen and dresses it in the current skin. Both init methods lead to one
 * layout pass that places a photo, a top bar and a bottom bar, stores eight of the views in
 * viewList_ in a fixed order, and ends by calling updateViews. updateViews finds its targets by
 * index in that list, so layout and styling must agree on the order. After a skin change only
 * updateViews is needed, and a new photo needs only updateBackgroundImage. Each init call adds a
 * new set of subviews, so it belongs once at the start of the view's life.
 */
#include "home/SPXSkinSampleCameraView.h"

#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::View;

namespace {

std::shared_ptr<Button> sampleButton(const Rect& frame) {
    auto button = std::make_shared<Button>(frame);
    button->setUserInteractionEnabled(false);
    return button;
}

// Gives the image one layer model per requested layer, each coloured with key 57; layers = 2
// yields two such models under a single image name.
SPXSkinModelPtr layered(const char* name, std::size_t layers) {
    std::vector<SPXSkinModelPtr> models;
    for (std::size_t i = 0; i < layers; ++i) models.push_back(SPXSkinModel::skinModel()->color(57));
    return SPXSkinModel::skinModelWithImageName(std::string(name))->layerModels(models)->state(platform::ui::kControlStateNormal);
}

}  // namespace

void SPXSkinSampleCameraView::initViewWithFrame_onImage(const Rect& frame, const ImagePtr& image) {
    // The frame has to be set first, because the layout below reads bounds().
    setFrame(frame);
    initViewWithBackgroundImage(image);
}

void SPXSkinSampleCameraView::initViewWithBackgroundImage(const ImagePtr& image) {
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    const CGFloat S = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height;
    // shared_from_this needs the view to be owned by a shared_ptr already, so this cannot run from
    // a constructor.
    UIViewSkin::applySkin(std::static_pointer_cast<View>(shared_from_this()), SPXSkinModel::skinModelWithColorKey(33));
    // Scales the real bottom menu to this view's height: a 120-point menu on an 800-point screen
    // becomes 60 in a 400-point view. A screen height of zero gives no bar instead of a division
    // by zero.
    const CGFloat B = S > 0 ? H * (SPXCameraViewLayout::bottomMenuHeight() / S) : 0;

    sampleImageView_ = std::make_shared<ImageView>(Rect{0, 0, W, H - B});
    sampleImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    // Aspect fill can draw past the frame, so without clipping the photo would spill over its
    // edges.
    sampleImageView_->setClipsToBounds(true);
    sampleImageView_->setImage(image);
    addSubview(sampleImageView_);

    auto topBar = std::make_shared<ImageView>(Rect{0, 0, W, 53});
    addSubview(topBar);
    auto home = sampleButton({0, 0, 40, 35});
    home->setCenter(SPXCameraViewLayout::topMainHomeButtonCenter());
    auto flip = sampleButton({0, 0, 40, 35});
    // Placed from the bar's right edge: with W = 375 the centres are 315 and 355, so the two
    // 40-point buttons sit side by side and end at the edge.
    flip->setCenter({topBar->frame().maxX() - 60, home->center().y});
    auto more = sampleButton({0, 0, 40, 35});
    more->setCenter({topBar->frame().maxX() - 20, home->center().y});
    for (const auto& button : {home, flip, more}) {
        applyShadowInButton(button);
        topBar->addSubview(button);
    }

    auto bottomBar = std::make_shared<ImageView>(Rect{0, H - B, W, B});
    addSubview(bottomBar);
    const CGFloat U = SPXCameraViewLayout::bottomTakeButtonWidth();
    auto take = std::make_shared<ImageView>(Rect{(W - U) / 2, (B - U) / 2, U, U});
    // Half the side as radius turns the square into a circle.
    take->layer()->setCornerRadius(U / 2);
    bottomBar->addSubview(take);
    // V is the free width on either side of the take button. With W = 375 and U = 75 it is 150,
    // which puts the centres at 36 and 105 on the left and, mirrored, at 270 and 339 on the right.
    const CGFloat V = (W - U) / 2;
    const CGFloat middle = B / 2;
    auto centred = [&](CGFloat x) { return Rect{x - 20, middle - 20, 40, 40}; };
    filterThumbnail_ = std::make_shared<ImageView>(centred(V * 0.24f));
    filterThumbnail_->setImage(SPXSkinManager::classicImageWithName("live_filter_thumb/filter_thumb_original.png"));
    auto shop = sampleButton(centred(V * 0.7f));
    auto filterOff = sampleButton(centred(W - V * 0.7f));
    auto bottomMore = sampleButton(centred(W - V * 0.24f));
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{filterThumbnail_, shop, filterOff, bottomMore})
        bottomBar->addSubview(view);

    // updateViews relies on this exact order and on the count of eight; change both places
    // together.
    viewList_ = {home, flip, more, bottomBar, take, shop, filterOff, bottomMore};
    updateViews();
}

void SPXSkinSampleCameraView::updateBackgroundImage(const ImagePtr& image) {
    if (sampleImageView_) sampleImageView_->setImage(image);
}

void SPXSkinSampleCameraView::updateViews() {
    // Before the layout has run the list is empty, and indexing it would read out of range.
    if (viewList_.size() != 8) return;
    const char* topImages[] = {"take_top_home", "take_top_switch", "take_top_more"};
    for (std::size_t i = 0; i < 3; ++i) {
        UIViewSkin::applySkin(viewList_[i], SPXSkinModel::skinModelWithImageName(std::string(topImages[i]))
                                                ->state(platform::ui::kControlStateNormal));
        // The pressed look is the same image at half alpha, bound separately for the highlighted
        // state.
        UIViewSkin::applySkin(viewList_[i], SPXSkinModel::skinModelWithImageName(std::string(topImages[i]))
                                                ->alpha(0.5f)
                                                ->state(platform::ui::kControlStateHighlighted));
    }
    // Index 3 is the bottom bar, which shares the top bar's colour binding.
    setCameraTopBackground(viewList_[3]);
    UIViewSkin::applySkin(viewList_[4], SPXSkinModel::skinModelWithColorKey(20));
    UIViewSkin::applySkin(viewList_[5], layered("take_bottom_stickershop", 2));
    UIViewSkin::applySkin(viewList_[6], layered("take_bottom_filter_off", 3));
    UIViewSkin::applySkin(viewList_[7], SPXSkinModel::skinModelWithImageName(std::string("take_bottom_more"))
                                            ->color(57)
                                            ->state(platform::ui::kControlStateNormal));
}

// With no offset the shadow forms a thin, even rim around the icon instead of falling to one side.
void SPXSkinSampleCameraView::applyShadowInButton(const std::shared_ptr<Button>& button) {
    auto layer = button->layer();
    layer->setShadowColor(Color::black());
    layer->setShadowOpacity(0.7f);
    layer->setShadowOffset({0, 0});
    layer->setShadowRadius(0.6f);
}

void SPXSkinSampleCameraView::setCameraTopBackground(const std::shared_ptr<View>& view) {
    UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithColorKey(30));
}
