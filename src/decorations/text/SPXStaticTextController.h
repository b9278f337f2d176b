// SPXStaticTextController: the photo editor's text tool (main-menu segment 9). Text layers live
// on the same sticker canvas as stamps and share the sticker tools' selection, undo, trash,
// z-order buttons and detail panel (SPXStaticStickerController); this tool adds the text menu,
// the trash drag over its Delete button, and runs the font housekeeping once per
// editor screen at its first new-mark check: downloaded fonts past their valid date leave the
// text history, the font list is requested once, and the segment shows its new mark while a
// catalogue font that is not downloaded has an unseen new-mark date.
// The hub creates one per editor screen and reaches its menu to switch buttons on and off.
// The Color button opens the colour panel (SPXStaticTextColorMenuView) over the lower part of the
// screen; its re-renders run on this tool's render queue, one at a time. Leaving text mode with
// the panel open commits its changes and undoes them at once, so they are discarded.
// After an update from an older version, the first housekeeping with a cached catalogue moves
// downloaded font files from the disk cache into the persistent store, and teaches the text
// history the ids and URLs of fonts it knew only by name (each once, flagged in the settings).
// Main thread, except the housekeeping on a background queue (holding the tool weakly).
// Tests: tests/decorations/text/SPXStaticTextControllerTest.cpp
#pragma once

#include <memory>
#include <string>

#include "decorations/SPXStaticStickerController.h"
#include "decorations/text/SPXStaticTextColorMenuView.h"
#include "decorations/text/SPXStaticTextMenuView.h"
#include "decorations/text/SPXTextMenuView.h"
#include "editkit/SPXStaticControllerProtocol.h"
#include "net/SPXClientDelegate.h"
#include "ui/SPXSettingsEditingViewControllerDelegate.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform::dispatch {
class OperationQueue;
}
class SPXCamFontList;
class SPXStickerCanvas;
class SPXTextStampMaker;

// The editor's text tool (segment 9), its menu and colour menu, as the hub drives them.
class SPXStaticTextController : public SPXStaticControllerProtocol,
                                public SPXStaticStickerController,
                                public SPXStaticTextMenuViewDelegate,
                                public SPXStaticTextColorMenuViewDelegate,
                                public SPXClientDelegate,
                                public SPXSettingsEditingViewControllerDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;

    SPXStaticTextController(const std::shared_ptr<SPXImageEditContext>& context,
                            const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    static std::shared_ptr<SPXStaticTextController> create(
        const std::shared_ptr<SPXImageEditContext>& context,
        const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    ~SPXStaticTextController() override;
    std::string className() const override { return "SPXStaticTextController"; }

    std::shared_ptr<SPXImageEditContext> editContext() const override {
        return SPXStaticControllerProtocol::editContext();
    }
    std::shared_ptr<SPXStaticCommonControlDelegate> controlDelegate() const override {
        return SPXStaticControllerProtocol::controlDelegate();
    }

    // ---- Tool interface ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    void handleEditMenuChanged() override;
    void handleEditMenuPreprocessing() override;
    void updateMenuText() override;
    void checkNewMark() override;
    void resetController() override;
    void updateUIForNewMark(bool show) override;
    std::shared_ptr<SPXTextMenuViewContract> textMenuView() const { return menu_; }
    const std::shared_ptr<SPXStaticTextMenuView>& staticTextMenuView() const { return menu_; }
    const std::shared_ptr<SPXTextStampMaker>& textStampMaker() const { return maker_; }
    bool isFirstLaunch() const { return isFirstLaunch_; }

    // ---- Menu delegate ----
    void handleColorButton(platform::ui::Button* sender) override;
    void handleUndoButton() override;

    // ---- Colour panel ----
    void handleCloseButton() override;
    // An editing settings page pushed over the editor comes back: the bars hide again, the
    // canvas redraws its selected layer (the handle settings may have changed) and the page pops.
    void dismissSettingsEditingViewController(platform::ui::ViewController* page) override;
    // Shows the panel when hidden, hides it otherwise.
    void handleStaticTextColorMenuView(bool animated);
    void showStaticTextColorMenuView_animated(bool show, bool animated);
    // Closes an open panel from code; changes it committed are undone at once.
    void hideColorMenuView();
    std::shared_ptr<platform::ui::View> textColorMenuView() const { return colorMenu_; }
    const std::shared_ptr<SPXStaticTextColorMenuView>& staticTextColorMenuView() const { return colorMenu_; }
    const std::shared_ptr<platform::dispatch::OperationQueue>& operationQueue() const { return queue_; }
    int colorMode() const { return colorMode_; }

    // ---- Canvas delegate (what the text tool adds to the shared steps) ----
    void stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                          bool changed) override;
    std::optional<bool> stickerCanvas_shouldReceiveTouch(SPXStickerCanvas* canvas,
                                                         platform::ui::Touch& touch) override;

    // ---- Fonts ----
    void client_didGetCameraFontList_error(SPXClient& client, const std::shared_ptr<SPXCamFontList>& list,
                                           const std::optional<platform::foundation::Error>& error) override;
    // Shows the segment's new mark when a font not downloaded has an unseen new-mark date.
    void checkNewMark(const std::shared_ptr<SPXCamFontList>& list);
    // The one-time data migrations after an update; each runs while its setting is YES and clears it.
    static void checkTextMigration(const SPXCamFontList& list);
    // Drops downloaded fonts past their valid date from the text history.
    static void removeExpiredFontsFromHistory(const SPXCamFontList& list);
    // The font picker set its download tab's new mark ("kNewMarkHideNofitication"): the text
    // segment's new mark follows its "isShow".
    void handleNewMarkStatus(const platform::foundation::Notification& notification);

    // The z-order buttons of the selected layer and the editor's common icons.
    void showEditButtons(bool show);

protected:
    std::shared_ptr<SPXStaticStickerController> stickerControllerSelf() override;

private:
    void addTextColorMenuView();
    void finishHidingColorMenuView();

    std::shared_ptr<SPXStaticTextMenuView> menu_;
    std::shared_ptr<SPXTextStampMaker> maker_;
    std::shared_ptr<SPXStaticTextColorMenuView> colorMenu_;
    std::shared_ptr<platform::dispatch::OperationQueue> queue_;
    platform::foundation::ObserverToken newMarkObserver_;
    int colorMode_ = 0;
    bool isFirstLaunch_ = true;
};
