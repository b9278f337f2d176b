// SPXStaticTextController: the photo editor's text tool (main-menu segment 9). Text layers live
// on the same sticker canvas as stamps; this tool adds the text menu, keeps selection, undo and
// trash in step with the canvas while text mode is on, and runs the font housekeeping once per
// editor screen at its first new-mark check: downloaded fonts past their valid date leave the
// text history, the font list is requested once, and the segment shows its new mark while a
// catalogue font that is not downloaded has an unseen new-mark date.
// The hub creates one per editor screen and reaches its menu to switch buttons on and off.
// Left out: the colour panel (the Color button logs that it is not available yet) and the
// one-time migrations of data from older versions.
// Main thread, except the housekeeping on a background queue (holding the tool weakly).
// Tests: tests/decorations/text/SPXStaticTextControllerTest.cpp
#pragma once

#include <memory>
#include <string>

#include "decorations/SPXStaticTextControllerContract.h"
#include "decorations/SPXStickerCanvasContract.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/text/SPXStaticTextMenuView.h"
#include "net/SPXClientDelegate.h"

class SPXCamFontList;
class SPXStickerCanvas;
class SPXTextStampMaker;

class SPXStaticTextController : public SPXStaticTextControllerContract,
                                public SPXStickerCanvasDelegate,
                                public SPXStickerManagerDelegate,
                                public SPXStaticTextMenuViewDelegate,
                                public SPXClientDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;

    SPXStaticTextController(const std::shared_ptr<SPXImageEditContext>& context,
                            const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    static std::shared_ptr<SPXStaticTextController> create(
        const std::shared_ptr<SPXImageEditContext>& context,
        const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    ~SPXStaticTextController() override;
    std::string className() const override { return "SPXStaticTextController"; }
    // Fills the editor's slot for this tool, the picker's reset and the text stores.
    static void fillStartupSlot();

    // ---- Tool interface ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    void handleEditMenuChanged() override;
    void handleEditMenuPreprocessing() override;
    void updateMenuText() override;
    void checkNewMark() override;
    void resetController() override;
    void updateUIForNewMark(bool show) override;
    std::shared_ptr<SPXTextMenuViewContract> textMenuView() const override { return menu_; }
    const std::shared_ptr<SPXStaticTextMenuView>& staticTextMenuView() const { return menu_; }
    const std::shared_ptr<SPXTextStampMaker>& textStampMaker() const { return maker_; }
    bool isFirstLaunch() const { return isFirstLaunch_; }

    // ---- Menu delegate ----
    void handleColorButton(platform::ui::Button* sender) override;
    void handleUndoButton() override;

    // ---- Canvas delegate ----
    void stickerCanvas_didDeselectLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didSelectLayer_type(SPXStickerCanvasContract* canvas, const LayerPtr& layer, int kind) override;
    void stickerCanvas_didCreateNewLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didBeginHandlingLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didMoveHandlingLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvasContract* canvas, const LayerPtr& layer,
                                                          bool changed) override;
    void stickerCanvasDidTrashLayer(SPXStickerCanvasContract* canvas) override;
    void stickerCanvasDidTrashAllLayers(SPXStickerCanvasContract* canvas) override;
    std::optional<bool> stickerCanvas_shouldReceiveTouch(SPXStickerCanvasContract* canvas,
                                                         platform::ui::Touch& touch) override;

    // ---- Manager delegate ----
    void stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager* manager, std::uint32_t count) override;

    // ---- Fonts ----
    void client_didGetCameraFontList_error(SPXClient& client, const std::shared_ptr<SPXCamFontList>& list,
                                           const std::optional<platform::foundation::Error>& error) override;
    // Shows the segment's new mark when a font not downloaded has an unseen new-mark date.
    void checkNewMark(const std::shared_ptr<SPXCamFontList>& list);
    // Drops downloaded fonts past their valid date from the text history.
    static void removeExpiredFontsFromHistory(const SPXCamFontList& list);

private:
    std::shared_ptr<SPXStickerCanvas> canvas() const;
    std::shared_ptr<SPXStickerManager> manager() const;
    void takeDelegates();
    void pushSnapshot();
    void checkSaveImageChanged();
    bool isZoomScaleOfCanvasScrollViewMinimum() const;

    std::shared_ptr<SPXStaticTextMenuView> menu_;
    std::shared_ptr<SPXTextStampMaker> maker_;
    bool isFirstLaunch_ = true;
};
