#include "decorations/SPXDecorationListSlots.h"

#include "decorations/SPXClockPickerWrapperView.h"
#include "decorations/SPXDatePickerWrapperView.h"

namespace SPXDecorationListSlots {

void fillStartupSlots() {
    SPXDatePickerWrapperView::registerMaker();
    SPXClockPickerWrapperView::registerMaker();
}

}  // namespace SPXDecorationListSlots
