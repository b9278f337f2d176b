#include "decorations/SPXDecorationListSlots.h"

#include "decorations/SPXClockPickerWrapperView.h"
#include "decorations/SPXDatePickerWrapperView.h"
#include "decorations/SPXPostStampEditTableViewController.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "decorations/SPXSectionMenuView.h"
#include "decorations/SPXStampHistoryRow.h"
#include "decorations/SPXStampListErrorView.h"
#include "decorations/SPXStampSectionMenus.h"

namespace SPXDecorationListSlots {

void fillStartupSlots() {
    SPXDatePickerWrapperView::registerMaker();
    SPXClockPickerWrapperView::registerMaker();
    SPXSectionMenuView::registerMaker();
    SPXStampSectionMenus::registerMaker();
    SPXStampListErrorView::registerMaker();
    SPXPostStampEditTableViewController::registerMaker();
    SPXPostStampHistoryTableViewController::registerMaker();
    SPXStampHistoryRow::registerMaker();
}

}  // namespace SPXDecorationListSlots
