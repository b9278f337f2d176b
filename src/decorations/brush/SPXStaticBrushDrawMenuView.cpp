/*
 * Runs the editor's brush bar with its size menu, eraser menu, colour panel and brush picker. The
 * chosen brush, the two size indexes and the fill flag are kept on this side and pushed to the
 * live canvas, which has one current brush and one width for drawing and erasing alike; each
 * change of mode therefore pushes them again. The delegate hears of undo, clear-all, picks and
 * menus opening or closing. A size menu can be open, folded to a strip or closed, and folding the
 * eraser menu does not end erase mode. The colour panel adjusts a preview stroke, whose colours
 * and images reach the canvas at the latest when the panel closes.
 */
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"

#include <cmath>

#include "catalogue/SPXCamBrush.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "crop/SPXShapeManager.h"
#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/brush/SPXBrushSizeMenuView.h"
#include "decorations/brush/SPXBrushStyleTextButton.h"
#include "decorations/brush/SPXDoubleBrush.h"
#include "decorations/brush/SPXEraserSizeMenuView.h"
#include "decorations/brush/SPXSkinManager+Brush.h"
#include "decorations/brush/SPXSplinePath.h"
#include "decorations/brush/SPXTextButton.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/TQJSON.h"
#include "foundation/UIImageSPXAdditions+Layer.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIViewTTCategory.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"

using namespace platform::ui;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {

constexpr int kSizeMenuTag = 40;
// Selecting this id on the canvas starts erasing. It is never stored in selectedBrushIndex_, so
// the user's brush is still known when erase mode ends.
constexpr int kEraserBrushId = 6000;

// Both tables are indexed by size button, 0 to 6; the tap handlers check the range before reading
// them.
const char* const kBrushSizeActions[7] = {"brush8", "brush10", "brush14", "brush20", "brush30", "brush42", "brush54"};
const char* const kEraserSizeActions[7] = {"eraser10", "eraser14", "eraser20", "eraser30",
                                           "eraser42", "eraser54", "eraser100"};

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
float screenHeight() { return SPXUtility::screenHeight(); }

}  // namespace

// Context and delegate are held weakly and locked at each use. The controller that acts as
// delegate owns this bar, so a strong pointer back would keep both alive for good.
SPXStaticBrushDrawMenuView::SPXStaticBrushDrawMenuView(const Rect& frame,
                                                       const std::shared_ptr<SPXImageEditContext>& context,
                                                       const std::shared_ptr<SPXStaticBrushDrawMenuViewDelegate>& delegate)
    : SPXBrushDrawMenuView(frame), editContext_(context), brushDelegate_(delegate) {}

std::shared_ptr<SPXStaticBrushDrawMenuView> SPXStaticBrushDrawMenuView::create(
    const Rect& frame, const std::shared_ptr<SPXImageEditContext>& context,
    const std::shared_ptr<SPXStaticBrushDrawMenuViewDelegate>& delegate) {
    auto bar = std::make_shared<SPXStaticBrushDrawMenuView>(frame, context, delegate);
    // Needs a shared_ptr owner already in place, because init calls shared_from_this for the
    // button targets.
    bar->init();
    return bar;
}

SPXStaticBrushDrawMenuView::~SPXStaticBrushDrawMenuView() {
    // The size menus are subviews of the host view, not of the bar, so they would stay on screen
    // if they were not removed here.
    if (styleButton_) UIViewTTCategory::removeBlinkAnimation(styleButton_.get());
    if (brushSizeMenuView_) brushSizeMenuView_->removeFromSuperview();
    if (eraserSizeMenuView_) eraserSizeMenuView_->removeFromSuperview();
}

void SPXStaticBrushDrawMenuView::init() {
    SPXBrushDrawMenuView::init();
    updateMenuText();
    if (auto context = editContext_.lock()) {
        brushDrawingCanvas_ = std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(context->brushDrawingCanvas);
    }
    setExclusiveTouch(true);
    std::weak_ptr<SPXStaticBrushDrawMenuView> weak =
        std::static_pointer_cast<SPXStaticBrushDrawMenuView>(shared_from_this());
    // Connects a button to a method or lambda of this bar. The closure holds the bar weakly, so a
    // button does not keep it alive, and a tap after the bar has gone does nothing; the lock keeps
    // it alive for the length of the call.
    auto bind = [&](const std::shared_ptr<Button>& button, const char* selector,
                    std::function<void(SPXStaticBrushDrawMenuView&, Button*)> action) {
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector,
            [weak, action](Control& control, Event*) {
                if (auto bar = weak.lock()) action(*bar, dynamic_cast<Button*>(&control));
            },
            kControlEventTouchUpInside);
    };
    bind(styleButton_, "brushDrawMenuViewDidTapStyle:", &SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapStyle);
    bind(manualButton_, "brushMenuViewDidTapManual:", &SPXStaticBrushDrawMenuView::brushMenuViewDidTapManual);
    bind(eraserButton_, "brushDrawMenuViewDidTapErase:", &SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapErase);
    bind(undoButton_, "brushDrawMenuViewDidTapUndo:", &SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapUndo);
    bind(allClearButton_, "brushDrawMenuViewDidTapAllClear:",
         &SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapAllClear);

    const float W = portraitWidth();
    const float H = screenHeight();
    auto host = hostView();
    // This is the closed frame that placeMenu also uses: full width and zero height at H - 113,
    // which is y 455 on a screen 568 points high.
    brushSizeMenuView_ = SPXBrushSizeMenuView::create(Rect{0, H - 113, W, 0});
    brushSizeMenuView_->setTag(kSizeMenuTag);
    // placeMenu folds and closes a menu by shrinking its frame; without clipping, the buttons
    // would stay visible outside it.
    brushSizeMenuView_->setClipsToBounds(true);
    brushSizeMenuView_->setHidden(true);
    if (host) {
        host->addSubview(brushSizeMenuView_);
        host->sendSubviewToBack(brushSizeMenuView_);
    }
    // Makes the first showSubmenu open the size menu, before isSubmenuShown has recorded anything.
    wasBrushSizeMenuShown_ = true;
    bind(brushSizeMenuView_->menuCloseButton(), "brushDrawMenuViewDidTapSizeMenuCloseButton:",
         &SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapSizeMenuCloseButton);
    bind(brushSizeMenuView_->brushFillButton(), "brushDrawMenuViewDidTapBrushFill:",
         &SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapBrushFill);
    for (int i = 0; i < 7; ++i) {
        const std::string selector = "brushDrawMenuViewDidTapBrushSize" + std::to_string(i) + ":";
        // The index is captured by value, so every button keeps its own size after the loop has
        // ended.
        bind(brushSizeMenuView_->brushSizeButton(i), selector.c_str(),
             [i](SPXStaticBrushDrawMenuView& bar, Button*) { bar.brushDrawMenuViewDidTapBrushSize(i); });
    }

    eraserSizeMenuView_ = SPXEraserSizeMenuView::create(Rect{0, H - 113, W, 0});
    eraserSizeMenuView_->setAlpha(0);
    eraserSizeMenuView_->setClipsToBounds(true);
    eraserSizeMenuView_->setHidden(true);
    if (host) {
        host->addSubview(eraserSizeMenuView_);
        host->sendSubviewToBack(eraserSizeMenuView_);
    }
    bind(eraserSizeMenuView_->menuCloseButton(), "brushDrawMenuViewDidTapCloseButton:",
         &SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapCloseButton);
    for (int i = 0; i < 7; ++i) {
        const std::string selector = "brushDrawMenuViewDidTapEraserSize" + std::to_string(i) + ":";
        bind(eraserSizeMenuView_->eraserSizeButton(i), selector.c_str(),
             [i](SPXStaticBrushDrawMenuView& bar, Button*) { bar.brushDrawMenuViewDidTapEraserSize(i); });
    }
    // These steps come last and in this order. selectBrushSize uses the size menu without a null
    // check, and the icon is made from the brush the canvas reports as current, so that brush must
    // be selected before the icon is drawn.
    selectBrushSize(selectedBrushSize_);
    if (brushDrawingCanvas_) brushDrawingCanvas_->selectCurrentBrush(selectedBrushIndex_);
    setBrushIconImage(createBrushIconImage());
}

// The menus, the colour panel and the sample are placed in this view's coordinates, not in the
// bar's. The result is null when the context has gone or has no controller; callers then skip
// adding views or testing points.
std::shared_ptr<View> SPXStaticBrushDrawMenuView::hostView() const {
    auto context = editContext_.lock();
    auto controller = context ? context->viewController() : nullptr;
    return controller ? controller->view() : nullptr;
}

void SPXStaticBrushDrawMenuView::setEditMode(std::int32_t mode) {
    auto context = editContext_.lock();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(mode);
}

void SPXStaticBrushDrawMenuView::updateMenuText() {
    SPXBrushDrawMenuView::updateMenuText();
    // Null during the first call from init, which comes before the size menu is built.
    if (brushSizeMenuView_) brushSizeMenuView_->updateMenuText();
}

// ---- The brush icon ----

platform::graphics::Path SPXStaticBrushDrawMenuView::createBrushPath() const {
    // Without a canvas the draw type is taken as 0, which leads to the first sample file.
    return samplePathForDrawType(brushDrawingCanvas_ ? brushDrawingCanvas_->currentBrushDrawTypeIndex() : 0);
}

platform::graphics::Path SPXStaticBrushDrawMenuView::samplePathForDrawType(int type) {
    platform::graphics::Path path;
    // Draw types 11 to 14 use the second sample; others, such as 10 or 15, use the first.
    const char* name = (type >= 11 && type <= 14) ? "snaporacore.bundle/jsons/brush_path_type2" : "snaporacore.bundle/jsons/brush_path_type1";
    auto bundle = platform::foundation::Bundle::mainBundle();
    const auto file = bundle ? bundle->pathForResource(name, "json") : std::nullopt;
    const auto data = file ? platform::foundation::FileManager::defaultManager().contentsAtPath(*file) : std::nullopt;
    // A missing file, unreadable JSON or a root without a shapeList array gives an empty path
    // rather than an error, so the icon then simply has no stroke.
    if (!data) return path;
    const auto root = TQJSONObjectFromData(std::span<const std::uint8_t>(*data));
    if (!root) return path;
    const auto* shapes = (*root)["shapeList"].asArray();
    if (!shapes) return path;
    auto manager = SPXShapeManager::sharedInstance();
    for (const auto& shape : *shapes) {
        if (const auto* elements = shape["pathList"].asArray()) {
            // Elements of all shapes are added to the one path in file order, so several shapes
            // still make a single sample stroke.
            for (const auto& element : *elements) manager->addPath_fromDic(path, element);
        }
    }
    return path;
}

std::shared_ptr<platform::graphics::Image> SPXStaticBrushDrawMenuView::createBrushIconImage() {
    if (!brushDrawingCanvas_) return nullptr;
    const auto name = brushDrawingCanvas_->getBrushClass();
    if (!name) return nullptr;
    if (*name == "SPXRollerStampBrush") {
        // A roller stamp has no sample stroke; its icon is that of the first brush in the history.
        // An empty history gives no icon.
        const auto styles = SPXPostBrushHistory::sharedHistory()->styleList();
        if (styles.empty()) return nullptr;
        auto brush = styles.front();
        std::string icon = brush->iconImageName();
        // Two particular icons are exchanged for a white or black variant under skin types 0 and
        // 3. The name is searched for anywhere in the string, so a leading folder does not matter.
        if (SPXSkinManager::skinType() == 0 && icon.find("roll_02_02_h.png") != std::string::npos)
            return SPXSkinManager::classicImageWithName(std::string("brush/list/roll_02/roll_02_02_h_white"));
        if (SPXSkinManager::skinType() == 3 && icon.find("roll_04_10_h.png") != std::string::npos)
            return SPXSkinManager::classicImageWithName(std::string("brush/list/roll_04/roll_04_10_h_black"));
        const std::string legacy = "snaporacore.bundle/images/";
        // True only when the name starts with the prefix. "snaporacore.bundle/images/a.png"
        // becomes "classic.bundle/a.png", and the result is written back to the brush object, so
        // the next request on that object finds the new name and skips this step.
        if (icon.rfind(legacy, 0) == 0) {
            icon = "classic.bundle/" + icon.substr(legacy.size());
            brush->setIconImageName(icon);
        }
        return UIImageSPXAdditions::imageWithRetinaNamedForCamera(icon);
    }
    const auto sample = createBrushPath();
    auto stroke = SPXBrushClass::make(*name);
    if (!stroke) return nullptr;
    stroke->setIsFillStroke(false);
    stroke->setBrushTypeIndex(brushDrawingCanvas_->currentBrushIndex());
    stroke->setBrushDrawingTypeIndex(brushDrawingCanvas_->currentBrushDrawTypeIndex());
    stroke->setBrushIndex(brushDrawingCanvas_->currentBrushIndex());
    // The icon uses size entry 4 whatever size the user has chosen, so changing the size does not
    // call for a new icon.
    stroke->setSizeTypeIndex(4);
    stroke->setWidth(4);
    stroke->setLineCapStyle(platform::graphics::LineCap::Round);
    stroke->setLineJoinStyle(platform::graphics::LineJoin::Round);
    // Appended rather than set: setPath would also replace the round cap and join chosen just
    // above with those of the sample.
    stroke->appendPath(sample);
    const Rect square{0, 0, 147, 147};
    auto container = platform::ui::Layer::layer();
    container->setFrame(square);
    // Makes a 147 point square layer holding one stroke. The contents scale follows the screen, so
    // at scale 2 the stroke is drawn on 294 by 294 pixels and stays sharp.
    auto sampleLayer = [&](const SPXSplinePath& path) {
        auto layer = SPXBrushLayer::layer();
        layer->initializeVariables();
        layer->setFrame(square);
        layer->setContentsScale(platform::graphics::mainScreenScale());
        layer->drawNewPath(path);
        return layer;
    };
    // The outline is a member because closing the colour panel puts it behind the new icon. It is
    // dropped first so that the outline of an earlier brush cannot end up behind this one.
    bgBrushLayer_.reset();
    const auto background = SPXSkinManager::colorFromColorKey(30);
    // Where a style compares by isSimilarColor_otherColor, two close channels are enough: on a
    // background of 1, 1, 1 a brush of 0.98, 0.97, 0.5 counts as similar, since red and green
    // differ by less than 0.04.
    if (background && stroke->isSimilarColor(*background)) {
        // An outline under a brush that would vanish on the bar.
        SPXDoubleBrush outline;
        outline.setIsFillStroke(false);
        outline.setSizeTypeIndex(4);
        outline.setWidth(4);
        // With a clear inner colour the outline layer contributes only its outer colour; the brush
        // itself comes from the layer added after it.
        outline.setInnerColor(platform::graphics::Color::clear());
        outline.setOuterColor(SPXSkinManager::colorFromColorKey(57).value_or(platform::graphics::Color::black()));
        outline.setLineCapStyle(platform::graphics::LineCap::Round);
        outline.setLineJoinStyle(platform::graphics::LineJoin::Round);
        outline.appendPath(sample);
        // The layer copies the outline with its colours (its source colours).
        auto layer = SPXBrushLayer::layer();
        layer->initializeVariables();
        layer->setFrame(square);
        layer->setContentsScale(platform::graphics::mainScreenScale());
        layer->drawNewPath(outline);
        bgBrushLayer_ = layer;
        container->addSublayer(layer);
    }
    // Sublayers are drawn in the order they were added, so the brush lies over the outline.
    container->addSublayer(sampleLayer(*stroke));
    return UIImageSPXAdditions::thumbnailImageFromLayer(container);
}

// ---- Current brush and sizes ----

void SPXStaticBrushDrawMenuView::applyFillToCanvas() {
    if (!brushDrawingCanvas_) return;
    // A disabled fill wins over the user's fill flag but does not alter it here: flag on and fill
    // disabled pushes false, and the flag counts again for the next brush that allows filling.
    brushDrawingCanvas_->setIsFillStroke(brushSizeMenuView_->isDisableFill() ? false : brushSizeMenuView_->isBrushFill());
}

// Makes the stored brush current again. After erase mode the canvas still has the eraser's brush
// id, width and fill setting, so brush, width and fill are pushed together before the edit mode
// changes.
void SPXStaticBrushDrawMenuView::handleDidTapBrush() {
    brushSizeMenuView_->setSelectedBrushSize(selectedBrushSize_);
    if (brushDrawingCanvas_) {
        brushDrawingCanvas_->selectCurrentBrush(selectedBrushIndex_);
        brushDrawingCanvas_->setBrushWidth(selectedBrushSize_);
    }
    applyFillToCanvas();
    setEditMode(SPXEditToolModeBrush);
}

// The index is a position from 0 to 6 in a brush's width table, not a width in points. It is
// stored as well as pushed, because erasing overwrites the canvas width and handleDidTapBrush
// needs the value to restore it.
void SPXStaticBrushDrawMenuView::selectBrushSize(int index) {
    selectedBrushSize_ = index;
    brushSizeMenuView_->setSelectedBrushSize(index);
    if (brushDrawingCanvas_) brushDrawingCanvas_->setBrushWidth(index);
    applyFillToCanvas();
}

void SPXStaticBrushDrawMenuView::selectEraserSize(int index) {
    selectedEraserSize_ = index;
    eraserSizeMenuView_->setSelectedEraserSize(index);
    if (brushDrawingCanvas_) {
        brushDrawingCanvas_->setBrushWidth(index);
        // The eraser strokes without filling. The size menu still holds the user's fill choice,
        // and handleDidTapBrush pushes it back when erase mode ends.
        brushDrawingCanvas_->setIsFillStroke(false);
    }
    if (auto delegate = brushDelegate_.lock()) delegate->handleDidTapEraseSize(index);
}

void SPXStaticBrushDrawMenuView::initBlackColorBrush() {
    // Stored first, because handleDidTapBrush passes this id to the canvas and the icon is then
    // made from what the canvas reports.
    selectedBrushIndex_ = 1011;
    handleDidTapBrush();
    setBrushIconImage(createBrushIconImage());
    showBrushSizeMenuView_animated_keepEraserMode(true, false, true);
}

void SPXStaticBrushDrawMenuView::setBrushColorStyle(bool black) {
    // Both ids go the same way as a pick, through handleDidTapBrush and then the icon, but the
    // history is not touched and no menu is opened.
    selectedBrushIndex_ = black ? 1011 : 1000;
    handleDidTapBrush();
    setBrushIconImage(createBrushIconImage());
}

// ---- Menus ----

void SPXStaticBrushDrawMenuView::placeMenu(View& menu, bool show, bool keep) {
    // Three states, with show taking precedence over keep. On a screen 568 points high an open
    // menu spans y 325 to 408, a folded one 374 to 408, and a closed one has no height at 455.
    // Open and folded share the lower edge at H - 160, so folding moves only the top edge. Folding
    // leaves alpha alone, so a menu has to have been opened before its folded strip can be seen.
    const float W = portraitWidth();
    const float H = screenHeight();
    if (show) {
        menu.setFrame({0, H - 243, W, 83});
        menu.setAlpha(1);
    } else if (keep) {
        menu.setFrame({0, H - 194, W, 34});
    } else {
        menu.setFrame({0, H - 113, W, 0});
        menu.setAlpha(0);
    }
}

// With show the menu opens; without show, keep chooses between folding it to a strip (true) and
// closing and hiding it (false). The flags are set at once, while frame and visibility follow with
// the animation.
void SPXStaticBrushDrawMenuView::showBrushSizeMenuView_animated_keepEraserMode(bool show, bool animated, bool keep) {
    auto menu = brushSizeMenuView_;
    // Needed in every case, closing included, because a frame change on a hidden view could not be
    // seen; the completion hides a closed menu again.
    menu->setHidden(false);
    if (auto host = menu->superview()) host->bringSubviewToFront(menu);
    auto delegate = brushDelegate_.lock();
    if (show && delegate) delegate->handleWillMenuViewOpen(SPXBrushSubmenuSize);
    // Folding reports nothing: for the delegate a folded menu has not been closed.
    if (!show && !keep && delegate) delegate->handleDidMenuViewClose(SPXBrushSubmenuSize);
    if (show) {
        SPXSkinManager::setEditBrushSizeMenuButtonCloseFold(menu->menuCloseButton());
    } else {
        SPXSkinManager::setEditBrushSizeMenuButtonCloseUnFold(menu->menuCloseButton());
    }
    // Also true once the menu is closed, so the flag means something only while the menu is not
    // hidden; checkMenuAtPoint tests that first.
    isBrushSizeMenuFolded_ = !show;
    std::weak_ptr<SPXStaticBrushDrawMenuView> weakBar =
        std::static_pointer_cast<SPXStaticBrushDrawMenuView>(shared_from_this());
    auto change = [weakBar, show, keep] {
        if (auto bar = weakBar.lock()) bar->placeMenu(*bar->brushSizeMenuView_, show, keep);
    };
    auto done = [weakBar, show, keep](bool) {
        // Hiding waits for the completion, as the closing movement would otherwise be invisible.
        // The weak pointer covers a bar released during the animation.
        if (auto bar = weakBar.lock(); bar && !show && !keep) bar->brushSizeMenuView_->setHidden(true);
    };
    if (animated) {
        View::animateWithDuration_delay_options_animations_completion(0.3, 0, kViewAnimationOptionShowHideTransitionViews,
                                                                      change, done);
    } else {
        // Without animation both blocks run before the call returns, so hideSubmenu and
        // showSubmenu leave the final state behind at once.
        change();
        done(true);
    }
}

// Opening or unfolding enters erase mode, folding keeps it, and only closing, with show and keep
// both false, ends it. The eraser therefore stays the canvas's brush while its menu is folded.
void SPXStaticBrushDrawMenuView::showBrushEraserMenuView_animated_keepEraserMode(bool show, bool animated, bool keep) {
    auto menu = eraserSizeMenuView_;
    menu->setHidden(false);
    if (auto host = menu->superview()) host->bringSubviewToFront(menu);
    auto delegate = brushDelegate_.lock();
    const bool closing = !show && !keep;
    if (show) {
        // Erase mode starts.
        updateManualButtonStatus(false);
        if (brushDrawingCanvas_) brushDrawingCanvas_->selectCurrentBrush(kEraserBrushId);
        menu->setSelectedEraserSize(selectedEraserSize_);
        if (brushDrawingCanvas_) brushDrawingCanvas_->setBrushWidth(selectedEraserSize_);
        // The colour panel belongs to the drawing brush, so its button stays off during erase mode
        // and comes back in the completion of a close.
        manualButton_->setEnabled(false);
        if (delegate) delegate->handleWillMenuViewOpen(SPXBrushSubmenuEraser);
        // Beyond the width already set, this turns filling off on the canvas and tells the
        // delegate the size. It needs the eraser brush to be selected, which is done above.
        selectEraserSize(selectedEraserSize_);
        updateEraserButtonStatus(true);
        SPXSkinManager::setEditBrushSizeMenuButtonCloseFold(menu->menuCloseButton());
    } else {
        SPXSkinManager::setEditBrushSizeMenuButtonCloseUnFold(menu->menuCloseButton());
    }
    if (closing) {
        // Erase mode ends: the selected brush is current again.
        handleDidTapBrush();
        if (delegate) delegate->handleDidMenuViewClose(SPXBrushSubmenuEraser);
    }
    isEraserSizeMenuFolded_ = !show;
    std::weak_ptr<SPXStaticBrushDrawMenuView> weakBar =
        std::static_pointer_cast<SPXStaticBrushDrawMenuView>(shared_from_this());
    auto change = [weakBar, show, keep, closing] {
        auto bar = weakBar.lock();
        if (!bar) return;
        bar->placeMenu(*bar->eraserSizeMenuView_, show, keep);
        // Folding leaves the eraser button marked, because erase mode is still on; only a close
        // clears the mark.
        if (closing) bar->updateEraserButtonStatus(false);
    };
    auto done = [weakBar, closing](bool) {
        auto bar = weakBar.lock();
        if (!bar || !closing) return;
        bar->eraserSizeMenuView_->setHidden(true);
        bar->manualButton_->setEnabled(true);
    };
    if (animated) {
        View::animateWithDuration_delay_options_animations_completion(0.3, 0, kViewAnimationOptionShowHideTransitionViews,
                                                                      change, done);
    } else {
        change();
        done(true);
    }
}

// False for a folded menu too, which makes this the controller's test for erase mode.
bool SPXStaticBrushDrawMenuView::isEraserSizeMenuViewHidden() const { return eraserSizeMenuView_->isHidden(); }

void SPXStaticBrushDrawMenuView::handleEditMenuChagned() {
    const float W = portraitWidth();
    auto tab = brushSizeMenuView_->menuCloseButton()->frame();
    // Both tabs return to the right edge, at x 257 on a screen 320 points wide, undoing a move to
    // the left by checkMenuAtPoint. One frame serves both menus, so they stay in step.
    tab.origin.x = W - 63;
    brushSizeMenuView_->menuCloseButton()->setFrame(tab);
    eraserSizeMenuView_->menuCloseButton()->setFrame(tab);
    // The image must match the side of the tab: false goes with the right edge, true with the
    // left.
    brushSizeMenuView_->setMenuBarImage(false);
    eraserSizeMenuView_->setMenuBarImage(false);
}

void SPXStaticBrushDrawMenuView::animateButtonForNewMark(bool show) {
    // A running blink is taken off before the new state is applied, so repeated calls start from
    // the same point.
    UIViewTTCategory::removeBlinkAnimation(styleButton_.get());
    UIViewTTCategory::blinkAnimation(styleButton_.get(), show);
}

bool SPXStaticBrushDrawMenuView::isAnimatingForNewMark() const {
    return UIViewTTCategory::hasBlinkAnimation(styleButton_.get());
}

// Keeps the menus out of the finger's way during a stroke: an open menu folds when the point comes
// near, and a folded one slides its tab to the other side. The point arrives in canvas coordinates
// and is converted to the host view for the menu's frame, or to the menu for the tab, whose frame
// is relative to the menu.
void SPXStaticBrushDrawMenuView::checkMenuAtPoint(Point point) {
    auto host = hostView();
    if (!host || !brushDrawingCanvas_) return;
    const Point p = brushDrawingCanvas_->convertPoint_toView(point, host.get());
    View* menu = nullptr;
    bool folded = false;
    bool isSizeMenu = false;
    // The size menu is tested first and wins if both should be visible.
    if (!brushSizeMenuView_->isHidden()) {
        menu = brushSizeMenuView_.get();
        folded = isBrushSizeMenuFolded_;
        isSizeMenu = true;
    } else if (!eraserSizeMenuView_->isHidden()) {
        menu = eraserSizeMenuView_.get();
        folded = isEraserSizeMenuFolded_;
    }
    if (!menu) return;
    // Widens a frame by 5 points at the left and right and by 20 above and below, so the menu
    // reacts before the finger reaches it. An open menu from y 325 to 408 is hit from 305 to 428.
    auto grown = [](Rect r) { return Rect{r.origin.x - 5, r.origin.y - 20, r.size.width + 10, r.size.height + 40}; };
    if (!folded) {
        if (!grown(menu->frame()).contains(p)) return;
        // Folded, not closed: closing the eraser menu would make the drawing brush current in the
        // middle of an eraser stroke.
        if (isSizeMenu) {
            showBrushSizeMenuView_animated_keepEraserMode(false, true, true);
        } else {
            showBrushEraserMenuView_animated_keepEraserMode(false, true, true);
        }
        return;
    }
    const Point inMenu = brushDrawingCanvas_->convertPoint_toView(point, menu);
    const Button& tabButton = isSizeMenu ? *brushSizeMenuView_->menuCloseButton() : *eraserSizeMenuView_->menuCloseButton();
    Rect tab = tabButton.frame();
    if (!grown(tab).contains(inMenu)) return;
    // A tab has two places, x 0 at the left and W - 63 at the right, so any x other than 0 means
    // it goes left. At a width of 320 it alternates between 257 and 0.
    const bool toLeft = tab.origin.x != 0;
    tab.origin.x = toLeft ? 0 : portraitWidth() - 63;
    std::weak_ptr<SPXStaticBrushDrawMenuView> weakBar =
        std::static_pointer_cast<SPXStaticBrushDrawMenuView>(shared_from_this());
    // Both menus change sides together, so the tab is where the user left it after a switch
    // between drawing and erasing. The image changes at once, the frame over 0.3 seconds.
    brushSizeMenuView_->setMenuBarImage(toLeft);
    eraserSizeMenuView_->setMenuBarImage(toLeft);
    View::animateWithDuration_animations(0.3, [weakBar, tab] {
        if (auto bar = weakBar.lock()) {
            bar->brushSizeMenuView_->menuCloseButton()->setFrame(tab);
            bar->eraserSizeMenuView_->menuCloseButton()->setFrame(tab);
        }
    });
}

// More than a query: it records which menu is open for hideSubmenu and showSubmenu. Call it once
// before hiding; a second call after hideSubmenu finds nothing open and clears the record, and
// showSubmenu then opens nothing.
bool SPXStaticBrushDrawMenuView::isSubmenuShown() {
    if (!isDetailMenuViewShow_ && brushSizeMenuView_->isHidden() && eraserSizeMenuView_->isHidden()) {
        wasBrushSizeMenuShown_ = wasBrushDetailMenuShown_ = wasEraserSizeMenuShown_ = false;
        return false;
    }
    // At most one flag becomes true, with the eraser menu before the colour panel and the panel
    // before the size menu. With the eraser menu visible, the other two are false whatever their
    // state.
    wasEraserSizeMenuShown_ = !eraserSizeMenuView_->isHidden();
    wasBrushDetailMenuShown_ = !wasEraserSizeMenuShown_ && isDetailMenuViewShow_;
    wasBrushSizeMenuShown_ = !wasEraserSizeMenuShown_ && !wasBrushDetailMenuShown_;
    return true;
}

void SPXStaticBrushDrawMenuView::hideSubmenu() {
    // Closes without animation, so the menus are gone when the call returns. The flags are left as
    // they are, because showSubmenu needs them on return to the tool.
    if (wasBrushSizeMenuShown_) showBrushSizeMenuView_animated_keepEraserMode(false, false, false);
    // The colour panel closes with the tool; drawing is on again for the return.
    if (wasBrushDetailMenuShown_ && isDetailMenuViewShow_) showBrushDetailMenuView_animated(false, false);
    if (wasEraserSizeMenuShown_) showBrushEraserMenuView_animated_keepEraserMode(false, false, false);
}

void SPXStaticBrushDrawMenuView::showSubmenu() {
    if (wasBrushSizeMenuShown_) showBrushSizeMenuView_animated_keepEraserMode(true, false, true);
    if (wasBrushDetailMenuShown_ && !isDetailMenuViewShow_) showBrushDetailMenuView_animated(true, false);
    if (wasEraserSizeMenuShown_) {
        // Opening the eraser menu does not set the edit mode itself, so it is set here, as
        // brushDrawMenuViewDidTapErase does for a tap.
        setEditMode(SPXEditToolModeBrushClosed);
        showBrushEraserMenuView_animated_keepEraserMode(true, false, true);
    }
}

std::shared_ptr<View> SPXStaticBrushDrawMenuView::hitTest_withEvent(Point point, Event* event) {
    auto hit = View::hitTest_withEvent(point, event);
    // A touch that hits no button belongs to the views below, so the bar never takes it for
    // itself.
    return hit.get() == this ? nullptr : hit;
}

// ---- Buttons ----

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapStyle(Button* sender) {
    // brushDrawMenuViewDidTapErase calls this with a null sender to leave erase mode; that is not
    // a tap on the style button and is not counted as one.
    if (sender) TapsyTracker::didClickWithAreaId_action("cmr_drm", "stylebutton");
    // While the colour panel or the eraser menu is open, the button leads back to the brush and
    // its size menu. The picker opens only when neither is shown, so changing brush from there
    // takes a second tap.
    if (isDetailMenuViewShow_) {
        showBrushDetailMenuView_animated(false, true);
        showBrushSizeMenuView_animated_keepEraserMode(true, true, true);
        return;
    }
    if (!eraserSizeMenuView_->isHidden()) {
        showBrushEraserMenuView_animated_keepEraserMode(false, true, false);
        showBrushSizeMenuView_animated_keepEraserMode(true, true, true);
        return;
    }
    // The picker, reopened where the last visit ended.
    auto picker = std::make_shared<SPXPostBrushTableViewController>(tableState_);
    picker->setDelegate(std::static_pointer_cast<SPXPostBrushTableViewControllerDelegate>(
        std::static_pointer_cast<SPXStaticBrushDrawMenuView>(shared_from_this())));
    auto navigation = SPXBaseNavigationController::initWithRootViewController(picker);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    auto context = editContext_.lock();
    if (auto controller = context ? context->viewController() : nullptr)
        controller->presentViewController_animated_completion(navigation, true);
}

void SPXStaticBrushDrawMenuView::postBrushTableViewController_didFinishWithTableState(SPXPostBrushTableViewController&,
                                                                                      const SPXBrushTableState& state) {
    // Handed to the next picker, since a new one is made for each visit and has no memory of its
    // own.
    tableState_ = state;
}

void SPXStaticBrushDrawMenuView::postBrushTableViewController_didFinishWithBrush(SPXPostBrushTableViewController&,
                                                                                 const std::shared_ptr<SPXCamBrush>& brush) {
    auto delegate = brushDelegate_.lock();
    if (delegate) delegate->handleDidUpdateNewMark();
    auto context = editContext_.lock();
    if (auto controller = context ? context->viewController() : nullptr) controller->dismissViewControllerAnimated_completion(true);
    // The steps above are also for a visit without a pick: the new mark is checked again and the
    // picker is dismissed, while brush, colours and adjustment stay as they were.
    if (!brush) return;
    // Comes before the icon is made, because a roller stamp's icon is read from the first history
    // entry.
    SPXPostBrushHistory::sharedHistory()->addBrush(brush);
    selectedBrushIndex_ = brush->brushID();
    // A newly picked brush starts with its own colours.
    if (brushDrawingCanvas_) {
        brushDrawingCanvas_->setBrushStrokeColors({});
        brushDrawingCanvas_->setBrushStrokeImages({});
    }
    // ... and no adjustment.
    if (previousBHST_) {
        // With no kept adjustment, the next opening of the colour panel starts from the panel's
        // own values and the transparency of the new brush.
        previousBHST_.reset();
        if (brushDrawingCanvas_) brushDrawingCanvas_->setPathBlendBHST(platform::foundation::Value());
    }
    handleDidTapBrush();
    setBrushIconImage(createBrushIconImage());
    // Asked after handleDidTapBrush, so the draw type is that of the new brush and not of the one
    // before.
    const bool roller = brushDrawingCanvas_ && brushDrawingCanvas_->currentBrushDrawTypeIndex() == 15;
    if (roller && SPXUtility::isOSVersionOver7_0Under7_0_3()) prepareRollerStampBrushColours();
    brushSizeMenuView_->setIsDisableFill(roller);
    // Pushed a second time because handleDidTapBrush ran while the size menu still had the former
    // brush's disabled state. Going from a normal brush with fill on to a roller stamp, the first
    // push gives true and this one false.
    applyFillToCanvas();
    if (delegate) delegate->handleDidTapBrush(brush);
}

void SPXStaticBrushDrawMenuView::brushMenuViewDidTapManual(Button*) {
    if (isDetailMenuViewShow_) return;
    updateEraserButtonStatus(false);
    // The preview is made from the canvas's current brush, so the drawing brush has to be selected
    // before the panel is built.
    if (brushDrawingCanvas_) brushDrawingCanvas_->selectCurrentBrush(selectedBrushIndex_);
    brushSizeMenuView_->setSelectedBrushSize(selectedBrushSize_);
    if (brushDrawingCanvas_) brushDrawingCanvas_->setBrushWidth(selectedBrushSize_);
    if (!brushSizeMenuView_->isHidden()) showBrushSizeMenuView_animated_keepEraserMode(false, false, false);
    // Has to precede the panel: closing the eraser menu sets the brush edit mode, which would
    // otherwise replace the panel's own mode.
    if (!eraserSizeMenuView_->isHidden()) showBrushEraserMenuView_animated_keepEraserMode(false, false, false);
    showBrushDetailMenuView_animated(true, true);
    // The Detail button takes no touches until the panel has closed.
    manualButton_->setUserInteractionEnabled(false);
}

// ---- Colour panel ----

void SPXStaticBrushDrawMenuView::redrawSample() {
    if (!brushSampleLayer_ || !previewStroke_) return;
    brushSampleLayer_->initializeVariables();
    // A roller stamp's preview has no path; rollerStampBrushImageView_ shows it instead.
    if (!isRollerStampBrush_) brushSampleLayer_->drawNewPath(*previewStroke_);
    brushSampleLayer_->setNeedsDisplay();
}

// On systems 7.0 to 7.0.2 a roller's images are never used unadjusted: right after the pick the
// colour panel is prepared, hidden, and its adjustment of the (reset) sliders goes to the canvas.
void SPXStaticBrushDrawMenuView::prepareRollerStampBrushColours() {
    initBrushDetailMenuView();
    if (!brushDetailMenuView_) return;
    if (rollerStampBrushImageView_) brushDetailMenuView_->setRollerStampBrushImage(rollerStampBrushImageView_->image());
    const auto images = previewStroke_ ? previewStroke_->getBrushSourceImages() : decltype(previewStroke_->getBrushSourceImages()){};
    std::vector<std::shared_ptr<platform::graphics::Image>> sourceImages;
    // The panel's interface takes pointers to non-const images. The cast only changes the pointer
    // type; no pixels are copied.
    for (const auto& image : images) sourceImages.push_back(std::const_pointer_cast<platform::graphics::Image>(image));
    brushDetailMenuView_->setBrushSourceImages(sourceImages);
    brushDetailMenuView_->applyBHST();
    if (brushDrawingCanvas_ && previewStroke_) brushDrawingCanvas_->setBrushStrokeImages(images);
}

void SPXStaticBrushDrawMenuView::initBrushDetailMenuView() {
    // A panel prepared earlier and never opened is replaced, not left behind in the view.
    if (brushDetailMenuView_) brushDetailMenuView_->removeFromSuperview();
    if (brushSampleImageView_) brushSampleImageView_->removeFromSuperview();
    auto host = hostView();
    const float W = portraitWidth();
    const float H = screenHeight();
    auto self = std::static_pointer_cast<SPXStaticBrushDrawMenuView>(shared_from_this());
    brushDetailMenuView_ = SPXBrushDetailMenuView::create({0, H - 20, W, 140});
    brushDetailMenuView_->setAlpha(0);
    brushDetailMenuView_->setTag(50);
    brushDetailMenuView_->setDelegate(std::static_pointer_cast<SPXBrushDetailMenuViewDelegate>(self));
    if (host) host->addSubview(brushDetailMenuView_);
    // Told straight after the panel is added, as a new subview lies above the earlier ones; the
    // controller answers by bringing the editor's menu to the front.
    if (auto delegate = brushDelegate_.lock()) delegate->handleBrushDetailMenuViewInitialize();
    brushSampleImageView_ = std::make_shared<platform::ui::ImageView>(Rect{(W - 147) / 2, (H - 120) / 2, 147, 147});
    if (auto plate = SPXSkinManager::classicImageWithName(std::string("stamp_bg_brush_preview.png")))
        brushSampleImageView_->setImage(plate->resizableImageWithCapInsets({11, 11, 11, 11}));
    // Panel and sample start invisible. showBrushDetailMenuView_animated brings them in, while
    // prepareRollerStampBrushColours uses them without showing them.
    brushSampleImageView_->setAlpha(0);
    if (host) host->addSubview(brushSampleImageView_);
    brushSampleLayer_ = SPXBrushLayer::layer();
    brushSampleLayer_->initializeVariables();
    brushSampleLayer_->setFrame({0, 0, 147, 147});
    brushSampleLayer_->setContentsScale(platform::graphics::mainScreenScale());
    // The preview starts from the brush's own colours; the kept adjustment is applied on top.
    previewStroke_ = brushDrawingCanvas_ ? brushDrawingCanvas_->getNewBrushPath() : nullptr;
    isRollerStampBrush_ = false;
    if (previewStroke_) {
        previewStroke_->setIsFillStroke(false);
        // The same fixed size as in createBrushIconImage, because the icon is taken from this
        // sample when the panel closes.
        previewStroke_->setSizeTypeIndex(4);
        previewStroke_->setWidth(4);
        if (previewStroke_->className() == "SPXRollerStampBrush") {
            isRollerStampBrush_ = true;
            rollerStampBrushImageView_ = std::make_shared<platform::ui::ImageView>(Rect{0, 0, 147, 147});
            const auto styles = SPXPostBrushHistory::sharedHistory()->styleList();
            if (!styles.empty())
                rollerStampBrushImageView_->setImage(UIImageSPXAdditions::imageWithRetinaNamedForCamera(styles.front()->iconImageName()));
            rollerStampBrushImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
            brushSampleImageView_->addSubview(rollerStampBrushImageView_);
        } else {
            previewStroke_->appendPath(createBrushPath());
            previewStroke_->setLineCapStyle(platform::graphics::LineCap::Round);
            previewStroke_->setLineJoinStyle(platform::graphics::LineJoin::Round);
        }
    }
    redrawSample();
    brushSampleImageView_->layer()->addSublayer(brushSampleLayer_);
}

// Opening builds the panel, stops drawing and loads the brush's colours and images with the kept
// adjustment. Closing hands the result to the canvas in its completion block, then releases the
// views and gives the buttons back.
void SPXStaticBrushDrawMenuView::showBrushDetailMenuView_animated(bool show, bool animated) {
    const float W = portraitWidth();
    const float H = screenHeight();
    std::weak_ptr<SPXStaticBrushDrawMenuView> weak = std::static_pointer_cast<SPXStaticBrushDrawMenuView>(shared_from_this());
    if (show) {
        initBrushDetailMenuView();
        // Set at once on opening but cleared only when closing has finished, so during the closing
        // animation the button handlers still treat the panel as open.
        isDetailMenuViewShow_ = true;
        // Both states have to be read before the buttons are disabled below; closing restores
        // them, so an undo button that was off stays off.
        wasUndoButtonEnabled_ = undoButton_->isEnabled();
        wasAllClearButtonEnabled_ = allClearButton_->isEnabled();
        setEditMode(8);  // the colour panel: no drawing
        if (brushDrawingCanvas_) brushDrawingCanvas_->setUserInteractionEnabled(false);
        eraserButton_->setEnabled(false);
        undoButton_->setEnabled(false);
        allClearButton_->setEnabled(false);
        if (auto delegate = brushDelegate_.lock()) delegate->handleWillMenuViewOpen(SPXBrushSubmenuDetail);
        updateManualButtonStatus(true);
        const auto colours = previewStroke_ ? previewStroke_->getBrushSourceColors() : std::vector<platform::graphics::Color>{};
        // Only the first opening after a pick starts from the panel's values; later ones use those
        // kept at the last closing. The transparency comes from the first colour alone, and an
        // opaque one leaves the panel's value.
        if (!previousBHST_) {
            previousBHST_ = brushDetailMenuView_->getCurrentBHST();
            if (!colours.empty() && colours.front().alpha() != 1)
                // Rounded: an alpha of 0.6 stored as a float must give 40, not 39.
                (*previousBHST_)["T"] = platform::foundation::Value(static_cast<int>(std::lround(100 - 100 * colours.front().alpha())));
        }
        // Order matters: previous values first, then the sources, then applyBHST. The preview is
        // new and carries the brush's own colours, so the adjustment is applied once and does not
        // build up from one opening to the next.
        brushDetailMenuView_->setPreviousBHST(*previousBHST_);
        const auto images = previewStroke_ ? previewStroke_->getBrushSourceImages() : std::vector<std::shared_ptr<const platform::graphics::Image>>{};
        std::vector<std::shared_ptr<platform::graphics::Image>> sourceImages;
        for (const auto& image : images) sourceImages.push_back(std::const_pointer_cast<platform::graphics::Image>(image));
        if (!colours.empty()) brushDetailMenuView_->setBrushSourceColors(colours);
        if (!sourceImages.empty()) {
            if (isRollerStampBrush_ && rollerStampBrushImageView_)
                brushDetailMenuView_->setRollerStampBrushImage(rollerStampBrushImageView_->image());
            brushDetailMenuView_->setBrushSourceImages(sourceImages);
        }
        // A brush with neither source colours nor source images has nothing to adjust.
        if (!colours.empty() || !sourceImages.empty()) brushDetailMenuView_->applyBHST();
        redrawSample();
        auto change = [weak, W, H] {
            auto bar = weak.lock();
            if (!bar || !bar->brushDetailMenuView_) return;
            // Slides up from H - 20: on a screen 568 points high from y 548 to 268, while the
            // sample goes from 224 to 60.5.
            bar->brushDetailMenuView_->setFrame({0, H - 300, W, 140});
            bar->brushDetailMenuView_->setAlpha(1);
            bar->brushSampleImageView_->setFrame({(W - 147) / 2, (H - 447) / 2, 147, 147});
            bar->brushSampleImageView_->setAlpha(1);
        };
        auto done = [weak](bool) {
            if (auto bar = weak.lock(); bar && bar->brushSampleImageView_) bar->brushSampleImageView_->setHidden(false);
        };
        if (animated) {
            View::animateWithDuration_delay_options_animations_completion(0.4, 0, kViewAnimationOptionShowHideTransitionViews, change, done);
        } else {
            change();
            done(true);
        }
        return;
    }
    // The edit mode changes at once, but the canvas takes touches again only in the completion,
    // when the adjusted colours are handed over.
    setEditMode(SPXEditToolModeBrush);
    auto change = [weak, W, H] {
        auto bar = weak.lock();
        if (!bar || !bar->brushDetailMenuView_) return;
        bar->brushDetailMenuView_->setFrame({0, H - 20, W, 0});
        bar->brushDetailMenuView_->setAlpha(0);
        auto frame = bar->brushSampleImageView_->frame();
        frame.origin.y = (H - 167) / 2;
        bar->brushSampleImageView_->setFrame(frame);
        bar->brushSampleImageView_->setAlpha(0);
    };
    auto done = [weak](bool) {
        auto bar = weak.lock();
        // If an earlier close has already released the panel, the completion of a second one ends
        // here.
        if (!bar || !bar->brushDetailMenuView_) return;
        bar->isDetailMenuViewShow_ = false;
        if (bar->brushDrawingCanvas_) bar->brushDrawingCanvas_->setUserInteractionEnabled(true);
        // The icon from the adjusted preview.
        if (bar->isRollerStampBrush_ && bar->rollerStampBrushImageView_) {
            bar->setBrushIconImage(UIImageSPXAdditions::thumbnailImageFromLayer_withBackgroundLayer(
                bar->rollerStampBrushImageView_->layer(), bar->bgBrushLayer_));
        } else if (bar->brushSampleLayer_) {
            if (bar->brushDrawingCanvas_ && bar->brushDrawingCanvas_->currentBrushDrawTypeIndex() == 14) bar->bgBrushLayer_.reset();
            bar->setBrushIconImage(UIImageSPXAdditions::thumbnailImageFromLayer_withBackgroundLayer(bar->brushSampleLayer_, bar->bgBrushLayer_));
        }
        bar->eraserButton_->setEnabled(true);
        bar->undoButton_->setEnabled(bar->wasUndoButtonEnabled_);
        bar->allClearButton_->setEnabled(bar->wasAllClearButtonEnabled_);
        if (auto delegate = bar->brushDelegate_.lock()) delegate->handleDidMenuViewClose(SPXBrushSubmenuDetail);
        // Read while the panel still exists; the next opening starts from these values, and the
        // canvas receives them just below.
        if (bar->previousBHST_) bar->previousBHST_ = bar->brushDetailMenuView_->getCurrentBHST();
        // Strokes drawn from now on look like the preview.
        if (bar->brushDrawingCanvas_ && bar->previewStroke_) {
            bar->brushDrawingCanvas_->setBrushStrokeColors(bar->previewStroke_->getBrushSourceColors());
            bar->brushDrawingCanvas_->setBrushStrokeImages(bar->previewStroke_->getBrushSourceImages());
            bar->brushDrawingCanvas_->setPathBlendBHST(bar->previousBHST_ ? platform::foundation::Value(*bar->previousBHST_)
                                                                           : platform::foundation::Value());
        }
        // The steps above read these views, so they are released last. The preview stroke and the
        // outline layer are kept.
        bar->brushDetailMenuView_->removeFromSuperview();
        bar->brushSampleImageView_->removeFromSuperview();
        bar->brushDetailMenuView_.reset();
        bar->brushSampleImageView_.reset();
        bar->rollerStampBrushImageView_.reset();
        bar->brushSampleLayer_.reset();
        bar->updateManualButtonStatus(false);
        // Gives back the touches that brushMenuViewDidTapManual took away on opening.
        bar->manualButton_->setUserInteractionEnabled(true);
    };
    if (animated) {
        View::animateWithDuration_delay_options_animations_completion(0.4, 0, kViewAnimationOptionShowHideTransitionViews, change, done);
    } else {
        change();
        done(true);
    }
}

void SPXStaticBrushDrawMenuView::closeBrushDetailMenuView() {
    showBrushDetailMenuView_animated(false, true);
    showBrushSizeMenuView_animated_keepEraserMode(true, true, true);
}

void SPXStaticBrushDrawMenuView::didUpdateBrushSourceColors(const std::vector<platform::graphics::Color>& colors) {
    // Only the preview changes while a slider moves; the canvas receives the colours when the
    // panel closes.
    if (previewStroke_) previewStroke_->setBrushSourceColors(colors);
    redrawSample();
}

void SPXStaticBrushDrawMenuView::didUpdateBrushSourceImages_withAlpha(
    const std::vector<std::shared_ptr<platform::graphics::Image>>& images, float alpha) {
    if (!previewStroke_) return;
    previewStroke_->setAlpha(alpha);
    previewStroke_->setBrushSourceImages({images.begin(), images.end()});
    redrawSample();
    // Images given through this call reach the canvas at once, unlike colours, which wait for the
    // panel to close.
    if (brushDrawingCanvas_) brushDrawingCanvas_->setBrushStrokeImages(previewStroke_->getBrushSourceImages());
}

void SPXStaticBrushDrawMenuView::didUpdateBrushSourceColors_withImages_withAlpha(
    const std::vector<platform::graphics::Color>& colors, const std::vector<std::shared_ptr<platform::graphics::Image>>& images,
    float alpha) {
    // Takes colours and images in one step, so the sample is redrawn once, with both already in
    // place; the canvas gets them on closing.
    if (!previewStroke_) return;
    previewStroke_->setAlpha(alpha);
    previewStroke_->setBrushSourceColors(colors);
    previewStroke_->setBrushSourceImages({images.begin(), images.end()});
    redrawSample();
}

void SPXStaticBrushDrawMenuView::didUpdateRollerStampBrushImage_withAlpha(const std::shared_ptr<platform::graphics::Image>& image,
                                                                          float alpha) {
    if (!rollerStampBrushImageView_) return;
    rollerStampBrushImageView_->setImage(image);
    // The value is a transparency in percent: 0 gives an opacity of 1, 40 gives 0.6 and 100 gives
    // 0.
    rollerStampBrushImageView_->setAlpha(std::fabs(alpha - 100) / 100);
}

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapErase(Button*) {
    // In erase mode, with the menu open or folded, a tap on the eraser button ends that mode and
    // returns to the size menu.
    if (!eraserSizeMenuView_->isHidden()) {
        brushDrawMenuViewDidTapStyle(nullptr);
        return;
    }
    TapsyTracker::didClickWithAreaId_action("cmr_drm", "eraserbutton");
    setEditMode(SPXEditToolModeBrushClosed);
    updateManualButtonStatus(false);
    if (brushDrawingCanvas_) brushDrawingCanvas_->selectCurrentBrush(kEraserBrushId);
    eraserSizeMenuView_->setSelectedEraserSize(selectedEraserSize_);
    if (brushDrawingCanvas_) brushDrawingCanvas_->setBrushWidth(selectedEraserSize_);
    // Closed without animation, since the eraser menu opens in the same place.
    showBrushSizeMenuView_animated_keepEraserMode(false, false, false);
    showBrushEraserMenuView_animated_keepEraserMode(true, true, true);
}

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapUndo(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_drm", "undobutton");
    // The bar changes nothing itself; the delegate decides between one step and restoring a
    // clear-all, and sets the buttons.
    if (auto delegate = brushDelegate_.lock()) delegate->handleDidTapUndo();
}

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapAllClear(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_drm", "clearallbutton");
    std::weak_ptr<SPXStaticBrushDrawMenuView> weak =
        std::static_pointer_cast<SPXStaticBrushDrawMenuView>(shared_from_this());
    auto alert = SPXCustomAlertView::initWithStyle(2);
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("Cancel"),
        [] { TapsyTracker::didClickWithAreaId_action("cmr_dmc", "cancel"); }, SPXLocalizedString("alert_clear_all"),
        [weak] {
            // Runs only after the user confirms. The bar may have gone while the alert was open;
            // the tap is then counted but nothing is cleared.
            TapsyTracker::didClickWithAreaId_action("cmr_dmc", "clearall");
            auto bar = weak.lock();
            if (auto delegate = bar ? bar->brushDelegate_.lock() : nullptr) delegate->handleDidTapClearAll();
        },
        true);
}

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapCloseButton(Button*) {
    setEditMode(SPXEditToolModeBrushClosed);
    if (brushDrawingCanvas_) brushDrawingCanvas_->selectCurrentBrush(kEraserBrushId);
    eraserSizeMenuView_->setSelectedEraserSize(selectedEraserSize_);
    if (brushDrawingCanvas_) brushDrawingCanvas_->setBrushWidth(selectedEraserSize_);
    // The folded flag serves as show, so the tab toggles: a folded menu opens and an open one
    // folds. With keep set neither way closes it, and erase mode goes on.
    showBrushEraserMenuView_animated_keepEraserMode(isEraserSizeMenuFolded_, true, true);
}

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapSizeMenuCloseButton(Button*) {
    // Toggles in the same way as the eraser tab; the canvas keeps its brush and width.
    showBrushSizeMenuView_animated_keepEraserMode(isBrushSizeMenuFolded_, true, true);
}

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapBrushFill(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_drm", "brushfill");
    brushSizeMenuView_->setIsBrushFill(!brushSizeMenuView_->isBrushFill());
    if (brushDrawingCanvas_) brushDrawingCanvas_->setIsFillStroke(brushSizeMenuView_->isBrushFill());
}

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapBrushSize(int index) {
    // Guards the seven-entry name table and keeps an index outside 0 to 6 from being stored as the
    // selected size.
    if (index < 0 || index > 6) return;
    TapsyTracker::didClickWithAreaId_action("cmr_drm", kBrushSizeActions[index]);
    selectBrushSize(index);
}

void SPXStaticBrushDrawMenuView::brushDrawMenuViewDidTapEraserSize(int index) {
    if (index < 0 || index > 6) return;
    TapsyTracker::didClickWithAreaId_action("cmr_drm", kEraserSizeActions[index]);
    // Kept apart from the brush size, so each mode returns to its own last size.
    selectEraserSize(index);
}
