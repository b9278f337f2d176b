/*
 * Runs the Cancel and OK bar and a timed popup that lives outside it. create() must be used,
 * because setup() needs the view to be owned already. Both buttons lead to handlers that fade the
 * popup, switch OK off and then tell the delegate. The popup is added to the host view rather than
 * to this one, and hideGeneration_ ties each scheduled hide to the popup it was made for.
 */
#include "beauty/SPXBeautyFaceSettingMenuView.h"

#include <algorithm>

#include "beauty/SPXBeautyCommonControlDelegate.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "skin/UIImageViewSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/system/AudioSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "foundation/SPXSettings.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::Label;

namespace {
constexpr float kBarTop = 107, kBarHeight = 53, kButtonHeight = 39, kMinButtonWidth = 68;
constexpr double kPopupShowTime = 3.0;

std::shared_ptr<Label> buttonLabel(Rect frame) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(platform::ui::TextAlignment::Center);
    label->setNumberOfLines(1);
    label->setUserInteractionEnabled(false);
    return label;
}
}  // namespace

SPXBeautyFaceSettingMenuView::SPXBeautyFaceSettingMenuView(const Rect& frame, std::weak_ptr<platform::ui::View> hostView,
                                                           Rect faceCanvasFrame,
                                                           std::weak_ptr<SPXBeautyCommonControlDelegate> controlDelegate)
    : View(frame), hostView_(std::move(hostView)), faceCanvasFrame_(faceCanvasFrame),
      controlDelegate_(std::move(controlDelegate)) {}

std::shared_ptr<SPXBeautyFaceSettingMenuView> SPXBeautyFaceSettingMenuView::create(
    const Rect& frame, std::weak_ptr<platform::ui::View> hostView, Rect faceCanvasFrame,
    std::weak_ptr<SPXBeautyCommonControlDelegate> controlDelegate) {
    auto menu = std::make_shared<SPXBeautyFaceSettingMenuView>(frame, std::move(hostView), faceCanvasFrame,
                                                               std::move(controlDelegate));
    menu->setup();
    return menu;
}

SPXBeautyFaceSettingMenuView::~SPXBeautyFaceSettingMenuView() {
    ++hideGeneration_;
    // The popup is a subview of the host, so it would stay on screen after this menu is gone. It
    // is removed directly, since the fading hide needs shared_from_this(), which is not available
    // in a destructor.
    if (failPopup_) failPopup_->removeFromSuperview();
}

void SPXBeautyFaceSettingMenuView::setup() {
    auto& audio = platform::system::AudioSession::sharedInstance();
    (void)audio.setCategory(platform::system::kAudioSessionCategoryAmbient);
    (void)audio.setActive(true);
    // The lines and the bar take the portrait screen width, not the width of this view's frame.
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    SPXSkinManager::setBeautyEditFaceSettingBackground(std::static_pointer_cast<View>(shared_from_this()));
    const Color separatorColour = SPXSkinManager::colorFromColorKey(40).value_or(Color::rgb(0.3f, 0.3f, 0.3f));
    // The second line covers 106.5 to 107, ending exactly where the bar begins, so it has to move
    // together with kBarTop.
    for (float y : {0.0f, 106.5f}) {
        auto line = std::make_shared<platform::ui::ImageView>(Rect{0, y, W, 0.5f});
        line->setBackgroundColor(separatorColour);
        addSubview(line);
    }
    auto bar = std::make_shared<platform::ui::ImageView>(Rect{0, kBarTop, W, kBarHeight});
    // Image views ignore touches by default, and a parent that ignores them also blocks its
    // children: without this the two buttons would get no taps.
    bar->setUserInteractionEnabled(true);
    bar->setBackgroundColor(SPXSkinManager::colorFromColorKey(30).value_or(Color::rgb(0.15f, 0.15f, 0.15f)));
    addSubview(bar);

    std::weak_ptr<SPXBeautyFaceSettingMenuView> weak =
        std::static_pointer_cast<SPXBeautyFaceSettingMenuView>(shared_from_this());
    // The handler is passed as a member pointer and called through a weak reference, because this
    // view owns the button that stores the lambda.
    auto makeButton = [&](const std::string& selector, void (SPXBeautyFaceSettingMenuView::*handler)()) {
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->addTarget_action_forControlEvents(
            weak, selector, [weak, handler](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) (self.get()->*handler)();
            },
            platform::ui::kControlEventTouchUpInside);
        return button;
    };
    cancelLabel_ = buttonLabel(Rect{0, 0, 100, kButtonHeight});
    SPXSkinManager::setBeautyEditFaceSettingButtonLabel(cancelLabel_);
    cancelButton_ = makeButton("handleCancelButton", &SPXBeautyFaceSettingMenuView::handleCancelButton);
    SPXSkinManager::setBeautyEditFaceSettingButtonCancel(cancelButton_);
    cancelButton_->addSubview(cancelLabel_);
    bar->addSubview(cancelButton_);
    okLabel_ = buttonLabel(Rect{0, 0, kMinButtonWidth, kButtonHeight});
    SPXSkinManager::setBeautyEditFaceSettingButtonLabel(okLabel_);
    okButton_ = makeButton("handleOKButton", &SPXBeautyFaceSettingMenuView::handleOKButton);
    SPXSkinManager::setBeautyEditFaceSettingButtonOK(okButton_);
    // OK keeps a fixed width and a margin of 10 at the right: with W = 320 it spans 242 to 310.
    // Cancel is sized to its text instead.
    okButton_->setFrame(Rect{W - 10 - kMinButtonWidth, 7, kMinButtonWidth, kButtonHeight});
    okButton_->addSubview(okLabel_);
    bar->addSubview(okButton_);
    // Needs both labels and the Cancel button, so it comes after their creation.
    updateMenuText();
    enableOKButton(false);
}

void SPXBeautyFaceSettingMenuView::layoutCancel() {
    // The label is widened to 100 before it is measured, so that an earlier, shorter text does not
    // limit the result. The button then takes the text width plus 6, but at least 68: a text of 50
    // gives 68, one of 80 gives 86. sizeToFit() also changes the height, hence the second
    // setFrame.
    cancelLabel_->setFrame(Rect{0, 0, 100, kButtonHeight});
    cancelLabel_->sizeToFit();
    const float w = std::max(cancelLabel_->frame().size.width + 6, kMinButtonWidth);
    cancelLabel_->setFrame(Rect{0, 0, w, kButtonHeight});
    cancelButton_->setFrame(Rect{10, 7, w, kButtonHeight});
}

void SPXBeautyFaceSettingMenuView::updateMenuText() {
    cancelLabel_->setText(SPXLocalizedString("Cancel"));
    okLabel_->setText(SPXLocalizedString("OK"));
    layoutCancel();
}

void SPXBeautyFaceSettingMenuView::enableOKButton(bool enabled) {
    // The label is a separate subview, so it is dimmed by hand along with the button's state.
    okLabel_->setAlpha(enabled ? 1.0f : 0.4f);
    okButton_->setEnabled(enabled);
}

void SPXBeautyFaceSettingMenuView::showFaceRecognizeFailPopup() {
    auto host = hostView_.lock();
    // Leaves before anything changes: without a host, a popup already stored stays as it is.
    if (!host) return;
    if (failPopup_) failPopup_->removeFromSuperview();
    failPopup_ = std::make_shared<platform::ui::ImageView>();
    SPXSkinManager::setBeautyEditFaceSettingFailPopupBackground(failPopup_);
    auto title = std::make_shared<Label>(Rect{16, 16, 192, 17});
    title->setText(SPXLocalizedString("beauty_face_detection_fail"));
    title->setBackgroundColor(Color::clear());
    title->setTextAlignment(platform::ui::TextAlignment::Left);
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setNumberOfLines(1);
    title->setAdjustsFontSizeToFitWidth(true);
    SPXSkinManager::setBeautyEditFaceSettingFailPopupTitleLabel(title);
    auto divider = std::make_shared<View>(Rect{1.5f, 49, 215, 1});
    SPXSkinManager::setBeautyEditFaceSettingFailPopupDivider(divider);
    auto animation = std::make_shared<platform::ui::ImageView>(Rect{51.5f, 67, 115, 100});
    // Frames 1 to 11 once each, the last one held ten times: a loop of 2.1 s.
    std::vector<std::uint64_t> timeline(11, 1);
    // The weights add up to 21, so each unit lasts 2.1 / 21 = 0.1 s and the last frame stays for 1
    // s.
    timeline.push_back(10);
    UIImageViewSPXAdditions::setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(
        *animation, "beauty/beauty_fail_mode_animation_%02lu.png", 1, 12, 2.1f, timeline, timeline.size());
    auto description = std::make_shared<Label>(Rect{16, 164, 186, 47});
    description->setText(SPXLocalizedString("beauty_face_detection_fail_description_popup"));
    description->setBackgroundColor(Color::clear());
    description->setTextAlignment(platform::ui::TextAlignment::Left);
    description->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    description->setNumberOfLines(0);
    SPXSkinManager::setBeautyEditFaceSettingFailPopupLabel(description);
    float popupHeight = 226;
    // Tested after the skin call, which may have resized the label from its initial height of 47.
    // In the tall layout the label moves down by 16 and the popup grows by the same 16, from 226
    // to 242.
    if (description->frame().size.height > 40) {
        description->setFrame(Rect{16, 180, 186, 47});
        popupHeight = 242;
    }
    if (SPXSettings::getQBLanguageCode() == "ja") {
        Rect f = description->frame();
        f.size.width = 218;
        description->setFrame(f);
    }
    // The order is also the stacking order: the description is added last and lies above the
    // animation.
    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{title, divider, animation, description})
        failPopup_->addSubview(v);
    const Rect F = faceCanvasFrame_;
    // 109 is half the popup's width of 218. On a 320 by 400 canvas the popup starts at (51, 91).
    // Only the canvas's size is used, not its origin, and the top edge does not depend on
    // popupHeight.
    failPopup_->setFrame(Rect{F.size.width / 2 - 109, F.size.height / 2 - 109, 218, popupHeight});
    host->addSubview(failPopup_);
    animation->startAnimating();
    // Showing takes a new number too. If a popup is shown at 0 s and another at 2 s, the timer
    // firing at 3 s holds the old number and does nothing, and the second popup is hidden at 5 s.
    const std::uint64_t generation = ++hideGeneration_;
    std::weak_ptr<SPXBeautyFaceSettingMenuView> weak =
        std::static_pointer_cast<SPXBeautyFaceSettingMenuView>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kPopupShowTime, [weak, generation] {
        auto self = weak.lock();
        if (self && self->hideGeneration_ == generation) self->hideFaceRecognizeFailPopup();
    });
}

void SPXBeautyFaceSettingMenuView::hideFaceRecognizeFailPopup() {
    if (!failPopup_) return;
    ++hideGeneration_;  // the scheduled hide is cancelled
    auto popup = failPopup_;
    std::weak_ptr<SPXBeautyFaceSettingMenuView> weak =
        std::static_pointer_cast<SPXBeautyFaceSettingMenuView>(shared_from_this());
    // Both lambdas hold the popup itself, so it can finish fading and leave the host even if this
    // menu is destroyed meanwhile.
    View::animateWithDuration_animations_completion(
        0.3, [popup] { popup->setAlpha(0); },
        [weak, popup](bool) {
            popup->removeFromSuperview();
            if (auto self = weak.lock())
                if (self->failPopup_ == popup) self->failPopup_ = nullptr;
        });
}

void SPXBeautyFaceSettingMenuView::handleCancelButton() {
    TapsyTracker::didClickWithAreaId_action("bty_fst", "setcancelbutton");
    hideFaceRecognizeFailPopup();
    enableOKButton(false);
    // The delegate comes last, when OK is already off, so a state it sets on this menu is not
    // overwritten here.
    if (auto delegate = controlDelegate_.lock()) delegate->beautyFaceSettingMenuView_didTapCancelFaceSetting(*this);
}

void SPXBeautyFaceSettingMenuView::handleOKButton() {
    TapsyTracker::didClickWithAreaId_action("bty_fst", "setokbutton");
    hideFaceRecognizeFailPopup();
    // Off before the delegate runs, so a further tap cannot confirm again until
    // enableOKButton(true) is called.
    enableOKButton(false);
    if (auto delegate = controlDelegate_.lock()) delegate->beautyFaceSettingMenuView_didTapOkFaceSetting(*this);
}
