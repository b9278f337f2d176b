/*
 * Builds the photo viewer's top and bottom bars from the gallery configuration, which is read once
 * while building to decide the buttons and their look. Each bar comes from its create function,
 * which constructs the view and then runs build; the button members are null until then. Buttons
 * sit at fixed offsets from the left or, at the right edge, from the portrait screen width. Later
 * calls only change the state of the check box, the select button's badge and the way touches are
 * routed.
 */
#include "gallery/SPXGalleryPhotoBars.h"

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryBadgeView.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryViewUtil.h"
#include "platform/graphics/Color.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ButtonType;

namespace {

constexpr double kMargin = 5;
constexpr double kIconSide = 42;
constexpr double kSelectWidth = 130;

// Right-hand buttons are placed by this width, not by the width the bar was created with.
double portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

// Exclusive touch keeps a second button from being pressed while this one is held.
std::shared_ptr<Button> iconButton(const Rect& frame) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(frame);
    button->setExclusiveTouch(true);
    return button;
}

}  // namespace

std::shared_ptr<SPXGalleryPhotoNavigationBar> SPXGalleryPhotoNavigationBar::create(double width) {
    auto bar = std::make_shared<SPXGalleryPhotoNavigationBar>(width);
    bar->build(width);
    return bar;
}

SPXGalleryPhotoNavigationBar::SPXGalleryPhotoNavigationBar(double width) : View(Rect(0, 0, width, kHeight)) {}

void SPXGalleryPhotoNavigationBar::build(double width) {
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    setBackgroundColor(SPXSkinManager::colorFromColorKey(30).value_or(Color::black()));
    indexLabel_ = std::make_shared<platform::ui::Label>(bounds());
    indexLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    SPXSkinManager::setGalleryEndTitle(indexLabel_);
    addSubview(indexLabel_);
    // With a bar height of 44 the side is 36, which leaves 4 points above and below each button.
    const double side = kHeight - 8;
    leftButton_ = iconButton(Rect(kMargin, (kHeight - side) / 2, side, side));
    SPXSkinManager::setGalleryEndBottomMenuBack(leftButton_);
    addSubview(leftButton_);
    auto config = SPXGalleryConfigManager::currentConfig();
    // Without a configuration the pick counts as single, so the right button becomes the close
    // button.
    const bool multi = config && config->canMultiSelect();
    // On a portrait width of 320 the button starts at 320 - 36 - 5 = 279 and ends 5 points before
    // the edge.
    rightButton_ = iconButton(Rect(portraitWidth() - side - kMargin, (kHeight - side) / 2, side, side));
    if (multi) SPXSkinManager::setGalleryEndTopCheckBox(rightButton_);
    else SPXSkinManager::setGalleryEndTopClose(rightButton_);
    addSubview(rightButton_);
    // The line starts at y = kHeight, just below the bar's own bounds, so it would vanish if the
    // bar clipped its subviews.
    auto bottomLine = std::make_shared<platform::ui::View>(Rect(0, kHeight, portraitWidth(), 0.5));
    bottomLine->setBackgroundColor(SPXSkinManager::colorFromColorKey(40).value_or(Color::white(0.5)));
    addSubview(bottomLine);
    // A missing configuration counts as a status bar that can show, so the faint top line is drawn
    // then too.
    if (!config || !config->isStatusBarHiddenAlways()) {
        auto line = std::make_shared<platform::ui::View>(Rect(0, 0, width, 1.0));
        line->setBackgroundColor(Color::white(1, 0.15));
        addSubview(line);
    }
}

void SPXGalleryPhotoNavigationBar::updateCheckButtonSelected_Animated(bool selected, bool animated) {
    auto config = SPXGalleryConfigManager::currentConfig();
    // In single select the right button is the close button and has no checked look, so it must
    // keep its state. The test mirrors the one in build.
    if (!config || !config->canMultiSelect()) return;
    rightButton_->setSelected(selected);
    if (!animated) return;
    // The pulse: each step scales the button about its centre once the one before has ended.
    using platform::ui::kViewAnimationOptionCurveEaseIn;
    using platform::ui::kViewAnimationOptionCurveEaseInOut;
    using platform::ui::kViewAnimationOptionCurveEaseOut;
    using platform::ui::kViewAnimationOptionCurveLinear;
    using Util = SPXGalleryViewUtil;
    // The animation blocks hold the button weakly: a pulse under way does not keep it alive, and
    // the chain simply ends once the button is gone.
    std::shared_ptr<platform::ui::View> button = rightButton_;
    std::weak_ptr<platform::ui::View> weak = button;
    // Runs one scale step and hands the next one over as its completion. The nested blocks capture
    // step by value, because this function has returned by the time they run.
    auto step = [weak](float scale, float duration, unsigned options, Util::Block then) {
        if (auto shown = weak.lock())
            Util::transformWithView_scale_duration_delay_option_animationBlock_completion(shown, scale, duration, 0, options,
                                                                                         nullptr, std::move(then));
    };
    // Selecting overshoots to 1.2 before settling and takes 0.35 s in all; unselecting goes
    // straight back to 1 and takes 0.4 s. Both end at scale 1, so the next pulse starts from the
    // true size.
    if (selected) {
        step(0.8f, 0.15f, kViewAnimationOptionCurveEaseIn, [step] {
            step(1.2f, 0.1f, kViewAnimationOptionCurveLinear,
                 [step] { step(1.0f, 0.1f, kViewAnimationOptionCurveEaseOut, nullptr); });
        });
    } else {
        step(0.8f, 0.15f, kViewAnimationOptionCurveEaseInOut,
             [step] { step(1.0f, 0.25f, kViewAnimationOptionCurveEaseInOut, nullptr); });
    }
}

// Building waits until make_shared has returned, because build calls shared_from_this, which needs
// an owning pointer and would fail inside the constructor.
std::shared_ptr<SPXGalleryPhotoMenuBar> SPXGalleryPhotoMenuBar::create(const Rect& frame, bool canDelete) {
    auto bar = std::make_shared<SPXGalleryPhotoMenuBar>(frame);
    bar->build(canDelete);
    return bar;
}

SPXGalleryPhotoMenuBar::SPXGalleryPhotoMenuBar(const Rect& frame)
    : View(Rect(frame.origin.x, frame.origin.y, frame.size.width, kHeight)) {}

// Places the buttons from left to right, each measured from the one before, so info must come
// first and share before trash. Share and trash stay null when the configuration or canDelete
// rules them out, and users of their accessors must allow for that.
void SPXGalleryPhotoMenuBar::build(bool canDelete) {
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleTopMargin);
    SPXSkinManager::setGalleryEndBottomMenuBackground(std::static_pointer_cast<View>(shared_from_this()));
    auto config = SPXGalleryConfigManager::currentConfig();
    const bool multi = config && config->canMultiSelect();
    const bool skipCrop = config && config->skipCrop();
    infoButton_ = iconButton(Rect(7, 5, kIconSide, kIconSide));
    SPXSkinManager::setGalleryEndBottomMenuInfo(infoButton_);
    addSubview(infoButton_);
    const Rect info = infoButton_->frame();
    if (skipCrop) {
        // Info spans x 7 to 49, so share starts at 52 and ends at 94.
        shareButton_ = iconButton(Rect(info.maxX() + 3, info.origin.y, kIconSide, kIconSide));
        SPXSkinManager::setShareButton(shareButton_);
        addSubview(shareButton_);
    }
    if (canDelete && !multi) {
        // Trash starts at 97 when share is there; otherwise it follows info with a wider gap, at
        // 56.
        const Rect trash = shareButton_ ? Rect(shareButton_->frame().maxX() + 3, info.origin.y, kIconSide, kIconSide)
                                        : Rect(info.maxX() + 7, info.origin.y, info.size.width, info.size.height);
        trashButton_ = iconButton(trash);
        SPXSkinManager::setGalleryEndBottomMenuTrash(trashButton_);
        addSubview(trashButton_);
    }
    // Multi-select decides first: the skip-crop title appears only in a single pick.
    selectTitle_ = SPXLocalizedString(multi ? "gallery_add" : skipCrop ? "Design!" : "gallery_select");
    // On a portrait width of 320 the button spans 185 to 315; the flexible left margin then keeps
    // it at the right edge when the bar widens.
    auto select = SPXGalleryBadgeButton::create(Rect(portraitWidth() - kSelectWidth - kMargin, info.origin.y, kSelectWidth, kIconSide));
    select->setTitle_forState(selectTitle_, platform::ui::kControlStateNormal);
    if (auto title = select->titleLabel()) title->setAdjustsFontSizeToFitWidth(true);
    select->setEnabledWhenCountIsZero(true);
    select->setExclusiveTouch(true);
    select->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    selectButton_ = select;
    addSubview(selectButton_);
}

void SPXGalleryPhotoMenuBar::updateBadgeAnimated(bool animated) {
    // The member is typed as a plain button, so the badge call needs the cast; before build the
    // pointer is null and nothing happens.
    if (auto select = std::dynamic_pointer_cast<SPXGalleryBadgeButton>(selectButton_)) select->updateBadgeAnimated(animated);
}

std::shared_ptr<platform::ui::View> SPXGalleryPhotoMenuBar::hitTest_withEvent(Point point, platform::ui::Event* event) {
    // The info button answers even while the bar itself is transparent.
    const Point inInfo = infoButton_->convertPoint_fromView(point, this);
    // The button's own answer is final here: if it returns null, the touch does not fall back to
    // the bar's normal search.
    if (infoButton_->bounds().contains(inInfo)) return infoButton_->hitTest_withEvent(inInfo, event);
    return View::hitTest_withEvent(point, event);
}
