/*
 * Builds skinned bar buttons and places them on either side of a navigation item. Each add
 * function makes a button with its target and action, skins it, and hands it to the button setter
 * of its side, which wraps it in a holder view and a bar item; the item setter then adds the
 * spacer and replaces that side's list. The getters undo only the spacer step, so they must agree
 * with the setters on the list's layout. No state is kept here, and a button needs its final size
 * before it is placed.
 */
#include "skin/UINavigationItemSPXAdditions.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace UINavigationItemSPXAdditions {

using platform::ui::BarButtonItem;
using platform::ui::NavigationItem;

namespace {

// A null item gives an empty list, so setting null through the item setters leaves that side
// without items.
NavigationItem::Items withSpacer(std::shared_ptr<BarButtonItem> item) {
    if (!item) return {};
    if (!SPXUtility::isOSVersionOverIOS7()) return {std::move(item)};
    auto space = BarButtonItem::itemWithBarButtonSystemItem(platform::ui::BarButtonSystemItem::FixedSpace, nullptr);
    space->setWidth(kEdgeSpace);
    // The spacer has to come first: afterSpacer finds the real item at index 1 by this order.
    return {space, std::move(item)};
}

// Relies on the same version test as withSpacer. On 7.0 and later a list of one item, which
// withSpacer never builds there, answers nullptr rather than that item.
std::shared_ptr<BarButtonItem> afterSpacer(const NavigationItem::Items& items) {
    if (SPXUtility::isOSVersionOverIOS7()) return items.size() > 1 ? items[1] : nullptr;
    return items.empty() ? nullptr : items[0];
}

// Moves the button's position to the holder: the button's own origin is reset to 0, 0, and
// whatever x or y it had is lost. The size is read once, so resizing the button afterwards does
// not resize the holder.
std::shared_ptr<platform::ui::View> wrap(const std::shared_ptr<platform::ui::Button>& button, double x) {
    const auto size = button->frame().size;
    auto holder = std::make_shared<platform::ui::View>(platform::graphics::Rect{static_cast<platform::graphics::CGFloat>(x), 0, size.width, size.height});
    button->setFrame(platform::graphics::Rect{0, 0, size.width, size.height});
    holder->addSubview(button);
    return holder;
}

// ---- Building the standard buttons ----

using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::ui::Button;

constexpr std::uint32_t kStoreIconColorKey = 8;
constexpr float kStorePressedAlpha = 0.5f;
constexpr const char* kStoreCloseXImage = "take_icon_close";
constexpr const char* kStoreBackImage = "titlebar_icon_back";
// Shared by the Done, Next and More buttons, so a change here moves all three.
const EdgeInsets kTitleNudge{0, 3, 0, 0};

// Names the exclusive touch choice at the call sites, where a bare true or false would say
// nothing.
enum class Touch { Exclusive, Shared };

// Common start of the standard buttons, both icon and text. The result is neither skinned nor on
// the bar yet; the callers do both, in that order.
ButtonPtr makeButton(const Rect& frame, Target target, std::string selector, Action action, Touch touch) {
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame(frame);
    button->addTarget_action_forControlEvents(std::move(target), std::move(selector), std::move(action),
                                              platform::ui::kControlEventTouchUpInside);
    button->setExclusiveTouch(touch == Touch::Exclusive);
    return button;
}

// The store's icon buttons: one tinted image for normal and the same at half alpha for pressed.
void applyStoreIcon(const ButtonPtr& button, const char* imageName) {
    // A fresh model is built for each of the two requests, so the half alpha and the highlighted
    // state are set only on the second.
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(imageName)->color(kStoreIconColorKey));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(imageName)
                                      ->color(kStoreIconColorKey)
                                      ->alpha(kStorePressedAlpha)
                                      ->state(platform::ui::kControlStateHighlighted));
}

// A text button sized to its localised title in the navigation font.
ButtonPtr makeTextButton(const char* key, Target target, std::string selector, Action action, Touch touch) {
    const std::string title = SPXLocalizedString(key);
    auto font = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(kNavigationTextFontKey));
    // The button is sized here, before the callers skin it, so the title fits only while the skin
    // draws it in this same font. A title 38 points wide gives a button of 58 by 30; another
    // language gives another width.
    const auto width = NSStringSPXAdditions::compatibleSizeWithFont(title, font).width;
    auto button = makeButton(Rect{0, 0, static_cast<float>(width + kTextButtonPadding),
                                  static_cast<float>(kTextButtonHeight)},
                             std::move(target), std::move(selector), std::move(action), touch);
    button->setTitle_forState(title, platform::ui::kControlStateNormal);
    return button;
}

// Insets and alignment are set after the skin request, so they come last if the skin touches them
// too.
ButtonPtr makeHighlightTextButton(const char* key, Target target, std::string selector, Action action) {
    auto button = makeTextButton(key, std::move(target), std::move(selector), std::move(action), Touch::Shared);
    SPXSkinManager::setCommonNavigationStringButtonHighlight(button);
    button->setTitleEdgeInsets(kTitleNudge);
    button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Center);
    // The content alignment above places the title within the button, while this one lines up the
    // text within its label.
    button->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
    return button;
}

}  // namespace

// Replaces the whole left side; items put there earlier are not kept.
void setCompatibleLeftItem(NavigationItem& navigationItem, std::shared_ptr<BarButtonItem> item) {
    navigationItem.setLeftBarButtonItems(withSpacer(std::move(item)));
}

// UIKit lists right items from the edge inwards, so the spacer at the front of the list is the one
// next to the edge on this side as well.
void setCompatibleRightItem(NavigationItem& navigationItem, std::shared_ptr<BarButtonItem> item) {
    navigationItem.setRightBarButtonItems(withSpacer(std::move(item)));
}

// For a button placed with setCompatibleLeftButton this is the item around the holder view, not
// the button. Callers that need the button should keep the pointer the add function returned.
std::shared_ptr<BarButtonItem> compatibleLeftItem(const NavigationItem& navigationItem) {
    return afterSpacer(navigationItem.leftBarButtonItems());
}

std::shared_ptr<BarButtonItem> compatibleRightItem(const NavigationItem& navigationItem) {
    return afterSpacer(navigationItem.rightBarButtonItems());
}

// A null button leaves the bar as it is, unlike a null item, which empties the side.
void setCompatibleLeftButton(NavigationItem& navigationItem, const std::shared_ptr<platform::ui::Button>& button) {
    if (!button) return;
    setCompatibleLeftItem(navigationItem, BarButtonItem::itemWithCustomView(wrap(button, 0)));
}

void setCompatibleRightButton(NavigationItem& navigationItem, const std::shared_ptr<platform::ui::Button>& button) {
    if (!button) return;
    // On a screen 320 points wide, a button 40 wide gets x = 320 - 40 - 5 = 275. The screen width
    // is read at this call, and the position is not worked out again later.
    const double x = SPXUtility::screenWidth() - button->frame().size.width - 5;
    setCompatibleRightItem(navigationItem, BarButtonItem::itemWithCustomView(wrap(button, x)));
}

// ---- Standard bar buttons ----

ButtonPtr addStoreLeftCloseXButtonWithTarget_action(NavigationItem& navigationItem, Target target,
                                                    std::string selector, Action action) {
    auto button = makeButton(Rect{0, 0, 40, 44}, std::move(target), std::move(selector), std::move(action),
                             Touch::Exclusive);
    // Tinted directly by colour key, where the plain close button leaves its look to
    // SPXSkinManager's common setup.
    applyStoreIcon(button, kStoreCloseXImage);
    setCompatibleLeftButton(navigationItem, button);
    return button;
}

ButtonPtr addStoreLeftBackButtonWithTarget_action(NavigationItem& navigationItem, Target target,
                                                  std::string selector, Action action) {
    auto button = makeButton(Rect{0, 0, 44, 44}, std::move(target), std::move(selector), std::move(action),
                             Touch::Exclusive);
    applyStoreIcon(button, kStoreBackImage);
    setCompatibleLeftButton(navigationItem, button);
    return button;
}

ButtonPtr addLeftCloseXButtonWithTarget_action_tag(NavigationItem& navigationItem, Target target,
                                                   std::string selector, Action action, std::int64_t tag) {
    auto button = makeButton(Rect{0, 0, 40, 44}, std::move(target), std::move(selector), std::move(action),
                             Touch::Exclusive);
    button->setTag(tag);
    SPXSkinManager::setCommonNavigationButtonCloseX(button);
    setCompatibleLeftButton(navigationItem, button);
    return button;
}

ButtonPtr addLeftCloseXButtonWithTarget_action(NavigationItem& navigationItem, Target target, std::string selector,
                                               Action action) {
    // The tag -1 differs from 0, the tag UIKit views start with.
    return addLeftCloseXButtonWithTarget_action_tag(navigationItem, std::move(target), std::move(selector),
                                                    std::move(action), -1);
}

ButtonPtr addLeftBackButtonWithTarget_action(NavigationItem& navigationItem, Target target, std::string selector,
                                             Action action) {
    auto button = makeButton(Rect{0, 0, 44, 44}, std::move(target), std::move(selector), std::move(action),
                             Touch::Exclusive);
    SPXSkinManager::setCommonNavigationButtonBack(button);
    setCompatibleLeftButton(navigationItem, button);
    return button;
}

// Close, Cancel, back and the left close X all take the one left slot, so adding a second of them
// replaces the first.
ButtonPtr addLeftCloseButtonWithTarget_action(NavigationItem& navigationItem, Target target, std::string selector,
                                              Action action) {
    auto button = makeTextButton("Close", std::move(target), std::move(selector), std::move(action), Touch::Exclusive);
    SPXSkinManager::setCommonNavigationStringButtonNormal(button);
    setCompatibleLeftButton(navigationItem, button);
    return button;
}

ButtonPtr addLeftCancelButtonWithTarget_action(NavigationItem& navigationItem, Target target, std::string selector,
                                               Action action) {
    auto button = makeTextButton("Cancel", std::move(target), std::move(selector), std::move(action), Touch::Exclusive);
    SPXSkinManager::setCommonNavigationStringButtonNormal(button);
    setCompatibleLeftButton(navigationItem, button);
    return button;
}

// Takes no tag, unlike the left close X, so the button keeps its default one.
ButtonPtr addRightCloseXButtonWithTarget_action(NavigationItem& navigationItem, Target target, std::string selector,
                                                Action action) {
    auto button = makeButton(Rect{0, 0, 40, 44}, std::move(target), std::move(selector), std::move(action),
                             Touch::Exclusive);
    SPXSkinManager::setCommonNavigationButtonCloseX(button);
    setCompatibleRightButton(navigationItem, button);
    return button;
}

// Done shares the right slot with Next, More and the right close X; the last one added is the one
// that stays.
ButtonPtr addRightDoneButtonWithTarget_action(NavigationItem& navigationItem, Target target, std::string selector,
                                              Action action) {
    auto button = makeHighlightTextButton("Done", std::move(target), std::move(selector), std::move(action));
    setCompatibleRightButton(navigationItem, button);
    return button;
}

ButtonPtr addRightNextButtonWithTarget_action(NavigationItem& navigationItem, Target target, std::string selector,
                                              Action action) {
    auto button = makeHighlightTextButton("Next", std::move(target), std::move(selector), std::move(action));
    setCompatibleRightButton(navigationItem, button);
    return button;
}

ButtonPtr addRightMoreButtonWithTarget_action(NavigationItem& navigationItem, Target target, std::string selector,
                                              Action action) {
    auto button = makeButton(Rect{0, 0, 44, 44}, std::move(target), std::move(selector), std::move(action),
                             Touch::Exclusive);
    SPXSkinManager::setCommonNavigationButtonMore(button);
    // Set after the skin request, in the same order as for Done and Next.
    button->setTitleEdgeInsets(kTitleNudge);
    setCompatibleRightButton(navigationItem, button);
    return button;
}

}  // namespace UINavigationItemSPXAdditions
