// SPXImageEditViewDelegate: the editor screen as its tools reach it through the edit record, with
// the canvas modes a tool asks for, the image modes and the edit-info record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class SPXStaticController;

// The canvas mode a tool asks for with setEditMode. The photo editor handles 0-11; 13 and 14
// belong to the collage editor.
enum SPXEditToolMode : std::int32_t {
    SPXEditToolModeNone = 0,
    SPXEditToolModeTransform = 1,
    SPXEditToolModeFilter = 2,
    SPXEditToolModeFilterManual = 3,
    SPXEditToolModeOutFocus = 4,
    SPXEditToolModeFrame = 5,
    SPXEditToolModeFrameDetail = 6,
    SPXEditToolModeStamp = 7,
    SPXEditToolModeDetailPanel = 8,
    SPXEditToolModeBrush = 9,
    SPXEditToolModeBrushNoBack = 10,
    SPXEditToolModeBrushClosed = 11,
    SPXEditToolModeCollage = 13,
    SPXEditToolModeCollageDetail = 14,
};

// The image mode of the crop rectangle.
enum SPXEditImageMode : std::int32_t {
    SPXEditImageModeSquare = 0,
    SPXEditImageModePortrait = 1,
    SPXEditImageModeLandscape = 2,
};

// One number and two flags; the photo editor answers all three zero.
struct _SPXImageEditInfo {
    float value = 0;
    bool flag1 = false;
    bool flag2 = false;
};

class SPXImageEditViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXImageEditViewDelegate() = default;

    virtual void showCoverImageView(bool show) = 0;
    virtual void showNetworkErrorView() = 0;
    virtual void checkSaveImageChanged() = 0;
    virtual void setEditMode(std::int32_t mode) = 0;
    virtual void resetZoomScale_animated(bool deselect, bool animated) = 0;
    virtual void bringCanvasViewToFront() = 0;
    virtual void bringEditMenuViewToFront() = 0;
    virtual void showDiskAlerView() = 0;
    virtual void checkStickerAtPoint(platform::graphics::Point point) = 0;
    virtual void handleEditMenuChanged() = 0;
    // The hub passes itself; the editor only asks its owner to open the beauty screen.
    virtual void staticControllerdidSelectBeautyMenu(SPXStaticController* hub) = 0;
    virtual platform::graphics::Size calculateEditImageSize() = 0;
    virtual std::int32_t getCurrentImageMode() = 0;
    virtual void changeStagePhotoView(const ImagePtr& image) = 0;
    virtual ImagePtr getDisplayImage(bool thumbnail) = 0;
    virtual void displayCommonIcon(bool display) = 0;
    virtual _SPXImageEditInfo getImageEditInfo() = 0;
    virtual void changeAlphaOfBackButton(float alpha) = 0;
    virtual void enableNextButton(bool enable) = 0;
    virtual void showFilterSettingView() = 0;
    virtual void hideFilterSettingView() = 0;
    virtual void handleRotateButton() = 0;
    virtual void handleFlipButton() = 0;
    virtual void handleResetButton() = 0;
    virtual void updateImageMode() = 0;
    virtual void updateStageWithIsReset(bool isReset) = 0;
    virtual void updateStageViewScale(float scale) = 0;

    // The hub's Next button.
    virtual void handleNext() {}
    // Optional: answers NO when not handled; the photo editor does not handle it.
    virtual bool setBeautyFilteredImage_completion(const ImagePtr& image, std::function<void()> completion) {
        (void)image, (void)completion;
        return false;
    }
    // The tool hub's mode for this screen: 0 the photo editor, 2 the collage editor, 3 the
    // drawing board.
    virtual std::int32_t hubEditMode() const { return 0; }
};
