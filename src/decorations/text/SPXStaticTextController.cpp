/*
 * Runs the text tool of the image editor: its menu, the colour panel, dragging layers to the trash
 * and the upkeep of font records. The colour panel is made on demand, shown and hidden through
 * showStaticTextColorMenuView_animated() and dropped by finishHidingColorMenuView(). The canvas
 * callbacks therefore read a null colorMenu_ as "no panel", while colorMode_ outlives the panel.
 * Font lists are handled on the global queue, first the cached one and, independently, the one
 * from the server; a new mark found there is passed to the hub on the main queue.
 */
#include "decorations/text/SPXStaticTextController.h"

#include <filesystem>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/SPXLayerZPositionHelper.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/text/SPXPostTextTableViewController.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStickerLayer.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "net/SPXDiskData.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

namespace A = SPXStickerLayerAttributes;
using platform::foundation::Date;
using platform::graphics::Point;
using platform::graphics::Rect;

SPXStaticTextController::SPXStaticTextController(const std::shared_ptr<SPXImageEditContext>& context,
                                                 const std::shared_ptr<SPXStaticCommonControlDelegate>& hub)
    : SPXStaticControllerProtocol(context, hub),
      maker_(SPXTextStampMaker::getSPXTextStampMaker()),
      queue_(std::make_shared<platform::dispatch::OperationQueue>()) {
    // The colour panel renders on this queue too; one at a time means two renders can't run side
    // by side and finish in the wrong order.
    queue_->setMaxConcurrentOperationCount(1);
}

std::shared_ptr<SPXStaticTextController> SPXStaticTextController::create(
    const std::shared_ptr<SPXImageEditContext>& context, const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
    auto tool = std::make_shared<SPXStaticTextController>(context, hub);
    tool->initStickerController();
    std::weak_ptr<SPXStaticTextController> weak = tool;
    // The observer is added here because the constructor has no shared pointer to take a weak one
    // from; being weak, it doesn't keep the tool alive.
    tool->newMarkObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        "kNewMarkHideNofitication", nullptr, [weak](const platform::foundation::Notification& notification) {
            if (auto alive = weak.lock()) alive->handleNewMarkStatus(notification);
        });
    return tool;
}

std::shared_ptr<SPXStaticStickerController> SPXStaticTextController::stickerControllerSelf() {
    return std::static_pointer_cast<SPXStaticTextController>(shared_from_this());
}

SPXStaticTextController::~SPXStaticTextController() {
    // No render may outlive the renderer and canvas it draws for.
    queue_->cancelAllOperations();
    (void)queue_->waitUntilAllOperationsAreFinished(30);
}

// ---- Tool interface ----

void SPXStaticTextController::setupView(const std::shared_ptr<platform::ui::View>& parent) {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    menu_ = SPXStaticTextMenuView::create(Rect(0, 0, width, 107), editContext());
    menu_->setTextMenuDelegate(std::weak_ptr<SPXStaticTextMenuViewDelegate>(
        std::static_pointer_cast<SPXStaticTextController>(shared_from_this())));
    menu_->setHidden(true);
    if (parent) {
        parent->addSubview(menu_);
        parent->sendSubviewToBack(menu_);
    }
    SPXStaticStickerController::setupView(parent);
}

void SPXStaticTextController::handleEditMenuChanged() {
    SPXStaticStickerController::handleEditMenuChanged();
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "textbutton");
    // Trashed layers fly to the Delete button, a little above its centre.
    if (auto c = canvas(); c && menu_) {
        const Rect trash = menu_->trashButton()->frame();
        // The centre is worked out in menu coordinates: a frame of (10, 60, 40, 40) gives (30, 80)
        // before the conversion. The 10 points come off afterwards, so they count in canvas
        // coordinates.
        Point point = c->convertPoint_fromView(
            Point(trash.origin.x + trash.size.width / 2, trash.origin.y + trash.size.height / 2), menu_.get());
        point.y -= 10;
        c->setTrashPoint(point);
    }
    if (auto hub = controlDelegate()) updateUIForNewMark(!hub->isNewMarkHidden(SPXEditMenuSegmentText));
    if (menu_) menu_->updateMenuText();
    // The z-order buttons keep to the left edge.
    auto zHelper = layerZPositionHelper();
    if (auto zView = zHelper ? zHelper->layerZPositionButtonView() : nullptr) {
        Rect f = zView->frame();
        f.origin.x = 2;
        zView->setFrame(f);
    }
}

void SPXStaticTextController::handleEditMenuPreprocessing() {
    SPXStaticStickerController::handleEditMenuPreprocessing();
    hideColorMenuView();
}

void SPXStaticTextController::updateMenuText() {
    if (menu_) menu_->updateMenuText();
    if (auto panel = stickerDetailMenuView()) panel->updateMenuText();
}

void SPXStaticTextController::resetController() {
    if (!menu_) return;
    menu_->undoButton()->setEnabled(false);
    menu_->trashButton()->setEnabled(false);
}

void SPXStaticTextController::updateUIForNewMark(bool show) {
    if (menu_) menu_->animateButtonForNewMark(show);
}

// ---- Menu delegate ----

void SPXStaticTextController::handleColorButton(platform::ui::Button* sender) {
    if (!colorMenu_) addTextColorMenuView();
    handleStaticTextColorMenuView(true);
    // A new text layer opens the panel from code: it starts on the fill palette.
    if (!sender && colorMenu_) colorMenu_->initViewStatus();
}

// ---- Colour panel ----

void SPXStaticTextController::addTextColorMenuView() {
    auto context = editContext();
    auto screen = context ? context->viewController() : nullptr;
    const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Placed just below the screen with no height, the same frame the hiding animation ends on, so
    // that the first showing slides up from the edge.
    colorMenu_ = SPXStaticTextColorMenuView::create(Rect(0, height, width, 0), canvas(), manager(), maker_, queue_);
    colorMenu_->setDelegate(std::weak_ptr<SPXStaticTextColorMenuViewDelegate>(
        std::static_pointer_cast<SPXStaticTextController>(shared_from_this())));
    colorMenu_->setHidden(true);
    if (screen) screen->view()->addSubview(colorMenu_);
}

void SPXStaticTextController::handleStaticTextColorMenuView(bool animated) {
    if (!colorMenu_) return;
    showStaticTextColorMenuView_animated(colorMenu_->isHidden(), animated);
}

// The panel calls this at the end of its own closing, when its changes are already committed; what
// is left is to slide it out.
void SPXStaticTextController::handleCloseButton() { showStaticTextColorMenuView_animated(false, true); }

void SPXStaticTextController::dismissSettingsEditingViewController(platform::ui::ViewController* page) {
    platform::ui::Application::sharedApplication().setStatusBarHidden(true);
    auto navigation = page ? page->navigationController() : nullptr;
    if (navigation) navigation->setNavigationBarHidden_animated(true, false);
    auto context = editContext();
    // Comes before the pop, so the canvas is told to refresh before the page slides away. Without
    // a page this still runs and the navigation steps are skipped.
    if (auto canvas = context ? context->stickerCanvas : nullptr) canvas->refreshSelectLayer();
    if (navigation) navigation->popViewControllerAnimated(true);
}

void SPXStaticTextController::showStaticTextColorMenuView_animated(bool show, bool animated) {
    if (show && !colorMenu_) addTextColorMenuView();
    // This copy, held by the animation blocks too, keeps the panel alive until the animation ends
    // even if colorMenu_ is reset meanwhile.
    auto panel = colorMenu_;
    if (!panel) return;
    auto context = editContext();
    auto editor = context ? context->editViewDelegate() : nullptr;
    if (show) {
        // The layer's values are loaded before a tab is chosen, so the tab comes up with that
        // layer's colours. The tab is the one stored at the last closing, as the panel itself is
        // thrown away after hiding.
        panel->settingStampColor();
        if (menu_) menu_->handleColorButtonStatus(false);
        panel->changeColorMode_animated(colorMode_, false);
        if (editor) editor->setEditMode(8);
        if (auto c = canvas()) c->setGesturesEnabled(true);
        showZButtons(false);
    } else {
        // Read now, because the panel is gone once hiding has finished.
        colorMode_ = panel->colorMode();
        if (editor) editor->setEditMode(7);
    }
    const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float panelHeight = SPXStaticTextColorMenuView::kPanelHeight;
    // On a screen 812 high and 375 wide the shown frame is (0, 545, 375, 267) and the hidden one
    // (0, 812, 375, 0). Hidden is cleared in both directions: showing needs it, and a panel
    // sliding out must stay visible until finishHidingColorMenuView() hides it.
    auto animations = [panel, show, height, width, panelHeight] {
        panel->setFrame(show ? Rect(0, height - panelHeight, width, panelHeight) : Rect(0, height, width, 0));
        panel->setAlpha(show ? 1 : 0);
        panel->setHidden(false);
    };
    std::weak_ptr<SPXStaticTextController> weak = std::static_pointer_cast<SPXStaticTextController>(shared_from_this());
    // Comparing the panel keeps a late animation end from tearing down a newer panel; after
    // showing there is nothing to do.
    auto completion = [weak, panel, show](bool) {
        auto tool = weak.lock();
        if (!show && tool && tool->colorMenu_ == panel) tool->finishHidingColorMenuView();
    };
    if (!animated) {
        animations();
        completion(true);
        return;
    }
    // Touches are ignored while the panel moves, so a tap can't toggle it halfway. The matching
    // end call comes after the completion, when the teardown is done; without it the app would
    // stay deaf to input.
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, platform::ui::kViewAnimationOptionShowHideTransitionViews, animations, [completion](bool finished) {
            completion(finished);
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

void SPXStaticTextController::finishHidingColorMenuView() {
    auto panel = colorMenu_;
    if (!panel) return;
    panel->setHidden(true);
    // Colour history and font are settled through the panel, so both calls must come before it is
    // dropped.
    panel->updateColorHistory();
    if (menu_) menu_->handleColorButtonStatus(true);
    checkSaveImageChanged();
    panel->unregisterFont();
    panel->removeFromSuperview();
    // From here drags hide and show the edit buttons again, since those callbacks test colorMenu_;
    // the next opening builds a new panel.
    colorMenu_.reset();
    showZButtons(true);
}

void SPXStaticTextController::hideColorMenuView() {
    if (!colorMenu_ || colorMenu_->isHidden()) return;
    // A true answer means the closing recorded one undo snapshot, so one undo takes back the
    // panel's changes. Undoing after a false answer would remove an earlier step of the user.
    if (colorMenu_->textColorMenuViewDidTapClose(nullptr)) handleUndoButton();
}

void SPXStaticTextController::handleUndoButton() { SPXStaticStickerController::handleUndoButton(); }

// ---- Canvas delegate ----

void SPXStaticTextController::showEditButtons(bool show) {
    auto c = canvas();
    auto zHelper = layerZPositionHelper();
    if (c && c->selectingLayer() && zHelper && zHelper->layerZPositionButtonView())
        zHelper->layerZPositionButtonView()->setHidden(!show);
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->displayCommonIcon(show);
}

void SPXStaticTextController::stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
    SPXStaticStickerController::stickerCanvas_didMoveHandlingLayer(canvas, layer);
    auto c = this->canvas();
    auto view = editorView();
    if (c && layer && menu_ && view) {
        // A layer dragged down over the menus opens the trash, never while zoomed in.
        const Point at = c->convertPoint_toView(layer->position(), view.get());
        // This runs on each move, so dragging back up closes the trash again. With a screen height
        // of 812 the limit is 652: a layer position at y = 660 opens it, one at 640 does not.
        const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
        menu_->setTrashOpen(at.y > height - 62 - 98 && isZoomScaleOfCanvasScrollViewMinimum());
    }
    if (!colorMenu_) showEditButtons(false);
}

void SPXStaticTextController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas,
                                                                               const LayerPtr& layer, bool changed) {
    SPXStaticStickerController::stickerCanvas_didEndHandlingLayer_stickerChanged(canvas, layer, changed);
    if (menu_) menu_->setEnabled(true);
    auto c = this->canvas();
    // The state left by the last move decides: an open trash takes the layer, otherwise the move
    // is finished as a normal edit.
    if (c && menu_ && menu_->isTrashOpen()) {
        TapsyTracker::didClickWithAreaId_action("cmr_txt", "movetrash");
        c->trashLayerWithNextSelection(false);
    } else {
        finishHandlingLayer(layer, changed);
    }
    if (!colorMenu_) showEditButtons(true);
}

std::optional<bool> SPXStaticTextController::stickerCanvas_shouldReceiveTouch(SPXStickerCanvas* canvas,
                                                                              platform::ui::Touch& touch) {
    // No answer from the base class counts as consent; an explicit false ends it here.
    if (!SPXStaticStickerController::stickerCanvas_shouldReceiveTouch(canvas, touch).value_or(true)) return false;
    auto c = this->canvas();
    // Once a touch is running, further fingers are accepted even over the panel, so a gesture
    // begun on the canvas isn't cut off there.
    if (c && c->isTouching()) return true;
    auto context = editContext();
    auto owner = context ? context->viewController() : nullptr;
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    // The open colour panel takes its own touches, except on its top strip of tabs.
    if (colorMenu_ && !colorMenu_->isHidden() && owner) {
        const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
        // A panel 267 high has a body of 233; on a screen 812 high, touches from y = 579 down are
        // refused, while the strip from 545 to 579 still reaches the canvas.
        const float body = colorMenu_->frame().size.height - 34;
        const Point at = touch.locationInView(owner->view().get());
        if (Rect(0, height - body, screen.size.width, body).contains(at)) return false;
    }
    return true;
}

// ---- Fonts ----

void SPXStaticTextController::checkNewMark() {
    if (!isFirstLaunch_) return;
    isFirstLaunch_ = false;
    std::weak_ptr<SPXStaticTextController> weak = std::static_pointer_cast<SPXStaticTextController>(shared_from_this());
    platform::dispatch::DispatchQueue::global()->async([weak] {
        auto cached = SPXPostDecoList::loadFontListCache();
        if (!cached) return;
        // Migration comes first, since it can turn fonts back to not downloaded, which the two
        // steps after it read from the same states. It and the expiry step work on shared stores,
        // so they run even if the tool is gone by now. Without a cached list the migration flags
        // stay set for another time.
        checkTextMigration(*cached);
        removeExpiredFontsFromHistory(*cached);
        if (auto tool = weak.lock()) tool->checkNewMark(cached);
    });
    SPXClient::sharedClient()->getCameraFontListWithDelegate(weak);
}

void SPXStaticTextController::client_didGetCameraFontList_error(SPXClient&, const std::shared_ptr<SPXCamFontList>& list,
                                                                const std::optional<platform::foundation::Error>& error) {
    if (error || !list) return;
    std::weak_ptr<SPXStaticTextController> weak = std::static_pointer_cast<SPXStaticTextController>(shared_from_this());
    platform::dispatch::DispatchQueue::global()->async([weak, list] {
        if (auto tool = weak.lock()) tool->checkNewMark(list);
    });
}

void SPXStaticTextController::checkNewMark(const std::shared_ptr<SPXCamFontList>& list) {
    if (!list) return;
    auto states = SPXFontStateManager::sharedObject();
    for (const auto& font : list->list) {
        if (!font) continue;
        auto state = states->fontState(font->fontId);
        if (state->isDownloaded()) continue;
        if (!states->checkNewMarkStatus_lastCheckedNewMarkDate(font->newmarkDate, state->lastCheckedNewMarkDate()))
            continue;
        std::weak_ptr<SPXStaticCommonControlDelegate> hub = controlDelegate();
        // The hub is reached on the main queue because this loop runs in the background, and
        // weakly so that it isn't kept alive. One new font is enough, so the search stops; a list
        // without one leaves the mark as it is.
        platform::dispatch::DispatchQueue::main()->async([hub] {
            if (auto alive = hub.lock()) alive->setNewMark_isShow(SPXEditMenuSegmentText, true);
        });
        return;
    }
}

void SPXStaticTextController::handleNewMarkStatus(const platform::foundation::Notification& notification) {
    const auto found = notification.userInfo.find("isShow");
    const bool show = found != notification.userInfo.end() && found->second.boolValue();
    if (auto hub = controlDelegate()) hub->setNewMark_isShow(SPXEditMenuSegmentText, show);
}

void SPXStaticTextController::removeExpiredFontsFromHistory(const SPXCamFontList& list) {
    auto states = SPXFontStateManager::sharedObject();
    auto history = SPXPostTextHistory::sharedHistory();
    const Date now = Date::now();
    for (const auto& font : list.list) {
        if (!font) continue;
        auto state = states->fontState(font->fontId);
        // Skips fonts that aren't downloaded and those whose date is now or later; the time is
        // read once, so one moment applies to the whole list.
        if (!state->isDownloaded() || !(state->useValidDate() < now)) continue;
        const std::string name = SPXFontManager::getFontPostscriptNameFromFontState(font);
        history->removeFontWithEnglishName(name);
        history->removeFontStamp(name);
    }
}

void SPXStaticTextController::checkTextMigration(const SPXCamFontList& list) {
    using platform::foundation::Value;
    auto states = SPXFontStateManager::sharedObject();
    auto history = SPXPostTextHistory::sharedHistory();
    // Two one-time jobs, each behind its own settings flag. This one runs first because the fonts
    // it marks as not downloaded must be passed over by the second.
    if (SPXSettings::isTextDirectoryMigration()) {
        // Font files move out of the cache; a font whose file is gone counts as not downloaded
        // and leaves the text history.
        for (const auto& font : list.list) {
            if (!font || !font->isDownloaded) continue;
            const auto url = font->fontURL();
            const auto cached = TQDiskCache::sharedDiskCache()->pathForRemoteURL_scope(url, std::string("fonts"));
            std::error_code error;
            // The error_code form answers false for an unreadable path instead of throwing, and
            // the font is then treated as missing.
            if (url && cached && std::filesystem::is_regular_file(*cached, error)) {
                SPXDiskData::migrateTextData(url);
                continue;
            }
            auto state = states->fontState(font->fontId);
            // Both records change: the list entry is what the second job tests, the state is what
            // saveFontState() below stores.
            font->isDownloaded = false;
            state->setIsDownloaded(false);
            auto name = state->fontPostscriptName();
            if (!name) name = SPXFontManager::getFontPostscriptName(font);
            if (name) {
                history->removeFontWithEnglishName(*name);
                history->removeFontStamp(*name);
            }
        }
        // Saved before the flag is cleared, so an interruption in between repeats the job rather
        // than losing it.
        states->saveFontState();
        SPXSettings::setTextDirectoryMirgation(false);
    }
    if (SPXSettings::isTextHistoryMigration()) {
        // Fonts and stamps recorded by name only learn their font's id and URL, so reusing them
        // registers the font again.
        for (const auto& font : list.list) {
            if (!font || !font->isDownloaded) continue;
            const auto url = font->fontURL();
            const std::string urlText = url ? url->absoluteString() : std::string();
            history->updateFontMapList([&](platform::foundation::Dictionary& map) {
                for (const auto& [language, detail] : font->details) {
                    if (!detail || !detail->name) continue;
                    auto hit = map.find(*detail->name);
                    // The map leads from a font's name in some language to its English one. An
                    // entry from "Sonne" to "Sun" adds "Sun_fontId" and, with a URL,
                    // "Sun_fontURL"; the English name is copied out before the map is written to.
                    if (hit == map.end() || !hit->second.isString()) continue;
                    const std::string english = hit->second.stringValue();
                    map[english + "_fontId"] = Value(static_cast<long long>(font->fontId));
                    if (url) map[english + "_fontURL"] = Value(urlText);
                }
            });
            const std::string postscript = SPXFontManager::getFontPostscriptNameFromFontState(font);
            history->updateStampMetaList([&](platform::foundation::Array& metas) {
                for (auto& meta : metas) {
                    const auto* entry = meta.asDictionary();
                    if (!entry || meta["FontName"].stringValue() != postscript) continue;
                    // asDictionary() gives read-only access, so the entry is copied, extended and
                    // put back whole. Without a URL the id is still recorded.
                    platform::foundation::Dictionary copy = *entry;
                    copy["FontId"] = Value(static_cast<long long>(font->fontId));
                    if (url) copy["FontURL"] = Value(urlText);
                    meta = Value(std::move(copy));
                }
            });
        }
        history->saveFontMapHistory();
        history->saveStampMetaHistory();
        SPXSettings::setTextHistoryMirgation(false);
    }
}
