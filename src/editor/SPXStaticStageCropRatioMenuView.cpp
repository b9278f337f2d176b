/*
 * Builds a view with a column of six icon buttons and turns touches into one of two results: a tap
 * on a button goes to the delegate with the button's tag, a tap elsewhere hides the view. The
 * object is made first and its subviews after, because the button actions and the gesture need a
 * shared pointer to it. The tap gesture asks this same view whether it may have a touch, which
 * keeps the two results apart.
 */
#include "editor/SPXStaticStageCropRatioMenuView.h"

#include "editkit/SPXImageEditUtils.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::CGFloat;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

// Every background image of the pop-up is composed of the same two layers.
SPXSkinModelPtr panelImage(const char* name) {
    return SPXSkinModel::skinModelWithImageName(name)->layerModels(
        std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(30), SPXSkinModel::skinModelWithColorKey(40)});
}

}  // namespace

std::shared_ptr<SPXStaticStageCropRatioMenuView> SPXStaticStageCropRatioMenuView::create(const Rect& frame,
                                                                                         CGFloat posX) {
    // The subviews are built after make_shared has returned: init() calls shared_from_this(),
    // which has no owner to hand out while the constructor runs.
    auto menu = std::make_shared<SPXStaticStageCropRatioMenuView>(frame);
    menu->init(posX);
    return menu;
}

SPXStaticStageCropRatioMenuView::SPXStaticStageCropRatioMenuView(const Rect& frame) : View(frame) {}

// The icon numbers do not follow the rows: row 3 gives ratio5, row 4 ratio6, and row 5 falls to
// the default, ratio4. The order has to agree with SPXStaticStageController::cropModeForButtonTag,
// or a button would show one ratio and set another.
std::string SPXStaticStageCropRatioMenuView::cropRatioPopupButtonImageNameWithIndex(std::int64_t index) {
    switch (index) {
        case 0:
            return "album_icon_ratio1";
        case 1:
            return "album_icon_ratio2";
        case 2:
            return "album_icon_ratio3";
        case 3:
            return "album_icon_ratio5";
        case 4:
            return "album_icon_ratio6";
        default:
            return "album_icon_ratio4";
    }
}

void SPXStaticStageCropRatioMenuView::init(CGFloat posX) {
    const CGFloat canvasHeight = SPXImageEditUtils::canvasHeight();
    const CGFloat height = kRowHeight * kRowCount + 12;
    // With a canvas 600 high, six rows of 45 plus the 12-point strip give 282: the top is 600 -
    // 282 + 30 = 348 and the bottom 630.
    containerView_ = std::make_shared<View>(Rect(posX, canvasHeight - height + 30, kWidth, height));
    addSubview(containerView_);

    auto self = std::static_pointer_cast<SPXStaticStageCropRatioMenuView>(shared_from_this());
    // The actions hold the view weakly: it owns the buttons through containerView_, so a strong
    // capture would form a cycle and keep it alive.
    std::weak_ptr<SPXStaticStageCropRatioMenuView> weak = self;
    for (int row = 0; row < kRowCount; ++row) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(Rect(0, static_cast<CGFloat>(row) * kRowHeight, kWidth, kRowHeight));
        button->setTag(row);
        button->addTarget_action_forControlEvents(
            self, "handleCropRatioPopupButton:",
            [weak](Control& sender, Event*) {
                if (auto menu = weak.lock()) menu->handleCropRatioPopupButton(static_cast<Button&>(sender));
            },
            kControlEventTouchUpInside);
        const char* background = row == 0 ? "album_option_top" : (row == kRowCount - 1 ? "album_option_mid02"
                                                                                          : "album_option_mid01");
        for (unsigned state : {kControlStateNormal, kControlStateHighlighted})
            UIViewSkin::applySkin(button, panelImage(background)->destination(SPXSkinImageDestinationBackground)->state(state));
        const std::string icon = cropRatioPopupButtonImageNameWithIndex(row);
        UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(icon)->color(57)->state(kControlStateNormal));
        UIViewSkin::applySkin(
            button, SPXSkinModel::skinModelWithImageName(icon)->color(57)->alpha(0.5f)->state(kControlStateHighlighted));
        containerView_->addSubview(button);
    }
    auto bottom = std::make_shared<ImageView>(Rect(0, height - 12, kWidth, 12));
    UIViewSkin::applySkin(bottom, panelImage("album_option_bottom"));
    containerView_->addSubview(bottom);

    tapGesture_ = std::make_shared<TapGestureRecognizer>();
    tapGesture_->setNumberOfTapsRequired(1);
    tapGesture_->addTarget_action(self, "handleTapGesture:", [weak](GestureRecognizer&) {
        if (auto menu = weak.lock()) menu->handleTapGesture();
    });
    // Makes the gesture ask gestureRecognizer_shouldReceiveTouch; without it a tap on a button
    // could hide the pop-up too.
    tapGesture_->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
    addGestureRecognizer(tapGesture_);
}

std::shared_ptr<Button> SPXStaticStageCropRatioMenuView::buttonAtRow(int row) const {
    // The cast passes over the bottom strip, an ImageView whose tag could otherwise match a row. A
    // row outside 0 to 5 gives null.
    for (const auto& subview : containerView_->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(subview); button && button->tag() == row) return button;
    return nullptr;
}

// Leaves the pop-up showing; hiding it after a choice is up to the delegate.
void SPXStaticStageCropRatioMenuView::handleCropRatioPopupButton(Button& button) {
    if (auto target = delegate_.lock())
        target->staticStageCropRatioMenuViewDidChangeCropRatio_buttonTag(*this, button.tag());
}

void SPXStaticStageCropRatioMenuView::handleTapGesture() { setHidden(true); }

// Climbs from the touched view towards the root, since a touch may land on a view inside a button.
// A touch on the column's bottom strip meets no button and so hides the pop-up.
bool SPXStaticStageCropRatioMenuView::gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer,
                                                                          Touch& touch) {
    (void)recognizer;
    // The buttons take their own taps.
    for (auto view = touch.view(); view; view = view->superview())
        if (dynamic_cast<Button*>(view.get())) return false;
    return true;
}
