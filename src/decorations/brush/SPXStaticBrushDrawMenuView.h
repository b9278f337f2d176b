// SPXStaticBrushDrawMenuView: the brush bar of brush mode. It decides which brush, size and
// eraser size are current on the live stroke canvas, moves the size and eraser menus between
// their open, folded and closed places (they live in the screen's own view), folds a menu out of
// the way when a stroke passes under it, asks before clearing everything and reports to its
// delegate. A new bar starts with brush id 1000 (the white default brush), size 3 and eraser size
// 2. Main thread only; the edit context and the delegate are held weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "decorations/brush/SPXBrushDetailMenuView.h"
#include "decorations/brush/SPXBrushDrawMenuView.h"
#include "decorations/brush/SPXPostBrushTableViewController.h"
#include "platform/graphics/Path.h"

class SPXBrushDrawingCanvas;
class SPXBrushLayer;
class SPXSplinePath;
namespace platform::ui {
class ImageView;
}
class SPXBrushSizeMenuView;
class SPXEraserSizeMenuView;
class SPXImageEditContext;

// The bar's sub-menus.
enum SPXBrushSubmenu : std::int32_t {
    SPXBrushSubmenuSize = 0,
    SPXBrushSubmenuDetail = 1,
    SPXBrushSubmenuEraser = 2,
};

// Every message is optional.
class SPXStaticBrushDrawMenuViewDelegate {
public:
    virtual ~SPXStaticBrushDrawMenuViewDelegate() = default;
    virtual void handleBrushDetailMenuViewInitialize() {}
    virtual void handleDidUpdateNewMark() {}
    // A brush picked in the picker is now current.
    virtual void handleDidTapBrush(const std::shared_ptr<SPXCamBrush>& brush) { (void)brush; }
    virtual void handleWillMenuViewOpen(std::int32_t submenu) { (void)submenu; }
    virtual void handleDidMenuViewClose(std::int32_t submenu) { (void)submenu; }
    virtual void handleDidTapEraseSize(std::int32_t size) { (void)size; }
    virtual void handleDidTapUndo() {}
    virtual void handleDidTapClearAll() {}
};

class SPXStaticBrushDrawMenuView : public SPXBrushDrawMenuView,
                                   public SPXPostBrushTableViewControllerDelegate,
                                   public SPXBrushDetailMenuViewDelegate {
public:
    SPXStaticBrushDrawMenuView(const platform::graphics::Rect& frame, const std::shared_ptr<SPXImageEditContext>& context,
                               const std::shared_ptr<SPXStaticBrushDrawMenuViewDelegate>& delegate);
    // initWithFrame:imageEditContext:brushDelegate: (construct, then init).
    static std::shared_ptr<SPXStaticBrushDrawMenuView> create(
        const platform::graphics::Rect& frame, const std::shared_ptr<SPXImageEditContext>& context,
        const std::shared_ptr<SPXStaticBrushDrawMenuViewDelegate>& delegate);
    ~SPXStaticBrushDrawMenuView() override;
    std::string className() const override { return "SPXStaticBrushDrawMenuView"; }

    void updateMenuText() override;
    // Both menus' tabs back at the right edge with the normal top bar.
    void handleEditMenuChagned();
    void animateButtonForNewMark(bool show);
    bool isAnimatingForNewMark() const;
    // Folds a size menu the finger passes under, or moves a folded tab to the other side
    // (point in the live canvas's coordinates).
    void checkMenuAtPoint(platform::graphics::Point point);
    // Whether a sub-menu shows; records which one (eraser, else colour panel, else size menu).
    bool isSubmenuShown();
    void hideSubmenu();
    void showSubmenu();
    bool isEraserSizeMenuViewHidden() const;
    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) override;

    // The stamp maker's brushes: the black brush with the size menu open, or black / white.
    void initBlackColorBrush();
    void setBrushColorStyle(bool black);

    // The sample stroke's path for the current draw type (a closed blob for the pattern styles,
    // else a wave), from the 147-point sample files; empty when a file is missing or unreadable.
    platform::graphics::Path createBrushPath() const;
    static platform::graphics::Path samplePathForDrawType(int drawType);
    // The current brush drawn on the sample path, as a 65-point icon (over an outline when its
    // colour is close to the bar's), or the list icon of the newest roller style; nullptr when
    // there is none.
    std::shared_ptr<platform::graphics::Image> createBrushIconImage();

    // Makes the selected brush current on the canvas (edit mode 9).
    void handleDidTapBrush();
    void selectBrushSize(int index);
    void selectEraserSize(int index);
    void showBrushSizeMenuView_animated_keepEraserMode(bool show, bool animated, bool keep);
    void showBrushEraserMenuView_animated_keepEraserMode(bool show, bool animated, bool keep);

    // ---- Button actions ----
    void brushDrawMenuViewDidTapStyle(platform::ui::Button* sender);
    void brushMenuViewDidTapManual(platform::ui::Button* sender);
    void brushDrawMenuViewDidTapErase(platform::ui::Button* sender);
    void brushDrawMenuViewDidTapUndo(platform::ui::Button* sender);
    void brushDrawMenuViewDidTapAllClear(platform::ui::Button* sender);
    void brushDrawMenuViewDidTapCloseButton(platform::ui::Button* sender);
    void brushDrawMenuViewDidTapSizeMenuCloseButton(platform::ui::Button* sender);
    void brushDrawMenuViewDidTapBrushFill(platform::ui::Button* sender);
    void brushDrawMenuViewDidTapBrushSize(int index);
    void brushDrawMenuViewDidTapEraserSize(int index);

    // ---- Colour panel and its enlarged sample ----
    // Opens (building the panel and the preview) or closes the colour panel; closing hands the
    // adjusted colours, images and values to the live canvas and makes the new icon.
    void showBrushDetailMenuView_animated(bool show, bool animated);
    void closeBrushDetailMenuView() override;
    void didUpdateBrushSourceColors(const std::vector<platform::graphics::Color>& colors) override;
    void didUpdateBrushSourceImages_withAlpha(const std::vector<std::shared_ptr<platform::graphics::Image>>& images,
                                              float alpha) override;
    void didUpdateBrushSourceColors_withImages_withAlpha(const std::vector<platform::graphics::Color>& colors,
                                                         const std::vector<std::shared_ptr<platform::graphics::Image>>& images,
                                                         float alpha) override;
    void didUpdateRollerStampBrushImage_withAlpha(const std::shared_ptr<platform::graphics::Image>& image,
                                                  float alpha) override;
    const std::shared_ptr<SPXBrushDetailMenuView>& brushDetailMenuView() const { return brushDetailMenuView_; }
    const std::optional<SPXBHSTValues>& previousBHST() const { return previousBHST_; }
    const std::shared_ptr<SPXSplinePath>& previewStroke() const { return previewStroke_; }

    // ---- Picker ----
    void postBrushTableViewController_didFinishWithTableState(SPXPostBrushTableViewController& picker,
                                                             const SPXBrushTableState& state) override;
    void postBrushTableViewController_didFinishWithBrush(SPXPostBrushTableViewController& picker,
                                                        const std::shared_ptr<SPXCamBrush>& brush) override;
    const SPXBrushTableState& tableState() const { return tableState_; }

    const std::shared_ptr<SPXBrushSizeMenuView>& brushSizeMenuView() const { return brushSizeMenuView_; }
    const std::shared_ptr<SPXEraserSizeMenuView>& eraserSizeMenuView() const { return eraserSizeMenuView_; }
    const std::shared_ptr<SPXBrushDrawingCanvas>& brushDrawingCanvas() const { return brushDrawingCanvas_; }
    std::int32_t selectedBrushIndex() const { return selectedBrushIndex_; }
    void setSelectedBrushIndex(std::int32_t brushId) { selectedBrushIndex_ = brushId; }
    std::int32_t selectedBrushSize() const { return selectedBrushSize_; }
    std::int32_t selectedEraserSize() const { return selectedEraserSize_; }
    bool isBrushSizeMenuFolded() const { return isBrushSizeMenuFolded_; }
    bool isEraserSizeMenuFolded() const { return isEraserSizeMenuFolded_; }
    bool isDetailMenuViewShow() const { return isDetailMenuViewShow_; }

private:
    void init() override;
    void initBrushDetailMenuView();
    // Systems 7.0 to 7.0.2: the picked roller's images adjusted at once by a hidden colour panel.
    void prepareRollerStampBrushColours();
    void redrawSample();
    std::shared_ptr<platform::ui::View> hostView() const;
    void applyFillToCanvas();
    void setEditMode(std::int32_t mode);
    // Places a menu at its open, folded or closed place.
    void placeMenu(platform::ui::View& menu, bool show, bool keep);

    std::weak_ptr<SPXImageEditContext> editContext_;
    std::weak_ptr<SPXStaticBrushDrawMenuViewDelegate> brushDelegate_;
    std::shared_ptr<SPXBrushDrawingCanvas> brushDrawingCanvas_;
    std::shared_ptr<SPXBrushLayer> bgBrushLayer_;
    std::shared_ptr<SPXBrushDetailMenuView> brushDetailMenuView_;
    std::shared_ptr<platform::ui::ImageView> brushSampleImageView_;
    std::shared_ptr<platform::ui::ImageView> rollerStampBrushImageView_;
    std::shared_ptr<SPXBrushLayer> brushSampleLayer_;
    std::shared_ptr<SPXSplinePath> previewStroke_;
    std::optional<SPXBHSTValues> previousBHST_;
    bool isRollerStampBrush_ = false;
    bool wasUndoButtonEnabled_ = false;
    bool wasAllClearButtonEnabled_ = false;
    std::shared_ptr<SPXBrushSizeMenuView> brushSizeMenuView_;
    std::shared_ptr<SPXEraserSizeMenuView> eraserSizeMenuView_;
    std::int32_t selectedBrushSize_ = 3;
    std::int32_t selectedBrushIndex_ = 1000;
    std::int32_t selectedEraserSize_ = 2;
    bool isDetailMenuViewShow_ = false;
    bool isBrushSizeMenuFolded_ = true;
    bool isEraserSizeMenuFolded_ = true;
    bool wasBrushSizeMenuShown_ = false;
    SPXBrushTableState tableState_;
    bool wasBrushDetailMenuShown_ = false;
    bool wasEraserSizeMenuShown_ = false;
};
