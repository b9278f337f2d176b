/*
 * Gives up the record's shared ownership of the views and canvases, which then live on only if
 * held elsewhere.
 */
#include "beauty/SPXBeautyEditContext.h"

#include "beauty/SPXBeautyFaceCanvas.h"
#include "beauty/SPXBeautyImageEditViewDelegate.h"
#include "beauty/SPXBeautyTouchCanvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

void SPXBeautyEditContext::clear() {
    stagePhotoView_.reset();
    canvasScrollView_.reset();
    beautyFaceCanvas_.reset();
    beautyTouchCanvas_.reset();
    // Weak, yet reset explicitly: lock() would still return a screen not yet destroyed.
    viewController_.reset();
    editViewDelegate_.reset();
}
