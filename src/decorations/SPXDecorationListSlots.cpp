#include "decorations/SPXDecorationListSlots.h"

#include "decorations/SPXPhotoStampMenuBarView.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXStampListErrorView.h"

namespace SPXDecorationListSlots {

void fillStartupSlots() {
    // The older picker's bar for photo stamps, named by the crop-to-stamp configuration.
    SPXPhotoStampMenuBarView::registerClass();
}

}  // namespace SPXDecorationListSlots
