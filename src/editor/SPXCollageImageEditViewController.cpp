/*
 * Runs the photo edit screen as a collage editor. The stage gets a grid canvas and a free canvas
 * in place of the base screen's photo views, and processEditMode decides which of them shows and
 * takes touches. The canvases are reached through the edit context, while the layout and its size
 * sit in the collage controller's property manager, where a ratio change writes the new size
 * before it redraws. Display, resolution and save images share one path: the stage views are
 * captured into a renderer, which then draws them at the wanted size.
 */
#include "editor/SPXCollageImageEditViewController.h"

#include "collage/SPXCollageResolutionRenderer.h"
#include "collage/SPXUtility+Collage.h"
#include "collage/canvas/SPXCollageCanvasController.h"
#include "collage/canvas/SPXCollageFreeCanvas.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditUtils.h"
#include "editkit/SPXStageEditPhotoView.h"
#include "editkit/SPXStagePhotoGridView.h"
#include "editor/SPXStaticController.h"
#include "filters/SPXOutFocusView.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "stats/TapsyTracker.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "ui/SPXSegmentedControl.h"
#include "ui/SPXStrokeLabel.h"

#include <algorithm>

namespace {

using platform::graphics::Rect;
using platform::graphics::Size;

// The editor's working image on this screen: white, the canvas's size.
std::shared_ptr<platform::graphics::Image> whiteCanvasImage() {
    const Size canvas = SPXImageEditUtils::canvasSize();
    const float scale = platform::ui::Screen::mainScreen()->scale();
    const auto context = platform::graphics::BitmapContext::createImageContext(canvas, true, scale);
    // No context means no image, so callers of the working image must be ready for null.
    if (!context) return nullptr;
    context->setFillColor(platform::graphics::Color::white(1));
    context->fillRect({0, 0, canvas.width, canvas.height});
    return platform::graphics::Image::imageWithCGImage(context->makeImage(), scale);
}

}  // namespace

// The object has to be owned by a shared_ptr before it is set up and used, because
// setInitialEditMode and the ratio callback call shared_from_this; init() therefore runs after
// make_shared and not in a constructor.
std::shared_ptr<SPXCollageImageEditViewController> SPXCollageImageEditViewController::create() {
    auto screen = std::make_shared<SPXCollageImageEditViewController>();
    screen->init();
    return screen;
}

// Gives null both when there is no hub yet and when the hub holds a controller of another type, so
// each caller tests the result before use.
std::shared_ptr<SPXCollageController> SPXCollageImageEditViewController::collageController() const {
    const auto& hub = staticController();
    return hub ? std::dynamic_pointer_cast<SPXCollageController>(hub->collageController()) : nullptr;
}

void SPXCollageImageEditViewController::setupStage() {
    // Set ahead of the base call so that the flag already holds while the base builds its stage;
    // the free canvas made below takes the sticker canvas's place.
    setIsSkipStickerCanvasInit(true);
    SPXImageEditViewController::setupStage();
    const auto& context = editContext();
    // Each base view loses its gesture view first, then leaves the stage, and its context pointer
    // is cleared last, so later code that tests the pointer sees that the view is gone.
    if (auto stage = context->stageEditPhotoView) {
        stage->removeGestureView();
        stage->removeFromSuperview();
        context->stageEditPhotoView = nullptr;
    }
    if (auto grid = context->stagePhotoGridView) {
        grid->removeGestureView();
        grid->removeFromSuperview();
        context->stagePhotoGridView = nullptr;
    }
    if (auto outFocus = context->outFocusView) {
        outFocus->removeGestureView();
        outFocus->removeFromSuperview();
        context->outFocusView = nullptr;
    }
    // The grid is added before the free canvas, so free photos, stamps and texts lie above the
    // grid cells. Both start with an empty frame; changeRatio_completion gives the free canvas the
    // frame of the stage photo view.
    auto grid = SPXCollageGridCanvas::canvas(Rect{});
    grid->attachToEditContext(*context);
    stageView()->addSubview(grid);
    // The free canvas is the record's sticker canvas too: stamps, texts and drawings lie on it
    // beside the free photos.
    auto free = SPXCollageFreeCanvas::canvas(Rect{});
    context->collageFreeCanvas = free;
    free->attachToEditContext(*context);
    free->setGestureView(view());
    // Cards and stamps show only within the stage, as the saved collage has them; while a layer
    // is dragged the canvas lets it out, so it can reach the trash below the stage.
    free->setClipsToBounds(true);
    stageView()->addSubview(free);
}

// Brush drawings count as well as stamps and texts. The answer goes into each renderer capture;
// without a free canvas it is false.
bool SPXCollageImageEditViewController::isCollageStickerEdited() const {
    const auto free = freeCanvas();
    return free && !free->stickerLayersIncludeBrushDraw().empty();
}

// The temporary background picture lasts as long as this screen and is cleared away with it.
SPXCollageImageEditViewController::~SPXCollageImageEditViewController() {
    SPXUtility::moveTempCollageBackgroundImageToTrash();
}

// The free canvas is read back from the sticker canvas slot and not from collageFreeCanvas, so
// this gives null if that slot is empty or holds another kind of canvas.
std::shared_ptr<SPXCollageFreeCanvas> SPXCollageImageEditViewController::freeCanvas() const {
    return std::dynamic_pointer_cast<SPXCollageFreeCanvas>(editContext()->stickerCanvas);
}

void SPXCollageImageEditViewController::viewDidLoad() {
    SPXImageEditViewController::viewDidLoad();
    setIsUnCheckSourceImagePath(true);
}

void SPXCollageImageEditViewController::viewWillAppear(bool animated) {
    SPXImageEditViewController::viewWillAppear(animated);
    TapsyTracker::updateEditMode(2);
}

void SPXCollageImageEditViewController::setInitialEditMode() {
    if (auto controller = collageController()) {
        // The ratio delegate is connected before setupCollageController, so a ratio change raised
        // during that set-up already has a listener.
        controller->setRatioDelegate(
            std::dynamic_pointer_cast<SPXCollageControllerRatioDelegate>(SPXImageEditViewController::shared_from_this()));
    }
    setEditMode(SPXCollageEditModeGrid);
    if (auto controller = collageController()) controller->setupCollageController();
    handleEditMenuChanged();
    selectInitialMainMenu();
    // The empty collage points at a slot to tap, as it does after every later layout change;
    // in a later turn, after the grid's queued first drawing has placed the slots.
    if (auto controller = collageController(); controller && controller->canvasController()) {
        // The queued block holds the coordinator weakly: if the screen closes before the block
        // runs, the lock fails and nothing is shown. It also looks at the photo list only then, so
        // a collage that has gained a photo in the meantime gets no popup.
        std::weak_ptr<SPXCollageCanvasController> weak = controller->canvasController();
        platform::dispatch::DispatchQueue::main()->async([weak] {
            if (const auto canvases = weak.lock(); canvases && canvases->allImageModelArray().empty())
                canvases->showAddPhotoPopupView({});
        });
    }
}

void SPXCollageImageEditViewController::sendTapsyForBackButton() {
    TapsyTracker::didClickWithAreaId_action("clg_cmn", "cancel");
}

void SPXCollageImageEditViewController::selectInitialMainMenu() {
    const auto& hub = staticController();
    if (!hub) return;
    // The segment is set without an event, so nothing else opens its sub menu; the next call does
    // that by hand for the same index 0.
    if (const auto& menu = hub->mainMenu()) menu->setSelectedSegmentIndexWithNoEvent(0);
    hub->changeSubMenu_animated(0, false);  // the layout list shows under the selected segment
    hub->addShadowBorder();
}

// Sets up views, touches and buttons for the new mode in three stages: leave grid modify if it was
// on, put everything in a neutral state, then switch on what the mode needs. A mode other than the
// three collage modes keeps the neutral state, with both canvases' gestures off and the collage
// buttons hidden.
void SPXCollageImageEditViewController::processEditMode(std::int32_t mode) {
    auto controller = collageController();
    // The controller still holds the previous mode here, since setImageEditMode is called further
    // down. Moving this test below those calls would lose the change out of grid modify, and the
    // stage would stay zoomed out.
    if (controller && controller->imageEditMode() == SPXCollageEditModeGridModify && mode != SPXCollageEditModeGridModify) {
        zoomInForLayoutModify();
        controller->changeGridModifyMode_isScroll(false, false);
    }
    SPXImageEditViewController::processEditMode(mode);
    const auto& context = editContext();
    if (context->stageFrameView) context->stageFrameView->setHidden(false);
    const auto grid = std::dynamic_pointer_cast<SPXCollageGridCanvas>(context->collageGridCanvas);
    if (grid) {
        stageView()->sendSubviewToBack(grid);
        grid->enableGestureRecognizer(false);
    }
    // Sent back after the grid, so the photo view ends up under the grid and the grid's cells stay
    // visible.
    if (auto photo = context->stagePhotoView) stageView()->sendSubviewToBack(photo);
    const auto free = freeCanvas();
    if (free) {
        free->setIsCollageMode(mode == SPXCollageEditModeFree);
        // On the grid the grid canvas takes every touch.
        if (mode != SPXCollageEditModeFree) free->enableGestureRecognizer(false);
    }
    // A free collage stays without the grid under the other tools too (stamps, text, brush).
    const bool freeCollage = mode == SPXCollageEditModeFree ||
                             (controller && controller->isFreeMode() && mode != SPXCollageEditModeGrid &&
                              mode != SPXCollageEditModeGridModify);
    // Example: with the text tool opened from a free collage, mode is neither of the grid modes
    // and isFreeMode() is true, so the grid stays hidden. Opened from a grid collage, isFreeMode()
    // is false and the grid stays in view.
    if (grid) grid->setHidden(freeCollage);
    if (controller) {
        // All three buttons go off first, so each branch below names just the ones it shows, and
        // none is left over from the previous mode.
        controller->showCollageButton(false);
        controller->showRatioButton(false);
        controller->showGridModifyButton(false);
    }
    if (mode == SPXCollageEditModeGridModify && controller) {
        controller->setImageEditMode(mode);
        // The grid was sent to the back above; here it must lie over the free canvas so that its
        // handles can be reached.
        if (grid) stageView()->bringSubviewToFront(grid);
        if (backButton()) backButton()->setHidden(true);
        controller->showGridModifyButton(true);
        zoomOutForLayoutModify();
        controller->changeGridModifyMode_isScroll(true, true);
    }
    if (mode == SPXCollageEditModeFree && controller) {
        controller->setImageEditMode(mode);
        if (backButton()) backButton()->setHidden(false);
        if (free) {
            // Back from another tool: the coordinator hears the free canvas again.
            if (controller->canvasController())
                free->setDelegate(std::static_pointer_cast<SPXStickerCanvasDelegate>(controller->canvasController()));
            stageView()->bringSubviewToFront(free);
            // Undoes the gesture switch-off that the other modes leave behind; the canvas is also
            // raised above the grid and the photo view.
            free->setGesturesEnabled(true);
            free->enableGestureRecognizer(true);
        }
        controller->showCollageButton(true);
        controller->showRatioButton(true);
    }
    if (mode == SPXCollageEditModeGrid && controller) {
        controller->setImageEditMode(mode);
        if (backButton()) backButton()->setHidden(false);
        if (grid) grid->enableGestureRecognizer(true);
        controller->showCollageButton(true);
        controller->showRatioButton(true);
        controller->showGridModifyButton(true);
    }
}

void SPXCollageImageEditViewController::zoomOutForLayoutModify() {
    const auto controller = collageController();
    const auto& context = editContext();
    const auto scroll = context->canvasScrollView;
    if (!controller || !canvasView() || !scroll) return;
    if (zoomScaleLabel()) zoomScaleLabel()->setHidden(true);
    // The whole layout with its points and handles fits between the top buttons and the
    // grid-modify button row.
    const Size screen = platform::ui::Screen::mainScreen()->bounds().size;
    const Size canvas = controller->propertyManager()->collageCanvasSize();
    // Guards the divisions below: before a ratio has been set the canvas size may be zero.
    if (canvas.width <= 0 || canvas.height <= 0) return;
    // The smaller factor wins so that both sides fit. On a 320 x 568 screen a 320 x 320 canvas
    // gives 260 / 320 = 0.8125 across and 359 / 320 = 1.12 down, so the scale is 0.8125.
    const float scale = std::min((screen.width - 60) / canvas.width, (screen.height - 209) / canvas.height);
    Rect frame = canvasView()->frame();
    // Moves the canvas up by half the height lost to the zoom, less 11 points. In the same example
    // 320 shrinks to 260, half the loss is 30, and the view rises by 19.
    frame.origin.y -= (canvas.height - scale * canvas.height) * 0.5f - 11;
    std::weak_ptr<platform::ui::View> weak = canvasView();
    platform::ui::View::animateWithDuration_animations(0.15, [weak, frame] {
        if (auto view = weak.lock()) view->setFrame(frame);
    });
    // Scrolling is on just for the zoom and off again afterwards, so drags in grid modify reach
    // the layout handles and do not pan the stage. The minimum is lowered before the zoom because
    // a scroll view keeps its scale within its limits, and this scale is usually below 1.
    scroll->setScrollEnabled(true);
    scroll->setMinimumZoomScale(scale);
    scroll->setZoomScale_animated(scale, true);
    scroll->setScrollEnabled(false);
}

void SPXCollageImageEditViewController::zoomInForLayoutModify() {
    const auto& context = editContext();
    const auto scroll = context->canvasScrollView;
    if (!canvasView() || !scroll) return;
    if (zoomScaleLabel()) zoomScaleLabel()->setHidden(true);
    const Size screen = platform::ui::Screen::mainScreen()->bounds().size;
    Rect frame = canvasView()->frame();
    // The place is worked out afresh, centred in the space above the menu, and does not reverse
    // the shift made by zoomOutForLayoutModify. Calling this twice therefore leaves the view in
    // the same spot.
    frame.origin.y = (screen.height - SPXImageEditUtils::kMenuHeight - frame.size.height) * 0.5f;
    std::weak_ptr<platform::ui::View> weak = canvasView();
    platform::ui::View::animateWithDuration_animations(0.15, [weak, frame] {
        if (auto view = weak.lock()) view->setFrame(frame);
    });
    // Scrolling was switched off by zoomOutForLayoutModify and stays on from here, and the minimum
    // goes back to 1 so that the stage cannot be pinched smaller in the other modes.
    scroll->setScrollEnabled(true);
    scroll->setMinimumZoomScale(1.0f);
    scroll->setZoomScale_animated(1.0f, true);
}

void SPXCollageImageEditViewController::scrollViewDidZoom(platform::ui::ScrollView& scrollView) {
    // Zoomed below 1.0 (grid modify mode) the stage is smaller than the scroll view; it stays in
    // the middle instead of in the top-left corner, where the move-up of the zoom-out would cut
    // its top. At 1.0 and above this puts the stage where the scroll view has it.
    if (&scrollView == editContext()->canvasScrollView.get() && stageView()) {
        const Size bounds = scrollView.bounds().size;
        const Size content = scrollView.contentSize();
        // Half the spare width is added to the content's middle: with bounds 320 and content 260,
        // dx is 30 and the centre is 130 + 30 = 160, the middle of the scroll view. Content as
        // large as the bounds or larger gets no shift.
        const float dx = bounds.width > content.width ? (bounds.width - content.width) * 0.5f : 0;
        const float dy = bounds.height > content.height ? (bounds.height - content.height) * 0.5f : 0;
        stageView()->setCenter({content.width * 0.5f + dx, content.height * 0.5f + dy});
    }
    SPXImageEditViewController::scrollViewDidZoom(scrollView);
}

void SPXCollageImageEditViewController::handleEditMenuChanged() {
    // The x of 7 is also the home place that avoidTouch_buttonArray works out for a first button
    // 32 wide. That method compares the two exactly, so change them together.
    if (backButton()) backButton()->setFrame(Rect{7, 7, 32, 32});
    if (auto controller = collageController()) controller->resetButtonPosition(true);
    SPXImageEditViewController::handleEditMenuChanged();
}

void SPXCollageImageEditViewController::bringCanvasViewToFront() {
    SPXImageEditViewController::bringCanvasViewToFront();
    // The base call has just raised the canvas over these buttons; raising them again keeps them
    // visible and tappable. A button that is not in the view is passed over.
    for (std::int64_t tag : {SPXCollageController::kGridModifyButtonTag, SPXCollageController::kRatioButtonTag,
                             SPXCollageController::kPlusButtonTag})
        if (auto button = view()->viewWithTag(tag)) view()->bringSubviewToFront(button);
}

void SPXCollageImageEditViewController::collageController_didChangedRatio(SPXCollageController& controller,
                                                                           float ratio) {
    (void)controller;
    // The completion may run after the screen has closed, so it holds the screen weakly and does
    // nothing if it is gone.
    std::weak_ptr<SPXImageEditViewController> weak =
        std::static_pointer_cast<SPXImageEditViewController>(SPXImageEditViewController::shared_from_this());
    changeRatio_completion(ratio, [weak] {
        if (auto self = weak.lock()) self->checkSaveImageChanged();
    });
}

void SPXCollageImageEditViewController::changeRatio_completion(float ratio, std::function<void()> completion) {
    const Size screen = platform::ui::Screen::mainScreen()->bounds().size;
    const float available = screen.height - SPXImageEditUtils::kMenuHeight;
    float width, height;
    // The ratio is height over width. With 480 points available on a screen 320 wide the limit is
    // 1.5: a ratio of 2 fills the height and gives 240 x 480, while 0.75 fills the width and gives
    // 320 x 240.
    if (ratio > available / screen.width) {
        height = available;
        width = available / ratio;
    } else {
        width = screen.width;
        height = screen.width * ratio;
    }
    const auto& context = editContext();
    if (context->stagePhotoView)
        context->stagePhotoView->setFrame(Rect{(screen.width - width) * 0.5f, (available - height) * 0.5f, width, height});
    // The free canvas copies the photo view's frame, so free layers and the stage share one
    // coordinate space. This has to follow the line that sets that frame.
    if (auto free = freeCanvas(); free && context->stagePhotoView) free->setFrame(context->stagePhotoView->frame());
    auto controller = collageController();
    if (controller) {
        // The new size goes in before the redraw, which works from the property manager. The
        // completion is handed on to the redraw, or run at once when there is no controller to
        // draw.
        controller->propertyManager()->setCollageCanvasSize({width, height});
        controller->redrawCanvas(std::move(completion));
    } else if (completion) {
        completion();
    }
    // Below a ratio of 1 the size passed on is larger than the stage but has the same proportions:
    // with 480 available and a ratio of 0.75 it is 480 x 360, where the stage is 320 x 240.
    updateViewWithImageSize(ratio >= 1 ? Size{width, height} : Size{available, available * ratio});
    setCropImage(whiteCanvasImage());
}

platform::graphics::Size SPXCollageImageEditViewController::resolutionImageSize() const {
    const auto controller = collageController();
    // This is the layout's height for a width of 1, so 0.75 stands for a 4:3 collage; without a
    // controller a square is assumed.
    const float factor = controller ? controller->propertyManager()->heightOfLayoutFromWidth(1.0f) : 1.0f;
    return SPXCollageResolutionRenderer::resolutionImageSize(factor, SPXImageEditUtils::editedResolutionSaveMaxLength(),
                                                             platform::ui::Screen::mainScreen()->scale());
}

SPXCollageImageEditViewController::ImagePtr SPXCollageImageEditViewController::resolutionStageImage() {
    const auto controller = collageController();
    const auto& context = editContext();
    if (!controller || !context->stagePhotoView) return nullptr;
    // A free collage passes no grid, so hidden grid cells do not get into the picture.
    const auto renderer = SPXCollageResolutionRenderer::capture(
        *context->stagePhotoView, controller->isFreeMode() ? nullptr : std::dynamic_pointer_cast<SPXCollageGridCanvas>(context->collageGridCanvas).get(),
        *controller->propertyManager(), freeCanvas().get(), isCollageStickerEdited(),
        platform::ui::Screen::mainScreen()->scale());
    return renderer->render(resolutionImageSize());
}

SPXCollageImageEditViewController::ImagePtr SPXCollageImageEditViewController::getDisplayImage(bool thumbnail) {
    ImagePtr image = cropImage();
    if (image && thumbnail && image->size().height > 0) {
        // The thumbnail is meant to be 65 high, but the resize takes the longer side. A 600 x 300
        // image gives a width of 130, so 130 is passed; a 300 x 600 one gives 32.5, so 65 is
        // passed.
        const float height = 65;
        const float width = image->size().width * height / image->size().height;
        image = UIImageSPXAdditions::resizeWithMaxLength(image, std::max(width, height));
    }
    return displayStageImage(image);
}

// The image passed in supplies the size and is not drawn into the result; it comes back unchanged
// when there is no controller or stage to capture.
SPXCollageImageEditViewController::ImagePtr SPXCollageImageEditViewController::displayStageImage(const ImagePtr& image) {
    const auto controller = collageController();
    const auto& context = editContext();
    if (!image || !controller || !context->stagePhotoView) return image;
    float w = image->size().width, h = image->size().height;
    const Size resolution = resolutionImageSize();
    // Turns the canvas-shaped image size into the collage's shape. Take an image and a canvas of
    // 320 x 480 and a resolution of 1200 x 900: the height becomes 480 * 0.75 = 360, and the
    // canvas step below widens 320 to 480, giving 480 x 360. This relies on the image having the
    // canvas's proportions, as the white working image does.
    if (resolution.width > resolution.height) h = h * resolution.height / resolution.width;
    if (resolution.width < resolution.height) w = w * resolution.width / resolution.height;
    const Size canvas = SPXImageEditUtils::canvasSize();
    if (canvas.width > 0) w = w * (canvas.height / canvas.width);
    const auto renderer = SPXCollageResolutionRenderer::capture(
        *context->stagePhotoView, controller->isFreeMode() ? nullptr : std::dynamic_pointer_cast<SPXCollageGridCanvas>(context->collageGridCanvas).get(),
        *controller->propertyManager(), freeCanvas().get(), isCollageStickerEdited(),
        platform::ui::Screen::mainScreen()->scale());
    return renderer->render(Size{w, h});
}

// Stamps and texts dragged on the collage reach here; a dragged photo card hides the back, plus
// and ratio buttons while it moves (they come back when it is let go), so it finds none to move.
void SPXCollageImageEditViewController::checkStickerAtPoint(Point point) {
    if (zoomBox() && !zoomBox()->isHidden()) {
        SPXImageEditViewController::checkStickerAtPoint(point);
        return;
    }
    const auto root = view();
    if (!root) return;
    const auto canvas = editContext()->stickerCanvas;
    // The point arrives in the sticker canvas's coordinates while the buttons lie in the root
    // view, so it is converted before any comparison.
    const Point p = canvas ? canvas->convertPoint_toView(point, root.get()) : point;
    // The back and plus buttons form one row and the buttons below another; each call moves its
    // own row, so a drag near one leaves the other in place.
    avoidTouch_buttonArray(p, {backButton(), root->viewWithTag(SPXCollageController::kPlusButtonTag)});
    const auto controller = collageController();
    if (controller && controller->imageEditMode() == SPXCollageEditModeFree) {
        avoidTouch_buttonArray(p, {root->viewWithTag(SPXCollageCanvasController::kLayerZPositionButtonViewTag),
                                   root->viewWithTag(SPXCollageController::kRatioButtonTag)});
    } else {
        avoidTouch_buttonArray(p, {root->viewWithTag(SPXCollageController::kRatioButtonTag),
                                   root->viewWithTag(SPXCollageController::kGridModifyButtonTag)});
    }
}

// Slides buttons out of the way of a dragged layer, and back again when the drag reaches them at
// the other side. The order of the given list is the order of the row from the left; null entries
// are dropped first, so the home places close up over them.
void SPXCollageImageEditViewController::avoidTouch_buttonArray(Point point,
                                                               const std::vector<std::shared_ptr<platform::ui::View>>& given) {
    std::vector<std::shared_ptr<platform::ui::View>> buttons;
    for (const auto& button : given)
        if (button) buttons.push_back(button);
    const auto gap = [](const platform::ui::View& button) { return button.frame().size.width == 41 ? 5.0f : 7.0f; };
    // Home places: a row from the left edge.
    std::vector<float> home;
    // Example: a button 32 wide has a gap of 7 and its home is 7, which brings run to 39; a
    // following button 41 wide has a gap of 5 and its home is 44.
    float run = 0;
    for (const auto& button : buttons) {
        home.push_back(run + gap(*button));
        run += button->frame().size.width + gap(*button);
    }
    std::size_t decided = buttons.size();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const Rect f = buttons[i]->frame();
        // The touch area reaches 5 points past the sides and 20 past the top and bottom, so a
        // button moves before the layer covers it. The first hit in row order decides; with no hit
        // the buttons stay where they are.
        const Rect grown{f.origin.x - 5, f.origin.y - 20, f.size.width + 10, f.size.height + 40};
        if (point.x >= grown.origin.x && point.x < grown.origin.x + grown.size.width && point.y >= grown.origin.y &&
            point.y < grown.origin.y + grown.size.height) {
            decided = i;
            break;
        }
    }
    if (decided == buttons.size()) return;
    const auto moveX = [](const std::shared_ptr<platform::ui::View>& button, float x) {
        Rect frame = button->frame();
        frame.origin.x = x;
        std::weak_ptr<platform::ui::View> weak = button;
        platform::ui::View::animateWithDuration_animations(0.3, [weak, frame] {
            if (auto view = weak.lock()) view->setFrame(frame);
        });
    };
    // An exact match is meant: a button rests either at its home x, which moveX sets from this
    // same value, or somewhere else, which counts as moved away.
    if (buttons[decided]->frame().origin.x == home[decided]) {
        // To the right edge, right to left; hidden buttons take no room.
        float edge = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
        // Buttons to the left of the hit one stay. On a screen 320 wide, with the first of two
        // buttons (32 and 41 wide) hit, the second goes to 320 - 5 - 41 = 274 and the first to 274
        // - 7 - 32 = 235, so their order is kept.
        for (std::size_t i = buttons.size(); i-- > decided;) {
            const auto& button = buttons[i];
            if (button->isHidden()) continue;
            const float x = edge - gap(*button) - button->frame().size.width;
            moveX(button, x);
            edge = x;
        }
    } else {
        // On the way back the hit button and those before it go home, and the later ones stay at
        // the right, so the buttons never cross.
        for (std::size_t i = 0; i <= decided; ++i) moveX(buttons[i], home[i]);
    }
}

std::optional<bool> SPXCollageImageEditViewController::gestureRecognizer_shouldReceiveTouch(
    platform::ui::GestureRecognizer& recognizer, platform::ui::Touch& touch) {
    if (dynamic_cast<platform::ui::PinchGestureRecognizer*>(&recognizer)) {
        const auto grid = std::dynamic_pointer_cast<SPXCollageGridCanvas>(editContext()->collageGridCanvas);
        // While the grid is in its own pinch and rotate mode this screen refuses the pinch, so one
        // gesture does not also zoom the stage. Other touches are left to the base.
        if (grid && grid->isPinchAndRotateMode()) return false;
    }
    return SPXImageEditViewController::gestureRecognizer_shouldReceiveTouch(recognizer, touch);
}

SPXImageEditComposeInput SPXCollageImageEditViewController::composeInput() {
    SPXImageEditComposeInput input;
    // Filled before the early return, so even an input without a stage carries the length limit;
    // its stageRender is then left unset.
    input.maxLength = SPXImageEditUtils::editedResolutionSaveMaxLength();
    const auto controller = collageController();
    const auto& context = editContext();
    if (!controller || !context->stagePhotoView) return input;
    // Taken here, on the main thread; drawn on the save queue.
    const auto renderer = SPXCollageResolutionRenderer::capture(
        *context->stagePhotoView, controller->isFreeMode() ? nullptr : std::dynamic_pointer_cast<SPXCollageGridCanvas>(context->collageGridCanvas).get(),
        *controller->propertyManager(), freeCanvas().get(), isCollageStickerEdited(),
        platform::ui::Screen::mainScreen()->scale());
    const Size size = resolutionImageSize();
    // Renderer and size are captured by value, so the block needs neither the screen nor its
    // controller when it runs later. A failed render gives null. The cast just drops const and
    // copies no pixels, so the bitmap is still the image's own.
    input.stageRender = [renderer, size]() -> std::shared_ptr<platform::graphics::Bitmap> {
        const auto image = renderer->render(size);
        return image ? std::const_pointer_cast<platform::graphics::Bitmap>(image->CGImage()) : nullptr;
    };
    return input;
}
