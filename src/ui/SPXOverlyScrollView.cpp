/*
 * Decides whether a drag may take over a touch by testing the view's runtime type.
 */
#include "ui/SPXOverlyScrollView.h"

#include "platform/ui/Button.h"

bool SPXOverlyScrollView::touchesShouldCancelInContentView(platform::ui::View& view) {
    if (dynamic_cast<platform::ui::Button*>(&view) != nullptr) return true;
    return platform::ui::ScrollView::touchesShouldCancelInContentView(view);
}
