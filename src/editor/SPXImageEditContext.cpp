/*
 * Empties the references that the stage, the tools and the editor share. The editor clears the
 * context when it is destroyed, and its save callbacks take a null viewController() as the sign
 * that the screen is gone and stop there.
 */
#include "editor/SPXImageEditContext.h"

#include "collage/canvas/SPXCollageFreeCanvas.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "editor/SPXCanvasScrollView.h"
#include "editor/SPXImageEditViewDelegate.h"
#include "filters/SPXOutFocusView.h"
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
