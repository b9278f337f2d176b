// SPXCollageController: the collage tool of the editor's hub (edit mode 2). It owns the
// collage's layout factory and property record, the plus and ratio buttons over the stage with
// the plus menu, the photo picker's opener, and the collage's part of the editor's change
// detection. It places picked photos on the grid canvas: when they outnumber the slots it
// chooses a random layout for that many photos. The free layout (section 0 of the layout list)
// lays every photo as a card on the free canvas; leaving it lays them on the grid again.
// Made by the hub. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/SPXCameraViewController.h"
#include "collage/SPXCollageBaseController.h"
#include "collage/SPXCollageFreeDetailMenuView.h"
#include "collage/SPXCollageGridDetailMenuView.h"
#include "collage/SPXCollageLayoutController.h"
#include "collage/SPXCollagePopupMenu.h"
#include "collage/canvas/SPXCollageCanvasController.h"
#include "collage/canvas/SPXCollageFreeCanvas.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/canvas/SPXCollageGridModifyView.h"
#include "crop/SPXImageCropViewController.h"
#include "crop/SPXImageShapeCropViewController.h"
#include "editkit/SPXStaticControllerProtocol.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {
class Button;
}
class SPXCollageController;
class SPXCollageGridFactory;
class SPXCollageImageModel;
class SPXCollageImagePickerController;
class SPXCollageLayoutDetailController;
class SPXCollagePropertyManager;
class SPXGalleryMediaInfo;

// The collage edit screen, told of every ratio change with the layout's height for a width of 1.
class SPXCollageControllerRatioDelegate {
public:
    virtual ~SPXCollageControllerRatioDelegate() = default;
    virtual void collageController_didChangedRatio(SPXCollageController& controller, float ratio) = 0;
};

enum SPXCollageEditMode : std::int32_t {
    SPXCollageEditModeFree = 12,
    SPXCollageEditModeGrid = 13,
    SPXCollageEditModeGridModify = 14,
};

class SPXCollageController : public SPXStaticControllerProtocol,
                             public SPXCollagePopupMenuDelegate,
                             public SPXCollageGridCanvasDelegate,
                             public SPXCollageFreeCanvasDelegate,
                             public SPXCollageCanvasControllerDelegate,
                             public SPXCollageGridModifyViewDelegate,
                             public SPXCollageCommonControlDelegate,
                             public SPXCollageGridDetailMenuViewDelegate,
                             public SPXCollageLayoutThumbnailTableViewDelegate,
                             public SPXCameraViewControllerDelegate,
                             public SPXCollageFreeDetailMenuViewDelegate,
                             public SPXImageCropViewControllerDelegate,
                             public SPXImageShapeCropCollageDelegate,
                             public platform::ui::AnimationDelegate {
public:
    using ModelPtr = std::shared_ptr<SPXCollageImageModel>;
    using IndexPath = platform::ui::IndexPath;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Color = platform::graphics::Color;

    static constexpr std::int64_t kPlusButtonTag = 635901;
    static constexpr std::int64_t kRatioButtonTag = 635902;
    static constexpr std::int64_t kGridModifyButtonTag = 635903;
    static constexpr std::int64_t kGridModifyResetButtonTag = 635904;
    static constexpr std::size_t kPhotoLimit = 9;

    // initWithImageEditContext:controlDelegate:
    SPXCollageController(const std::shared_ptr<SPXImageEditContext>& context,
                         const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    std::string className() const override { return "SPXCollageController"; }

    // ---- Set-up ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    // Wires the canvases and applies the defaults (once, from the screen's start).
    void setupCollageController();
    // The default style, layout (row 0 of section 1) and ratio (3:4).
    void resetCollageControllerProperty();
    void setupPlusPopupMenu();

    // ---- Tool interface ----
    using SPXStaticControllerProtocol::handleEditMenuChanged;
    // handleEditMenuPreprocessing:nextSegment: (segment left, segment entered)
    void handleEditMenuPreprocessing_nextSegment(std::int32_t segment, std::int32_t nextSegment);
    void handleEditMenuChanged(std::int32_t segment);
    // collageLayoutDetailController.currentMenuView and collageLayoutController.layoutMenuView
    std::shared_ptr<platform::ui::View> layoutDetailMenuView() const;
    std::shared_ptr<platform::ui::View> layoutMenuView() const;
    // A layout chosen in the list: the free layout (section 0) or a grid layout.
    void layoutThumbnailTableView_didSelectRowAt(platform::ui::TableView& tableView,
                                                 const platform::ui::IndexPath& indexPath) override;
    const std::shared_ptr<SPXCollageLayoutController>& collageLayoutController() const { return collageLayoutController_; }
    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) override;
    bool isImageChanged(const SPXImageEditChangeManager& changeManager) override;

    // ---- Buttons ----
    void resetButtonPosition(bool animated);
    void handlePlusButton();
    void handleRatioButton();
    // 0 1:1, 1 3:4, 2 4:3 (3 reads as 1:1).
    void changeRatio(std::int32_t ratio);
    // Re-fits and redraws the grid, then runs the completion.
    void redrawCanvas(std::function<void()> completion);
    void showCollageButton(bool show) override;
    void showRatioButton(bool show) override;
    void showGridModifyButton(bool show) override;
    // The grid-modify button: into grid modify mode (edit mode 14) or back to the grid (13).
    void handleGridModifyButton();
    // On: the layout editor over the grid, its dots shown, the grid's own gestures off, the
    // reset button shown for a layout already edited. Off: the editor gone, the reset button
    // hidden, the list's row of the layout redrawn (and selected again when isScroll).
    void changeGridModifyMode_isScroll(bool on, bool isScroll);
    // The edited layout back to its form as loaded, the photos laid out afresh.
    void handleGridModifyResetButton();
    void updateGridModifyResetButtonText();
    // The grid-modify button in its modify place (the ratio button's) or its normal one.
    void moveGridModifyButton_animated(bool modify, bool animated);
    // Back in its normal place, with the edited look while the layout differs from its loaded form.
    void updateGridModifyButton();
    const std::shared_ptr<platform::ui::Button>& gridModifyButton() const { return gridModifyButton_; }
    const std::shared_ptr<platform::ui::Button>& gridModifyResetButton() const { return gridModifyResetButton_; }
    const std::shared_ptr<SPXCollageGridModifyView>& gridModifyView() const { return gridModifyView_; }
    void collageGridModifyView_didChangeControlPoint(SPXCollageGridModifyView& view, const std::string& pointId) override;
    void collageGridModifyViewDidFinishControlPointChange(SPXCollageGridModifyView& view) override;

    // ---- Photos ----
    void openGallery();
    void openSingleGallery();
    // Takes the whole pick: photos missing from it leave, new ones join (library photos at 640
    // on the long side).
    void reconcilePickedInfos(const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos);
    void addImageModels_atLayerIndex(const std::vector<ModelPtr>& models, std::int64_t index);
    void removeImageWithImageModels(const std::vector<ModelPtr>& models);
    // Puts the grid on that layout and lays every photo out again.
    void changeGridLayoutPreDefineSetAtIndex(const IndexPath& indexPath);
    // Into the free layout (edit mode 12): every photo becomes a card on the free canvas.
    void changeToFreeMode();
    // Back to the grid (edit mode 13) on that layout: the cards leave the free canvas.
    void changeToGridMode(const IndexPath& indexPath);
    std::shared_ptr<SPXCollageFreeCanvas> freeCanvas() const;
    bool isFreeMode() const { return imageEditMode_ == SPXCollageEditModeFree; }

    // ---- The free canvas ----
    void collageFreeCanvas_shouldTakeNewPictureAtLayerIndex(SPXCollageFreeCanvas& canvas, std::int32_t index) override;
    void collageFreeCanvas_shouldAddImagesFromGalleryAtLayerIndex(SPXCollageFreeCanvas& canvas,
                                                                  std::int32_t index) override;
    void collageFreeCanvas_shouldUpdateImageFromGalleryAtLayerIndex(SPXCollageFreeCanvas& canvas,
                                                                    std::int32_t index) override;
    void collageFreeCanvas_didRemoveImageModel(SPXCollageFreeCanvas& canvas, const ModelPtr& model) override;
    void collageFreeCanvasShouldDisableBorderShadowButton(SPXCollageFreeCanvas& canvas) override;
    // Crop of a card: the shape crop over the editor, from the card's last crop state.
    void collageFreeCanvas_shouldAddCropImageFromeImage_shapeMetaInfo(
        SPXCollageFreeCanvas& canvas, const ImagePtr& image, const std::shared_ptr<SPXImageShapeMetaData>& metaInfo) override;
    // The cut-out takes the selected card's place, with the state a later crop starts from.
    void cropViewControllerDidFinishCropped_withImage_cropPath_saveMetaInfo(
        SPXImageShapeCropViewController* screen, const ImagePtr& image, const platform::graphics::Path& cropPath,
        const std::shared_ptr<SPXImageShapeMetaData>& metaData) override;
    // The free canvas's handling of a card or decoration, reported by the canvas coordinator:
    // the trash follows a card's drag.
    void collageCanvasController_didBeginHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                           const LayerPtr& layer) override;
    void collageCanvasController_didMoveHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                          const LayerPtr& layer) override;
    void collageCanvasController_didEndHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                         const LayerPtr& layer) override;
    // The coordinator chose a bigger layout for more photos: the list follows.
    void collageCanvasController_didChangeLayoutIndex(SPXCollageCanvasController& coordinator,
                                                      const IndexPath& indexPath) override;
    const std::shared_ptr<SPXCollageCanvasController>& canvasController() const { return canvasController_; }

    // ---- Pop-up menu and grid canvas ----
    void collagePopupMenuDidTapAlbum(SPXCollagePopupMenu& menu) override;
    // "New": asks first; confirmed, the collage starts over (startOver).
    void collagePopupMenuDidTapReset(SPXCollagePopupMenu& menu) override;
    // Every photo gone, the default style, ratio 3:4 and layout, every edited layout back to its
    // loaded form, the layout list on top and unfolded.
    void startOver();
    // Camera: with 9 photos the limit alert, else the camera (start type 8) for the whole collage.
    void collagePopupMenuDidTapCamera(SPXCollagePopupMenu& menu) override;
    void collageGridCanvas_shouldTakeNewPictureAtLayerIndex(SPXCollageGridCanvas& canvas, std::int64_t index) override;
    // Pushes the camera with this controller as its delegate.
    void takeNewPicture();
    // A shot joins the collage at full size, with a square thumbnail of 156 / scale.
    void cameraViewController_didFinishResolutionCapturedImage(Camera* camera, const ImagePtr& image) override;
    bool cameraViewController_shouldCountinueAfterCapture(Camera* camera, const ImagePtr& image) override;
    void cameraViewControllerDidTapCameraClose(Camera* camera) override;
    void cameraViewControllerDidPopView(Camera* camera) override;
    // The live filter list over the camera, for its filter menu.
    void cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(
        Camera* camera, const std::shared_ptr<SPXFilterManager>& filterManager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterMenuView) override;
    void collageGridCanvas_shouldAddImagesFromGalleryAtLayerIndex(SPXCollageGridCanvas& canvas, std::int64_t index) override;
    void collageGridCanvas_shouldUpdateImageFromGalleryAtLayerIndex(SPXCollageGridCanvas& canvas,
                                                                   std::int64_t index) override;
    void collageGridCanvas_didRemoveImageModel(SPXCollageGridCanvas& canvas, const ModelPtr& model) override;

    // ---- The customise menu and the grid style ----
    std::int32_t collageImageEditMode() override { return imageEditMode_; }
    IndexPath currLayoutIndex() override;
    std::shared_ptr<SPXCollagePropertyManager> collagePropertyManager() override { return propertyManager_; }
    void gridDetailMenuView_didChangedGridBorderWidth(SPXCollageGridDetailMenuView& menu, float width) override;
    void gridDetailMenuView_didChangedGridOutsideBorderWidth(SPXCollageGridDetailMenuView& menu, float width) override;
    void gridDetailMenuView_didChangedGridRoundnessWidth(SPXCollageGridDetailMenuView& menu, float roundness) override;
    // The border between the photos is kept less one point (a width of 5.2 is kept as 4.2).
    void changeGridBorderWidth(float width);
    void changeGridOutsideBorderWidth(float width);
    void changeGridBorderRoundness(float roundness);
    // The colour panel's grid reports.
    void gridDetailMenuView_didChangedGridBorderColor_withIndex(SPXCollageGridDetailMenuView& menu, const Color& color,
                                                               int index) override;
    void gridDetailMenuView_didChangedGridBorderImage_withIndex(SPXCollageGridDetailMenuView& menu, const ImagePtr& image,
                                                               int index) override;
    void gridDetailMenuView_didChangedGridImageBorderColor_withIndex(SPXCollageGridDetailMenuView& menu,
                                                                    const std::optional<Color>& color, int index) override;
    void gridDetailMenuView_didChangedGridImageBorderWidth(SPXCollageGridDetailMenuView& menu, float width) override;
    void gridDetailMenuView_didShowResetButton(SPXCollageGridDetailMenuView& menu, bool show) override;
    void gridDetailMenuView_willShowHideColorMenuView(SPXCollageGridDetailMenuView& menu, bool show) override;
    void gridDetailMenuViewDidTapAlbumButton(SPXCollageGridDetailMenuView& menu) override;

    // ---- Styles: each writes the property record and applies the value at once ----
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
    void changeFreeShadowOffset(platform::graphics::Size offset);
    // The shadow's opacity follows from its colour: nothing changes.
    void changeFreeShadowOpacity(float opacity) { (void)opacity; }
    void changeFreeShadowRadius(float radius);

    // ---- The free detail menu ----
    void freeDetailMenuView_willShowHideColorMenuView(SPXCollageFreeDetailMenuView& menu, bool show) override;
    void freeDetailMenuView_didChangedBorderWidth(SPXCollageFreeDetailMenuView& menu, float width) override;
    void freeDetailMenuView_didChangedRoundness(SPXCollageFreeDetailMenuView& menu, float roundness) override;
    void freeDetailMenuView_didChangedBackgroundColor_withIndex(SPXCollageFreeDetailMenuView& menu,
                                                                const std::optional<Color>& color, int index) override;
    void freeDetailMenuView_didChangedBackgroundImage(SPXCollageFreeDetailMenuView& menu, const ImagePtr& image) override;
    void freeDetailMenuView_didChangedBorderColor_withIndex(SPXCollageFreeDetailMenuView& menu,
                                                            const std::optional<Color>& color, int index) override;
    void freeDetailMenuView_didChangedFreeShadowColor(SPXCollageFreeDetailMenuView& menu,
                                                      const std::optional<Color>& color) override;
    void freeDetailMenuView_didChangedFreeShadowOffset(SPXCollageFreeDetailMenuView& menu,
                                                       platform::graphics::Size offset) override;
    void freeDetailMenuView_didChangedFreeShadowOpacity(SPXCollageFreeDetailMenuView& menu, float opacity) override;
    void freeDetailMenuView_didChangedFreeShadowRadius(SPXCollageFreeDetailMenuView& menu, float radius) override;
    void freeDetailMenuViewDidTapAlbumButton(SPXCollageFreeDetailMenuView& menu) override;
    void freeDetailMenuView_saveLastChangedBackgroundImage(SPXCollageFreeDetailMenuView& menu,
                                                           const ImagePtr& image) override;
    // Border and Shadow of the free menu: on exactly while the free collage holds a photo.
    void updateBorderShadowButtonStatus();

    // ---- Drag-to-trash ----
    // A photo dragged below the stage (y > H - 160 on the screen) opens the can; let go there, it
    // shrinks into the can and leaves the collage.
    static constexpr std::int64_t kTrashButtonTag = 88;
    static constexpr std::int64_t kTrashLabelTag = 99;
    void showTrashView();
    void showTrashView_animated(bool show, bool animated);
    void setTrashButtonOpen(bool open);
    void updateTrashGuideString();
    void handleTrashButtonCheck(const std::shared_ptr<platform::ui::Layer>& layer);
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;
    void collageGridCanvas_didBeginHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) override;
    void collageGridCanvas_didMoveHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) override;
    void collageGridCanvas_didEndHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) override;
    bool isTrashShown() const;
    bool isTrashButtonOpen() const;
    const std::shared_ptr<platform::ui::View>& trashView() const { return trashView_; }
    const std::shared_ptr<platform::ui::Button>& trashButton() const { return trashButton_; }

    // ---- Background photos ----
    // The gallery for one photo, then the crop page at the layout's ratio.
    void handleAlbumButton();
    void imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
        Crop* page, const ImagePtr& cropImage, const ImagePtr& resolutionImage, bool beautyTapped) override;
    std::uint32_t photoGridBGIndex() const { return photoGridBGIndex_; }
    std::uint32_t photoFreeBGIndex() const { return photoFreeBGIndex_; }

    const std::shared_ptr<SPXCollageLayoutDetailController>& collageLayoutDetailController() const {
        return collageLayoutDetailController_;
    }

    // ---- State ----
    void setRatioDelegate(const std::shared_ptr<SPXCollageControllerRatioDelegate>& delegate) { ratioDelegate_ = delegate; }
    const std::shared_ptr<SPXCollagePropertyManager>& propertyManager() const { return propertyManager_; }
    const std::shared_ptr<SPXCollageGridFactory>& gridFactory() const { return gridFactory_; }
    std::shared_ptr<SPXCollageGridCanvas> gridCanvas() const;
    std::int32_t imageEditMode() const { return imageEditMode_; }
    void setImageEditMode(std::int32_t mode) { imageEditMode_ = mode; }
    const IndexPath& lastIndexPath() const { return lastIndexPath_; }
    // Every photo of the collage, in the order they joined (kept by the canvas coordinator).
    const std::vector<ModelPtr>& allImageModelArray() const { return canvasController_->allImageModelArray(); }
    const std::shared_ptr<platform::ui::Button>& plusButton() const { return plusButton_; }
    const std::shared_ptr<platform::ui::Button>& ratioButton() const { return ratioButton_; }
    const std::shared_ptr<SPXCollagePopupMenu>& plusPopupMenu() const { return plusPopupMenu_; }
    const std::shared_ptr<SPXCollageImagePickerController>& imagePickerController() const {
        return imagePickerController_;
    }

private:
    std::shared_ptr<SPXCollageController> selfPtr();
    std::shared_ptr<platform::ui::View> rootView() const;
    // The stage photo view shows the grid's background colour.
    void applyGridBackground();
    void checkSaveImageChanged();

    std::weak_ptr<SPXCollageControllerRatioDelegate> ratioDelegate_;
    std::shared_ptr<SPXCollagePopupMenu> plusPopupMenu_;
    std::shared_ptr<SPXCollageGridFactory> gridFactory_;
    std::shared_ptr<SPXCollagePropertyManager> propertyManager_;
    std::shared_ptr<SPXCollagePropertyManager> originalManager_;
    std::shared_ptr<platform::ui::Button> ratioButton_;
    std::shared_ptr<platform::ui::Button> plusButton_;
    std::shared_ptr<platform::ui::Button> gridModifyButton_;
    std::shared_ptr<platform::ui::Button> gridModifyResetButton_;
    std::shared_ptr<SPXCollageGridModifyView> gridModifyView_;
    std::shared_ptr<SPXCollageLayoutDetailController> collageLayoutDetailController_;
    std::shared_ptr<SPXCollageLayoutController> collageLayoutController_;
    IndexPath lastIndexPath_{1, 0};
    std::shared_ptr<SPXCollageImagePickerController> imagePickerController_;
    std::int32_t imageEditMode_ = 0;
    // Whether a point of the root view lies below the stage, over the menus.
    bool isOverTrash(platform::graphics::Point pointInRoot) const;
    void setupTrashView();
    void finishTrashDrop();
    std::shared_ptr<platform::ui::View> trashView_;
    std::shared_ptr<platform::ui::ImageView> trashBGView_;
    std::shared_ptr<platform::ui::Button> trashButton_;
    std::shared_ptr<platform::ui::Label> trashLabel_;
    std::weak_ptr<platform::ui::View> subMenuContainer_;
    std::shared_ptr<platform::ui::Animation> trashAnimation_;
    std::shared_ptr<platform::ui::Layer> trashAnimatingLayer_;
    // Bumped to cancel the pending delayed showTrashView of a free photo drag.
    std::uint64_t trashShowToken_ = 0;
    std::uint32_t photoGridBGIndex_ = 10000;
    std::uint32_t photoFreeBGIndex_ = 10000;
    std::int64_t selectedLayerIndex_ = 0;
    std::shared_ptr<SPXCollageCanvasController> canvasController_;
    // The free cards as last saved: a move, turn, scale, mirror or new picture is a change.
    struct FreeCardState {
        std::string modelId;
        platform::graphics::Point position;
        platform::ui::Transform3D transform;
        float flipped = 0;
        const void* image = nullptr;
        bool operator==(const FreeCardState&) const = default;
    };
    std::vector<FreeCardState> freeCardStates() const;
    std::vector<FreeCardState> savedFreeCards_;
};
