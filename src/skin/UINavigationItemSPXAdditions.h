#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationItem.h"

namespace platform::ui {
class Button;
}

// UINavigationItemSPXAdditions: how the app puts its custom buttons on a navigation bar. On 7.0
// and later an item goes after a fixed space of -10 points, which brings it 10 points closer to
// the bar's edge; earlier it is the side's single item. A button is wrapped in a plain view of
// its size first (on the right, at x = screen width - button width - 5).
//
// The standard bar buttons (add...ButtonWithTarget_action) are custom buttons skinned from the
// current skin, placed through setCompatibleLeftButton / setCompatibleRightButton. Target and
// action are attached for touch-up-inside (the target held weakly, as controls hold targets);
// every button but Done and Next gets exclusive touch. Each answers the button it placed, for
// callers that restyle or disable it later. Text buttons are titled with the localised text of
// "Close", "Cancel", "Done" or "Next" and are (0, 0, w + 20, 30), w the title's width in the
// font of font key 22.
// Main thread only. Tests: tests/skin/UINavigationItemSPXAdditionsTest.cpp,
//   tests/skin/UINavigationItemButtonsTest.cpp
namespace UINavigationItemSPXAdditions {

using Target = std::weak_ptr<platform::foundation::Object>;
using Action = platform::ui::Control::Action;
using ButtonPtr = std::shared_ptr<platform::ui::Button>;

inline constexpr std::uint32_t kNavigationTextFontKey = 22;
// The font key 22 text width plus this makes a text button's width.
inline constexpr double kTextButtonPadding = 20;
inline constexpr double kTextButtonHeight = 30;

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


// ---- Standard bar buttons ----
// selector names the action for the control's bookkeeping (actionsForTarget...); action runs.

// Left, (0, 0, 40, 44): "take_icon_close" tinted with colour 8, at alpha 0.5 while pressed.
ButtonPtr addStoreLeftCloseXButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                                    std::string selector, Action action);
// Left, (0, 0, 44, 44): "titlebar_icon_back" tinted with colour 8, at alpha 0.5 while pressed.
ButtonPtr addStoreLeftBackButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                                  std::string selector, Action action);
// Left, (0, 0, 40, 44), skinned by setCommonNavigationButtonCloseX, with the given tag (-1 for
// the form without a tag).
ButtonPtr addLeftCloseXButtonWithTarget_action_tag(platform::ui::NavigationItem& navigationItem, Target target,
                                                   std::string selector, Action action, std::int64_t tag);
ButtonPtr addLeftCloseXButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                               std::string selector, Action action);
// Left, (0, 0, 44, 44), skinned by setCommonNavigationButtonBack.
ButtonPtr addLeftBackButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                             std::string selector, Action action);
// Left text buttons "Close" and "Cancel", skinned by setCommonNavigationStringButtonNormal.
ButtonPtr addLeftCloseButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                              std::string selector, Action action);
ButtonPtr addLeftCancelButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                               std::string selector, Action action);
// Right, (0, 0, 40, 44), skinned by setCommonNavigationButtonCloseX.
ButtonPtr addRightCloseXButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                                std::string selector, Action action);
// Right text buttons "Done" and "Next", skinned by setCommonNavigationStringButtonHighlight,
// title insets (0, 3, 0, 0), title centred; no exclusive touch.
ButtonPtr addRightDoneButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                              std::string selector, Action action);
ButtonPtr addRightNextButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                              std::string selector, Action action);
// Right, (0, 0, 44, 44), skinned by setCommonNavigationButtonMore, title insets (0, 3, 0, 0).
ButtonPtr addRightMoreButtonWithTarget_action(platform::ui::NavigationItem& navigationItem, Target target,
                                              std::string selector, Action action);

}  // namespace UINavigationItemSPXAdditions
