/*
 * Builds the picker's bottom bar and turns its buttons into actions on the screen that holds it.
 * The make function creates the bar by class name and then runs a second setup step, which decides
 * from the screen's configuration which buttons exist. After that the screen reports each change
 * of the selection through the badge count, which enables the attach button, slides the bar in or
 * out and resizes the table. The instant button opens and closes a drawer above the bar; while
 * instantViewController_ is set, a count of zero does not move the bar.
 */
#include "gallery/legacy/KXMenuBarView.h"

#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXClassRegistry.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/KXInstantViewController.h"
#include "gallery/legacy/KXViewUtil.h"
#include "gallery/legacy/SPXMenuBarView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationItem.h"

#include <cstdio>
#include "platform/graphics/Font.h"

using platform::graphics::Rect;
using Registry = KXClassRegistry<KXMenuBarView, Rect>;

void KXMenuBarView::registerClass() {
    Registry::registerClass("KXMenuBarView", [](Rect frame) { return std::make_shared<KXMenuBarView>(frame); });
    // The collage bar the application names in its configurations.
    Registry::registerClass("SPXMenuBarView", [](Rect frame) -> std::shared_ptr<KXMenuBarView> {
        return std::make_shared<SPXMenuBarView>(frame);
    });
}

std::shared_ptr<KXMenuBarView> KXMenuBarView::make(const std::string& className, const Rect& frame,
                                                   const std::shared_ptr<KXBaseViewController>& screen) {
    // Registering on every call makes sure both names are known before the look-up, with no
    // separate start-up step.
    registerClass();
    auto bar = Registry::make(className, "KXMenuBarView", frame);
    // Setup is kept out of the constructor because it calls shared_from_this(), which works only
    // once a shared_ptr owns the bar.
    if (bar) bar->initWithFrame_delegate(screen);
    return bar;
}

void KXMenuBarView::initWithFrame_delegate(const std::shared_ptr<KXBaseViewController>& screen) {
    delegate_ = screen;
    // A flexible width and top margin keep the bar as wide as its parent and at the bottom edge
    // when the parent is resized.
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleTopMargin);
    // Read once here; the badge code relies on this stored value later, so a change of the
    // screen's mode does not reach an existing bar.
    isMultiSelection_ = screen && screen->isMultipleSelection();
    const std::string bundle = screen ? screen->bundleName() : std::string();
    if (auto background = KXUtility::imageWithRetinaNamed_bundleName("action_bg", bundle))
        setBackgroundColor(platform::graphics::Color::patternWithImage(background));
    else
        setBackgroundColor(KXUtility::colorWithHex(0x2B2B2B));
    const float W = frame().size.width;
    std::weak_ptr<KXMenuBarView> weakBar = std::static_pointer_cast<KXMenuBarView>(shared_from_this());
    auto config0 = screen ? screen->pickerConfig() : nullptr;
    // The instant button exists only for multiple selection with the instant view turned on.
    // Elsewhere instantButton_ stays null, which is why the drawer methods test it.
    if (isMultiSelection_ && config0 && config0->usingInstantView()) {
        instantButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        instantButton_->setFrame(Rect(7, 5, 45, 42));
        instantButton_->setTag(7006);
        const auto icon = KXUtility::imageWithRetinaNamed_bundleName("icon_selected", bundle);
        instantButton_->setImage_forState(icon, platform::ui::kControlStateNormal);
        instantButton_->setImage_forState(icon, platform::ui::kControlStateHighlighted);
        instantButton_->setBackgroundImage_forState(KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
                                                        KXUtility::imageWithRetinaNamed_bundleName("black_bt", bundle), 6, 6),
                                                    platform::ui::kControlStateNormal);
        // The same plate serves the selected and highlighted states, so the button goes on looking
        // pressed while the drawer is open.
        const auto tapped = KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
            KXUtility::imageWithRetinaNamed_bundleName("black_bt_tap", bundle), 6, 6);
        instantButton_->setBackgroundImage_forState(tapped, platform::ui::kControlStateSelected);
        instantButton_->setBackgroundImage_forState(tapped, platform::ui::kControlStateHighlighted);
        if (!icon) instantButton_->setBackgroundColor(KXUtility::colorWithHex(0x444444));
        // The bar owns the button and the button owns this action, so a strong pointer to the bar
        // would form a cycle and neither would be released. The other buttons follow the same
        // rule.
        instantButton_->addTarget_action_forControlEvents(
            weakBar, "didSelectedInstantButton:",
            [weakBar](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weakBar.lock()) self->didSelectedInstantButton();
            },
            platform::ui::kControlEventTouchUpInside);
        addSubview(instantButton_);
    }
    attachButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Leaves 7 points free at the right: in a width of 320 the button runs from 208 to 313.
    attachButton_->setFrame(Rect(W - 112, 5, 105, 42));
    std::weak_ptr<KXMenuBarView> weakSelf = std::static_pointer_cast<KXMenuBarView>(shared_from_this());
    const bool messengerSkin = screen && screen->isVomoConfigLoaded();
    // messengerSkin can be true only when there is a screen, so the pointer needs no second null
    // test in this condition.
    if (messengerSkin && screen->isImageSelection() && config0 && config0->usingPreview()) {
        // The preview form: the viewer opens over the selection instead of finishing.
        attachButton_->setTitle_forState(KXUtility::localizedStringForKey_bundleName("gallery_select", bundle),
                                         platform::ui::kControlStateNormal);
        attachButton_->addTarget_action_forControlEvents(
            weakSelf, "didSelectedDoneButton:",
            [weakSelf](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weakSelf.lock()) self->didSelectedDoneButton();
            },
            platform::ui::kControlEventTouchUpInside);
    } else {
        attachButton_->setTitle_forState(
            KXUtility::localizedStringForKey_bundleName(messengerSkin ? "gallery_select" : "gallery_attach", bundle),
            platform::ui::kControlStateNormal);
        if (!messengerSkin) {
            const auto icon = KXUtility::imageWithRetinaNamed_bundleName("icon_attach", bundle);
            attachButton_->setImage_forState(icon, platform::ui::kControlStateNormal);
            attachButton_->setImage_forState(icon, platform::ui::kControlStateHighlighted);
            attachButton_->setImage_forState(KXUtility::imageWithRetinaNamed_bundleName("icon_attach_dim", bundle),
                                             platform::ui::kControlStateDisabled);
            // Moves the title away from the icon, which only this skin shows.
            attachButton_->setTitleEdgeInsets(platform::graphics::EdgeInsets{0, 7, 0, 0});
        }
        attachButton_->addTarget_action_forControlEvents(
            weakSelf, "didSelectedAttachButton:",
            [weakSelf](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weakSelf.lock()) self->didSelectedAttachButton();
            },
            platform::ui::kControlEventTouchUpInside);
    }
    attachButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    attachButton_->setTitleColor_forState(platform::graphics::Color::white(1), platform::ui::kControlStateNormal);
    // The dimmed title belongs to the disabled state, which the bar enters when the count is zero.
    attachButton_->setTitleColor_forState(KXUtility::colorWithHex_alpha(0xFFFFFF, 0.5f), platform::ui::kControlStateDisabled);
    attachButton_->setTitleShadowColor_forState(platform::graphics::Color::rgb(21 / 255.0, 117 / 255.0, 0),
                                                platform::ui::kControlStateNormal);
    attachButton_->titleLabel()->setShadowOffset({0, -1});
    attachButton_->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(14));
    const struct {
        const char* name;
        unsigned state;
    } plates[] = {{"green_bt", platform::ui::kControlStateNormal},
                  {"green_bt_tap", platform::ui::kControlStateHighlighted},
                  {"green_bt_dim", platform::ui::kControlStateDisabled}};
    for (const auto& plate : plates)
        attachButton_->setBackgroundImage_forState(
            KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
                KXUtility::imageWithRetinaNamed_bundleName(plate.name, bundle), 8, 7),
            plate.state);
    // If the normal plate could not be loaded, a plain colour keeps the white title readable.
    if (!attachButton_->backgroundImageForState(platform::ui::kControlStateNormal))
        attachButton_->setBackgroundColor(KXUtility::colorWithHex(0x3FAE2A));
    if (messengerSkin) {
        KXViewUtil::resizeButton_imageLeftMargin_titleRightMargin_marginBetweenImageAndTitle(*attachButton_, 28, 27, 0);
        // The resize may change the width, so the size is read back and the button set against the
        // right margin again: a width of 90 in a bar of 320 starts at 223 and still ends at 313.
        const auto size = attachButton_->frame().size;
        attachButton_->setFrame(Rect(W - size.width - 7, 5, size.width, size.height));
    }
    addSubview(attachButton_);
    checkedBadgeView_ = std::make_shared<platform::ui::ImageView>(KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
        KXUtility::imageWithRetinaNamed_bundleName("checked_badge", bundle), 12, 12));
    checkedBadgeView_->setFrame(Rect(W - 27, 0, 25, 26));
    checkedBadgeView_->setTag(kBadgeTag);
    checkedBadgeView_->setHidden(true);
    checkedBadgeView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    // Added after the attach button so that the badge is drawn over its corner; the count label
    // follows for the same reason and lies over the badge.
    addSubview(checkedBadgeView_);
    checkedBadgeLabel_ = std::make_shared<platform::ui::Label>(Rect(W - 27, 0, 25, 25));
    checkedBadgeLabel_->setBackgroundColor(platform::graphics::Color::clear());
    checkedBadgeLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(15));
    checkedBadgeLabel_->setTextColor(platform::graphics::Color::white(1));
    checkedBadgeLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    checkedBadgeLabel_->setHidden(true);
    checkedBadgeLabel_->setTag(kCountLabelTag);
    checkedBadgeLabel_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    addSubview(checkedBadgeLabel_);
    auto config = screen ? screen->pickerConfig() : nullptr;
    if (config && config->isSupportedTakingPhoto()) {
        cameraButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        cameraButton_->setContentEdgeInsets(platform::graphics::EdgeInsets{9, 12.5f, 11, 12.5f});
        cameraButton_->setImage_forState(KXUtility::imageWithRetinaNamed_bundleName("icon_camera", bundle),
                                         platform::ui::kControlStateNormal);
        const struct {
            const char* name;
            unsigned state;
        } backgrounds[] = {{"green_bt", platform::ui::kControlStateNormal},
                           {"green_bt_tap", platform::ui::kControlStateHighlighted},
                           {"green_bt_dim", platform::ui::kControlStateDisabled}};
        for (const auto& background : backgrounds)
            cameraButton_->setBackgroundImage_forState(
                KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
                    KXUtility::imageWithRetinaNamed_bundleName(background.name, bundle), 8, 7),
                background.state);
        // Fitting has to wait until the image and the content insets are set, since both add to
        // the button's size. Only then is the button placed level with the attach button.
        cameraButton_->sizeToFit();
        auto frame = cameraButton_->frame();
        cameraButton_->setFrame(Rect(7, attachButton_->frame().origin.y, frame.size.width, frame.size.height));
        cameraButton_->addTarget_action_forControlEvents(
            weakSelf, "didSelectedCameraButton:",
            [weakSelf](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weakSelf.lock()) self->didSelectedCameraButton();
            },
            platform::ui::kControlEventTouchUpInside);
        addSubview(cameraButton_);
    }
}

// Opens the system picker at once when nothing is selected. Otherwise it asks first, and the
// answer arrives in alertView_didDismissWithButtonIndex. A missing library counts as an empty
// selection.
void KXMenuBarView::didSelectedCameraButton() {
    auto screen = delegate();
    if (!screen) return;
    auto library = screen->assetsLibrary();
    const std::size_t count = library ? library->selectedAssets().size() : 0;
    if (count == 0) {
        if (auto picker = screen->imagePickerController()) picker->showUIImagePicker();
        return;
    }
    // The plural text is a format with the count as its one unsigned argument.
    const std::string format = screen->pluralsStringForKey_number(
        "%u photos selected will be canceled. Do you want to continue?_p", static_cast<std::int32_t>(count));
    std::string message = format;
    if (format.find("%u") != std::string::npos) {
        const auto at = format.find("%u");
        // The count replaces the two characters of "%u" by hand, so the translated text is never
        // run as a format: "%u photos" with 3 gives "3 photos". A translation without "%u" is
        // shown unchanged.
        message = format.substr(0, at) + std::to_string(count) + format.substr(at + 2);
    }
    std::weak_ptr<platform::ui::AlertViewDelegate> self =
        std::static_pointer_cast<KXMenuBarView>(shared_from_this());
    cameraAlert_ = KXViewUtil::alertWithMessage_delegate_cancelButtonTitle_otherButtonTitles(
        message, self, screen->localizedStringForKey("gallery_no"), {screen->localizedStringForKey("gallery_yes")});
}

void KXMenuBarView::alertView_didDismissWithButtonIndex(platform::ui::AlertView& alertView, int buttonIndex) {
    // The "no" title was given as the cancel button, so any other index means the user agreed to
    // go on.
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    auto screen = delegate();
    if (auto picker = screen ? screen->imagePickerController() : nullptr) picker->showUIImagePicker();
}

// Places the bar at the parent's bottom edge, or just below it when hidden, and gives the table
// the height that is left. Without a parent there is nothing to measure against and nothing moves.
void KXMenuBarView::manipulateFrameForTableView_showingMenuOrNot_animated(platform::ui::TableView* tableView, bool show,
                                                                          bool animated) {
    auto parent = superview();
    if (!parent) return;
    const float S = parent->frame().size.height, W = parent->frame().size.width;
    const float h = show ? kHeight : 0;
    // A parent as tall as the screen lifts the shown bar by a further 64 points. On a 480-point
    // screen, a parent of 480 therefore puts the bar's top at 416 - kHeight, the same place as a
    // parent of 416 does. A hidden bar gets no lift and sits at S.
    const float g = show && S == KXUtility::screenHeight() ? 64 : 0;
    auto apply = [this, tableView, S, W, h, g] {
        if (tableView) {
            auto frame = tableView->frame();
            tableView->setFrame(Rect(frame.origin.x, frame.origin.y, W, S - h));
        }
        setFrame(Rect(0, S - g - h, W, kHeight));
    };
    if (animated) {
        platform::ui::View::animateWithDuration_animations(0.25, apply);
    } else {
        apply();
    }
}

// Takes the new number of picks and brings the attach button, the bar's position, the table's
// height and the badge into line with it. The table may be null, in which case only the bar moves.
void KXMenuBarView::setCheckedBadgeCount_tableView_animated(std::uint32_t count, platform::ui::TableView* tableView,
                                                            bool animated) {
    auto screen = delegate();
    auto config = screen ? screen->pickerConfig() : nullptr;
    if (count == 0) {
        attachButton_->setEnabled(false);
        checkedBadgeView_->setHidden(true);
        checkedBadgeLabel_->setHidden(true);
        // An open drawer keeps the bar (its instant button closes it); so does the camera button.
        if (!instantViewController_)
            manipulateFrameForTableView_showingMenuOrNot_animated(tableView, config && config->isSupportedTakingPhoto(), animated);
        // Reset so that the next pick counts as growth and the badge bounces larger.
        count_ = 0;
        return;
    }
    attachButton_->setEnabled(true);
    manipulateFrameForTableView_showingMenuOrNot_animated(tableView, true, animated);
    // With single selection there is no number to show, so the badge stays hidden as it was set
    // up.
    if (!isMultiSelection_) return;
    checkedBadgeView_->setHidden(false);
    checkedBadgeLabel_->setHidden(false);
    checkedBadgeLabel_->setText(std::to_string(count));
    const float W = frame().size.width;
    // A bounce may still be running, and a view's frame is not meaningful under a transform other
    // than identity, so the scale is cleared before the frames are set.
    checkedBadgeView_->setTransform(platform::graphics::AffineTransform::identity());
    checkedBadgeLabel_->setTransform(platform::graphics::AffineTransform::identity());
    if (count <= 9) {
        checkedBadgeLabel_->setFrame(Rect(W - 27, 0, 25, 25));
        checkedBadgeView_->setFrame(Rect(W - 27, 0, 25, 26));
    } else {
        // Two digits need more room, and the badge grows to the left: W - 36 + 34 and W - 27 + 25
        // both put its right edge at W - 2.
        checkedBadgeLabel_->setFrame(Rect(W - 36, 0, 32, 25));
        checkedBadgeView_->setFrame(Rect(W - 36, 0, 34, 26));
    }
    if (animated) {
        // A short bounce: larger when the count grew, smaller when it fell, then back.
        const float scale = count_ < count ? 1.3f : count_ > count ? 0.7f : 1.0f;
        auto badge = checkedBadgeView_;
        auto label = checkedBadgeLabel_;
        const auto target = platform::graphics::AffineTransform::makeScale(scale, scale);
        // The blocks hold the two views themselves, not the bar, so the bounce can finish after
        // the bar is gone. User interaction stays allowed, so taps are not blocked while it runs.
        platform::ui::View::animateWithDuration_delay_options_animations_completion(
            0.15, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
            [badge, label, target] {
                badge->setTransform(target);
                label->setTransform(target);
            },
            [badge, label](bool) {
                // The second half starts whether or not the first one finished, so the badge
                // always heads back to its normal size.
                platform::ui::View::animateWithDuration_delay_options_animations_completion(
                    0.15, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
                    [badge, label] {
                        badge->setTransform(platform::graphics::AffineTransform::identity());
                        label->setTransform(platform::graphics::AffineTransform::identity());
                    },
                    nullptr);
            });
    }
    count_ = count;
}

void KXMenuBarView::didSelectedDoneButton() {
    // Opens the viewer at the first pick; picking is not finished here, unlike in
    // didSelectedAttachButton.
    if (auto screen = delegate()) screen->showPhotoViewControllerUsingSelectedAssets_selectedSectionDataSource(0, std::nullopt);
}

void KXMenuBarView::didSelectedAttachButton() {
    auto screen = delegate();
    if (!screen) return;
    screen->didClickWithAreaId_action(tapsyAreaId_, std::string("attachbtn"));
    // Hands the selection over through the library. The picker pointer is null when the screen is
    // outside a picker.
    if (auto library = screen->assetsLibrary()) library->didFinishPicking(screen->imagePickerController().get());
}

// Opens the drawer, or closes it when the button is already selected. The button's selected state
// is what tells the two apart.
void KXMenuBarView::didSelectedInstantButton() {
    auto screen = delegate();
    auto parent = superview();
    if (!screen || !parent || !instantButton_) return;
    screen->didClickWithAreaId_action(tapsyAreaId_, std::string("selfolderbtn"));
    // Blocks a second tap while the drawer is moving; the completion of the opening or closing
    // animation turns the button back on.
    instantButton_->setUserInteractionEnabled(false);
    if (instantButton_->isSelected()) {
        closeInstantViewController();
        return;
    }
    instantButton_->setSelected(true);
    auto self = std::static_pointer_cast<KXMenuBarView>(shared_from_this());
    auto dimming = std::make_shared<platform::ui::View>(parent->bounds());
    dimming->setBackgroundColor(platform::graphics::Color::black().withAlpha(0.7f));
    dimming->setTag(7007);
    dimming->setAlpha(0);
    // The dimming goes in directly below the bar first and the drawer afterwards, so the drawer
    // ends up between the two. The drawer is inserted into the screen's view relative to this bar,
    // so the bar has to be a direct subview of that view.
    parent->insertSubview_belowSubview(dimming, self);
    const auto screenBounds = screen->view()->bounds();
    const float barHeight = frame().size.height;
    const Rect open(0, 0, screenBounds.size.width, screenBounds.size.height - barHeight);
    // The drawer is built at its full open size so that its table is laid out for that height, and
    // is only then collapsed to a zero-height strip at the bar's top edge. With a view of 480 and
    // a bar of 50 it grows from y 430, height 0, to y 0, height 430.
    instantViewController_ = KXInstantViewController::initWithFrame_delegate_closeDelegate(open, screen, self);
    auto drawer = instantViewController_->view();
    drawer->setFrame(Rect(0, screenBounds.size.height - barHeight, screenBounds.size.width, 0));
    // Without clipping, the rows would show outside the drawer's frame while it is still short.
    drawer->setClipsToBounds(true);
    drawer->setTag(7005);
    screen->view()->insertSubview_belowSubview(drawer, self);
    std::weak_ptr<KXBaseViewController> weakScreen = screen;
    std::weak_ptr<KXMenuBarView> weakSelf = self;
    platform::ui::View::animateWithDuration_animations_completion(
        0.3,
        [drawer, dimming, open, weakScreen] {
            drawer->setFrame(open);
            dimming->setAlpha(1);
            // The back button is hidden while the drawer is open, so the screen cannot be left
            // that way until closing brings it back.
            if (auto s = weakScreen.lock()) s->navigationItem()->setHidesBackButton(true);
        },
        [weakSelf](bool) {
            if (auto bar = weakSelf.lock()) bar->instantButton_->setUserInteractionEnabled(true);
        });
}

// Reached from the drawer's handle as well as from the instant button, so it puts the button's
// state right itself. With no drawer it does nothing.
void KXMenuBarView::closeInstantViewController() {
    auto screen = delegate();
    if (!screen || !instantViewController_) return;
    screen->didClickWithAreaId_action(tapsyAreaId_, std::string("selfolderbtn"));
    if (auto parent = superview())
        if (auto dimming = parent->viewWithTag(7007)) dimming->removeFromSuperview();
    if (instantButton_) {
        instantButton_->setSelected(false);
        instantButton_->setUserInteractionEnabled(false);
    }
    // This copy is captured by the completion block, so the controller lives until the animation
    // ends even if the bar lets go of it earlier.
    auto drawerController = instantViewController_;
    auto drawer = drawerController->view();
    const auto screenBounds = screen->view()->bounds();
    const Rect closed(0, screenBounds.size.height - frame().size.height, screenBounds.size.width, 0);
    std::weak_ptr<KXBaseViewController> weakScreen = screen;
    std::weak_ptr<KXMenuBarView> weakSelf = std::static_pointer_cast<KXMenuBarView>(shared_from_this());
    platform::ui::View::animateWithDuration_animations_completion(
        0.3,
        [drawer, closed, weakScreen] {
            drawer->setFrame(closed);
            drawer->setAlpha(0);
            if (auto s = weakScreen.lock()) s->navigationItem()->setHidesBackButton(false);
        },
        [weakSelf, weakScreen, drawerController](bool) {
            // The drawer leaves the view and its parent controller only after it has shrunk, and
            // does so even when the bar itself is already gone.
            drawerController->view()->removeFromSuperview();
            drawerController->removeFromParentViewController();
            auto self = weakSelf.lock();
            if (!self) return;
            // Cleared only if the bar still holds this same drawer, so one opened in the meantime
            // is not dropped. It comes before the screen's refresh because a zero count can hide
            // the bar only once no drawer is set.
            if (self->instantViewController_ == drawerController) self->instantViewController_.reset();
            // Called by hand because removing a child view does not make the screen appear again,
            // so it would otherwise get no such call after the picks changed.
            if (auto s = weakScreen.lock()) s->viewWillAppear(true);
            if (self->instantButton_) self->instantButton_->setUserInteractionEnabled(true);
        });
}
