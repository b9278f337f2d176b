/*
 * Builds a floating layer control and turns taps and holds on it into single "UP" or "DOWN" steps
 * sent to the protocol object. setupButtons must run first, because it creates the views that the
 * other methods work on. The base button's selected flag is the sole record of whether the control
 * is expanded, and refreshLayerZPositionButton derives positions, visibility and enabled states
 * from it. A hold becomes a chain of delayed run loop requests, each making one step through the
 * tap path and scheduling the next. The chain depends on the buttons' enabled states, so those
 * must be refreshed between steps for it to stop at the end of the stack.
 */
#include "decorations/SPXLayerZPositionHelper.h"

#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXSkinManager+EditorTools.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

using platform::dispatch::RunLoop;
using platform::graphics::CGFloat;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

CGFloat screenHeight() { return Screen::mainScreen()->bounds().size.height; }

// Changes y, and the height if one is given; x and width stay as setupButtons set them.
void moveY(const std::shared_ptr<View>& view, CGFloat y, std::optional<CGFloat> height = std::nullopt) {
    Rect frame = view->frame();
    frame.origin.y = y;
    if (height) frame.size.height = *height;
    view->setFrame(frame);
}

}  // namespace

std::shared_ptr<SPXLayerZPositionHelper> SPXLayerZPositionHelper::create(
    const std::shared_ptr<SPXImageEditContext>& context) {
    auto helper = std::make_shared<SPXLayerZPositionHelper>();
    helper->editContext_ = context;
    return helper;
}

// Pending repeats are registered under this raw pointer, so they are dropped before the address
// becomes invalid. Their closures also hold a button strongly, which would otherwise stay alive
// until they fired.
SPXLayerZPositionHelper::~SPXLayerZPositionHelper() { RunLoop::main().cancelPreviousPerformRequests(this); }

// Scheduling and cancelling must use the same string, so both take it from here. Any button other
// than the up button gets the DOWN name.
std::string SPXLayerZPositionHelper::repeatName(const Button* button) const {
    return button == upButton_.get() ? "handleLayerZPosition:UP" : "handleLayerZPosition:DOWN";
}

void SPXLayerZPositionHelper::setupButtons() {
    const CGFloat h = screenHeight();
    // shared_from_this needs the helper to be owned by a shared_ptr already, which create()
    // ensures. The handlers below capture it weakly, since the helper owns the buttons and a
    // strong capture would form a cycle.
    auto self = std::static_pointer_cast<SPXLayerZPositionHelper>(shared_from_this());
    std::weak_ptr<SPXLayerZPositionHelper> weak = self;

    containerView_ = std::make_shared<View>(Rect(2, h - 204, 42, 42));
    auto context = editContext_.lock();
    auto owner = context ? context->viewController() : nullptr;
    // Without a live context or view controller the container stays unattached, but all buttons
    // are still built, so a non-null containerView_ means that every other view exists too.
    if (owner) owner->view()->addSubview(containerView_);
    containerView_->setHidden(true);

    baseBackground_ = std::make_shared<ImageView>(Rect(5, 5, 32, 32));
    SPXSkinManager::setEditStampZPositionBackground(baseBackground_);
    containerView_->addSubview(baseBackground_);

    baseButton_ = Button::buttonWithType(ButtonType::Custom);
    baseButton_->setFrame(Rect(0, 0, 42, 42));
    baseButton_->setShowsTouchWhenHighlighted(true);
    baseButton_->setImageEdgeInsets(EdgeInsets{1, 1, 1, 1});
    SPXSkinManager::setEditStampZPositionButtonBase(baseButton_);
    baseButton_->addTarget_action_forControlEvents(
        self, "tapLayerZPositionBaseButton",
        [weak](Control&, Event*) {
            if (auto helper = weak.lock()) helper->tapLayerZPositionBaseButton();
        },
        kControlEventTouchUpInside);
    containerView_->addSubview(baseButton_);
    if (context && context->stickerCanvas) context->stickerCanvas->addLongPressAndPanGestureToButton(baseButton_);

    pillBackground_ = Button::buttonWithType(ButtonType::Custom);
    pillBackground_->setFrame(Rect(5, 5, 32, 76));
    pillBackground_->setHidden(true);
    pillBackground_->setAdjustsImageWhenHighlighted(false);
    SPXSkinManager::setEditStampZPositionBackgroundLayer(pillBackground_);
    containerView_->addSubview(pillBackground_);

    auto makeStepButton = [&](const Rect& frame, const EdgeInsets& insets) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(frame);
        button->setHidden(true);
        button->setShowsTouchWhenHighlighted(true);
        button->setImageEdgeInsets(insets);
        button->addTarget_action_forControlEvents(
            self, "tapLayerZPositionButton:",
            [weak](Control& sender, Event*) {
                // The cast holds because this handler is attached only to the Button created in
                // this lambda.
                if (auto helper = weak.lock()) helper->tapLayerZPositionButton(static_cast<Button*>(&sender));
            },
            kControlEventTouchUpInside);
        auto press = std::make_shared<LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.3);
        press->addTarget_action(self, "longPressLayerZPositionButton:", [weak](GestureRecognizer& recognizer) {
            if (auto helper = weak.lock()) helper->longPressLayerZPositionButton(recognizer);
        });
        button->addGestureRecognizer(press);
        containerView_->addSubview(button);
        return button;
    };
    upButton_ = makeStepButton(Rect(1, 1, 40, 41), EdgeInsets{5, 5, 0, 5});
    SPXSkinManager::setEditStampZPositionButtonUp(upButton_);
    downButton_ = makeStepButton(Rect(1, 44, 40, 36), EdgeInsets{0, 5, 0, 5});
    SPXSkinManager::setEditStampZPositionButtonDown(downButton_);
}

void SPXLayerZPositionHelper::showLayerZPositionButton(bool show) {
    if (!containerView_) return;
    if (show) {
        if (auto superview = containerView_->superview()) superview->bringSubviewToFront(containerView_);
        containerView_->setHidden(false);
        // Showing always starts collapsed, even if the control was expanded when it was hidden,
        // because hiding leaves the selected flag as it was.
        baseButton_->setSelected(false);
        refreshLayerZPositionButton();
    } else {
        containerView_->setHidden(true);
        pillBackground_->setHidden(true);
        upButton_->setHidden(true);
        downButton_->setHidden(true);
    }
}

void SPXLayerZPositionHelper::refreshLayerZPositionButton() {
    if (!containerView_) return;
    // Both layouts keep the same bottom edge and leave the base button in place on screen. With a
    // height of 800, a is 601: collapsed, the container spans 596 to 638 with the button at 596;
    // expanded, it spans 518 to 638 and the button sits at 518 + 78 = 596.
    const CGFloat a = screenHeight() - 199;
    if (baseButton_->isSelected()) {
        moveY(containerView_, a - 83, 120);
        moveY(baseButton_, 78);
        moveY(baseBackground_, 83);
        pillBackground_->setHidden(false);
        auto target = protocol_.lock();
        // With no protocol object both buttons stay enabled. The limits are read only while
        // expanded, so expanding always asks for them anew.
        upButton_->setEnabled(!(target && target->isSelectedLayerTop()));
        downButton_->setEnabled(!(target && target->isSelectedLayerBottom()));
        upButton_->setHidden(false);
        downButton_->setHidden(false);
    } else {
        moveY(containerView_, a - 5, 42);
        moveY(baseButton_, 0);
        moveY(baseBackground_, 5);
        pillBackground_->setHidden(true);
        upButton_->setHidden(true);
        downButton_->setHidden(true);
    }
}

void SPXLayerZPositionHelper::bringLayerZPositionButtonViewToFront() {
    if (!containerView_) return;
    if (auto superview = containerView_->superview()) superview->bringSubviewToFront(containerView_);
}

void SPXLayerZPositionHelper::tapLayerZPositionBaseButton() {
    // The flag must flip before the refresh, which reads it to pick the layout.
    baseButton_->setSelected(!baseButton_->isSelected());
    refreshLayerZPositionButton();
}

void SPXLayerZPositionHelper::tapLayerZPositionButton(const Button* sender) {
    auto target = protocol_.lock();
    if (!target || !sender) return;
    // The direction comes from the button's identity, so a sender that is neither step button
    // sends nothing.
    if (sender == upButton_.get())
        target->sendSelectingLayerOfZPositionTo("UP");
    else if (sender == downButton_.get())
        target->sendSelectingLayerOfZPositionTo("DOWN");
}

void SPXLayerZPositionHelper::cancelRepeats() {
    RunLoop::main().cancelPreviousPerformRequests(this, repeatName(upButton_.get()));
    RunLoop::main().cancelPreviousPerformRequests(this, repeatName(downButton_.get()));
}

void SPXLayerZPositionHelper::longPressLayerZPositionButton(GestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        // Clears both directions first, so that a new press never runs alongside an older chain.
        cancelRepeats();
        auto view = recognizer.view();
        ButtonPtr button = view.get() == upButton_.get() ? upButton_ : (view.get() == downButton_.get() ? downButton_ : nullptr);
        if (!button) return;
        std::weak_ptr<SPXLayerZPositionHelper> weak = std::static_pointer_cast<SPXLayerZPositionHelper>(shared_from_this());
        // A delay of 0 leaves the first step to the run loop instead of making it inside the
        // gesture callback. The press is recognised after 0.3 s, so steps come at roughly 0.3, 0.6
        // and 0.9 s of holding.
        RunLoop::main().performAfterDelay(
            this, repeatName(button.get()),
            [weak, button] {
                if (auto helper = weak.lock()) helper->handleLayerZPosition(button);
            },
            0);
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        cancelRepeats();
    }
}

void SPXLayerZPositionHelper::handleLayerZPosition(const ButtonPtr& button) {
    // Returning here ends the chain, since nothing further is scheduled. After a step reaches the
    // top and the client refreshes, the up button is disabled and the next queued call stops at
    // this check.
    if (!button || (button != upButton_ && button != downButton_) || !button->isEnabled()) return;
    tapLayerZPositionButton(button.get());
    std::weak_ptr<SPXLayerZPositionHelper> weak = std::static_pointer_cast<SPXLayerZPositionHelper>(shared_from_this());
    // Schedules one step ahead only, under the button's own name, so cancelRepeats can end the
    // chain at any point between steps.
    RunLoop::main().performAfterDelay(
        this, repeatName(button.get()),
        [weak, button] {
            if (auto helper = weak.lock()) helper->handleLayerZPosition(button);
        },
        kRepeatInterval);
}
