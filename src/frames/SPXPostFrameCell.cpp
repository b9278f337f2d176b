/*
 * Builds and fills one cell of a frame strip whose contents are drawn a quarter turn round. A cell
 * is made with its views once, then given an item on each update: the layout is recomputed, the
 * thumbnail is taken from the helper's memory cache or requested asynchronously, and the effect
 * manager's filter and transparency are applied as it is shown. The name of the frame last asked
 * for is kept in the cell and decides whether a late thumbnail still belongs there.
 */
#include "frames/SPXPostFrameCell.h"

#include <cmath>

#include "catalogue/SPXCamFrameModels.h"
#include "foundation/UIColorSPXAdditions.h"
#include "frames/SPXFrameClickableButton.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXSkinManager+Frames.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transform3D.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::AffineTransform;
using platform::graphics::Rect;
using platform::ui::ImageView;
using platform::ui::Transform3D;

namespace {
constexpr float kQuarterTurn = static_cast<float>(M_PI / 2);
}

// One flag for the whole process, handed out by reference so that callers can write it. Each cell
// reads it once, while its views are built, so a later change does not recolour labels that
// already exist.
bool& SPXLiveFrameModeFlag() {
    static bool flag = false;
    return flag;
}

// Cells should be made here: the constructor creates no views, and the layout, update and
// selection methods use them without a null check.
std::shared_ptr<SPXPostFrameCell> SPXPostFrameCell::create(const std::string& reuseIdentifier, Size size,
                                                           const std::shared_ptr<SPXFrameEffectManager>& effects) {
    auto cell = std::make_shared<SPXPostFrameCell>(reuseIdentifier, effects);
    cell->buildViews(size);
    return cell;
}

// The effect manager is locked at each use, so the cell does not keep it alive; once it is gone,
// thumbnails are shown unfiltered.
SPXPostFrameCell::SPXPostFrameCell(const std::string& reuseIdentifier, const std::shared_ptr<SPXFrameEffectManager>& effects)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier), frameEffectManager_(effects) {}

// Most frames set here are provisional, since adjustFrameCell_offset replaces them. The divider
// and the category icon are not touched there and keep the geometry given here.
void SPXPostFrameCell::buildViews(Size size) {
    const CGFloat w = size.width, h = size.height;
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(platform::graphics::Color::clear());

    backgroundImageView_ = std::make_shared<ImageView>(Rect(9, 0, w, h));
    // The turn is on the container's layer, so the picture and badges inside it are laid out in
    // upright coordinates and turn together.
    backgroundImageView_->layer()->setTransform(Transform3D::makeRotation(kQuarterTurn));
    addSubview(backgroundImageView_);

    shopButton_ = std::make_shared<platform::ui::Button>(Rect(0, 0, w, h));
    shopButton_->setHidden(true);
    SPXSkinManager::setEditFrameFrameListScrollButtonShopBackground(shopButton_);
    targetImageView_ = std::make_shared<ImageView>(Rect(0, 0, w, h));
    frameImageView_ = std::make_shared<ImageView>(Rect(0, 0, w, h));
    targetImageView_->setContentMode(platform::ui::ContentMode::ScaleToFill);
    frameImageView_->setContentMode(platform::ui::ContentMode::ScaleToFill);
    mNewmarkView_ = std::make_shared<ImageView>(Rect(1.5f, 0, 21, 21));
    SPXSkinManager::setCommonTableViewNewmarkCell(mNewmarkView_);
    mNewmarkView_->setHidden(true);
    shopArrowImageView_ = std::make_shared<ImageView>(Rect(w - 14, 0, 12, 14));
    SPXSkinManager::setEditFrameFrameListScrollViewGotoshopArrow(shopArrowImageView_);
    shopArrowImageView_->setHidden(true);
    shopNewMarkImageView_ = std::make_shared<ImageView>(Rect(w - 15, -5, 18, 17));
    SPXSkinManager::setEditFrameFrameListScrollViewShopNewmark(shopNewMarkImageView_);
    shopNewMarkImageView_->setHidden(true);
    shopThickImageView_ = std::make_shared<ImageView>(Rect(w - 4, 0, 8, h));
    SPXSkinManager::setEditFrameFrameListScrollViewShopThick(shopThickImageView_);
    shopThickImageView_->setHidden(true);
    selectMark_ = std::make_shared<ImageView>(Rect(0, 0, 18, 11));
    SPXSkinManager::setEditFrameFrameListScrollViewSelectedMark(selectMark_);
    selectMark_->setHidden(true);
    shopCategoryImageView_ = std::make_shared<ImageView>(Rect(w - 22, h - 22, 22, 22));
    SPXSkinManager::setEditFrameFrameListScrollViewShopCategory(shopCategoryImageView_);
    shopCategoryImageView_->setHidden(true);
    shopCategoryIconImageView_ = std::make_shared<ImageView>(Rect(0, 0, 22, 22));
    shopCategoryImageView_->addSubview(shopCategoryIconImageView_);
    setShopCategoryImage(false);
    // Later entries are drawn over earlier ones, so badges must follow the picture. The casts give
    // the braced list the single element type it needs.
    for (const auto& view : {std::static_pointer_cast<platform::ui::View>(shopButton_), std::static_pointer_cast<platform::ui::View>(targetImageView_),
                             std::static_pointer_cast<platform::ui::View>(frameImageView_), std::static_pointer_cast<platform::ui::View>(shopArrowImageView_),
                             std::static_pointer_cast<platform::ui::View>(mNewmarkView_), std::static_pointer_cast<platform::ui::View>(shopNewMarkImageView_),
                             std::static_pointer_cast<platform::ui::View>(shopThickImageView_), std::static_pointer_cast<platform::ui::View>(selectMark_),
                             std::static_pointer_cast<platform::ui::View>(shopCategoryImageView_)})
        backgroundImageView_->addSubview(view);
    // Puts this view behind all its siblings, even the shop button that was added before it.
    targetImageView_->layer()->setZPosition(-1000);

    shopExplainLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, w, h));
    // The label and the clickable button sit on the content view, outside the turned container, so
    // each needs its own turn. Inside the container they would turn twice and end upside down.
    shopExplainLabel_->setTransform(AffineTransform::makeRotation(kQuarterTurn));
    shopExplainLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
    shopExplainLabel_->setNumberOfLines(2);
    shopExplainLabel_->setBackgroundColor(platform::graphics::Color::clear());
    shopExplainLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(12));
    const bool live = SPXLiveFrameModeFlag();
    shopExplainLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(live ? 0x878A8C : 0x585B5F));
    shopExplainLabel_->setShadowColor(platform::graphics::Color::rgb(0, 0, 0, live ? 0.2f : 1.0f));
    shopExplainLabel_->setShadowOffset({0, -0.5f});
    shopExplainLabel_->setHidden(true);
    contentView()->addSubview(shopExplainLabel_);

    clickableButton_ = std::make_shared<SPXFrameClickableButton>(Rect(0, 0, w, h));
    clickableButton_->setTransform(AffineTransform::makeRotation(kQuarterTurn));
    clickableButton_->setBackgroundColor(platform::graphics::Color::clear());
    clickableButton_->setHidden(true);
    contentView()->addSubview(clickableButton_);

    frameDividerImageView_ = std::make_shared<ImageView>(Rect(0, 0, 1, h));
    frameDividerImageView_->setBackgroundColor(platform::graphics::Color::rgb(1, 1, 1, 0.3f));
    frameDividerImageView_->setHidden(true);
    contentView()->addSubview(frameDividerImageView_);
}

SPXPostFrameCell::~SPXPostFrameCell() = default;

void SPXPostFrameCell::setShopCategoryImage(bool) { SPXSkinManager::setEditFrameFrameListScrollShopCategoryIcon(shopCategoryIconImageView_); }

// Lays the cell out for a picture size. frameCellType_ is read here, so it must already hold the
// type of the row being shown.
void SPXPostFrameCell::adjustFrameCell_offset(Size size, CGFloat) {
    const CGFloat w = size.width, h = size.height;
    const bool head = frameCellType_ == SPXFrameCellTypeShop;
    CGFloat x = 21, side = 65;
    if (w == h) {
        x = (107 - w) / 2;
        if (head) x -= 2, side = 53;
    } else if (w > h) {
        // The quarter turn lays the picture's height across the cell, against the right end of the
        // 65 square. A 65 by 49 picture gets x = 21 - 8 = 13 and covers 29 to 78, which is centred
        // on 53.5, the middle of 107.
        x = 21 - (w - h) / 2;
    }
    backgroundImageView_->setFrame(Rect(x, 0, side, side));
    // Both values are set for either type, so a cell that stops being a shop cell loses its
    // rounded clipping.
    frameImageView_->layer()->setCornerRadius(head ? 5 : 0);
    frameImageView_->layer()->setMasksToBounds(head);
    // Shop pictures are 3 smaller each way, and the 1.5 inset below centres them along the width:
    // for w = 53 the picture runs from 1.5 to 51.5. Badges are placed from this reduced length.
    const CGFloat l = head ? w - 3 : w;
    const CGFloat lh = head ? h - 3 : h;
    selectMark_->setFrame(Rect((l - 18) / 2, -12, 18, 11));
    targetImageView_->setFrame(Rect(0, 0, l, lh));
    frameImageView_->setFrame(Rect(head ? 1.5f : 0, 0, l, lh));
    shopButton_->setFrame(Rect(0, 0, w, h));
    mNewmarkView_->setFrame(Rect(head ? 1.5f : 0, 0, 21, 21));
    shopArrowImageView_->setFrame(Rect(l - 10, 0, 13, 13));
    shopNewMarkImageView_->setFrame(Rect(l - 14, -4, 18, 17));
    shopThickImageView_->setFrame(Rect(l - 5, 0, 8, lh));
    shopCategoryImageView_->setFrame(Rect(l - 22, lh - 22, 22, 22));
    // These two frames are in the cell's own axes, across and then down, unlike those above. With
    // l = 65 the button is 107 by 74 and the label 107 by 40.
    clickableButton_->setFrame(Rect(0, 0, 107, l + 9));
    shopExplainLabel_->setFrame(Rect(0, 0, 107, l - 25));
}

void SPXPostFrameCell::updateView_withIndex_imageSize_imageFrameHelper_offset(
    const std::shared_ptr<SPXCamFrameV4>& item, int index, Size imageSize, const std::shared_ptr<SPXImageFrameHelper>& helper,
    CGFloat offset) {
    frameData_ = item;
    const int ratio = imageSize.width == imageSize.height ? SPXFrameImageRatioOriginal
                      : imageSize.width > imageSize.height ? SPXFrameImageRatioHorizontal
                                                           : SPXFrameImageRatioVertical;
    // An offset of -1 keeps the current layout. Otherwise the layout must come first, because the
    // size passed to the helper is read from the picture view's frame.
    if (offset != -1) adjustFrameCell_offset(imageSize, offset);
    if (!item || !helper) return;
    const Size size = frameImageView_->frame().size;
    const std::string name = item->name.value_or("");
    // Recorded before the cache lookup, so a cache hit also invalidates an older request. If the
    // cell asked for A and now shows B from the cache, A's completion finds B here and is dropped.
    frameName_ = name;
    if (auto cached = helper->getFrameThumbImagesFromCache_ratio_size(*item, ratio, size)) {
        showThumbnail(cached, name, index);
        return;
    }
    // Clears the previous frame's picture while the load runs; the view stays empty if the load
    // gives nil.
    frameImageView_->setImage(nullptr);
    // The weak pointer lets the cell be destroyed while a load is pending. shared_from_this
    // requires the cell to be owned by a shared_ptr, as create ensures.
    auto weak = std::weak_ptr<SPXPostFrameCell>(std::static_pointer_cast<SPXPostFrameCell>(shared_from_this()));
    helper->applyFrameThumbnailImage_ratio_size_completion(item, ratio, size, [weak, name, index](const std::shared_ptr<platform::graphics::Image>& image) {
        auto cell = weak.lock();
        if (!cell || !image || cell->frameName_ != name) return;  // reused for another frame
        cell->showThumbnail(image, name, index);
    });
}

// An index of -1 shows the thumbnail without filter or transparency; other index values make no
// difference, as effects are looked up by name.
void SPXPostFrameCell::showThumbnail(const std::shared_ptr<platform::graphics::Image>& thumbnail, const std::string& name,
                                     int index) {
    auto effects = frameEffectManager_.lock();
    auto shown = thumbnail;
    if (index != -1 && effects && effects->hasEffect(name))
        if (auto filtered = effects->applyEffect_atName(thumbnail, name)) shown = filtered;
    frameImageView_->setImage(shown);
    // Transparency is set on the view, not drawn into the image, and applies even when the frame
    // has no filter.
    if (index != -1 && effects) frameImageView_->setAlpha(SPXFrameEffectManager::alphaForTransparency(effects->transparencyAtName(name)));
}

void SPXPostFrameCell::setSelected_animated(bool selected, bool animated) {
    TableViewCell::setSelected_animated(selected, animated);
    // The mark switches at once, even when the base class is asked to animate the selection.
    selectMark_->setHidden(!selected);
}
