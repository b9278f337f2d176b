// SPXCollageCanvasController: the coordinator of one collage's two canvases, the grid canvas and
// the free canvas. It keeps the list of every photo of the collage and the "behind" list of the
// photos without a slot in the current grid layout, adds and removes photos on the canvas of the
// current mode, moves all photos between the grid and the free canvas, remembers per layout
// where each photo was (a placement snapshot recorded when a layout is left) and puts the photos
// back there on a return, fills the slots of a new grid layout from the behind list (a random
// bigger layout when the photos outnumber the slots),
// writes the collage menus' style values into the property record and applies them to the stage
// and the cards, and, in the free collage, is the free canvas's sticker-canvas delegate: it
// reports the handling of cards to its delegate (the collage mode controller, which runs the
// trash) and keeps touches on the menus away from the canvas. Made by the collage mode
// controller, one per collage; main thread.
#pragma once

#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXCollageImageMetaData.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/IndexPath.h"

namespace platform::graphics {
class Image;
}
class SPXCollageCanvasController;
class SPXCollageFreeCanvas;
class SPXCollageGridCanvas;
class SPXCollageImageModel;
class SPXCollagePropertyManager;
class SPXImageEditContext;
class SPXImageShapeMetaData;
class SPXLayerZPositionHelper;
class SPXLayerZPositionHelperProtocol;
class SPXStaticCommonControlDelegate;

class SPXCollageCanvasControllerDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    virtual ~SPXCollageCanvasControllerDelegate() = default;
    virtual void collageCanvasController_didBeginHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                                   const LayerPtr& layer) = 0;
    virtual void collageCanvasController_didMoveHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                                  const LayerPtr& layer) = 0;
    virtual void collageCanvasController_didEndHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                                 const LayerPtr& layer) = 0;
    // The coordinator chose another grid layout by itself (more photos than slots).
    virtual void collageCanvasController_didChangeLayoutIndex(SPXCollageCanvasController& coordinator,
                                                              const platform::ui::IndexPath& indexPath) = 0;
};

class SPXCollageCanvasController : public platform::foundation::Object, public SPXStickerCanvasDelegate {
public:
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ModelPtr = std::shared_ptr<SPXCollageImageModel>;
    using IndexPath = platform::ui::IndexPath;

    // initWithImageEditContext:
    explicit SPXCollageCanvasController(const std::shared_ptr<SPXImageEditContext>& context);
    std::string className() const override { return "SPXCollageCanvasController"; }

    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    void setDelegate(const std::shared_ptr<SPXCollageCanvasControllerDelegate>& delegate) { delegate_ = delegate; }
    // The editor's tool hub, which switches the main menu to a touched decoration's tool.
    void setControlDelegate(const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) { controlDelegate_ = hub; }
    std::shared_ptr<SPXCollageGridCanvas> gridCanvas() const;
    std::shared_ptr<SPXCollageFreeCanvas> freeCanvas() const;

    // ---- Layouts and modes ----
    // One layout's placements: the photo's modelId to its record.
    using Placements = std::map<std::string, SPXCollageImageMetaData>;

    // Makes the layout current. With a snapshot of that grid layout its photos return to their
    // slots (in place of photos that were not there) with their frame ids and, after the
    // animated redraw, their in-slot placement; empty slots take behind photos from the front.
    // The coordinator's first layout change only records that it ran (the collage is still
    // empty then); every later one redraws.
    void changeGridLayoutPreDefineSetAtIndex(const IndexPath& indexPath);
    // After a ratio change: the free cards stay where they are (nothing to do); the grid canvas
    // is placed again and every slot redrawn at once with its photo placed afresh.
    void redrawFreeCanvas() {}
    void redrawGridCanvas(std::function<void()> completion);
    // Records the placements of the layout being left: edit mode 12 the free cards (position,
    // transforms and stacking order; none recorded keeps the earlier ones), any other the grid
    // slots' records (none removes that layout's snapshot).
    void updateCollageImageMetaData_withIndex(std::int32_t editMode, const IndexPath& indexPath);
    // Forgets the snapshot of that layout (it is chosen again, to be laid out afresh).
    void removeCollageImageMetaData(const IndexPath& indexPath);
    const Placements* snapshotForLayout(const IndexPath& indexPath) const;
    const std::vector<std::string>& freeLayersOrder() const { return freeLayersOrder_; }
    // Every photo becomes a card on the free canvas; with a free snapshot the recorded cards
    // come back at their places and in their stacking order, over the others, sliding out of the
    // canvas centre in 0.4 s.
    void changeToFreeMode();
    // The cards leave the free canvas; the photos, shuffled, wait behind for the layout's slots.
    void changeToGridMode(const IndexPath& indexPath);
    bool isFreeMode() const { return isFreeMode_; }
    // The add-photo tooltip (the editor's view coordinates). At (0, 0) it points at a slot: the
    // first (of three or more) holding the 40-point square at the stage's centre, else the
    // top-left one; a point where 2 to 4 slots meet moves 20 points left (not below x 10).
    void showAddPhotoPopupView(platform::graphics::Point point);
    // The grid's slot count follows the layout; photos it drops go to the front of the behind list.
    void adjustAreaCountSize();

    // ---- Photos ----
    // On the grid (a slot index replaces that slot's photo; -1 appends) or as cards (a layer
    // index replaces that card's photo). A replaced photo leaves the collage.
    void addImageModelsToGridCanvas_atLayerIndex(const std::vector<ModelPtr>& models, std::int64_t index);
    void addImageModelsToFreeCanvas_atLayerIndex(const std::vector<ModelPtr>& models, std::int64_t index);
    void removeImageWithImageModels(const std::vector<ModelPtr>& models);
    // Forgets a photo a canvas has already taken away.
    void removeImageModel(const ModelPtr& model);
    std::size_t numberOfImage() const;
    // Every photo of the collage, in the order they joined.
    const std::vector<ModelPtr>& allImageModelArray() const { return allImageModelArray_; }
    // The photos of the collage without a slot in the current grid layout.
    const std::vector<ModelPtr>& behindImageModelArray() const { return behindImageModelArray_; }
    void addImageModelsToBehindImageModelArray(const std::vector<ModelPtr>& models);
    // Empties both canvases and both lists.
    void removeAllImages();
    void setCroppedImage_withCropPath_saveMetaInfo(const ImagePtr& image, const platform::graphics::Path& path,
                                                   const std::shared_ptr<SPXImageShapeMetaData>& metaInfo);

    // ---- Styles: each writes the property record and applies the value at once ----
    // The border between the photos is kept less one point (a width of 5.2 is kept as 4.2).
    void changeGridBorderWidth(float width);
    void changeGridOutsideBorderWidth(float width);
    void changeGridBorderRoundness(float roundness);
    void changeGridImageBorderWidth(float width);
    void changeGridImageBorderColor_withIndex(const std::optional<Color>& color, std::int32_t index);
    void changeGridBorderColor_withIndex(const std::optional<Color>& color, std::int32_t index);
    // A background photo; nil shows the stored grid background photo.
    void changeGridBorderImage_withIndex(const ImagePtr& image, std::int32_t index);
    void changeFreeBackgroundColor_withIndex(const std::optional<Color>& color, std::int32_t index);
    // A background photo; nil re-reads the saved free background file.
    void changeFreeBackgroundImage_withIndex(const ImagePtr& image, std::int32_t index);
    void changeFreeBorderColor_withIndex(const std::optional<Color>& color, std::int32_t index);
    void changeFreeBorderWidth(float width);
    void changeFreeBorderRoundness(float roundness);
    void changeFreeShadowColor(const std::optional<Color>& color);
    // Per 90 points of card: each card takes (w x its width / 90, h x its height / 90).
    void changeFreeShadowOffset(platform::graphics::Size offset);
    // The shadow's opacity follows from its colour: nothing changes.
    void changeFreeShadowOpacity(float opacity) { (void)opacity; }
    void changeFreeShadowRadius(float radius);

    // ---- The free canvas's sticker-canvas delegate ----
    void stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                          bool changed) override;
    void stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    // The front/back buttons follow the selection: shown while a layer is selected, hidden while
    // one is handled; a new layer is selected.
    void stickerCanvas_didSelectLayer_type(SPXStickerCanvas* canvas, const LayerPtr& layer, int kind) override;
    void stickerCanvas_didDeselectLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didCreateNewLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    // A finished step: the buttons refreshed, and an undo step unless a photo card swapped places.
    void stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                                  const LayerPtr& switchedLayer) override;
    // The free canvas's front/back buttons, built into the editor screen's root view; their view
    // carries the tag by which the collage screen keeps touches on it away from the canvas.
    static constexpr std::int64_t kLayerZPositionButtonViewTag = 4513547;
    void setupLayerZPositionButton();
    const std::shared_ptr<SPXLayerZPositionHelper>& layerZPositionHelper() const { return layerZPositionHelper_; }
    // A gesture that begins on a stamp, text or drawing of the free collage hands it to its tool
    // (main-menu segment 7, 9 or 8) and leaves it unselected; the canvas goes on with its own
    // handling (the answer is always NO).
    std::optional<bool> stickerCanvas_didHandlingGesture(SPXStickerCanvas* canvas,
                                                         platform::ui::GestureRecognizer& recognizer) override;
    // Touches on the menus (the bottom 160 points) or on a button stay away from the canvas,
    // unless it is already handling a layer.
    std::optional<bool> stickerCanvas_shouldReceiveTouch(SPXStickerCanvas* canvas,
                                                         platform::ui::Touch& touch) override;

private:
    void checkSaveImageChanged();
    void showLayerZPositionButton(bool show);
    std::shared_ptr<SPXLayerZPositionHelper> layerZPositionHelper_;
    std::shared_ptr<SPXLayerZPositionHelperProtocol> layerZPositionBridge_;
    std::shared_ptr<SPXCollagePropertyManager> manager() const { return propertyManager_.lock(); }

    void clipCanvasScrollViewWhileHandling();
    std::weak_ptr<SPXImageEditContext> editContext_;
    std::weak_ptr<SPXCollagePropertyManager> propertyManager_;
    std::weak_ptr<SPXCollageCanvasControllerDelegate> delegate_;
    std::weak_ptr<SPXStaticCommonControlDelegate> controlDelegate_;
    std::vector<ModelPtr> allImageModelArray_;
    std::vector<ModelPtr> behindImageModelArray_;
    std::map<IndexPath, Placements> imageModelSnapShotDatas_;
    // The free cards' modelIds from bottom to top, as last recorded.
    std::vector<std::string> freeLayersOrder_;
    bool hasChangedLayout_ = false;
    bool isFreeMode_ = false;
};
