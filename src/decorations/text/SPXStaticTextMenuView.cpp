/*
 * Turns taps on the text tool's buttons into changes on the sticker canvas. Text and Font each
 * present a page over the editor screen, and that page reports back through the delegate methods
 * near the end, where a stamp image is drawn and becomes a canvas layer. Color and Undo are handed
 * to the menu's delegate, while Delete works on the canvas directly or asks about clearing
 * everything. The edit context is held weakly and looked up on each use, so handlers have to cope
 * with a canvas, manager or screen that is gone.
 */
#include "decorations/text/SPXStaticTextMenuView.h"

#include <algorithm>

#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStickerLayer.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIViewTTCategory.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXCustomAlertView.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;

namespace {

// A colour from the hue, saturation, brightness and opacity a text layer keeps.
Color colorOfLayer(const platform::ui::Layer& layer, std::string_view hue, std::string_view saturation,
                   std::string_view brightness, std::string_view opacity) {
    return Color::hsb(A::floatValue(layer, hue), A::floatValue(layer, saturation), A::floatValue(layer, brightness),
                      A::floatValue(layer, opacity));
}

// Absent and empty text both give no URL, so the URL parser is not handed an empty string.
std::optional<platform::foundation::URL> urlOf(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return platform::foundation::URL::URLWithString(*text);
}

}  // namespace

// Construction takes two steps because init calls shared_from_this, which works only once a
// shared_ptr owns the object. A menu built directly through the constructor has none of the button
// actions below until init runs.
std::shared_ptr<SPXStaticTextMenuView> SPXStaticTextMenuView::create(const Rect& frame,
                                                                     const std::shared_ptr<SPXImageEditContext>& context) {
    auto menu = std::make_shared<SPXStaticTextMenuView>(frame, context);
    menu->init();
    return menu;
}

SPXStaticTextMenuView::SPXStaticTextMenuView(const Rect& frame, const std::shared_ptr<SPXImageEditContext>& context)
    : SPXTextMenuView(frame), editContext_(context) {}

SPXStaticTextMenuView::~SPXStaticTextMenuView() {
    if (textButton_) UIViewTTCategory::removeBlinkAnimation(textButton_.get());
}

void SPXStaticTextMenuView::init() {
    // The base init comes first because bind dereferences each button at once, so the buttons have
    // to exist by then.
    SPXTextMenuView::init();
    std::weak_ptr<SPXStaticTextMenuView> weak = std::static_pointer_cast<SPXStaticTextMenuView>(shared_from_this());
    setExclusiveTouch(true);
    // The actions capture the menu weakly: a strong capture would let a button keep alive the menu
    // that holds it. A tap arriving after the menu is gone does nothing.
    auto bind = [&](const ButtonPtr& button, const char* selector, std::function<void(SPXStaticTextMenuView&, Button*)> action) {
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector,
            [weak, action](platform::ui::Control& control, platform::ui::Event*) {
                if (auto menu = weak.lock()) action(*menu, dynamic_cast<Button*>(&control));
            },
            platform::ui::kControlEventTouchUpInside);
    };
    bind(textButton_, "textMenuViewDidTapText:", [](auto& m, Button*) { m.textMenuViewDidTapText(); });
    bind(colorButton_, "textMenuViewDidTapColor:", [](auto& m, Button* b) { m.textMenuViewDidTapColor(b); });
    // The two wrap buttons explain instead of act: a tap on them shows a tooltip pointing at the
    // button they belong to and opens neither the colour panel nor the font page.
    bind(colorButtonWrap_, "textMenuViewDidTapColorWrap:", [](auto& m, Button*) { m.textMenuViewDidTapColorWrap(); });
    bind(fontButton_, "textMenuViewDidTapFont:", [](auto& m, Button*) { m.textMenuViewDidTapFont(); });
    bind(fontButtonWrap_, "textMenuViewDidTapFontWrap:", [](auto& m, Button*) { m.textMenuViewDidTapFontWrap(); });
    bind(undoButton_, "textMenuViewDidTapUndo:", [](auto& m, Button*) { m.textMenuViewDidTapUndo(); });
    bind(trashButton_, "textMenuViewDidTapTrash:", [](auto& m, Button*) { m.textMenuViewDidTapTrash(); });
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>();
    // Holding Delete for 0.3 seconds leads straight to the clear-all question, without going
    // through the tap count that textMenuViewDidTapTrash keeps.
    press->setMinimumPressDuration(0.3);
    press->addTarget_action(weak, "textMenuViewDidTapTrashLongPress:", [weak](platform::ui::GestureRecognizer& recognizer) {
        if (auto menu = weak.lock()) menu->textMenuViewDidTapTrashLongPress(recognizer);
    });
    trashButton_->addGestureRecognizer(press);
}

// Gives null both when the context has gone and when its canvas is of another type, so callers
// need only one check. The manager lookup below follows the same rule.
std::shared_ptr<SPXStickerCanvas> SPXStaticTextMenuView::canvas() const {
    auto context = editContext_.lock();
    return context ? std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas) : nullptr;
}

std::shared_ptr<SPXStickerManager> SPXStaticTextMenuView::manager() const {
    auto context = editContext_.lock();
    return context ? std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager) : nullptr;
}

std::shared_ptr<platform::ui::ViewController> SPXStaticTextMenuView::editorScreen() const {
    auto context = editContext_.lock();
    return context ? context->viewController() : nullptr;
}

void SPXStaticTextMenuView::animateButtonForNewMark(bool show) {
    // The running blink is removed for either value of show, so repeated calls do not stack
    // animations on the button.
    UIViewTTCategory::removeBlinkAnimation(textButton_.get());
    UIViewTTCategory::blinkAnimation(textButton_.get(), show);
}

// Switches the text, font, undo and trash buttons together. The colour button is not in the list
// and keeps its own state. The change is queued on the main queue, so the buttons still have their
// old state when this returns, and the menu may be gone by the time the block runs.
void SPXStaticTextMenuView::handleColorButtonStatus(bool enabled) {
    std::weak_ptr<SPXStaticTextMenuView> weak = std::static_pointer_cast<SPXStaticTextMenuView>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->async([weak, enabled] {
        auto menu = weak.lock();
        if (!menu) return;
        for (const auto& button : {menu->textButton_, menu->fontButton_, menu->undoButton_, menu->trashButton_})
            button->setEnabled(enabled);
    });
}

// Wraps the page in its own navigation controller and presents it from the editor screen. Without
// a screen nothing happens, and the zoom is left alone too. The text input asks for the zoom reset
// with true, the font page with false.
void SPXStaticTextMenuView::present(const std::shared_ptr<platform::ui::ViewController>& root, bool resetZoom) {
    auto screen = editorScreen();
    if (!screen) return;
    auto navigation = SPXBaseNavigationController::initWithRootViewController(root);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    presented_ = root;
    screen->presentViewController_animated_completion(navigation, true, nullptr);
    auto context = editContext_.lock();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->resetZoomScale_animated(resetZoom, false);
}

void SPXStaticTextMenuView::dismissPresented() {
    // The dismissal is asked of the editor screen, the same controller that presented the page.
    if (auto screen = editorScreen()) screen->dismissViewControllerAnimated_completion(true);
    presented_.reset();
}

// ---- Buttons ----

void SPXStaticTextMenuView::textMenuViewDidTapText() {
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "textbutton");
    // Starts the count of Delete taps afresh. This also lifts the negative value that
    // textMenuViewDidTapTrash sets after its prompt, so the prompt can come up again.
    if (auto c = canvas()) c->setAllClearCount(0);
    auto input = SPXTextInputViewController::create();
    input->setDelegate(std::weak_ptr<SPXTextInputViewControllerDelegate>(
        std::static_pointer_cast<SPXStaticTextMenuView>(shared_from_this())));
    present(input, true);
}

void SPXStaticTextMenuView::textMenuViewDidTapColor(Button* sender) {
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "colorbutton");
    if (auto d = delegate_.lock()) d->handleColorButton(sender);
}

// Places the tooltip in the view two levels above this menu and does nothing when the menu is not
// that deep in a hierarchy. The point is the middle of the button's width, one unit above its top
// edge: a button at x 100, y 10 with width 40 gives (120, 9), which is then converted to the
// container's coordinates.
void SPXStaticTextMenuView::showTooltip(std::int32_t mode, const ButtonPtr& button) {
    auto parent = superview();
    auto container = parent ? parent->superview() : nullptr;
    if (!container || !button) return;
    const Rect f = button->frame();
    const Point point = convertPoint_toView(Point(f.origin.x + f.size.width / 2, f.origin.y - 1), container.get());
    SPXCommonTooltip::sharedObject()->presentModeType_sender_positionFromSender(mode, container, point);
}

void SPXStaticTextMenuView::textMenuViewDidTapColorWrap() { showTooltip(2, colorButton_); }

void SPXStaticTextMenuView::textMenuViewDidTapFontWrap() { showTooltip(3, fontButton_); }

void SPXStaticTextMenuView::textMenuViewDidTapFont() {
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "fontbutton");
    auto c = canvas();
    auto layer = c ? c->selectingLayer() : nullptr;
    auto picker = SPXPostTextTableViewController::create();
    picker->setDelegate(std::weak_ptr<SPXPostTextTableViewControllerDelegate>(
        std::static_pointer_cast<SPXStaticTextMenuView>(shared_from_this())));
    picker->setIsFontEditMode(true);
    // The selected layer's text is passed to the page as its text input. With no selection the
    // page still opens, but the font picked there is dropped, because
    // postTextTableViewController_fontId_fontURL needs a selected layer.
    if (layer) picker->setTextInput(A::stringValue(*layer, A::kFontText).value_or(std::string()));
    present(picker, false);
}

void SPXStaticTextMenuView::textMenuViewDidTapUndo() {
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "undobutton");
    if (auto d = delegate_.lock()) d->handleUndoButton();
}

void SPXStaticTextMenuView::textMenuViewDidTapTrash() {
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "deletebutton");
    auto c = canvas();
    // A tap is ignored while the canvas is being touched, so a layer is not removed in the middle
    // of a gesture. It does not count towards the prompt either.
    if (!c || c->isTouching()) return;
    auto context = editContext_.lock();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->bringCanvasViewToFront();
    // From 0, four taps delete one layer each and bring the count to 4. The fifth makes it 5 and,
    // with at least two layers, opens the prompt instead of deleting. With a single layer, the tap
    // deletes as usual.
    if (c->allClearCount() >= 0) c->setAllClearCount(c->allClearCount() + 1);
    if (c->allClearCount() >= 5 && c->layersCount() > 1) {
        // A negative count is not raised by the check above, so later taps simply delete until
        // something sets the count back to zero or more, as the Text button does.
        c->setAllClearCount(-18);
        showClearAllPrompt(true);
        return;
    }
    if (c->selectingLayer()) c->trashLayerWithNextSelection(true);
}

void SPXStaticTextMenuView::textMenuViewDidTapTrashLongPress(platform::ui::GestureRecognizer& recognizer) {
    // A long press reports several states as it goes on. Acting on Began alone gives one prompt
    // per press.
    if (recognizer.state() != platform::ui::GestureRecognizerState::Began) return;
    showClearAllPrompt(false);
}

void SPXStaticTextMenuView::showClearAllPrompt(bool) {
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "clearallbutton");
    auto c = canvas();
    if (c && c->isTouching()) return;
    std::weak_ptr<SPXStaticTextMenuView> weak = std::static_pointer_cast<SPXStaticTextMenuView>(shared_from_this());
    auto alert = SPXCustomAlertView::initWithStyle(2);
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("Cancel"),
        [weak] {
            TapsyTracker::didClickWithAreaId_action("cmr_tsc", "cancel");
            auto menu = weak.lock();
            // The canvas is looked up when the button is tapped, not when the alert opens, since
            // the editor may have closed in between.
            auto c = menu ? menu->canvas() : nullptr;
            // What led here was a press on Delete (a tap or a long press): the selected layer
            // still goes.
            if (c && c->selectingLayer()) c->trashLayerWithNextSelection(true);
        },
        SPXLocalizedString("alert_clear_all"),
        [weak] {
            auto menu = weak.lock();
            if (!menu) return;
            auto context = menu->editContext_.lock();
            if (auto editor = context ? context->editViewDelegate() : nullptr) editor->bringCanvasViewToFront();
            TapsyTracker::didClickWithAreaId_action("cmr_txt", "clearallbutton");
            if (auto c = menu->canvas()) c->trashAllLayers();
        },
        true);
}

// ---- Results ----

void SPXStaticTextMenuView::enterStickerEditing() {
    // Called first by both text input results, before their layer is made. A font change replaces
    // an existing layer and does not come through here.
    auto context = editContext_.lock();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->resetZoomScale_animated(false, false);
        editor->setEditMode(7);
    }
}

void SPXStaticTextMenuView::textInputViewControllerDidFinish_fontId_fontURL(
    const std::shared_ptr<SPXTextStampMaker>& maker, std::int64_t fontId, const std::optional<std::string>& fontURL) {
    enterStickerEditing();
    if (!maker) return;
    // The image is drawn before the history is touched, so text that draws nothing leaves no
    // history entry.
    auto image = maker->getStampedTextImage();
    if (!image) {
        platform::foundation::log("SPXStaticTextMenuView: the text drew nothing; no text layer made");
        dismissPresented();
        return;
    }
    // The name of the font actually in use wins over the name asked for; the latter is only the
    // fallback when the maker has no font.
    const std::string fontName = maker->font() ? maker->font()->fontName() : maker->fontName();
    auto history = SPXPostTextHistory::sharedHistory();
    auto stampId = history->addStampImage_fontText_fontName_fontId_fontURL_fontSize(
        image, maker->text().value_or(std::string()), fontName, fontId, fontURL, maker->fontSize());
    // The stamp is placed even when its thumbnail could not be written (it then has no history
    // id): what the user typed is never lost.
    if (!stampId) platform::foundation::log("SPXStaticTextMenuView: the text stamp is placed without a history entry");
    // An id of 0 stands for a stamp without a history entry.
    finishDelegateProcess_textView_fontURL_historyIndex(image, *maker, fontURL, stampId.value_or(0));
}

void SPXStaticTextMenuView::textInputViewControllerDidFinishWithHistory(std::int64_t stampId) {
    enterStickerEditing();
    auto history = SPXPostTextHistory::sharedHistory();
    history->updateStampHistory(stampId);
    auto meta = history->stampMetaInfo(stampId);
    if (!meta) return;
    const auto fontURL = (*meta)["FontURL"].isString() ? std::optional<std::string>((*meta)["FontURL"].stringValue())
                                                        : std::nullopt;
    // The font is loaded before the maker is built from its name; in the other order the maker
    // could be created while that font is still unavailable.
    if (fontURL) SPXFontManager::loadFontWithURL(urlOf(fontURL));
    float size = (*meta)["FontSize"].floatValue();
    // Sizes from 18 to 30 are kept, both ends included. A stored 0 or 48 becomes 24.
    if (size < 18 || size > 30) size = 24;
    auto maker = SPXTextStampMaker::getSPXTextStampMakerWithText_fontName_fontSize((*meta)["FontText"].stringValue(),
                                                                                 (*meta)["FontName"].stringValue(), size);
    finishDelegateProcess_textView_fontURL_historyIndex(maker->getStampedTextImage(), *maker, fontURL, stampId);
}

// Computes the layer's starting scale from the font size, then lowers it if the image would exceed
// the display size. With font size 30 and an extended font scale of 1 it starts at 0.6; with size
// 24, at 0.48. For a 1500 by 100 image of scale 2 on a 1200 by 1600 display, 1500 * 0.6 * 2 = 1800
// is too wide, so the result is 1200 / 1500 / 2 = 0.4.
float SPXStaticTextMenuView::getScaleWithImage_withTextView(const ImagePtr& image, const SPXTextStampMaker& maker) {
    if (!image) return 0;
    const auto display = SPXTextStampMaker::displayImageSize();
    const float w = image->size().width, h = image->size().height, k = image->scale();
    float s = (maker.fontSize() / 30) * (0.6f / maker.extendedFontScale());
    // Comparing the proportions picks the side that would overflow first, so limiting that side
    // makes the other fit as well. The checks for zero heights keep the divisions valid.
    if (h > 0 && display.height > 0 && w / h > display.width / display.height) {
        if (w * s * k > display.width) s = std::min(s, display.width / w / k);
    } else if (h * s * k > display.height && display.height > 0) {
        s = std::min(s, display.height / h / k);
    }
    return s;
}

// Shared last step for new text and for text chosen from the history: the canvas gets the stamp,
// then a layer at its centre, and the page closes. With no canvas or no image, only the page
// closes.
void SPXStaticTextMenuView::finishDelegateProcess_textView_fontURL_historyIndex(
    const ImagePtr& image, const SPXTextStampMaker& maker, const std::optional<std::string>& fontURL,
    std::int64_t historyIndex) {
    auto c = canvas();
    if (!c || !image) {
        dismissPresented();
        return;
    }
    c->updateWithTextStamp_textImage(historyIndex, image);
    const float scale = getScaleWithImage_withTextView(image, maker);
    const std::string fontName = maker.font() ? maker.font()->fontName() : maker.fontName();
    c->createNewLayerWithTextImage_text_fontName_fontURL_fontSize_atPoint_scale_animation_Emoji(
        image, maker.text(), fontName, fontURL, maker.fontSize(), c->center(), scale, false,
        maker.isContainEmojiCharacters());
    c->resetLayerName();
    // The delegate's Color handler runs with no sender here, so it must accept null. It comes
    // after the layer is created, so the new text is already on the canvas.
    if (auto d = delegate_.lock()) d->handleColorButton(nullptr);
    dismissPresented();
}

// Changes the font by replacement: a new image is drawn in the new font, the old layer is removed,
// and a new one takes over its place, colours and transform. Whatever is needed from the old layer
// has to be read before the removal.
void SPXStaticTextMenuView::postTextTableViewController_fontId_fontURL(const std::string& fontName, std::int64_t,
                                                                      const std::optional<std::string>& fontURL) {
    auto c = canvas();
    auto m = manager();
    auto old = c ? c->selectingLayer() : nullptr;
    // Picking the font the layer already has ends here, so it adds no undo step.
    if (!old || A::stringValue(*old, A::kFontName).value_or(std::string()) == fontName) {
        dismissPresented();
        return;
    }
    if (fontURL) SPXFontManager::loadFontWithURL(urlOf(fontURL));
    // Everything but the font stays as it was.
    auto maker = SPXTextStampMaker::getSPXTextStampMakerWithText_fontName_fontSize(
        A::stringValue(*old, A::kFontText), fontName, A::floatValue(*old, A::kFontSize));
    // The colours and widths go into the maker because they are part of the drawn image. They are
    // also written to the new layer's attributes further down, so that the stored values match
    // what is seen.
    maker->setTextFillColor(colorOfLayer(*old, A::kHue, A::kSaturation, A::kBrightness, A::kOpacity));
    maker->setTextFillWidth(A::floatValue(*old, A::kBorderWidth));
    maker->setTextStrokeColor(
        colorOfLayer(*old, A::kStrokeHue, A::kStrokeSaturation, A::kStrokeBrightness, A::kStrokeOpacity));
    maker->setTextStrokeWidth(A::floatValue(*old, A::kStrokeWidth));
    auto image = maker->getStampedTextImage();
    // Nothing on the canvas has changed up to this point, so a failed drawing leaves the old layer
    // as it was.
    if (!image) {
        dismissPresented();
        return;
    }
    const Point position = old->position();
    const auto transform = old->transform();
    // These values belong to the canvas's handling of the current selection, so they are saved
    // before the selection is removed and replaced.
    const float scaleX = c->scaleX(), scaleY = c->scaleY(), rotation = c->rotation(), signX = c->signX(),
                signY = c->signY();
    const std::vector<std::string_view> kept = {A::kHue,       A::kSaturation,       A::kBrightness,
                                                A::kOpacity,   A::kStrokeHue,        A::kStrokeSaturation,
                                                A::kStrokeBrightness, A::kStrokeOpacity};
    std::vector<float> values;
    // The values are stored in the order of kept; the loop that writes them back pairs the two by
    // index.
    for (auto key : kept) values.push_back(A::floatValue(*old, key));

    auto history = SPXPostTextHistory::sharedHistory()->stampList();
    // This path adds no history entry. The canvas is given the first id in the history list, or 0
    // when the list is empty.
    c->updateWithTextStamp_textImage(history.empty() ? 0 : history.front(), image);
    c->removeSelectingLayer();
    const float scale = getScaleWithImage_withTextView(image, *maker);
    const std::string resolved = maker->font() ? maker->font()->fontName() : fontName;
    c->createNewLayerWithTextImage_text_fontName_fontURL_fontSize_atPoint_scale_animation_Emoji(
        image, maker->text(), resolved, fontURL, maker->fontSize(), position, scale, false,
        maker->isContainEmojiCharacters());
    // The creation call is expected to leave the new layer selected. If nothing is selected,
    // restoring the look is skipped, but the undo step is still recorded.
    if (auto fresh = c->selectingLayer()) {
        for (std::size_t i = 0; i < kept.size(); ++i) A::setFloat(*fresh, kept[i], values[i]);
        A::setFloat(*fresh, A::kBorderWidth, maker->textFillWidth());
        A::setFloat(*fresh, A::kStrokeWidth, maker->textStrokeWidth());
        // The old transform goes over what the creation set from its computed scale, so a text the
        // user had enlarged or turned stays that way. The canvas's handling state is restored with
        // it to keep the two in step.
        fresh->setTransform(transform);
        c->setHandlingState(scaleX, scaleY, rotation, signX, signY);
        c->resetLayerName();
        c->selectLayer(fresh);
    }
    // The creation pushed a snapshot of its own; the font change is one undo step.
    if (m) {
        m->popLayers();
        // The snapshot is pushed only after the attributes and transform are back; the one made at
        // creation predates them, and returning to it would show the layer without them.
        m->pushLayers(c->stickerLayersIncludeBrushDraw());
    }
    dismissPresented();
}
