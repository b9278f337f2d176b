/*
 * Filters offset changes: with the flag on, one to x = 0 is logged and dropped, whatever its y.
 */
#include "gallery/legacy/KXPhotoPagingScrollView.h"

#include "gallery/legacy/KXLogger.h"

void KXPhotoPagingScrollView::setContentOffset(platform::graphics::Point offset) {
    if (disableSetContentOffset_ && offset.x == 0) {
        KXLogger::log(KXLogger::kDebug, "self.disableSetContentOffset activated...");
        return;
    }
    platform::ui::ScrollView::setContentOffset(offset);
}
