/*
 * Builds the photo viewer's bottom bar and keeps its pick count up to date. make() creates the bar
 * through the class registry and then runs the set-up, which lays down the background, the select
 * button and, for a multiple pick, a hidden count badge. The optional buttons are added
 * afterwards, and each add method does nothing when its button already exists. Their places are
 * worked out from the frames of the buttons present at that moment, so the order of the add calls
 * decides the layout. Taps go to the delegate, which the handlers hold weakly. The last count
 * shown is kept in count_, both to choose the bounce and to fill a badge added later.
 */
#include "gallery/legacy/KXEndMenuBarView.h"

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXClassRegistry.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/SPXEndMenuBarView.h"
#include "platform/graphics/Font.h"

#include <algorithm>
#include <cstdlib>

using platform::graphics::Rect;
using Registry = KXClassRegistry<KXEndMenuBarView, Rect>;

// Ties the two class names to factories that only construct the bar with its frame. The set-up is
// left to make(), because a bar has no owning shared_ptr yet while its constructor runs.
void KXEndMenuBarView::registerClass() {
    Registry::registerClass("KXEndMenuBarView", [](Rect frame) { return std::make_shared<KXEndMenuBarView>(frame); });
    // The collage viewer's bar the application names in its configurations.
    Registry::registerClass("SPXEndMenuBarView", [](Rect frame) -> std::shared_ptr<KXEndMenuBarView> {
        return std::make_shared<SPXEndMenuBarView>(frame);
    });
}

// Returns nullptr when the registry gives no bar, so the caller has to check the result.
// "KXEndMenuBarView" is passed as the name to fall back on.
std::shared_ptr<KXEndMenuBarView> KXEndMenuBarView::make(const std::string& className, const Rect& frame,
                                                         bool isMultipleSelection,
                                                         std::weak_ptr<KXEndMenuBarViewDelegate> delegate) {
    // Done on each call, so that no caller has to register the classes before asking for a bar.
    registerClass();
    auto bar = Registry::make(className, "KXEndMenuBarView", frame);
    // A virtual call, so a registered subclass can put its own set-up here. It has to follow the
    // construction: the set-up uses weak_from_this(), which is empty until a shared_ptr owns the
    // bar.
    if (bar) bar->initWithFrame_isMultipleSelection_delegate(isMultipleSelection, std::move(delegate));
    return bar;
}

// Must run before the other methods: they rely on bgView_, selectButton_ and delegate_ being set.
// The add methods copy delegate_ into their handlers, so it has to be in place before they are
// called.
void KXEndMenuBarView::initWithFrame_isMultipleSelection_delegate(bool isMultipleSelection,
                                                                  std::weak_ptr<KXEndMenuBarViewDelegate> delegate) {
    isMultipleSelection_ = isMultipleSelection;
    delegate_ = delegate;
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleTopMargin);
    // The background is a view of its own so that the pressed edit button can take its left end.
    bgView_ = std::make_shared<platform::ui::View>(bounds());
    bgView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleTopMargin);
    SPXSkinManager::setGalleryEndBottomMenuBackground(bgView_);
    // Added first, so that the buttons and badges added later are drawn above it.
    addSubview(bgView_);
    const float width = frame().size.width;
    selectButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Placed from the screen's width, not the bar's: on a 375-point screen it runs from x 240 to
    // 370, leaving 5 points at the right. The flexible left margin set below keeps that right gap
    // when the bar's width changes. In a bar 50 high, y is (50 - 42) / 2 = 4.
    selectButton_->setFrame(Rect(KXUtility::screenWidth() - 135, (frame().size.height - 42) / 2, 130, 42));
    selectButton_->setExclusiveTouch(true);
    selectButton_->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(15));
    selectButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    selectButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    SPXSkinManager::setGalleryEndBottomMenuSelectBackground(selectButton_);
    SPXSkinManager::setGalleryEndBottomMenuSelectLabel(selectButton_);
    selectButton_->addTarget_action_forControlEvents(
        weak_from_this(), "didSelectedSelectButton:",
        [delegate](platform::ui::Control& sender, platform::ui::Event*) {
            // The weak reference is locked for the length of the call, so a tap after the viewer
            // has gone does nothing. The cast holds because the handler is attached to a Button
            // only.
            if (auto receiver = delegate.lock()) receiver->didSelectedSelectButton(static_cast<platform::ui::Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(selectButton_);
    // The count: a badge over the select button's top right corner, hidden until something is picked.
    if (isMultipleSelection_) makeBadge(Rect(width - 27, 0, 25, 26), checkedBadgeView_, badgeLabel_);
}

void KXEndMenuBarView::initWithFrame_delegate(std::weak_ptr<KXEndMenuBarViewDelegate> delegate) {
    // The qualified name calls this class's set-up even when a subclass overrides it. Passing
    // false means no badge is made, so later count changes return at once.
    KXEndMenuBarView::initWithFrame_isMultipleSelection_delegate(false, std::move(delegate));
    addShareButton();
}

// Fills the caller's two members and adds both views to the bar as siblings, not one inside the
// other. Hiding, moving or scaling a badge therefore has to be done to both views.
void KXEndMenuBarView::makeBadge(const Rect& frame, std::shared_ptr<platform::ui::ImageView>& background,
                                 std::shared_ptr<platform::ui::Label>& label) {
    // The 12-point caps keep the image's ends unstretched when the badge grows from 25 to 34
    // points wide; only the middle is stretched.
    background = std::make_shared<platform::ui::ImageView>(
        KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(SPXSkinManager::getGalleryEndCheckedBadge(), 12, 12));
    background->setFrame(frame);
    background->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    background->setHidden(true);
    addSubview(background);
    label = std::make_shared<platform::ui::Label>(frame);
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setFont(platform::graphics::Font::boldSystemFontOfSize(15));
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    SPXSkinManager::setGalleryEndCheckedBadgeLabel(label);
    label->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    label->setHidden(true);
    addSubview(label);
}

namespace {

using Action = void (KXEndMenuBarViewDelegate::*)(platform::ui::Button*);

// A bar button that sends its touch-up-inside to the viewer.
std::shared_ptr<platform::ui::Button> makeBarButton(const std::shared_ptr<platform::ui::View>& owner, const Rect& frame,
                                                    const char* selector,
                                                    std::weak_ptr<KXEndMenuBarViewDelegate> delegate, Action action) {
    // The owner is the control's target, while the work is done by the lambda, which holds the
    // delegate weakly and the method to call as a member pointer.
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame(frame);
    button->setExclusiveTouch(true);
    button->addTarget_action_forControlEvents(
        owner, selector,
        [delegate, action](platform::ui::Control& sender, platform::ui::Event*) {
            // Calling through the member pointer is still a virtual call, so the viewer's override
            // runs; a delegate without one gets the empty default.
            if (auto receiver = delegate.lock()) (receiver.get()->*action)(static_cast<platform::ui::Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    return button;
}

}  // namespace

void KXEndMenuBarView::addInfoButton() {
    if (infoButton_) return;
    // shared_from_this() needs a bar already owned by a shared_ptr, as one from make() is; on any
    // other it throws. Info spans x 5 to 47, over the edit button's 10 to 43, so a bar takes
    // either this button or the edit group.
    infoButton_ = makeBarButton(std::static_pointer_cast<platform::ui::View>(shared_from_this()),
                                Rect(5, (frame().size.height - 42) / 2, 42, 42), "didSelectedInfoButton:", delegate_,
                                &KXEndMenuBarViewDelegate::didSelectedInfoButton);
    SPXSkinManager::setGalleryEndBottomMenuInfo(infoButton_);
    addSubview(infoButton_);
}

// The bundle name is kept because setModeOfEditButton_edited loads images from it later. A second
// call returns before that, so the first bundle stays in use.
void KXEndMenuBarView::addEditButtons(const std::string& bundleName) {
    if (editButton_) return;
    bundleName_ = bundleName;
    auto self = std::static_pointer_cast<platform::ui::View>(shared_from_this());
    editButtonBGImageView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 0, 52));
    editButtonBGImageView_->setImage(KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
        KXUtility::imageWithRetinaNamed_bundleName("photoedit_pressed", bundleName), 2, 0));
    // Added before the edit button so that it lies beneath it. It is 0 wide, and so not visible,
    // until setEditButtonPressed widens it.
    addSubview(editButtonBGImageView_);
    editButton_ = makeBarButton(self, Rect(10, 2, 33, 50), "didSelectedEditButton:", delegate_,
                                &KXEndMenuBarViewDelegate::didSelectedEditButton);
    editButton_->setImage_forState(KXUtility::imageWithRetinaNamed_bundleName("icon_photoedit02", bundleName),
                                   platform::ui::kControlStateNormal);
    editButton_->setImage_forState(KXUtility::imageWithRetinaNamed_bundleName("icon_photoedit02_tab", bundleName),
                                   platform::ui::kControlStateSelected);
    addSubview(editButton_);
    const Rect edit = editButton_->frame();
    // The edit button ends at 10 + 33 = 43, so rotate starts at 65 and ends at 91.
    rotateButton_ = makeBarButton(self, Rect(edit.origin.x + edit.size.width + 22, 14, 26, 26), "didSelectedRotateButton:",
                                  delegate_, &KXEndMenuBarViewDelegate::didSelectedRotateButton);
    // Undoes the exclusive touch that makeBarButton turns on; the other buttons of the bar keep
    // it.
    rotateButton_->setExclusiveTouch(false);
    rotateButton_->setBackgroundImage_forState(KXUtility::imageWithRetinaNamed_bundleName("icon_rotate", bundleName),
                                               platform::ui::kControlStateNormal);
    addSubview(rotateButton_);
}

// Does nothing without the edit group. The mode changes only the image of the selected state, so
// it shows only while edited is true.
void KXEndMenuBarView::setModeOfEditButton_edited(int mode, bool edited) {
    if (!editButton_) return;
    editButton_->setImage_forState(
        KXUtility::imageWithRetinaNamed_bundleName(mode == 1 ? "icon_photoedit02_tab2" : "icon_photoedit02_tab", bundleName_),
        platform::ui::kControlStateSelected);
    editButton_->setSelected(edited);
}

void KXEndMenuBarView::setEditButtonPressed(bool pressed) {
    const Rect bar = bounds();
    // Without the edit group a press falls to the other branch, and the background goes on filling
    // the bar instead of leaving a 53-point gap with nothing to cover it.
    if (pressed && editButton_) {
        bgView_->setFrame(Rect(53, 0, bar.size.width - 53, bar.size.height));
        editButtonBGImageView_->setFrame(Rect(0, 0, 53, 52));
    } else {
        bgView_->setFrame(bar);
        if (editButtonBGImageView_) editButtonBGImageView_->setFrame(Rect(0, 0, 0, 52));
    }
}

// Starts at x 3 and moves 3 points past the right edge of whichever of the info, share and rotate
// buttons reaches furthest. With info (5 to 47) and share (50 to 92) it lands at 95; with the edit
// group alone, at 94. Buttons added later do not move it, so it should be added after them.
void KXEndMenuBarView::addTrashButton() {
    if (trashButton_) return;
    float x = 3;
    for (const auto& left : {infoButton_, shareButton_, rotateButton_})
        if (left) x = std::max(x, left->frame().origin.x + left->frame().size.width + 3);
    trashButton_ = makeBarButton(std::static_pointer_cast<platform::ui::View>(shared_from_this()),
                                 Rect(x, (frame().size.height - 42) / 2, 42, 42), "didSelectedTrashButton:", delegate_,
                                 &KXEndMenuBarViewDelegate::didSelectedTrashButton);
    SPXSkinManager::setGalleryEndBottomMenuTrash(trashButton_);
    addSubview(trashButton_);
}

void KXEndMenuBarView::removeTrashButton() {
    if (!trashButton_) return;
    trashButton_->removeFromSuperview();
    // Clearing the member as well lets addTrashButton make a new button; otherwise its guard would
    // see the old one and return.
    trashButton_.reset();
}

std::shared_ptr<platform::ui::View> KXEndMenuBarView::hitTest_withEvent(platform::graphics::Point point,
                                                                        platform::ui::Event* event) {
    // Asked before the base class, whose hit test turns down points outside the bar's own bounds.
    // A hidden info button is skipped, so it takes no touches there.
    if (infoButton_ && !infoButton_->isHidden()) {
        const auto inInfo = convertPoint_toView(point, infoButton_.get());
        if (infoButton_->pointInside_withEvent(inInfo, event)) return infoButton_->hitTest_withEvent(inInfo, event);
    }
    return View::hitTest_withEvent(point, event);
}

void KXEndMenuBarView::addShareButton() {
    if (shareButton_) return;
    shareButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Right of the info button when there is one (5 + 42 + 3 = 50), otherwise at x 3. An info
    // button added afterwards would overlap it, so info goes first.
    const float x = infoButton_ ? infoButton_->frame().origin.x + infoButton_->frame().size.width + 3 : 3;
    shareButton_->setFrame(Rect(x, (frame().size.height - 42) / 2, 42, 42));
    shareButton_->setExclusiveTouch(true);
    SPXSkinManager::setShareButton(shareButton_);
    // A local copy lets the handler capture the weak delegate by itself and not the bar.
    auto delegate = delegate_;
    shareButton_->addTarget_action_forControlEvents(
        weak_from_this(), "didTapShareButton:",
        [delegate](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto receiver = delegate.lock()) receiver->didTapShareButton(static_cast<platform::ui::Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(shareButton_);
}

void KXEndMenuBarView::addSendToVomoAlbumButton(const std::string& bundleName) {
    if (sendToVomoAlbumButton_) return;
    const Rect select = selectButton_->frame();
    // Counted from the select button's left edge: with that at x 240 this button spans 181 to 229,
    // leaving 11 points between the two. Both have a flexible left margin, so they move together
    // when the bar is resized.
    sendToVomoAlbumButton_ = makeBarButton(std::static_pointer_cast<platform::ui::View>(shared_from_this()),
                                           Rect(select.origin.x - 59, 5, 48, 42), "didSelectSendToVomoAlbumButton:", delegate_,
                                           &KXEndMenuBarViewDelegate::didSelectSendToVomoAlbumButton);
    sendToVomoAlbumButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    auto background = [&](const char* name) {
        return KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
            KXUtility::imageWithRetinaNamed_bundleName(name, bundleName), 8, 7);
    };
    sendToVomoAlbumButton_->setBackgroundImage_forState(background("green_bt"), platform::ui::kControlStateNormal);
    sendToVomoAlbumButton_->setBackgroundImage_forState(background("green_bt_tap"), platform::ui::kControlStateHighlighted);
    sendToVomoAlbumButton_->setImage_forState(KXUtility::imageWithRetinaNamed_bundleName("icon_album", bundleName),
                                              platform::ui::kControlStateNormal);
    addSubview(sendToVomoAlbumButton_);
    if (!isMultipleSelection_) return;
    // The second count, on the send-to-album button's right edge.
    const float right = sendToVomoAlbumButton_->frame().origin.x + sendToVomoAlbumButton_->frame().size.width;
    // The badge reaches 5 points past the button: with its right edge at 229 the badge spans 209
    // to 234.
    makeBadge(Rect(right - 20, 0, 25, 26), albumBadgeView_, albumBadgeLabel_);
    // Shows a count that was set before this button existed; with a count of 0 the new badge stays
    // hidden. No bounce, as the number itself has not changed.
    setCheckedBadgeCount_animated(count_, false);
}

void KXEndMenuBarView::setSelectTitle(const std::string& title) {
    selectButton_->setTitle_forState(title, platform::ui::kControlStateNormal);
}

// Treats the select badge and, when present, the album badge as one list, so both show the same
// number and move together. The steps run in a fixed order: show and reset, set the text, set the
// frames, bounce, and only then store the count.
void KXEndMenuBarView::setCheckedBadgeCount_animated(std::uint32_t count, bool animated) {
    using platform::graphics::AffineTransform;
    if (!badgeLabel_) return;  // a single pick has no count
    std::vector<std::shared_ptr<platform::ui::View>> badges{checkedBadgeView_, badgeLabel_};
    if (albumBadgeLabel_) badges.insert(badges.end(), {albumBadgeView_, albumBadgeLabel_});
    // Nothing is left to show, so the badges vanish without a bounce. Storing 0 makes the next
    // pick count as growth.
    if (count == 0) {
        for (const auto& view : badges) view->setHidden(true);
        badgeLabel_->setText("0");
        count_ = 0;
        return;
    }
    const std::string text = std::to_string(count);
    for (const auto& view : badges) {
        view->setHidden(false);
        // An earlier bounce may have left a scale on the views. It is cleared before the frames
        // are set below, because a frame is not reliable under a transform other than identity.
        view->setTransform(AffineTransform::identity());
    }
    badgeLabel_->setText(text);
    if (albumBadgeLabel_) albumBadgeLabel_->setText(text);
    // Two digits and more take a wider badge, reaching further left.
    const float W = frame().size.width;
    // From 9 to 10 the left edge moves 9 points left while the image's right edge stays at W - 2:
    // in a 375-point bar it goes from 348 to 339 and still ends at 373.
    const bool wide = count >= 10;
    badgeLabel_->setFrame(wide ? Rect(W - 36, 0, 32, 25) : Rect(W - 27, 0, 25, 25));
    checkedBadgeView_->setFrame(wide ? Rect(W - 36, 0, 34, 26) : Rect(W - 27, 0, 25, 26));
    if (albumBadgeLabel_) {
        const Rect button = sendToVomoAlbumButton_->frame();
        // The same 9-point step as on the select button: 29 - 20. The image's right edge stays 5
        // points past the button, since 25 - 20 and 34 - 29 are both 5.
        const float x = button.origin.x + button.size.width - (wide ? 29 : 20);
        albumBadgeLabel_->setFrame(Rect(x, 0, wide ? 32 : 25, 25));
        albumBadgeView_->setFrame(Rect(x, 0, wide ? 34 : 25, 26));
    }
    if (animated) {
        // A short bounce: larger when the count grew, smaller when it fell, then back.
        const float scale = count_ < count ? 1.3f : count_ > count ? 0.7f : 1.0f;
        // count_ still holds the previous number here, so going from 2 to 3 scales by 1.3 and from
        // 3 to 2 by 0.7; setting the same number again leaves the size as it is. The transform was
        // reset above, so the scales of successive changes do not multiply.
        const auto target = checkedBadgeView_->transform().scaledBy(scale, scale);
        platform::ui::View::animateWithDuration_delay_options_animations_completion(
            0.15, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
            [badges, target] {
                // The views are captured by value, which keeps them alive until the animation ends
                // even if the bar is released first.
                for (const auto& view : badges) view->setTransform(target);
            },
            [badges](bool) {
                // The way back starts in the completion and ignores its finished flag, so an
                // interrupted first half still ends at normal size. Each half takes 0.15 seconds.
                platform::ui::View::animateWithDuration_delay_options_animations_completion(
                    0.15, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
                    [badges] {
                        for (const auto& view : badges) view->setTransform(AffineTransform::identity());
                    },
                    nullptr);
            });
    }
    // Stored last, because the bounce above compares the new number with the old one.
    count_ = count;
}
