/*
 * Empties the edit record in one call, releasing its shares in the stage views and whatever the
 * stored callbacks captured.
 */
#include "editkit/SPXImageEditContext.h"

#include "editkit/SPXImageEditViewDelegate.h"
#include "platform/ui/ViewController.h"

// A field added to the record needs its own line here too.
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
    addStickerCanvasGesturesToButton = nullptr;
    collageGridPhotoSlotAt = nullptr;
    collageGridHandleGesture = nullptr;
}
