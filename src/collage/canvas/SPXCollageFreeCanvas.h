// SPXCollageFreeCanvas: the canvas of the free collage, a sticker canvas on which the collage's
// photos lie as cards (SPXCollageFreeImageLayer, "Collage" layers) beside its stamps, texts and
// drawings. Photos drop in near the centre, scale between 0.1 and 3.0, answer taps with the
// photo and empty-place menus, and keep their live layers through an undo restore (only the
// stacking order comes back). The collage editor installs it as the record's sticker canvas too.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "collage/SPXCollagePopupMenu.h"
#include "decorations/SPXStickerCanvas.h"

class SPXCollageFreeCanvas;
class SPXCollageFreeImageLayer;
class SPXCollageImageModel;
class SPXCollagePropertyManager;
class SPXImageEditContext;
class SPXImageShapeMetaData;

// The collage tool, told of the menu choices that need the camera, the gallery or the shape crop.
class SPXCollageFreeCanvasDelegate {
public:
    virtual ~SPXCollageFreeCanvasDelegate() = default;
    virtual void collageFreeCanvas_shouldTakeNewPictureAtLayerIndex(SPXCollageFreeCanvas&, std::int32_t) {}
    virtual void collageFreeCanvas_shouldAddImagesFromGalleryAtLayerIndex(SPXCollageFreeCanvas&, std::int32_t) {}
    virtual void collageFreeCanvas_shouldUpdateImageFromGalleryAtLayerIndex(SPXCollageFreeCanvas&, std::int32_t) {}
    virtual void collageFreeCanvas_shouldAddCropImageFromeImage_shapeMetaInfo(
        SPXCollageFreeCanvas&, const std::shared_ptr<platform::graphics::Image>&,
        const std::shared_ptr<SPXImageShapeMetaData>&) {}
    virtual void collageFreeCanvas_didRemoveImageModel(SPXCollageFreeCanvas&,
                                                       const std::shared_ptr<SPXCollageImageModel>&) {}
    virtual void collageFreeCanvasShouldDisableBorderShadowButton(SPXCollageFreeCanvas&) {}
};

class SPXCollageFreeCanvas : public SPXStickerCanvas,
                             public SPXCollagePopupMenuDelegate {
public:
    using ModelPtr = std::shared_ptr<SPXCollageImageModel>;
    using CardPtr = std::shared_ptr<SPXCollageFreeImageLayer>;
    // The index that appends a photo on top.
    static constexpr std::int32_t kAppendIndex = 2147483647;
    static constexpr std::size_t kPhotoLimit = 9;

    static std::shared_ptr<SPXCollageFreeCanvas> canvas(const Rect& frame);
    explicit SPXCollageFreeCanvas(const Rect& frame);
    std::string className() const override { return "SPXCollageFreeCanvas"; }
    void init() override;

    void setEditContext(const std::shared_ptr<SPXImageEditContext>& context) { editContext_ = context; }
    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    void setCollageDelegate(const std::shared_ptr<SPXCollageFreeCanvasDelegate>& delegate) { collageDelegate_ = delegate; }
    // Free-collage mode: taps select photos and open their menus; off, the sticker handling runs.
    void setIsCollageMode(bool collageMode) { isCollageMode_ = collageMode; }
    bool isCollageMode() const { return isCollageMode_; }
    void enableGestureRecognizer(bool enabled);
    // The sticker canvas lets its layers out while it takes gestures; the collage keeps its cards
    // and stamps within the stage, as the saved collage has them.
    void setGesturesEnabled_isTeleport(bool enabled, bool teleport) override;
    // The photo (type 4) and empty-place (type 2) menus, made once the editor has a view.
    void createExistImagePopupMenu();
    void createEmptyAreaPopupMenu();
    const std::shared_ptr<SPXCollagePopupMenu>& existImagePopupMenu() const { return existImagePopupMenu_; }
    const std::shared_ptr<SPXCollagePopupMenu>& emptyAreaPopupMenu() const { return emptyAreaPopupMenu_; }

    // ---- Photos in and out ----
    // A card for the model, inserted at index (kAppendIndex: on top), styled from the property
    // manager and dropped in near the centre. Skipped while the canvas may not create.
    void addImageModel_layerIndex_animated(const ModelPtr& model, std::int32_t index, bool animated);
    // The first model replaces the photo of the card at index (unless -1); the rest are appended.
    void addImageModels_atLayerIndex(const std::vector<ModelPtr>& models, std::int32_t index);
    // Each to the very bottom: the last model ends lowest.
    void addImageModelsToBack_animated(const std::vector<ModelPtr>& models, bool animated);
    void removeImageWithImageModels(const std::vector<ModelPtr>& models);
    // Takes every photo off the canvas; decorations stay.
    void clearCollageCanvas();
    // The shape crop's result for the selected card.
    void setCroppedImage_withCropPath_saveMetaInfo(const ImagePtr& image, const platform::graphics::Path& path,
                                                   const std::shared_ptr<SPXImageShapeMetaData>& info);
    // Applies the property manager's free style to every card.
    void applyFreeStyle();
    void applyFreeStyleToLayer(SPXCollageFreeImageLayer& card);

    // ---- Queries ----
    std::vector<CardPtr> collageLayers() const;
    std::vector<ModelPtr> allImageModels() const;
    std::int32_t indexOfSelectedLayer() const;
    bool isSelected() const { return selectingLayer() != nullptr; }
    void deselectImage();
    static bool isCollageLayer(const platform::ui::Layer& layer);

    // ---- Sticker canvas overrides ----
    // The decorations only: photo cards are not stickers.
    Layers stickerLayers() const override;
    // Like the sticker canvas's, from the top, but photo cards are never the next selection:
    // trashing a stamp or text selects another decoration or nothing.
    bool selectNextLayer() override;
    // Photo cards and the drawing holder stay the live objects; only the stacking order returns.
    void setStickerLayers(const Layers& layers) override;
    CGFloat maxStickerScale(const LayerPtr& layer) const override;
    CGFloat minStickerScale(const LayerPtr&) const override { return 0.1f; }
    void handleTapGesture(platform::ui::GestureRecognizer& recognizer) override;
    // The drop-in spot for a new card: within 50 points across and 80 up or down of the centre.
    Point dropInTarget() const;

    // ---- Menu choices ----
    void collagePopupMenuDidTapCamera(SPXCollagePopupMenu& menu) override;
    void collagePopupMenuDidTapAlbum(SPXCollagePopupMenu& menu) override;
    void collagePopupMenuDidTapFlip(SPXCollagePopupMenu& menu) override;
    void collagePopupMenuDidTapCrop(SPXCollagePopupMenu& menu) override;
    void collagePopupMenuDidTapDelete(SPXCollagePopupMenu& menu) override;
    // Deletes the selected card (the delete alert's action).
    void deleteSelectedImage();

protected:
    // The editor moves its top buttons aside from a card, stamp or text dragged near them.
    void didDragHandlingLayerToPoint(Point point) override;

private:
    void openPopupMenu_locationAt(const std::shared_ptr<SPXCollagePopupMenu>& menu, Point point);
    void checkSaveImageChanged();
    CardPtr selectedCard() const;

    std::weak_ptr<SPXImageEditContext> editContext_;
    std::shared_ptr<SPXCollagePropertyManager> propertyManager_;
    std::weak_ptr<SPXCollageFreeCanvasDelegate> collageDelegate_;
    std::shared_ptr<SPXCollagePopupMenu> existImagePopupMenu_, emptyAreaPopupMenu_;
    bool isCollageMode_ = false;
};
