/*
 * Runs the menu of the free collage: background, border, shadow and undo buttons, with a colour
 * panel that slides up for the first three. openPanel() builds a new panel for each opening, gives
 * it a snapshot of the current properties and the live property manager, and shows it. While the
 * panel is open, its reports are passed to this menu's delegate, with border width and roundness
 * converted from percentages. Closing compares the snapshot with the manager and, if they differ,
 * records the new state on undoStack_. Undo steps back through those states and replays the
 * earlier one through the same delegate calls.
 */
#include "collage/SPXCollageFreeDetailMenuView.h"

#include <cmath>

#include "collage/SPXSkinManager+Collage.h"
#include "collage/SPXUtility+Collage.h"
#include "collage/canvas/SPXCollageFreeCanvas.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStageEditPhotoView.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXSmartTooltip.h"

using platform::graphics::Rect;

namespace {

// These values index the action names in openPanel(), and adding 2 gives the panel's own menu
// mode, 2 to 4. The three must stay consecutive and in this order.
constexpr std::int32_t kBackgroundMenu = 0;
constexpr std::int32_t kBorderMenu = 1;
constexpr std::int32_t kShadowMenu = 2;
// The two tooltip constants share the value 8 but belong to separate numberings, one passed to
// SPXCommonTooltip and the other to SPXSmartTooltip.
constexpr std::int32_t kAddPhotoTooltip = 8;
constexpr std::int32_t kShadowSmartTooltip = 8;

}  // namespace

// Looked up afresh on each call and null when there is no collage delegate, so callers check the
// result.
std::shared_ptr<SPXCollagePropertyManager> SPXCollageFreeDetailMenuView::propertyManager() const {
    const auto collage = collageDelegate();
    return collage ? collage->collagePropertyManager() : nullptr;
}

void SPXCollageFreeDetailMenuView::initView() {
    const float p = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Four 47-point buttons are spread with equal gaps. For a width of 375, g = 185 / 5 = 37,
    // which puts them at x = 38, 122, 206 and 290 and leaves 38 points at the right edge.
    const float g = std::trunc((p - 190) / 5);
    std::weak_ptr<SPXCollageFreeDetailMenuView> weak =
        std::static_pointer_cast<SPXCollageFreeDetailMenuView>(shared_from_this());
    const auto make = [&](float x, const char* action, void (SPXCollageFreeDetailMenuView::*handler)(), bool text) {
        auto button = text ? UIButtonSPXAdditions::createTextButton()
                           : platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame({x, 24, 47, 59});
        button->setExclusiveTouch(true);
        // The two tooltip buttons pass a null handler, because their action needs the button
        // itself as well; it is attached in the loop further down.
        if (handler)
            button->addTarget_action_forControlEvents(
            shared_from_this(), action,
            [weak, handler](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) ((*self).*handler)();
            },
            platform::ui::kControlEventTouchUpInside);
        addSubview(button);
        return button;
    };
    backgroundButton_ = make(g + 1, "tapBackgroundButton:", &SPXCollageFreeDetailMenuView::tapBackgroundButton, true);
    SPXSkinManager::setCollageEditlayoutDetailMenuFreeBackground(backgroundButton_);
    borderButton_ = make(2 * g + 48, "tapBorderButton:", &SPXCollageFreeDetailMenuView::tapBorderButton, true);
    SPXSkinManager::setCollageEditlayoutDetailMenuFreeBorder(borderButton_);
    // Has the same frame as the border button and is added after it, so while visible it lies on
    // top and takes the touches. The shadow pair works the same way.
    borderTooltipButton_ = make(2 * g + 48, "tapBorderTooltipButton:", nullptr, false);
    shadowButton_ = make(3 * g + 95, "tapShadowButton:", &SPXCollageFreeDetailMenuView::tapShadowButton, true);
    SPXSkinManager::setCollageEditlayoutDetailMenuFreeShadow(shadowButton_);
    shadowTooltipButton_ = make(3 * g + 95, "tapShadowTooltipButton:", nullptr, false);
    undoButton_ = make(4 * g + 142, "tapUndoButton:", &SPXCollageFreeDetailMenuView::tapUndoButton, true);
    SPXSkinManager::setCollageEditlayoutDetailMenuFreeUndo(undoButton_);
    // Nothing can be undone until a panel has been closed with a change.
    undoButton_->setEnabled(false);
    // The tooltip buttons answer with the add-photo hint over the button they cover.
    for (const auto& cover : {borderTooltipButton_, shadowTooltipButton_}) {
        // The handler is stored on the button it refers to, so a strong pointer here would keep
        // that button alive through itself.
        std::weak_ptr<platform::ui::Button> weakCover = cover;
        cover->addTarget_action_forControlEvents(
            shared_from_this(), cover == borderTooltipButton_ ? "tapBorderTooltipButton:" : "tapShadowTooltipButton:",
            [weak, weakCover](platform::ui::Control&, platform::ui::Event*) {
                const auto self = weak.lock();
                const auto button = weakCover.lock();
                if (self && button) self->showTooltipForAddingPhoto(button);
            },
            platform::ui::kControlEventTouchUpInside);
        cover->setHidden(true);
    }
    updateMenuText();
}

void SPXCollageFreeDetailMenuView::updateMenuText() {
    // Lets this be called before initView(), when no button exists yet.
    if (!backgroundButton_) return;
    backgroundButton_->setTitle_forState(SPXLocalizedString("Background"), platform::ui::kControlStateNormal);
    borderButton_->setTitle_forState(SPXLocalizedString("Text color outline"), platform::ui::kControlStateNormal);
    shadowButton_->setTitle_forState(SPXLocalizedString("collage_shadow"), platform::ui::kControlStateNormal);
    undoButton_->setTitle_forState(SPXLocalizedString("Undo"), platform::ui::kControlStateNormal);
    const auto& label = shadowButton_->titleLabel();
    // Italian gets a smaller font and its own title insets on the shadow button; other languages
    // use the skin's font.
    if (SPXSettings::getQBLanguageCode() == "it") {
        if (label) label->setFont(platform::graphics::Font::boldSystemFontOfSize(8.5f));
        shadowButton_->setTitleEdgeInsets({40.5f, -21, 0, -22});
    } else if (label) {
        label->setFont(SPXSkinManager::fontFromFontKey(5));
    }
    // Recentres the title horizontally after the font is set, keeping its vertical position. With
    // a 47-point button the centre is x = 23.5.
    if (label) label->setCenter({shadowButton_->frame().size.width / 2, label->center().y});
}

// The argument must be 0, 1 or 2, since it indexes kActions unchecked. addColorMenuView() has to
// come before the panel calls because it replaces colorMenuView_ with the panel they are meant
// for.
void SPXCollageFreeDetailMenuView::openPanel(std::int32_t subMenuMode) {
    static const char* const kActions[] = {"backgroundbutton", "outlinebutton", "shadowbutton"};
    TapsyTracker::didClickWithAreaId_action("clg_ccm", kActions[subMenuMode]);
    subMenuMode_ = subMenuMode;
    addColorMenuView(subMenuMode + 2);
    const auto manager = propertyManager();
    if (subMenuMode == kBackgroundMenu) {
        if (manager) colorMenuView_->setCurrentColor_withIndex(manager->freeBackgroundColor(), manager->freeBackgroundColorIndex());
        // Reopens in the colour picker if this menu's panel was last closed there; each of the
        // three menus remembers that separately.
        if (isBackgroundColorPickerMode_) colorMenuView_->showColorPickerView(false);
    } else if (subMenuMode == kBorderMenu) {
        if (manager) {
            colorMenuView_->setCurrentColor_withIndex(manager->freeBorderColor(), manager->freeBorderColorIndex());
            // The panel works in percentages while the manager keeps widths on a scale of 40 and
            // roundness on a scale of 35, so a width of 10 is shown as 25 and a roundness of 7 as
            // 20. The didChangeFree handlers below convert back with the same factors, which must
            // be changed together.
            colorMenuView_->setCurrentBorderWidth(manager->freeBorderWidth() / 40 * 100);
            colorMenuView_->setCurrentRoundness(manager->freeRoundness() / 35 * 100);
        }
        if (isBorderColorPickerMode_) colorMenuView_->showColorPickerView(false);
    } else {
        if (isShadowColorPickerMode_) colorMenuView_->showColorPickerView(false);
        colorMenuView_->loadOriginalShadowProperty();
    }
    showColorMenuView_animated(true, true);
}

void SPXCollageFreeDetailMenuView::tapBackgroundButton() { openPanel(kBackgroundMenu); }
void SPXCollageFreeDetailMenuView::tapBorderButton() { openPanel(kBorderMenu); }
void SPXCollageFreeDetailMenuView::tapShadowButton() { openPanel(kShadowMenu); }

void SPXCollageFreeDetailMenuView::addColorMenuView(std::int32_t mode) {
    const auto screen = platform::ui::Screen::mainScreen()->bounds().size;
    colorMenuView_ = std::make_shared<Panel>(mode, photoThumbImage_);
    // Starts just below the bottom edge of the screen, so that the show animation can slide it up.
    colorMenuView_->setFrame({0, screen.height, screen.width, Panel::kPanelHeight});
    colorMenuView_->init();
    colorMenuView_->setDelegate(std::static_pointer_cast<SPXCollageDetailColorMenuViewDelegate>(
        std::static_pointer_cast<SPXCollageFreeDetailMenuView>(shared_from_this())));
    colorMenuView_->setHidden(true);
    const auto context = editContext();
    const auto owner = context ? context->viewController() : nullptr;
    // The panel goes into the view controller's view rather than this menu, as its frame is given
    // in screen coordinates. Without an owner it is created but not attached.
    if (owner && owner->view()) owner->view()->addSubview(colorMenuView_);
    if (const auto manager = propertyManager()) {
        // The original is a copy, while the current property is the live manager. That difference
        // lets the close handler detect what was changed while the panel was open.
        colorMenuView_->setOriginalProperty(manager->copyCommonProperty());
        colorMenuView_->setCurrentProperty(manager);
    }
}

// Shows or hides the panel and switches the canvas and photo view gestures the opposite way, so
// that touches do not move photos while the panel is open. The gesture switch happens even when
// there is no panel to show.
void SPXCollageFreeDetailMenuView::showColorMenuView_animated(bool show, bool animated) {
    const auto context = editContext();
    const auto free = context ? std::dynamic_pointer_cast<SPXCollageFreeCanvas>(context->stickerCanvas) : nullptr;
    if (free) {
        free->enableGestureRecognizer(!show);
        if (show) free->deselectImage();
    }
    if (context && context->stageEditPhotoView) context->stageEditPhotoView->setGesturesEnabled(!show);
    // This local copy is captured by both closures, which keeps the panel alive until the
    // animation ends even if colorMenuView_ is replaced meanwhile.
    const auto panel = colorMenuView_;
    if (!panel) return;
    const auto screen = platform::ui::Screen::mainScreen()->bounds().size;
    std::weak_ptr<SPXCollageFreeDetailMenuView> weak =
        std::static_pointer_cast<SPXCollageFreeDetailMenuView>(shared_from_this());
    const auto changes = [weak, panel, show, screen]() {
        // The delegate hears about showing inside the animation block, so layout changes it makes
        // there can animate along with the panel. It hears about hiding only in the ending step,
        // once the panel has moved away.
        if (auto self = weak.lock(); self && show)
            if (auto target = self->delegate_.lock()) target->freeDetailMenuView_willShowHideColorMenuView(*self, true);
        panel->setFrame({0, show ? screen.height - Panel::kPanelHeight : screen.height, screen.width, Panel::kPanelHeight});
        panel->setAlpha(show ? 1 : 0);
        panel->setHidden(false);
    };
    const auto ending = [weak, panel, show](bool) {
        const auto self = weak.lock();
        if (!self) return;
        if (show) {
            if (self->subMenuMode_ == kShadowMenu) self->considerShadowSmartTooltip();
            return;
        }
        if (auto target = self->delegate_.lock()) target->freeDetailMenuView_willShowHideColorMenuView(*self, false);
        panel->setHidden(true);
        panel->removeFromSuperview();
        // Cleared only if the member still refers to this panel; a newer one must not be dropped
        // by an older panel's ending.
        if (self->colorMenuView_ == panel) self->colorMenuView_ = nullptr;
    };
    // Without animation both steps run straight away, in the same order as in the animated case.
    if (!animated) {
        changes();
        ending(true);
        return;
    }
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(0.3, 0, 256, changes, [ending](bool done) {
        ending(done);
        // Placed here and not inside ending, which returns early when the menu is gone. Each begin
        // call needs its matching end, or the application would go on ignoring touches.
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    });
}

void SPXCollageFreeDetailMenuView::considerShadowSmartTooltip() {
    // Counted before the availability check, so the present opening is already included when that
    // check runs.
    SPXTooltipManager::setSmartTooltipCollageShadowCount();
    if (!SPXTooltipManager::isAvailableSmartTooltipCollageShadow()) return;
    const auto context = editContext();
    const auto owner = context ? context->viewController() : nullptr;
    const auto root = owner ? owner->view() : nullptr;
    if (!root) return;
    SPXCommonTooltip::sharedObject()->dismissTooltip();
    for (const auto& view : root->subviews())
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(view)) {
            tooltip->removeSmartTooltip();
            // Stops after the first one found, so the loop does not continue over a subview list
            // that the removal may have changed.
            break;
        }
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(kShadowSmartTooltip, 1);
    tooltip->show(root);
}

// A cover is visible exactly when its button is disabled, so a tap there brings up the add-photo
// hint instead of doing nothing.
void SPXCollageFreeDetailMenuView::enableBorderShadowButton(bool enabled) {
    if (!borderButton_) return;
    borderButton_->setEnabled(enabled);
    shadowButton_->setEnabled(enabled);
    borderTooltipButton_->setHidden(enabled);
    shadowTooltipButton_->setHidden(enabled);
}

void SPXCollageFreeDetailMenuView::showTooltipForAddingPhoto(const ButtonPtr& button) {
    const auto context = editContext();
    const auto owner = context ? context->viewController() : nullptr;
    if (!owner || !owner->view() || !button) return;
    const float height = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height;
    const auto frame = button->frame();
    // Points at the middle of the tapped button, 143 points above the bottom of the portrait
    // screen: at a width of 375 the border button gives x = 122 + 23.5 = 145.5. The x value is not
    // converted between views, so it relies on the menu starting at the owner's left edge.
    SPXCommonTooltip::sharedObject()->presentModeType_sender_positionFromSender(
        kAddPhotoTooltip, owner->view(), {frame.origin.x + frame.size.width / 2, height - 143});
}

void SPXCollageFreeDetailMenuView::updatePhotoThumb(const ImagePtr& image) {
    // Kept even when no panel is open, because addColorMenuView() hands it to the next panel.
    photoThumbImage_ = image;
    if (colorMenuView_) {
        colorMenuView_->updatePhotoThumb(image);
        colorMenuView_->updateCloseButton();
    }
}

// Stores which page the panel was left on, records an undo step if a property changed, and then
// hides the panel. The comparison needs the snapshot taken at opening, so closing an untouched
// panel adds nothing to the stack.
void SPXCollageFreeDetailMenuView::detailColorMenuView_didTapCloseButton(Panel& panel) {
    const bool picker = !panel.isColorSelectionMode();
    switch (panel.colorMenuMode()) {
        case 2: isBackgroundColorPickerMode_ = picker; break;
        case 3: isBorderColorPickerMode_ = picker; break;
        case 4: isShadowColorPickerMode_ = picker; break;
        default: break;
    }
    const auto manager = propertyManager();
    if (manager && panel.originalProperty() && !panel.originalProperty()->isEqualCommonProperty(*manager)) {
        // The stack holds states, not changes, with the starting state at the bottom. Opening at A
        // and closing at B gives [A, B]; a later close at C gives [A, B, C].
        if (undoStack_.empty()) undoStack_.push_back(panel.originalProperty());
        undoButton_->setEnabled(true);
        // A copy is stored because the manager is live and its later changes would otherwise alter
        // the recorded state.
        undoStack_.push_back(manager->copyCommonProperty());
        if (panel.colorMenuMode() == 2)
            if (auto photo = SPXUtility::getCollageBackgroundImageForFreeType(true))
                if (auto target = delegate_.lock()) target->freeDetailMenuView_saveLastChangedBackgroundImage(*this, photo);
    }
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
    showColorMenuView_animated(false, true);
}

// Drops the current state and applies the one below it: [A, B, C] becomes [A, B] and B is
// restored. The bottom entry is never popped, as it is the state the last undo returns to.
void SPXCollageFreeDetailMenuView::tapUndoButton() {
    if (undoStack_.size() < 2) return;
    TapsyTracker::didClickWithAreaId_action("clg_ccm", "undobutton");
    undoStack_.pop_back();
    const auto s = undoStack_.back();
    if (undoStack_.size() == 1) undoButton_->setEnabled(false);
    const auto target = delegate_.lock();
    if (target) {
        // Indexes from 10000 up mean a photo background, and the index itself identifies the
        // temporary image to load. Lower ones are restored as a colour with its index.
        if (s->freeBackgroundColorIndex() > 9999) {
            const auto photo =
                SPXUtility::getCollageBackgroundTempImageWithIndex(static_cast<std::uint32_t>(s->freeBackgroundColorIndex()));
            target->freeDetailMenuView_didChangedBackgroundImage(*this, photo);
            // The restored photo is also written back as the free-type background image and kept
            // as the thumbnail, so the next panel shows it rather than the photo just undone.
            SPXUtility::createCollageBackgroundImage_isFreeType(photo, true);
            photoThumbImage_ = photo;
        } else {
            target->freeDetailMenuView_didChangedBackgroundColor_withIndex(*this, s->freeBackgroundColor(),
                                                                          s->freeBackgroundColorIndex());
        }
        // Snapshots hold the manager's own units, so width and roundness go out unscaled here,
        // unlike the percentages reported by the panel.
        target->freeDetailMenuView_didChangedBorderColor_withIndex(*this, s->freeBorderColor(), s->freeBorderColorIndex());
        target->freeDetailMenuView_didChangedBorderWidth(*this, s->freeBorderWidth());
        target->freeDetailMenuView_didChangedRoundness(*this, s->freeRoundness());
        target->freeDetailMenuView_didChangedFreeShadowColor(*this, s->freeShadowColor());
        target->freeDetailMenuView_didChangedFreeShadowOffset(*this, s->freeShadowOffset());
        target->freeDetailMenuView_didChangedFreeShadowOpacity(*this, s->freeShadowOpacity());
        target->freeDetailMenuView_didChangedFreeShadowRadius(*this, s->freeShadowRadius());
    }
    // The editor is asked to check again only once the starting state is back; undo steps that
    // stop above it skip the call.
    if (undoStack_.size() == 1) {
        const auto context = editContext();
        if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
    }
}

// ---- The colour panel's reports, passed on ----

void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangedBackgroundColor_withIndex(Panel&, const Color& color,
                                                                                         int index) {
    // Like the reports that follow, this swaps the panel for the menu as sender, and the report is
    // dropped if the delegate no longer exists.
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedBackgroundColor_withIndex(*this, color, index);
}
void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangedBackgroundImage(Panel&, const ImagePtr& image) {
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedBackgroundImage(*this, image);
}
void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangedBorderColor_withIndex(Panel&,
                                                                                     const std::optional<Color>& color,
                                                                                     int index) {
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedBorderColor_withIndex(*this, color, index);
}
void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangeFreeBorderWidth(Panel&, float value) {
    // Percentage back to the stored scale: 25 becomes 25 * 40 / 100 = 10.
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedBorderWidth(*this, value * 40 / 100);
}
void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangeFreeRoundness(Panel&, float value) {
    // The same conversion on the roundness scale: 20 becomes 20 * 35 / 100 = 7.
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedRoundness(*this, value * 35 / 100);
}
void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangedFreeShadowColor(Panel&, const std::optional<Color>& color) {
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedFreeShadowColor(*this, color);
}
void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangedFreeShadowOffset(Panel&, platform::graphics::Size offset) {
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedFreeShadowOffset(*this, offset);
}
void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangedFreeShadowOpacity(Panel&, float opacity) {
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedFreeShadowOpacity(*this, opacity);
}
void SPXCollageFreeDetailMenuView::detailColorMenuView_didChangedFreeShadowRadius(Panel&, float radius) {
    if (auto target = delegate_.lock()) target->freeDetailMenuView_didChangedFreeShadowRadius(*this, radius);
}
// Nothing is passed to the delegate here, since each new offset has already been reported. The
// call only turns off the shadow hint that considerShadowSmartTooltip() may show.
void SPXCollageFreeDetailMenuView::detailColorMenuViewDidEndedFreeShadowOffset(Panel&) {
    SPXTooltipManager::setDisableSmartTooltipCollageShadow();
}
void SPXCollageFreeDetailMenuView::detailColorMenuViewDidTapAlbumButton(Panel&) {
    if (auto target = delegate_.lock()) target->freeDetailMenuViewDidTapAlbumButton(*this);
}
