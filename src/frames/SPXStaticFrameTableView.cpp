/*
 * Reloads the frame strip and restores its selection, which is noted beforehand because reloading
 * a table clears it.
 */
#include "frames/SPXStaticFrameTableView.h"

#include "foundation/SPXStateManager.h"

void SPXStaticFrameTableView::layoutFrameThumbnail() {
    std::optional<IndexPath> path = indexPathForSelectedFrame();
    if (!path) path = selectedIndexPathOnScreen();
    auto reselect = [&] {
        if (path) selectRowAtIndexPath_animated_scrollPosition(path, false, platform::ui::TableViewScrollPosition::None);
    };
    if (SPXStateManager::sharedInstance()->imageEditMode() == 0) {
        reloadData();
        reselect();
        return;
    }
    std::optional<IndexPath> anchor;
    if (rotateFrame_) {
        const auto visible = indexPathsForVisibleRows();
        if (!visible.empty()) {
            anchor = visible.front();
            if (visible.size() >= 2) {
                const Rect first = rectForRowAtIndexPath(visible.front());
                // Past a quarter of a thumb's width the top row counts as scrolled away and the
                // second becomes the anchor: with width 80 and the first row at 160, offset 181
                // picks the second, 180 still the first.
                if (contentOffset().y > first.origin.y + frameThumbSize().width / 4) anchor = visible[1];
            }
        }
    }
    reloadData();
    if (rotateFrame_) {
        if (anchor) moveToScrollForIndexPath_animated(anchor, false);
        rotateFrame_ = false;
    }
    reselect();
}
