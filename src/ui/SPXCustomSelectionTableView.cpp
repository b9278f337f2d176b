/*
 * Keeps one flag that tells whether a touch is in progress and forwards each event to the base
 * table view, which still does its own touch handling.
 */
#include "ui/SPXCustomSelectionTableView.h"

void SPXCustomSelectionTableView::touchesBegan_withEvent(const platform::ui::TouchSet& touches,
                                                         platform::ui::Event* event) {
    inTouchSequence_ = true;
    TableView::touchesBegan_withEvent(touches, event);
}

void SPXCustomSelectionTableView::touchesEnded_withEvent(const platform::ui::TouchSet& touches,
                                                         platform::ui::Event* event) {
    inTouchSequence_ = false;
    TableView::touchesEnded_withEvent(touches, event);
}

void SPXCustomSelectionTableView::touchesCancelled_withEvent(const platform::ui::TouchSet& touches,
                                                             platform::ui::Event* event) {
    // Without this reset a touch taken over by scrolling would leave the flag set.
    inTouchSequence_ = false;
    TableView::touchesCancelled_withEvent(touches, event);
}
