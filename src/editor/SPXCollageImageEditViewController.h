// SPXCollageImageEditViewController: the editor screen made for collages. There is no source
// photo: the stage holds the collage background (the stage photo view) and the grid canvas, the
// hub runs in edit mode 2 with the collage tool (SPXCollageController), the stage is fitted to
// the layout's ratio, and Next saves the collage drawn at its save size (2560 pixels on the
// long side unless the settings say less) through the editor's own save road.
// The router makes it with create(). Main thread; the save render
// works from copies of the stage taken on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "collage/SPXCollageController.h"
#include "editor/SPXImageEditViewController.h"

class SPXCollageFreeCanvas;

class SPXCollageImageEditViewController : public SPXImageEditViewController,
                                          public SPXCollageControllerRatioDelegate {
public:
    SPXCollageImageEditViewController() = default;
    // The free background copies of this collage's undo go to the trash with the screen.
    ~SPXCollageImageEditViewController() override;
    std::string className() const override { return "SPXCollageImageEditViewController"; }
    // Construct, then init() (as the photo editor).
    static std::shared_ptr<SPXCollageImageEditViewController> create();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::int32_t hubEditMode() const override { return 2; }
    void processEditMode(std::int32_t mode) override;
    void handleEditMenuChanged() override;
    void bringCanvasViewToFront() override;

    // Fits the stage to the layout's height factor (height for a width of 1) and redraws.
    void changeRatio_completion(float ratio, std::function<void()> completion);
    // Grid modify mode: the stage zoomed out so the whole layout and its handles show below the
    // top buttons, and back to 1.0.
    void zoomOutForLayoutModify();
    void zoomInForLayoutModify();
    void scrollViewDidZoom(platform::ui::ScrollView& scrollView) override;
    // The top buttons step aside from an item dragged near them (point in the sticker canvas).
    void checkStickerAtPoint(Point point) override;
    // The buttons as a row from the left edge: the first one near point decides; a row at home
    // jumps to the right edge (visible buttons only), a row elsewhere goes home.
    void avoidTouch_buttonArray(Point point, const std::vector<std::shared_ptr<platform::ui::View>>& buttons);
    // No pinch while the sticker canvas or the grid canvas turns and scales a layer.
    std::optional<bool> gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                            platform::ui::Touch& touch) override;
    // The stamp tool's backdrop: the collage drawn in the layout's proportions, its long side the
    // height of the editor's image.
    ImagePtr getDisplayImage(bool thumbnail) override;
    ImagePtr displayStageImage(const ImagePtr& image) override;
    void collageController_didChangedRatio(SPXCollageController& controller, float ratio) override;

    // The collage's save size in points at the screen scale.
    platform::graphics::Size resolutionImageSize() const;
    // The collage drawn now at its save size (main thread).
    ImagePtr resolutionStageImage();
    SPXImageEditComposeInput composeInput() override;

    std::shared_ptr<SPXCollageController> collageController() const;
    std::shared_ptr<SPXCollageFreeCanvas> freeCanvas() const;
    // The free canvas holds a photo card, stamp, text or drawing.
    bool isCollageStickerEdited() const;

protected:
    void setupStage() override;
    void setInitialEditMode() override;
    // The collage's back button is counted on its own, whatever segment is selected.
    void sendTapsyForBackButton() override;
    void selectInitialMainMenu();
};
