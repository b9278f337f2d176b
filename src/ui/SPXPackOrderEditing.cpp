/*
 * Builds the pieces of an order editor's screen: the list header, the bar buttons, a row's name
 * label and the leave confirmation. The functions keep no state of their own; each configures new
 * objects and hands back the one its caller goes on using. The editor's behaviour comes in as
 * plain callbacks, which addBarButtons() wraps to fit the signature of control actions.
 */
#include "ui/SPXPackOrderEditing.h"

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Control;

namespace SPXPackOrderEditing {

std::shared_ptr<platform::ui::View> guideHeader(const std::string& text) {
    const float w = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    auto header = std::make_shared<platform::ui::View>(Rect(0, 0, w, 45));
    SPXSkinManager::setCommonEditTableLineViewHeader(header);
    // Leaves 11 points at each side, and 16 both above and below the 13-point line in the 45-point
    // header (16 + 13 + 16).
    auto guide = std::make_shared<platform::ui::Label>(Rect(11, 16, w - 22, 13));
    guide->setBackgroundColor(Color::clear());
    guide->setFont(platform::graphics::Font::systemFontOfSize(13));
    guide->setTextColor(Color::rgbHex(0x5A5A5A));
    guide->setShadowColor(Color::whiteColor());
    guide->setShadowOffset({0, 1});
    guide->setNumberOfLines(1);
    guide->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    guide->setAdjustsFontSizeToFitWidth(true);
    guide->setText(text);
    header->addSubview(guide);
    return header;
}

std::shared_ptr<platform::ui::Button> addBarButtons(platform::ui::NavigationItem& item,
                                                    std::weak_ptr<platform::foundation::Object> target,
                                                    const std::string& titleText, std::int64_t doneTag,
                                                    std::function<void()> cancel, std::function<void()> done,
                                                    std::function<void()> titleTap) {
    // The wrapper drops the control and the event and calls cancel unchecked, as the other two
    // wrappers do with theirs. All three callbacks must therefore be non-empty, as calling an
    // empty std::function throws. The wrappers don't consult target either, so each callback must
    // itself cope with an editor that is gone.
    UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(
        item, target, "tapCancelButton:", [cancel = std::move(cancel)](Control&, platform::ui::Event*) { cancel(); });
    auto doneButton = UINavigationItemSPXAdditions::addRightDoneButtonWithTarget_action(
        item, target, "tapDoneButton:", [done = std::move(done)](Control&, platform::ui::Event*) { done(); });
    doneButton->setTag(doneTag);
    // The order can't differ from the opened one yet. The editor keeps the returned button and
    // enables it from checkDoneButtonEnabled() after a move.
    doneButton->setEnabled(false);

    auto titleButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    titleButton->setFrame(Rect(0, 0, 120, 32));
    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    // Fitted to the 120 points between the bar buttons: a longer title ("Frame Order") shrinks
    // instead of losing its end.
    title->setAdjustsFontSizeToFitWidth(true);
    // Lets the text shrink to half its font size at most.
    title->setMinimumScaleFactor(0.5f);
    title->setNumberOfLines(1);
    title->setText(titleText);
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    titleButton->addSubview(title);
    titleButton->addTarget_action_forControlEvents(
        target, "tapTitleButton:", [titleTap = std::move(titleTap)](Control&, platform::ui::Event*) { titleTap(); },
        platform::ui::kControlEventTouchUpInside);
    item.setTitleView(titleButton);
    return doneButton;
}

std::shared_ptr<platform::ui::Label> nameLabel(float x, std::int64_t tag) {
    // The top of 8 and the height of 48 match the thumbnail button's, so the two line up in the
    // row. The editor passes the thumbnail's right edge plus 13 as x: a 48-point-wide thumbnail at
    // 16 gives 77.
    auto name = std::make_shared<platform::ui::Label>(Rect(x, 8, 200, 48));
    // A reused cell finds its label again through this tag, so it must differ from the tags of the
    // cell's other views, such as the thumbnail's.
    name->setTag(tag);
    name->setBackgroundColor(Color::clear());
    name->setFont(platform::graphics::Font::systemFontOfSize(17));
    name->setTextColor(Color::rgbHex(0x333333));
    name->setShadowColor(Color::whiteColor());
    name->setShadowOffset({0, 1});
    name->setTextAlignment(platform::graphics::TextAlignment::Left);
    name->setNumberOfLines(1);
    name->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    return name;
}

std::shared_ptr<SPXCustomAlertView> confirmLeaving(const std::string& message, std::function<void()> leave) {
    auto alert = SPXCustomAlertView::initWithStyle(2);
    // Staying needs no work, so the left button has no action. leave is moved into the alert and
    // can run after this function has returned, so it mustn't capture the caller's locals by
    // reference.
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        message, SPXLocalizedString("alert_no_cancel"), nullptr, SPXLocalizedString("alert_exit"), std::move(leave),
        true);
    return alert;
}

}  // namespace SPXPackOrderEditing
