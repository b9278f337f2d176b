/*
 * Runs the screen on which the user draws a stamp, stores it and places it among the opener's
 * stickers. A brush stroke is drawn on the live canvas, whose finished path is handed to the stamp
 * canvas below it; the stamp canvas holds the drawing, and Done renders, crops and stores that
 * view alone. The screen works on a copy of the opener's edit context, so it can put in its own
 * scroll view and live canvas while still sharing the opener's sticker canvas. The callbacks from
 * the brush bar and both canvases keep the Undo, Clear and Done buttons, the scrolling and the
 * floating top controls in step with the drawing. Delayed calls are scheduled and cancelled by
 * name, so both places must use the same string.
 */
#include "decorations/brush/SPXPostBrushStampViewController.h"

#include <cmath>
#include <cstdio>

#include "catalogue/SPXPostBrushHistory.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/brush/SPXSkinManager+Brush.h"
#include "decorations/brush/SPXSplinePath.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions+View.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXStrokeLabel.h"

using namespace platform::ui;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {

// kBrushPanelTag is how handleBrushDetailMenuViewInitialize finds the panel again, as no member
// holds it. kStampEditMode is the mode the opener's editor is put in when the user leaves this
// screen.
constexpr int kBrushPanelTag = 17;
constexpr int kDoneButtonTag = 55;
constexpr int kSwatchTag = 70;
constexpr std::int32_t kStampEditMode = 7;

void skinColour(const std::shared_ptr<View>& view, std::uint32_t key, float alpha = 1) {
    UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithColorKey(key)->alpha(alpha));
}

// Exclusive touch keeps Close and Done from being pressed at the same time.
std::shared_ptr<Button> textButton(const Rect& frame, const std::string& title) {
    auto button = std::make_shared<Button>(frame);
    button->setTitle_forState(title, kControlStateNormal);
    button->setTitleColor_forState(Color::whiteColor(), kControlStateNormal);
    button->setTitleColor_forState(Color::white(1, 0.4f), kControlStateDisabled);
    button->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(15));
    button->setTitleShadowColor_forState(Color::rgb(0, 0, 0, 0.25f), kControlStateNormal);
    button->titleLabel()->setShadowOffset({0, 1});
    button->setExclusiveTouch(true);
    return button;
}

}  // namespace

// The context cannot be pointed at this screen here, because no shared pointer owns the object
// until construction has finished; create() does that. Without an opener the screen gets an empty
// context, and the code that uses the editor or sticker canvas checks for null.
SPXPostBrushStampViewController::SPXPostBrushStampViewController(const std::shared_ptr<SPXImageEditContext>& openerContext)
    : editContext_(openerContext ? copyEditContextFrom(*openerContext) : std::make_shared<SPXImageEditContext>()) {}

std::shared_ptr<SPXPostBrushStampViewController> SPXPostBrushStampViewController::create(
    const std::shared_ptr<SPXImageEditContext>& openerContext) {
    auto screen = std::make_shared<SPXPostBrushStampViewController>(openerContext);
    // Replaces the opener's controller in the copied context. The history screen is presented from
    // this controller, so without the change it would be presented from the screen underneath.
    screen->editContext_->setViewController(screen);
    return screen;
}

SPXPostBrushStampViewController::~SPXPostBrushStampViewController() = default;

// Copies the pointers, not the views behind them. setupCommonArea later replaces canvasScrollView
// and brushDrawingCanvas in the copy, which leaves the opener's own context as it was, while
// stickerCanvas stays shared so that a finished stamp lands on the opener's canvas.
std::shared_ptr<SPXImageEditContext> SPXPostBrushStampViewController::copyEditContextFrom(const SPXImageEditContext& context) {
    auto copy = std::make_shared<SPXImageEditContext>();
    copy->setEditViewDelegate(context.editViewDelegate());
    copy->setViewController(context.viewController());
    copy->stagePhotoView = context.stagePhotoView;
    copy->stageEditPhotoView = context.stageEditPhotoView;
    copy->stageFrameView = context.stageFrameView;
    copy->canvasScrollView = context.canvasScrollView;
    copy->stickerCanvas = context.stickerCanvas;
    copy->addStickerCanvasGesturesToButton = context.addStickerCanvasGesturesToButton;
    copy->stickerManager = context.stickerManager;
    copy->brushDrawingCanvas = context.brushDrawingCanvas;
    copy->stagePhotoGridView = context.stagePhotoGridView;
    return copy;
}

// Until setupCommonArea has run this is still the opener's scroll view; afterwards it is the
// screen's own.
std::shared_ptr<SPXCanvasScrollView> SPXPostBrushStampViewController::canvasScrollView() const {
    return editContext_->canvasScrollView;
}

// Does nothing when the context has no editor.
void SPXPostBrushStampViewController::setEditMode(std::int32_t mode) {
    if (auto editor = editContext_->editViewDelegate()) editor->setEditMode(mode);
}

// ---- Building ----

void SPXPostBrushStampViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    // The setup methods below lay everything out from this size, so it must be taken first. Their
    // order matters too: the brush bar receives the context after setupCommonArea has put the live
    // canvas into it, and the zoom label takes its bounds from the stage view.
    viewSize_ = view()->bounds().size;
    setupCommonArea();
    setupBrushMenu();
    setupBottomMenuBar();
    setupZoomScale();
    // Keeps the drawing area beneath the controls that were added after it.
    view()->sendSubviewToBack(editContext_->canvasScrollView);
    // Set after the bar has been built, because handleDidMenuViewClose clears the flag when the
    // detail menu closes. While it is set, the brush colour follows the chosen background.
    isAutoChangeBrushColor_ = true;
}

// Stacks three views of equal size in the stage: background, stamp canvas and live canvas. The
// background is a sibling of the stamp canvas, not a part of it, which is what keeps it out of the
// rendered stamp.
void SPXPostBrushStampViewController::setupCommonArea() {
    const float W = viewSize_.width, H = viewSize_.height;
    auto self = std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    // 53 points go to the bottom bar and 107 to the part of the brush panel above it. In a view
    // 568 high the drawing area is 408 high, which is also where setupBrushMenu places the panel's
    // top (568 - 62 - 98).
    auto scroll = std::make_shared<SPXCanvasScrollView>(Rect{0, 0, W, H - 53 - 107});
    scroll->setContentSize({W, H - 53 - 107});
    scroll->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(self));
    // The range 1 to 4 is repeated as plain numbers in the zoom methods below; a change here has
    // to be made there as well.
    scroll->setMinimumZoomScale(1.0f);
    scroll->setMaximumZoomScale(4.0f);
    // One finger is left free for drawing; scrolling takes two.
    scroll->setRequiredNumberOfTouchesForScroll(2);
    editContext_->canvasScrollView = scroll;
    view()->addSubview(scroll);

    // This is the view handed out for zooming, so background, finished strokes and the live stroke
    // scale together and stay aligned.
    stageView_ = std::make_shared<View>(scroll->bounds());
    stageView_->setUserInteractionEnabled(true);
    scroll->addSubview(stageView_);
    backgroundImageView_ = std::make_shared<ImageView>(stageView_->bounds());
    backgroundImageView_->setBackgroundColor(Color::whiteColor());
    backgroundImageView_->setContentMode(ContentMode::ScaleAspectFit);
    stageView_->addSubview(backgroundImageView_);
    brushCanvas_ = std::make_shared<SPXBrushCanvas>(stageView_->bounds());
    brushCanvas_->setDelegate(std::static_pointer_cast<SPXBrushCanvasDelegate>(self));
    stageView_->addSubview(brushCanvas_);
    auto live = SPXBrushDrawingCanvas::create(stageView_->bounds());
    live->setDelegate(std::static_pointer_cast<SPXBrushDrawingCanvasDelegate>(self));
    // Has to happen before setupBrushMenu, which passes the context on to the brush bar.
    editContext_->brushDrawingCanvas = live;
    stageView_->addSubview(live);

    // The background chooser: a collapsed button showing the current swatch, and the menu of
    // swatches it opens.
    const std::string title = SPXLocalizedString("Background");
    // The button is as wide as its title in the skin's font (key 11), plus the swatch.
    const auto titleFont = SPXSkinManager::fontFromFontKey(11);
    // Rounded up so that the title is not squeezed by a fraction of a point. The width is kept
    // because showBackgroundMenuView_animated works out the opened menu's width from it.
    const float L = std::ceil(NSStringSPXAdditions::compatibleSizeWithFont(title, titleFont).width);
    backgroundTitleWidth_ = L;
    // A factory, since the title is needed twice, on the collapsed button and on the opened menu,
    // and a view can sit in just one parent.
    auto makeTitle = [&] {
        auto label = std::make_shared<Label>(Rect{5, 0, L, 32});
        label->setText(title);
        label->setFont(titleFont);
        if (auto colour = SPXSkinManager::colorFromColorKey(57)) label->setTextColor(*colour);
        label->setBackgroundColor(Color::clear());
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(2.0 / 3.0);
        label->setUserInteractionEnabled(false);
        return label;
    };
    auto makeSwatch = [](const Rect& frame) {
        auto swatch = std::make_shared<ImageView>(frame);
        swatch->setBackgroundColor(Color::whiteColor());
        swatch->setContentMode(ContentMode::ScaleAspectFill);
        swatch->setClipsToBounds(true);
        swatch->layer()->setCornerRadius(2);
        swatch->setUserInteractionEnabled(false);
        return swatch;
    };
    // The handlers hold the screen weakly: the screen owns the buttons and the buttons own the
    // handlers, so a strong pointer would form a cycle and the screen would never be freed.
    std::weak_ptr<SPXPostBrushStampViewController> weak = self;
    auto opensMenu = [&](const std::shared_ptr<Button>& button) {
        button->addTarget_action_forControlEvents(
            self, "handleBGMenuButton:",
            [weak](Control& control, Event*) {
                if (auto screen = weak.lock()) screen->handleBGMenuButton(dynamic_cast<Button*>(&control));
            },
            kControlEventTouchUpInside);
    };
    // With a title 70 wide the button is 114 wide, and the swatch frame inside it runs from 79 to
    // 111.
    backgroundButton_ = std::make_shared<Button>(Rect{7, 7, L + 5 + 5 + 32 + 2, 32});
    backgroundButton_->setBackgroundColor(Color::clear());
    SPXSkinManager::setEditStampPaintButtonBackgroundSetting(backgroundButton_);
    opensMenu(backgroundButton_);
    // From the back: the button's plate, the swatch, its frame, the title.
    backgroundSwatch_ = makeSwatch({L + 10, 3, 30, 26});
    backgroundSwatch_->setTag(kSwatchTag);
    backgroundButton_->addSubview(backgroundSwatch_);
    auto swatchFrame = std::make_shared<ImageView>(Rect{L + 9, 2, 32, 28});
    swatchFrame->setUserInteractionEnabled(false);
    UIViewSkin::applySkin(swatchFrame, SPXSkinModel::skinModelWithImageName(std::string("stamp_background_selected"))->color(10));
    backgroundButton_->addSubview(swatchFrame);
    backgroundButton_->addSubview(makeTitle());
    view()->addSubview(backgroundButton_);

    // The menu starts hidden with exactly the button's frame. As it clips to its bounds, the
    // further swatches stay cut off until the frame is widened, which gives the unfolding effect.
    backgroundMenuView_ = std::make_shared<ImageView>(backgroundButton_->frame());
    backgroundMenuView_->setUserInteractionEnabled(true);
    backgroundMenuView_->setClipsToBounds(true);
    backgroundMenuView_->setHidden(true);
    SPXSkinManager::setEditStampPaintViewBackgroundSetting(backgroundMenuView_);
    // The menu's own title button closes it again.
    auto menuTitle = std::make_shared<Button>(Rect{0, 0, backgroundButton_->frame().size.width, 32});
    menuTitle->setBackgroundColor(Color::clear());
    menuTitle->addSubview(makeTitle());
    opensMenu(menuTitle);
    backgroundMenuView_->addSubview(menuTitle);
    // The fourth choice, the picture, exists only if the thumbnail was set before the view was
    // loaded, because the choices are built once here.
    const int choices = bgThumbnailImage_ ? 4 : 3;
    const Color colours[3] = {Color::whiteColor(), Color::rgb(125 / 255.0f, 125 / 255.0f, 125 / 255.0f), Color::black()};
    for (int i = 0; i < choices; ++i) {
        // Swatches follow each other every 33 points. For a title 70 wide they start at 80, 113,
        // 146 and 179, and the last ends at 209, inside the opened menu's 212.
        auto swatch = makeSwatch({L + 10 + 33.0f * i, 3, 30, 26});
        if (i < 3) {
            swatch->setBackgroundColor(colours[i]);
        } else {
            swatch->setImage(bgThumbnailImage_);
        }
        backgroundMenuView_->addSubview(swatch);
        auto choice = std::make_shared<Button>(Rect{L + 9 + 33.0f * i, 2, 32, 28});
        // The tag is the background type: handleBackgroundButton reads it back, and
        // getCurrentBackgroundColor and the picture case depend on the same numbering from 0 to 3.
        choice->setTag(i);
        choice->setBackgroundColor(Color::clear());
        choice->setShowsTouchWhenHighlighted(true);
        setupBGButtonImage(choice);
        // White starts out selected, matching the white given to the background view above.
        choice->setSelected(i == 0);
        choice->addTarget_action_forControlEvents(
            self, "handleBackgroundButton:",
            [weak](Control& control, Event*) {
                if (auto screen = weak.lock()) screen->handleBackgroundButton(dynamic_cast<Button*>(&control));
            },
            kControlEventTouchUpInside);
        backgroundMenuView_->addSubview(choice);
        backgroundChoices_.push_back(choice);
    }
    view()->addSubview(backgroundMenuView_);
}

// Gives a choice button a frame for its normal, pressed and selected states. The button itself is
// clear, so the swatch placed beneath it shows through.
void SPXPostBrushStampViewController::setupBGButtonImage(const std::shared_ptr<Button>& button) {
    auto frame = [](const char* name, std::uint32_t key) {
        return SPXSkinModel::skinModelWithImageName(std::string(name))->color(key);
    };
    UIViewSkin::applySkin(button, frame("stamp_background_normal", 56)->alpha(0.2f)->state(kControlStateNormal));
    UIViewSkin::applySkin(button, frame("stamp_background_pressed", 30)->state(kControlStateHighlighted));
    UIViewSkin::applySkin(button, frame("stamp_background_selected", 10)->state(kControlStateSelected));
}

void SPXPostBrushStampViewController::showBackgroundInSwatch(const std::shared_ptr<ImageView>& swatch, int type) const {
    if (!swatch) return;
    // Type 3 without a thumbnail falls through to the colour case and gives a clear swatch.
    if (type == 3 && bgThumbnailImage_) {
        swatch->setImage(bgThumbnailImage_);
        swatch->setBackgroundColor(Color::clear());
        return;
    }
    // The old picture must go, or it would keep covering the colour.
    swatch->setImage(nullptr);
    swatch->setBackgroundColor(getCurrentBackgroundColor(type));
}

void SPXPostBrushStampViewController::setupBrushMenu() {
    const float S = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float H = viewSize_.height;
    // The panel is 160 high and reaches the bottom of the view, so its last 53 points lie behind
    // the bottom bar.
    auto panel = std::make_shared<ImageView>(Rect{0, H - 62 - 98, S, 160});
    panel->setTag(kBrushPanelTag);
    panel->setUserInteractionEnabled(true);
    skinColour(panel, 30);
    // Hairlines along the panel's top and above its lower row.
    for (const float y : {0.0f, 106.5f}) {
        // The second line runs from 106.5 to 107, so it ends exactly where the bottom bar begins.
        auto line = std::make_shared<View>(Rect{0, y, S, 0.5f});
        skinColour(line, 40);
        panel->addSubview(line);
    }
    view()->addSubview(panel);
    auto self = std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    // Takes the panel's frame and lies over it. Creating the bar can already call back into this
    // screen, before the zoom control has been built, so the menu callbacks must check the members
    // they use.
    brushDrawMenuView_ = SPXStaticBrushDrawMenuView::create(panel->frame(), editContext_,
                                                            std::static_pointer_cast<SPXStaticBrushDrawMenuViewDelegate>(self));
    // Black suits the white background the screen starts with.
    brushDrawMenuView_->initBlackColorBrush();
    view()->addSubview(brushDrawMenuView_);
}

void SPXPostBrushStampViewController::setupBottomMenuBar() {
    const float W = viewSize_.width, H = viewSize_.height;
    bottomMenuView_ = std::make_shared<ImageView>(Rect{0, H - 53, W, 53});
    bottomMenuView_->setUserInteractionEnabled(true);
    SPXSkinManager::setEditStampPaintBottomMenuBackground(bottomMenuView_);
    view()->addSubview(bottomMenuView_);
    auto self = std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    std::weak_ptr<SPXPostBrushStampViewController> weak = self;
    // Binds a button to a member function through a weak pointer, so a tap arriving after the
    // screen has gone does nothing.
    auto bind = [&](const std::shared_ptr<Button>& button, const char* selector,
                    void (SPXPostBrushStampViewController::*action)(Button*)) {
        button->addTarget_action_forControlEvents(
            self, selector,
            [weak, action](Control& control, Event*) {
                if (auto screen = weak.lock()) ((*screen).*action)(dynamic_cast<Button*>(&control));
            },
            kControlEventTouchUpInside);
    };
    closeButton_ = textButton({7, 7, 83, 40}, SPXLocalizedString("Close"));
    SPXSkinManager::setEditStampPaintButtonClose(closeButton_);
    bind(closeButton_, "didTapCancelButton:", &SPXPostBrushStampViewController::didTapCancelButton);
    bottomMenuView_->addSubview(closeButton_);
    doneButton_ = textButton({W - 7 - 83, 7, 83, 40}, SPXLocalizedString("Done"));
    doneButton_->setTag(kDoneButtonTag);
    // Nothing has been drawn yet; checkOKButtonEnabled turns the button on once the stamp canvas
    // holds a drawing.
    doneButton_->setEnabled(false);
    SPXSkinManager::setEditStampPaintButtonDone(doneButton_);
    bind(doneButton_, "didTapDoneButton:", &SPXPostBrushStampViewController::didTapDoneButton);
    bottomMenuView_->addSubview(doneButton_);
    const float w = 44.545456f;
    historyButtonView_ = std::make_shared<ImageView>(Rect{(W - w) / 2, 7, w, 40});
    historyButtonView_->setUserInteractionEnabled(true);
    auto history = std::make_shared<Button>(Rect{0, 0, w, 40});
    history->setExclusiveTouch(true);
    SPXSkinManager::setEditStampPaintButtonHistory(history);
    bind(history, "didTapHistoryButton:", &SPXPostBrushStampViewController::didTapHistoryButton);
    historyButtonView_->addSubview(history);
    // With no stored stamps there is nothing to choose from. The test is repeated when the history
    // screen closes, since stamps may have been removed there.
    historyButtonView_->setHidden(SPXPostBrushHistory::sharedHistory()->stampListCount() == 0);
    bottomMenuView_->addSubview(historyButtonView_);
}

void SPXPostBrushStampViewController::setupZoomScale() {
    const float S = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The width of 76.5 is two 38-point buttons and a half-point separator. The resulting place, x
    // = 236.5 on a 320-point screen, is computed again in isZoomWrapperViewPositionRight and
    // moveTopControlsAwayFromPoint, and all three must agree.
    zoomWrapperView_ = std::make_shared<ImageView>(Rect{S - 7 - 76.5f, 7, 76.5f, 32});
    zoomWrapperView_->setUserInteractionEnabled(true);
    SPXSkinManager::setEditStampPaintViewBackgroundSetting(std::static_pointer_cast<ImageView>(zoomWrapperView_));
    auto self = std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    std::weak_ptr<SPXPostBrushStampViewController> weak = self;
    auto make = [&](const Rect& frame, bool zoomIn) {
        auto button = std::make_shared<Button>(frame);
        // A finger lifted outside the button counts as a tap as well.
        button->addTarget_action_forControlEvents(
            self, "handleZoomInOut:",
            [weak](Control& control, Event*) {
                if (auto screen = weak.lock()) screen->handleZoomInOut(dynamic_cast<Button*>(&control));
            },
            kControlEventTouchUpInside | kControlEventTouchUpOutside);
        // Holding a button zooms on in small steps until it is let go.
        auto press = std::make_shared<LongPressGestureRecognizer>(
            self, "handleContinuousZoomInOut:", [weak, zoomIn](GestureRecognizer& recognizer) {
                if (auto screen = weak.lock()) screen->handleContinuousZoomInOut(zoomIn, recognizer);
            });
        press->setMinimumPressDuration(0.2);
        button->addGestureRecognizer(press);
        setZoomButtonSkin(*button, zoomIn, false);
        zoomWrapperView_->addSubview(button);
        return button;
    };
    zoomOutButton_ = make({0, 0, 38, 32}, false);
    // The drawing starts at its smallest scale, so there is nothing to zoom out to.
    zoomOutButton_->setEnabled(false);
    auto separator = std::make_shared<View>(Rect{38, 0.5f, 0.5f, 31});
    skinColour(separator, 40);
    zoomWrapperView_->addSubview(separator);
    zoomInButton_ = make({38.5f, 0, 38, 32}, true);
    view()->addSubview(zoomWrapperView_);

    // The large zoom factor shown over the drawing while it changes.
    zoomScaleLabel_ = std::make_shared<SPXStrokeLabel>(stageView_ ? stageView_->bounds() : Rect{0, 0, viewSize_.width, viewSize_.height});
    zoomScaleLabel_->setFont(platform::graphics::Font::systemFontOfSize(26));
    zoomScaleLabel_->setTextColor(SPXSkinManager::colorFromColorKey(32).value_or(Color::whiteColor()));
    zoomScaleLabel_->setBackgroundColor(Color::clear());
    zoomScaleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    zoomScaleLabel_->setStrokeColor(Color::rgb(0, 0, 0, 0.45f));
    // The label covers the whole drawing area, so it has to let touches through to the canvas.
    zoomScaleLabel_->setUserInteractionEnabled(false);
    zoomScaleLabel_->setHidden(true);
    view()->addSubview(zoomScaleLabel_);
}

// The button must already be owned by a shared pointer, because the skin call needs one.
void SPXPostBrushStampViewController::setZoomButtonSkin(Button& button, bool zoomIn, bool pressed) {
    auto model = SPXSkinModel::skinModelWithImageName(std::string(zoomIn ? "stamp_btn_zoomin" : "stamp_btn_zoomout"))
                     ->color(pressed ? 40 : 57);
    UIViewSkin::applySkin(std::static_pointer_cast<View>(button.shared_from_this()), model);
}

// ---- Background ----

Color SPXPostBrushStampViewController::getCurrentBackgroundColor(int type) {
    // Type 3 is clear because a picture is shown instead, and an unknown type counts as white. The
    // literal colours are fallbacks for a skin that has no colour under the key.
    switch (type) {
        case 1: return SPXSkinManager::colorFromColorKey(54).value_or(Color::rgb(0.5f, 0.5f, 0.5f));
        case 2: return SPXSkinManager::colorFromColorKey(56).value_or(Color::black());
        case 3: return Color::clear();
        default: return Color::whiteColor();
    }
}

void SPXPostBrushStampViewController::handleBGMenuButton(Button*) {
    showBackgroundMenuView_animated(backgroundMenuView_->isHidden(), true);
}

// Opening swaps the button for the menu at once and then widens the menu. Closing runs the other
// way: the menu shrinks first and the button returns when that has finished, so the movement can
// be seen.
void SPXPostBrushStampViewController::showBackgroundMenuView_animated(bool show, bool animated) {
    const float L = backgroundTitleWidth_;
    if (show) {
        backgroundButton_->setHidden(true);
        backgroundMenuView_->setHidden(false);
        const float S = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
        auto frame = backgroundButton_->frame();
        // With a title 70 wide the menu opens to 180 points for three choices, or 212 with the
        // picture.
        frame.size.width = L + 5 + 5 + 96 + 4 + (bgThumbnailImage_ ? 32 : 0);
        // A button moved to the right opens its menu leftwards, just left of the zoom control; a
        // zoom control moved beside the button keeps 7 points right of the opened menu.
        const Rect zoomFrame = zoomWrapperView_ ? zoomWrapperView_->frame() : Rect{S - 7 - 76.5f, 7, 76.5f, 32};
        // On a 320-point screen with a 180-point menu this gives 320 - 7 - 76.5 - 7 - 180 = 49.5,
        // so the menu ends at 229.5, 7 points before the zoom control at 236.5.
        if (frame.origin.x > 7) frame.origin.x = S - 7 - zoomFrame.size.width - 7 - frame.size.width;
        Rect zoom = zoomFrame;
        // With the button at 7 and a 180-point menu, the zoom control moves to 194.
        if (zoomWrapperView_ && !isZoomWrapperViewPositionRight()) zoom.origin.x = frame.origin.x + frame.size.width + 7;
        auto apply = [menu = backgroundMenuView_, frame, control = zoomWrapperView_, zoom] {
            menu->setFrame(frame);
            if (control) control->setFrame(zoom);
        };
        if (animated) {
            View::animateWithDuration_animations(0.3, apply);
        } else {
            apply();
        }
        return;
    }
    // The completion may run after the screen has been dismissed, so both closing steps look the
    // screen up again through a weak pointer.
    std::weak_ptr<SPXPostBrushStampViewController> weak =
        std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    auto collapse = [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        const Rect button = screen->backgroundButton_->frame();
        screen->backgroundMenuView_->setFrame(button);
        // A zoom control beside the menu returns beside the button.
        if (screen->zoomWrapperView_ && !screen->isZoomWrapperViewPositionRight()) {
            Rect zoom = screen->zoomWrapperView_->frame();
            zoom.origin.x = button.origin.x + button.size.width + 7;
            screen->zoomWrapperView_->setFrame(zoom);
        }
    };
    auto done = [weak](bool) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->backgroundButton_->setHidden(false);
        screen->backgroundMenuView_->setHidden(true);
        // The button's swatch is brought up to date here, when the button reappears, rather than
        // when a choice is tapped, because it is hidden until then.
        screen->showBackgroundInSwatch(screen->backgroundSwatch_, screen->backgroundType_);
    };
    if (animated) {
        View::animateWithDuration_animations_completion(0.3, collapse, done);
    } else {
        collapse();
        // Without animation the same final step is run directly. Starting a stroke or opening a
        // brush submenu closes the menu this way.
        done(true);
    }
}

void SPXPostBrushStampViewController::handleBackgroundButton(Button* sender) {
    if (!sender) return;
    // Comparing pointers leaves exactly the tapped choice selected. The menu stays open, so the
    // user can try several backgrounds.
    for (const auto& choice : backgroundChoices_) choice->setSelected(choice.get() == sender);
    backgroundType_ = sender->tag() > 3 ? 0 : static_cast<int>(sender->tag());
    // Dropping the old picture first lets the plain colours show; the picture case below sets it
    // again.
    backgroundImageView_->setImage(nullptr);
    backgroundImageView_->setBackgroundColor(getCurrentBackgroundColor(backgroundType_));
    if (backgroundType_ == 3) {
        // The picture is fitted, not stretched, so this colour fills the bars beside it. Until
        // setBackgroundImage has delivered the full picture, the thumbnail stands in for it.
        backgroundImageView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(32).value_or(Color::black()));
        backgroundImageView_->setImage(backgroundImage_ ? backgroundImage_ : bgThumbnailImage_);
    }
    // Until a brush is picked, the brush follows the background: white on black, else black.
    if (isAutoChangeBrushColor_) brushDrawMenuView_->setBrushColorStyle(backgroundType_ != 2);
}

void SPXPostBrushStampViewController::setBackgroundImage(const ImagePtr& image) {
    // May come from another queue: the view takes it on the main queue.
    std::weak_ptr<SPXPostBrushStampViewController> weak =
        std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    // backgroundImage_ is written on the main queue, where the button handler also reads it, so no
    // lock is needed.
    platform::dispatch::DispatchQueue::main()->async([weak, image] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->backgroundImage_ = image;
        // If the view is not loaded or another background is showing, the picture is just kept;
        // handleBackgroundButton uses it once type 3 is chosen.
        if (screen->backgroundType_ == 3 && screen->backgroundImageView_) screen->backgroundImageView_->setImage(image);
    });
}

// ---- Zoom ----

void SPXPostBrushStampViewController::updateZoomButtons(float scale) {
    // The bounds are the scroll view's minimum and maximum scale, so a button is off exactly when
    // its direction is used up.
    zoomInButton_->setEnabled(scale < 4);
    zoomOutButton_->setEnabled(scale > 1);
}

namespace {

std::string zoomText(float scale) {
    char text[16];
    std::snprintf(text, sizeof text, "x%0.1f", scale);
    return text;
}

}  // namespace

void SPXPostBrushStampViewController::showZoomScaleLabel_animated(bool show, bool animated) {
    if (!zoomScaleLabel_) return;
    // A hide scheduled by an earlier zoom would otherwise remove the label in the middle of this
    // one.
    if (show) platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "hideZoomScaleLabel");
    auto label = zoomScaleLabel_;
    if (!animated) {
        label->setHidden(!show);
        // Full alpha is restored even when hiding: a fade-out leaves it at 0, and a later show
        // without animation would otherwise stay invisible.
        label->setAlpha(1.0f);
        return;
    }
    // The label must be unhidden before either fade, since a hidden view shows no change of alpha.
    label->setHidden(false);
    View::animateWithDuration_animations_completion(
        0.3, [label, show] { label->setAlpha(show ? 1.0f : 0.0f); },
        [label, show](bool) {
            if (!show) label->setHidden(true);
        });
}

void SPXPostBrushStampViewController::hideZoomScaleLabel() { showZoomScaleLabel_animated(false, true); }

void SPXPostBrushStampViewController::hideZoomScaleLabelLater() {
    std::weak_ptr<SPXPostBrushStampViewController> weak =
        std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    auto& loop = platform::dispatch::RunLoop::main();
    // Cancelling first restarts the wait, so the label goes one second after the latest zoom
    // change and not after the first.
    loop.cancelPreviousPerformRequests(this, "hideZoomScaleLabel");
    loop.performAfterDelay(this, "hideZoomScaleLabel", [weak] {
        if (auto screen = weak.lock()) screen->hideZoomScaleLabel();
    }, 1.0);
}

// Steps the zoom to a neighbouring half. From 1.3, zooming in gives floor(1.8 * 2) / 2 = 1.5 and
// zooming out gives ceil(0.8 * 2) / 2 = 1.0.
void SPXPostBrushStampViewController::handleZoomInOut(Button* sender) {
    auto scroll = canvasScrollView();
    if (!scroll || !sender) return;
    // Both buttons are switched on first, and the one that reaches its limit is switched off again
    // below.
    zoomInButton_->setEnabled(true);
    zoomOutButton_->setEnabled(true);
    // Rounding to tenths removes small float errors. A scale of 1.4999 counts as 1.5 and steps to
    // 2.0; unrounded it would step to 1.5 and hardly move.
    float z = std::round(scroll->zoomScale() * 10) / 10;
    if (sender == zoomInButton_.get()) {
        z = std::floor((z + 0.5f) * 2) / 2;
        if (z >= 4) zoomInButton_->setEnabled(false);
    } else {
        z = std::ceil((z - 0.5f) * 2) / 2;
        if (z <= 1) zoomOutButton_->setEnabled(false);
    }
    // Stepping in from 4 gives 4.5, which is refused; the button has already been switched off
    // above.
    if (z < 1 || z > 4) return;
    zoomScaleLabel_->setText(zoomText(z));
    showZoomScaleLabel_animated(true, true);
    // No hide is scheduled here; the end-of-zoom callback does that for the label.
    scroll->setZoomScale_animated(z, true);
}

// Starts the repeated zoom when the press is recognised and stops it when the press ends or is
// cancelled. The steps are taken by handleZoomScale, which keeps rescheduling itself.
void SPXPostBrushStampViewController::handleContinuousZoomInOut(bool zoomIn, GestureRecognizer& press) {
    auto& loop = platform::dispatch::RunLoop::main();
    auto canvas = editContext_->stickerCanvas;
    const auto state = press.state();
    auto button = zoomIn ? zoomInButton_ : zoomOutButton_;
    if (state == GestureRecognizerState::Began) {
        // A sticker's handle under the press takes it (the buttons may lie over one).
        if (canvas && canvas->checkHandleLayerAtPoint(press.locationInView(canvas.get()))) return;
        loop.cancelPreviousPerformRequests(this, "hideZoomScaleLabel");
        // Removes a step left from an earlier press, so that two chains of steps never run side by
        // side.
        loop.cancelPreviousPerformRequests(this, "handleZoomScale:");
        showZoomScaleLabel_animated(true, true);
        if (button) setZoomButtonSkin(*button, zoomIn, true);
        std::weak_ptr<SPXPostBrushStampViewController> weak =
            std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
        loop.performAfterDelay(this, "handleZoomScale:", [weak, zoomIn] {
            if (auto screen = weak.lock()) screen->handleZoomScale(zoomIn);
        }, 0.1);
        return;
    }
    if (canvas && canvas->isTouching()) return;
    if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        if (button) setZoomButtonSkin(*button, zoomIn, false);
        // This is what ends the zooming: it takes away the step that handleZoomScale has already
        // scheduled.
        loop.cancelPreviousPerformRequests(this, "handleZoomScale:");
        hideZoomScaleLabelLater();
        if (editContext_->brushDrawingCanvas) editContext_->brushDrawingCanvas->setUserInteractionEnabled(true);
    }
}

// Takes one step of 0.1 and schedules the next after 0.05 seconds, so going from 1 to 4 needs 30
// steps, about 1.5 seconds.
void SPXPostBrushStampViewController::handleZoomScale(bool zoomIn) {
    auto scroll = canvasScrollView();
    if (!scroll) return;
    zoomInButton_->setEnabled(true);
    zoomOutButton_->setEnabled(true);
    // Starting from the scale rounded to tenths keeps float errors from adding up over many steps.
    float z = std::round(scroll->zoomScale() * 10) / 10 + (zoomIn ? 0.1f : -0.1f);
    if (!zoomIn && z <= 1) {
        zoomOutButton_->setEnabled(false);
        // Brings a step past the limit back onto it: from 1 the step gives 0.9, which rounds to 1.
        // The value then passes the range check, so at the limit the steps go on without effect
        // until the press ends.
        z = std::round(z);
    }
    if (zoomIn && z >= 4) {
        zoomInButton_->setEnabled(false);
        // The same at the upper end: 4.1 becomes 4.
        z = std::floor(z);
    }
    if (z < 1 || z > 4) return;
    zoomScaleLabel_->setText(zoomText(z));
    // Not animated, because the next step follows too soon for an animation to finish.
    scroll->setZoomScale_animated(z, false);
    std::weak_ptr<SPXPostBrushStampViewController> weak =
        std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    platform::dispatch::RunLoop::main().performAfterDelay(this, "handleZoomScale:", [weak, zoomIn] {
        if (auto screen = weak.lock()) screen->handleZoomScale(zoomIn);
    }, 0.05);
}

std::optional<std::shared_ptr<View>> SPXPostBrushStampViewController::viewForZoomingInScrollView(ScrollView& scrollView) {
    auto scroll = canvasScrollView();
    // A null view means nothing is zoomed. This also stops pinching while scrolling is switched
    // off, as it is under the brush detail menu.
    if (&scrollView != scroll.get() || !scroll->isScrollEnabled()) return std::shared_ptr<View>();
    return stageView_;
}

void SPXPostBrushStampViewController::scrollViewDidZoom(ScrollView& scrollView) {
    if (&scrollView != canvasScrollView().get()) return;
    // Shown without a fade, since this is called again and again during a zoom and a fade would
    // keep restarting.
    showZoomScaleLabel_animated(true, false);
    updateZoomButtons(scrollView.zoomScale());
    scrollView.setClipsToBounds(true);
    const float scale = scrollView.zoomScale();
    // A pinch can briefly overshoot the limits; the label then keeps its last value within the
    // range.
    if (scale >= 1 && scale <= 4 && zoomScaleLabel_) zoomScaleLabel_->setText(zoomText(scale));
}

void SPXPostBrushStampViewController::scrollViewDidEndZooming_withView_atScale(ScrollView& scrollView, View*,
                                                                              platform::graphics::CGFloat scale) {
    if (&scrollView != canvasScrollView().get()) return;
    scrollView.setClipsToBounds(true);
    if (scale >= 1 && scale <= 4 && zoomScaleLabel_) zoomScaleLabel_->setText(zoomText(static_cast<float>(scale)));
    // Starts the countdown for hiding the label.
    hideZoomScaleLabelLater();
}

void SPXPostBrushStampViewController::setScrollEnabled(bool enabled) {
    if (auto scroll = canvasScrollView()) scroll->setScrollEnabled(enabled);
}

// ---- Done, Close, history ----

void SPXPostBrushStampViewController::checkOKButtonEnabled() { doneButton_->setEnabled(brushCanvas_->drawingCount() > 0); }

void SPXPostBrushStampViewController::finishAndDismiss() {
    // Keeps the screen alive to the end of this method, even if the delegate lets go of it when
    // told that it has finished.
    auto self = std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    if (auto target = delegate()) target->postBrushStampViewControllerDidFinish(*this);
    dismissViewControllerAnimated_completion(true);
}

// Turns the drawing into a stamp: render, find the part that is not transparent, crop to it, store
// it, then place it on the opener's sticker canvas. A drawing with nothing visible in it stores
// nothing, and the screen closes as usual.
void SPXPostBrushStampViewController::didTapDoneButton(Button*) {
    // Renders the stamp canvas alone, so the chosen background does not become part of the stamp.
    auto drawing = UIImageSPXAdditions::imageFromView(brushCanvas_);
    const Rect r = drawing ? UIImageSPXAdditions::opaqueRect(drawing) : Rect{0, 0, 0, 0};
    auto stamp = (drawing && !r.isEmpty()) ? UIImageSPXAdditions::cropWithRect(drawing, r) : nullptr;
    auto history = SPXPostBrushHistory::sharedHistory();
    if (stamp && history->addStampImage(stamp)) {
        const auto ids = history->stampList();
        auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(editContext_->stickerCanvas);
        if (canvas && !ids.empty()) {
            // The history lists a new stamp first, so the front id is the one just stored.
            canvas->updateWithBrushStamp(ids.front());
            // Counters the image's pixel density: an image of scale 2 is placed at 0.5.
            const float scale = 1.0f / static_cast<float>(stamp->scale());
            canvas->setOriginalStickerScale(scale);
            canvas->setIsChanged(false);
            // The centre of the cropped area is used as the position, so the stamp is put where it
            // was drawn and not in the middle of the canvas.
            canvas->createNewLayerWithImage_atPoint_scale_animation(stamp, {r.midX(), r.midY()}, scale, false);
        }
        if (auto editor = editContext_->editViewDelegate()) editor->checkSaveImageChanged();
    } else if (stamp) {
        platform::foundation::log("SPXPostBrushStampViewController: the drawn stamp could not be stored");
    }
    brushCanvas_->clearAllHistory();
    setEditMode(kStampEditMode);
    finishAndDismiss();
}

void SPXPostBrushStampViewController::didTapCancelButton(Button*) {
    setEditMode(kStampEditMode);
    // With nothing to lose, the screen closes without asking.
    if (brushCanvas_->drawingCount() == 0) {
        finishAndDismiss();
        return;
    }
    std::weak_ptr<SPXPostBrushStampViewController> weak =
        std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    auto alert = SPXCustomAlertView::initWithStyle(2);
    // The left button just reports the tap and leaves the drawing alone; the right one reports it
    // and closes the screen.
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to cancel?"), SPXLocalizedString("alert_cancel"),
        [] { TapsyTracker::didClickWithAreaId_action("cmr_drm", "cancelno"); }, SPXLocalizedString("Close"),
        [weak] {
            TapsyTracker::didClickWithAreaId_action("cmr_drm", "cancelyes");
            if (auto screen = weak.lock()) screen->finishAndDismiss();
        },
        true);
}

void SPXPostBrushStampViewController::didTapHistoryButton(Button*) {
    auto history = SPXPostStampHistoryTableViewController::initWithHistoryType(SPXStampHistoryTypeBrush);
    history->setDelegate(std::static_pointer_cast<SPXPostStampHistoryTableViewControllerDelegate>(
        std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this())));
    auto navigation = SPXBaseNavigationController::initWithRootViewController(history);
    // This controller is the screen itself, as set in create(), so the history opens on top of it.
    if (auto controller = editContext_->viewController()) controller->presentViewController_animated_completion(navigation, true);
}

void SPXPostBrushStampViewController::postStampHistoryTableViewControllerDidDismissViewController() {
    historyButtonView_->setHidden(SPXPostBrushHistory::sharedHistory()->stampListCount() == 0);
}

// A stamp picked from the history takes the place of the drawing: the strokes are dropped and the
// picked stamp is put on the opener's canvas as a new sticker.
void SPXPostBrushStampViewController::postStampHistoryTableViewController_didFinishWithBrushStamp(
    SPXPostStampHistoryTableViewController*, std::int64_t stampId) {
    brushCanvas_->clearAllHistory();
    if (auto target = delegate()) target->postBrushStampViewControllerDidFinish(*this);
    SPXPostBrushHistory::sharedHistory()->addStampNumber(stampId);
    setEditMode(kStampEditMode);
    if (auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(editContext_->stickerCanvas)) {
        canvas->updateWithBrushStamp(stampId);
        canvas->createNewStickerWithAnimation(true);
    }
    std::weak_ptr<SPXPostBrushStampViewController> weak =
        std::static_pointer_cast<SPXPostBrushStampViewController>(shared_from_this());
    // Two screens have to go. The first call closes the history shown on top, without animation,
    // and this screen follows in the completion, once nothing is presented over it any more.
    dismissViewControllerAnimated_completion(false, [weak] {
        if (auto screen = weak.lock()) screen->dismissViewControllerAnimated_completion(true);
    });
}

// ---- Brush bar ----

void SPXPostBrushStampViewController::handleBrushDetailMenuViewInitialize() {
    // The order sets the stacking, as the last view brought forward ends up on top: panel, then
    // brush bar, then the bottom bar with Close and Done.
    if (auto panel = view()->viewWithTag(kBrushPanelTag)) view()->bringSubviewToFront(panel);
    view()->bringSubviewToFront(brushDrawMenuView_);
    view()->bringSubviewToFront(bottomMenuView_);
}

void SPXPostBrushStampViewController::handleWillMenuViewOpen(std::int32_t submenu) {
    // The bar opens its size menu while the screen is still being built: the zoom control may
    // not exist yet.
    if (backgroundMenuView_ && !backgroundMenuView_->isHidden()) showBackgroundMenuView_animated(false, false);
    // While the detail menu is open, drawing, scrolling and the top controls are all switched off.
    // handleDidMenuViewClose undoes these settings one by one, so a change here needs its
    // counterpart there.
    if (submenu == SPXBrushSubmenuDetail) {
        if (backgroundButton_) backgroundButton_->setHidden(true);
        if (zoomWrapperView_) zoomWrapperView_->setHidden(true);
        brushCanvas_->setUserInteractionEnabled(false);
        if (auto scroll = canvasScrollView()) {
            scroll->setGesturesEnabled(false);
            scroll->setScrollEnabled(false);
        }
    } else if (zoomWrapperView_) {
        zoomWrapperView_->setHidden(false);
    }
}

void SPXPostBrushStampViewController::handleDidMenuViewClose(std::int32_t submenu) {
    if (backgroundButton_) backgroundButton_->setHidden(false);
    // Picking the eraser moves the stamp canvas to the front; this puts the live canvas back so
    // that it receives the strokes again.
    if (editContext_->brushDrawingCanvas) stageView_->bringSubviewToFront(editContext_->brushDrawingCanvas);
    if (submenu == SPXBrushSubmenuDetail) {
        // Once the detail menu has been used, the user's own colour must survive a change of
        // background.
        isAutoChangeBrushColor_ = false;
        brushCanvas_->setUserInteractionEnabled(true);
        if (zoomWrapperView_) zoomWrapperView_->setHidden(false);
        if (auto scroll = canvasScrollView()) {
            scroll->setGesturesEnabled(true);
            scroll->setScrollEnabled(true);
        }
    }
}

void SPXPostBrushStampViewController::handleDidTapEraseSize(std::int32_t size) {
    // The eraser draws on the stamp canvas itself.
    stageView_->bringSubviewToFront(brushCanvas_);
    // With the stamp canvas in front, touches reach it directly and are reported through the
    // brushCanvas_ callbacks instead of the live canvas's.
    brushCanvas_->selectCurrentBrush(6000);
    brushCanvas_->setBrushWidth(size);
    brushCanvas_->setIsFillStroke(false);
}

void SPXPostBrushStampViewController::handleDidTapUndo() {
    brushCanvas_->undo();
    // Undo can take away the last drawing or bring one back, so Done is checked afterwards.
    checkOKButtonEnabled();
}

void SPXPostBrushStampViewController::handleDidTapClearAll() {
    // Clearing is itself a step that can be undone, so Undo goes on while Clear goes off. Leaving
    // the screen uses clearAllHistory() instead.
    brushDrawMenuView_->undoButton()->setEnabled(true);
    brushDrawMenuView_->allClearButton()->setEnabled(false);
    brushCanvas_->clear();
    checkOKButtonEnabled();
}

// ---- Live stroke canvas ----

void SPXPostBrushStampViewController::brushDrawingCanvas_didBeginDrawingAtRect(SPXBrushDrawingCanvas&, const Rect&) {
    // A stroke closes the open background menu at once, so that it does not cover the drawing.
    if (!backgroundMenuView_->isHidden()) showBackgroundMenuView_animated(false, false);
    setScrollEnabled(true);
}

void SPXPostBrushStampViewController::brushDrawingCanvas_didDrawAtPoint(SPXBrushDrawingCanvas& canvas, Point point) {
    // The canvas lies inside the zoomed and scrolled stage, while the top controls lie directly in
    // the screen's view, so the point must be converted before they are compared.
    moveTopControlsAwayFromPoint(canvas.convertPoint_toView(point, view().get()));
    brushDrawMenuView_->checkMenuAtPoint(point);
}

bool SPXPostBrushStampViewController::isZoomWrapperViewPositionRight() const {
    const float S = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The small tolerance allows for float rounding in the frame.
    return zoomWrapperView_ && std::fabs(zoomWrapperView_->frame().origin.x - (S - 7 - 76.5f)) < 0.01f;
}

// Moves the zoom control or the background button out of the way of a stroke. On a 320-point
// screen with a 114-point button, the zoom control switches between 236.5 and 128, and the button
// between 7 and 115.5. Whenever one takes a place the other needs, the other is sent back to its
// own.
void SPXPostBrushStampViewController::moveTopControlsAwayFromPoint(Point p) {
    if (!zoomWrapperView_ || !backgroundButton_ || !backgroundMenuView_) return;
    const float S = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    Rect z = zoomWrapperView_->frame(), b = backgroundButton_->frame(), m = backgroundMenuView_->frame();
    const float zoomRight = S - 7 - 76.5f;                    // the zoom control's own place
    const float besideButton = b.size.width + 14;              // the zoom control just right of the button
    const float buttonRight = S - 7 - b.size.width - z.size.width - 7;  // the button just left of the zoom control
    // A negative inset enlarges the frame by 5 points at the sides and 20 above and below, so a
    // control gives way before the stroke reaches it.
    auto near = [&p](const Rect& r) { return r.insetBy(-5, -20).contains(p); };
    auto at = [](float x, float place) { return std::fabs(x - place) < 0.01f; };
    // Both tests are made before anything moves, so moving one control cannot change the answer
    // for the other.
    const bool inZoom = near(z), inButton = near(b);
    if (!inZoom && !inButton) return;
    if (inZoom) {
        if (!at(z.origin.x, zoomRight)) {
            z.origin.x = zoomRight;
        } else {
            // If the button stands at 115.5, the zoom control's new place at 128 would overlap it,
            // so the button returns to 7 together with its menu.
            z.origin.x = besideButton;
            if (at(b.origin.x, buttonRight)) b.origin.x = m.origin.x = 7;
        }
    }
    if (inButton) {
        if (!at(b.origin.x, buttonRight)) {
            b.origin.x = buttonRight;
            // The menu is placed by its own width, so that it too would end 7 points left of the
            // zoom control.
            m.origin.x = S - 7 - m.size.width - z.size.width - 7;
            // A zoom control at 128 would be covered by the button arriving at 115.5, so it goes
            // back to the right edge.
            if (at(z.origin.x, besideButton)) z.origin.x = zoomRight;
        } else {
            b.origin.x = m.origin.x = 7;
        }
    }
    // Set without animation, since the menu was hidden when the stroke began.
    backgroundMenuView_->setFrame(m);
    auto zoom = zoomWrapperView_;
    auto button = backgroundButton_;
    View::animateWithDuration_animations(0.3, [zoom, button, z, b] {
        zoom->setFrame(z);
        button->setFrame(b);
    });
}

void SPXPostBrushStampViewController::brushDrawingCanvas_didEndDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) {
    // Hands the finished stroke to the stamp canvas, with the area to redraw. A stroke that
    // produced no path adds nothing.
    if (canvas.resultPath()) brushCanvas_->addBrushPath_invalidateRect(*canvas.resultPath(), rect);
    setScrollEnabled(true);
    // Must follow the hand-over, because it counts the drawings on the stamp canvas.
    checkOKButtonEnabled();
}

void SPXPostBrushStampViewController::brushDrawingCanvas_didDidCancelDrawingAtRect(SPXBrushDrawingCanvas& canvas,
                                                                                   const Rect& rect) {
    // A cancelled stroke is kept as far as it was drawn, just like a finished one.
    brushDrawingCanvas_didEndDrawingAtRect(canvas, rect);
}

// ---- Stamp drawing canvas ----

void SPXPostBrushStampViewController::brushCanvas_didBeginDrawingAtPoint(SPXBrushCanvas&, Point) {
    if (!backgroundMenuView_->isHidden()) showBackgroundMenuView_animated(false, false);
    setScrollEnabled(true);
}

void SPXPostBrushStampViewController::brushCanvas_didDrawAtPoint_count(SPXBrushCanvas&, Point point, std::uint32_t) {
    // Eraser strokes move the top controls away as well. Both canvases were created with the same
    // bounds in the same stage, so the point can be passed on unchanged.
    if (auto live = std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(editContext_->brushDrawingCanvas)) {
        brushDrawingCanvas_didDrawAtPoint(*live, point);
    }
}

void SPXPostBrushStampViewController::brushCanvas_didEndDrawingAtPoint(SPXBrushCanvas&, Point) { setScrollEnabled(true); }

void SPXPostBrushStampViewController::brushCanvasDidCancelDrawing(SPXBrushCanvas&) { setScrollEnabled(true); }

void SPXPostBrushStampViewController::brushCanvas_historyDidChangeWithCount(SPXBrushCanvas&, std::uint32_t count) {
    // A history of one entry leaves nothing to go back to, so Undo needs at least two. The bar may
    // still be missing, because the canvas is created before it.
    if (brushDrawMenuView_) brushDrawMenuView_->undoButton()->setEnabled(count > 1);
}

void SPXPostBrushStampViewController::brushCanvas_drawingDidChangeWithCount(SPXBrushCanvas&, std::uint32_t count) {
    if (brushDrawMenuView_) brushDrawMenuView_->allClearButton()->setEnabled(count != 0);
}
