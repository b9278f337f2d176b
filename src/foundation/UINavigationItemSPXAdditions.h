#pragma once

#include <memory>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

namespace platform::ui {
class Button;
}

// UINavigationItemSPXAdditions: how the app puts its custom buttons on a navigation bar. On 7.0
// and later an item goes after a fixed space of -10 points, which brings it 10 points closer to
// the bar's edge; earlier it is the side's single item. A button is wrapped in a plain view of
// its size first (on the right, at x = screen width - button width - 5).
// Main thread only. Tests: tests/foundation/UINavigationItemSPXAdditionsTest.cpp
namespace UINavigationItemSPXAdditions {

inline constexpr double kEdgeSpace = -10;

void setCompatibleLeftItem(platform::ui::NavigationItem& navigationItem,
                           std::shared_ptr<platform::ui::BarButtonItem> item);
void setCompatibleRightItem(platform::ui::NavigationItem& navigationItem,
                            std::shared_ptr<platform::ui::BarButtonItem> item);
// The item after the spacer (7.0 and later), else the single item; nullptr when there is none.
std::shared_ptr<platform::ui::BarButtonItem> compatibleLeftItem(const platform::ui::NavigationItem& navigationItem);
std::shared_ptr<platform::ui::BarButtonItem> compatibleRightItem(const platform::ui::NavigationItem& navigationItem);
void setCompatibleLeftButton(platform::ui::NavigationItem& navigationItem,
                             const std::shared_ptr<platform::ui::Button>& button);
void setCompatibleRightButton(platform::ui::NavigationItem& navigationItem,
                              const std::shared_ptr<platform::ui::Button>& button);

}  // namespace UINavigationItemSPXAdditions
