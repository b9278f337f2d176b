#include "editor/SPXImageEditContext.h"

#include "collage/SPXCollageFreeCanvasContract.h"
#include "collage/SPXCollageGridCanvasContract.h"
#include "decorations/SPXBrushDrawingCanvasContract.h"
#include "decorations/SPXStickerCanvasContract.h"
#include "decorations/SPXStickerManagerContract.h"
#include "editor/SPXCanvasScrollView.h"
#include "editor/SPXImageEditViewDelegate.h"
#include "filters/SPXOutFocusViewContract.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

void SPXImageEditContext::clear() {
    editViewDelegate_.reset();
    viewController_.reset();
    stagePhotoView.reset();
    stageFrameView.reset();
    stageEditPhotoView.reset();
    stagePhotoGridView.reset();
    canvasScrollView.reset();
    stickerCanvas.reset();
    collageGridCanvas.reset();
    collageFreeCanvas.reset();
    brushDrawingCanvas.reset();
    stickerManager.reset();
    outFocusView.reset();
}
