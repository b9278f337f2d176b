/*
 * Builds the settings pages for editing, basic, camera, photo and sharing options, each as a table
 * whose rows carry switches, choice links or buttons. A common base page creates the table and
 * back button in loadView and reloads the table on each appearance, so the rows are rebuilt from
 * the stored settings. Controls reach their page through a weak pointer and are recognised by tag,
 * and the handlers store a new value at once, so closing a page needs no save step. The push and
 * shot-location switches also depend on a system permission; while it is missing, a clear button
 * above the switch takes the taps instead.
 */
#include "settings/SPXSwitchSettingPages.h"

#include <functional>

#include "app/AppDelegate.h"
#include "app/SPXRemoteNotificationManager.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/SPXReachability.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "settings/SPXChoiceSettingPages.h"
#include "settings/SPXSettingsFrame.h"
#include "settings/SPXSkinManager+Settings.h"
#include "share/ProgressView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXProgressView.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::system::AuthorizationStatus;
using platform::system::LocationManager;
using namespace SPXSettingsFrame;

namespace {

// The background box of a row that dims while pressed.
constexpr std::int64_t kRowBackgroundTag = 99;

// Both grants count as permission: use at all times and use only while the app is open. Denied,
// restricted and not yet determined all give false.
bool isAuthorised(AuthorizationStatus status) {
    return status == platform::system::kCLAuthorizationStatusAuthorizedAlways ||
           status == platform::system::kCLAuthorizationStatusAuthorizedWhenInUse;
}

// A row cell that owns a location manager; the status it hears (once when it is made, then at
// every change) goes to `onStatus`.
class SPXLocationAwareCell : public platform::ui::TableViewCell, public platform::system::LocationManagerDelegate {
public:
    // Creates a cell without a location manager, which therefore hears no status. Use make() to
    // get a listening cell.
    explicit SPXLocationAwareCell(const std::string& identifier)
        : platform::ui::TableViewCell(platform::ui::TableViewCellStyle::Default, identifier) {}
    // The manager may be held elsewhere beyond this cell's life, so it is told to drop the
    // delegate first. The null check covers a cell that was constructed directly and not through
    // make().
    ~SPXLocationAwareCell() override {
        if (locationManager_) locationManager_->setDelegate({});
    }
    // The delegate has to be handed over as a weak pointer to a cell already owned by a
    // shared_ptr, which a constructor cannot provide, hence this factory. Callers set onStatus
    // after it returns; a status heard before that is dropped by the empty-function check in the
    // callback.
    static std::shared_ptr<SPXLocationAwareCell> make(const std::string& identifier) {
        auto cell = std::make_shared<SPXLocationAwareCell>(identifier);
        cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(Color::clear());
        cell->locationManager_ = std::make_shared<LocationManager>();
        // The cell owns the manager and the manager gets only a weak pointer back, so the two do
        // not keep each other alive.
        cell->locationManager_->setDelegate(std::weak_ptr<platform::system::LocationManagerDelegate>(cell));
        return cell;
    }
    void locationManager_didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus status) override {
        if (onStatus) onStatus(*this, status);
    }
    // A row with a tag-99 background box (the photo settings' resolution rows) dims the box's
    // first layer to alpha 0.5 while pressed, when `useSelectionColor` is set.
    void setHighlighted_animated(bool highlighted, bool animated) override {
        platform::ui::TableViewCell::setHighlighted_animated(highlighted, animated);
        // The box is looked up by tag at each highlight change, so a row without a tag-99 image
        // view simply leaves here with the standard highlight behaviour.
        auto box = std::dynamic_pointer_cast<platform::ui::ImageView>(contentView()->viewWithTag(kRowBackgroundTag));
        if (!box || box.get() == contentView().get()) return;
        // The image is rebuilt from boxImageName for both directions, so the name must be set
        // before the row can be pressed. Releasing the row asks for alpha 1.0 and so undoes the
        // dimming.
        box->setImage(SPXSkinManager::settingsBoxImage(boxImageName, highlighted && useSelectionColor ? 0.5f : 1.0f));
    }
    // Receives the cell itself, so a plain function can update that cell's views without capturing
    // it and creating an ownership cycle.
    std::function<void(SPXLocationAwareCell&, AuthorizationStatus)> onStatus;
    bool isInitialAuthorization = false;
    // Off by default: a row with a tagged box then redraws it at full alpha even while pressed.
    bool useSelectionColor = false;
    std::string boxImageName;  // of the tag-99 box

private:
    std::shared_ptr<LocationManager> locationManager_;
};

// The location notice setting follows the permission: 2 when denied, 1 when authorised.
void mirrorLocationNotice(SPXLocationAwareCell&, AuthorizationStatus status) {
    // Only a definite answer changes the setting. While the permission is undetermined or
    // restricted neither branch runs and the stored value stays as it was.
    if (status == platform::system::kCLAuthorizationStatusDenied) SPXSettings::setLocationInfoNotifySaveMode_isSync(2, true);
    else if (isAuthorised(status)) SPXSettings::setLocationInfoNotifySaveMode_isSync(1, true);
}

// The integer switch settings store 1 for on and 2 for off, not 1 and 0. A stored 0 is thus
// neither, and each reader decides what it means by testing for == 1 or != 2.
std::int64_t onOff(bool on) { return on ? 1 : 2; }

// The system switch is 79 points wide before iOS 7 and narrower from then on. Rows anchored to the
// right edge subtract this width, so the gap to the edge stays the same on both.
CGFloat switchWidth() { return SPXUtility::isOSVersionOverIOS7() ? 52 : 79; }

// The label frame is relative to the header view and may reach below the frame given for it; the
// height the table reserves comes from the page's header height method. The text is kept to one
// line and shrinks when a translation is too long.
std::shared_ptr<platform::ui::View> sectionHeader(const Rect& frame, const Rect& labelFrame, const std::string& text) {
    auto header = std::make_shared<platform::ui::View>(frame);
    auto label = std::make_shared<platform::ui::Label>(labelFrame);
    label->setBackgroundColor(Color::clear());
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    SPXSkinManager::setTitleLabel(label);
    header->addSubview(label);
    return header;
}

}  // namespace

// ---- The common table page ----

Rect SPXSettingsTablePage::tableFrame() const { return Rect(0, 0, screenWidth(), screenHeight()); }

// The root view is set before anything else because the colour, table, title and button calls all
// work on it. Derived pages change the result through tableFrame, tableStyle, tableScrolls and
// titleText rather than by repeating these steps.
void SPXSettingsTablePage::loadView() {
    const Rect frame = tableFrame();
    setView(std::make_shared<platform::ui::View>(frame));
    SPXSkinManager::setSettingsBackgroundColor(view());
    // The table lives inside the root view, so it takes only the size of the frame and starts at
    // 0, 0 whatever the frame's own origin is.
    tableView_ = makeTable(Rect(0, 0, frame.size.width, frame.size.height), tableStyle(), tableScrolls());
    // The table and the back button get weak pointers. The page owns the view tree, so strong ones
    // would form a cycle and the page would never be released.
    auto self = std::dynamic_pointer_cast<SPXSettingsTablePage>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    setPageTitle(*this, titleText(), true);
    std::weak_ptr<SPXSettingsTablePage> weak = self;
    addBackButton(*this, [weak] {
        if (auto page = weak.lock()) page->dismissCurrentPage();
    });
}

void SPXSettingsTablePage::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    showNavigationBar(*this, false);
    // Reloading at each appearance picks up values changed on a page pushed from here, such as a
    // resolution chosen on the next screen, without any message between the pages.
    if (tableView_) tableView_->reloadData();
}

// Finds a control in a row by its tag. The result is null before the table exists, and also when
// the table has no cell for that row, as happens while the row is scrolled off screen, so callers
// have to check it.
std::shared_ptr<platform::ui::View> SPXSettingsTablePage::viewWithTagInRow(std::int64_t tag, std::int64_t section,
                                                                           std::int64_t row) {
    if (!tableView_) return nullptr;
    auto cell = tableView_->cellForRowAtIndexPath(platform::ui::IndexPath(section, row));
    return cell ? cell->contentView()->viewWithTag(tag) : nullptr;
}

void SPXSettingsTablePage::pop() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Editing ----

namespace {

// One ratio adjustment row: the switch tag, the title key, the functions that read and store the
// setting, and the two names tracked when it is turned on or off.
struct HandleSwitch {
    std::int64_t tag;
    const char* title;
    std::int64_t (*getter)();
    void (*setter)(std::int64_t, bool);
    const char* onAction;
    const char* offAction;
};

// The order is significant, because cells pick their entry by position: two entries for section 1,
// then two for section 2. The tags must stay distinct, since actionSwitch finds the entry by tag
// and runs every match.
const HandleSwitch kHandleSwitches[] = {
    {100, "Horizontal Adjustment", &SPXSettings::getStampWidthHandlerMode, &SPXSettings::setStampWidthHandlerMode_isSync,
     "stamphorizontalon", "stamphorizontaloff"},
    {200, "Vertical Adjustment", &SPXSettings::getStampHeightHandlerMode, &SPXSettings::setStampHeightHandlerMode_isSync,
     "stampverticalon", "stampverticaloff"},
    {300, "Horizontal Adjustment", &SPXSettings::getTextStampWidthHandlerMode,
     &SPXSettings::setTextStampWidthHandlerMode_isSync, "fonthorizontalon", "fonthorizontaloff"},
    {400, "Vertical Adjustment", &SPXSettings::getTextStampHeightHandlerMode,
     &SPXSettings::setTextStampHeightHandlerMode_isSync, "fontverticalon", "fontverticaloff"},
};

constexpr std::int64_t kShareSwitchTag = 50;

// Used both for the row height and for the label frame, so the two cannot drift apart. The height
// limit of 10000 lets the text wrap as far as it needs; only the width, 232 points on a 320-point
// screen, constrains it.
Size shareTitleSize() {
    return NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(SPXLocalizedString("Use Share Feature"),
                                                    SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(22)),
                                                    Size{screenWidth() - 88, 10000});
}

// Font key 16 has to match the one setDescriptionLabel applies, otherwise the measured height
// would not fit the drawn text. On a 320-point screen the width is 281, so the label placed at x
// 11 ends at 292 inside a box 302 wide.
Size shareDescriptionSize() {
    return NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(SPXLocalizedString("Use Share Feature description"),
                                                    SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(16)),
                                                    Size{screenWidth() - 39, screenHeight()});
}

}  // namespace

std::string SPXSettingsEditingViewController::titleText() const { return SPXLocalizedString("Settings > Editing"); }

void SPXSettingsEditingViewController::viewWillAppear(bool animated) {
    SPXSettingsTablePage::viewWillAppear(animated);
    // The status bar in the title bar's style, whichever screen was shown before this page.
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
        false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(platform::graphics::Color::white(1)));
}

std::int64_t SPXSettingsEditingViewController::tableView_numberOfRowsInSection(platform::ui::TableView&,
                                                                              std::int64_t section) {
    // Section 0 holds the single share row; each other section holds a horizontal and a vertical
    // row, matching the pairs in kHandleSwitches.
    return section == 0 ? 1 : 2;
}

std::optional<CGFloat> SPXSettingsEditingViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    // Uses the same measuring functions as the cell, so a longer translation makes the row grow
    // together with its box. A change to the offsets in the cell needs a matching change to the
    // constant here.
    if (indexPath.section() == 0) return shareTitleSize().height + shareDescriptionSize().height + 59.25;
    return 45;
}

std::optional<CGFloat> SPXSettingsEditingViewController::tableView_heightForHeaderInSection(platform::ui::TableView&,
                                                                                           std::int64_t section) {
    // The share row has no title, so its header takes no space. The 48 points of the others match
    // the header label, which starts at 19 and is 29 high.
    return section == 0 ? 0 : 48;
}

std::shared_ptr<platform::ui::View> SPXSettingsEditingViewController::tableView_viewForHeaderInSection(
    platform::ui::TableView&, std::int64_t section) {
    if (section == 0) return nullptr;
    return sectionHeader(Rect(0, 0, 280, 29), Rect(21, 19, 280, 29),
                         SPXLocalizedString(section == 1 ? "Stamp Ratio Adjustment Buttons"
                                                         : "text_stamp_ratio_adjustment_buttons"));
}

std::shared_ptr<platform::ui::TableViewCell> SPXSettingsEditingViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    auto cell = makeCell();
    const CGFloat W = screenWidth();
    auto weak = weakSelf<SPXSettingsEditingViewController>();
    if (indexPath.section() == 0) {
        const Size title = shareTitleSize();
        const Size description = shareDescriptionSize();
        auto box = makeBoxButton(Rect(9, 15, W - 18, 45), 0, "setting_box00", false, nullptr);
        cell->contentView()->addSubview(box);
        auto titleLabel = makeCellLabel(Rect(12, 11.25, title.width, title.height), SPXLocalizedString("Use Share Feature"), false);
        titleLabel->setAdjustsFontSizeToFitWidth(true);
        box->addSubview(titleLabel);
        // The switch is placed in box coordinates. On a 320-point screen the box is 302 wide, so
        // the switch runs from 239 to 291 and leaves 11 points to the box edge.
        auto share = makeSwitch(Rect(box->frame().size.width - 63, 9, 52, 27), kShareSwitchTag,
                                SPXSettings::sharePageEnabled() == 1, [weak](platform::ui::Switch& sender) {
                                    if (auto page = weak.lock()) page->handleSharePageSwitch(sender);
                                });
        box->addSubview(share);
        if (SPXSettings::isSharePageEnablerNewMarkEnabled()) {
            // The mark is placed from the switch: 13 wide and starting 23 to its left, it leaves a
            // gap of 10. Subtracting half its height, 6.5, from the switch's midY centres it
            // vertically.
            auto mark = makeNewMark(Rect(share->frame().origin.x - 23, share->frame().midY() - 6.5, 13, 13));
            mark->setHidden(false);
            box->addSubview(mark);
        }
        // The description starts 20 points below the measured title, so a title that wraps pushes
        // it down. Zero lines means no line limit.
        auto descriptionLabel = std::make_shared<platform::ui::Label>(
            Rect(11, titleLabel->frame().maxY() + 20, description.width, description.height));
        descriptionLabel->setNumberOfLines(0);
        descriptionLabel->setBackgroundColor(Color::clear());
        descriptionLabel->setText(SPXLocalizedString("Use Share Feature description"));
        SPXSkinManager::setDescriptionLabel(descriptionLabel);
        box->addSubview(descriptionLabel);
        Rect frame = box->frame();
        // The box was created 45 high and is stretched only now to take in the description. With a
        // description 40 high it becomes 45 + 40 + 20 = 105 from iOS 7 on, and 104 before.
        frame.size.height = (SPXUtility::isOSVersionOverIOS7() ? 45 : 44) + description.height + 20;
        box->setFrame(frame);
        return cell;
    }
    // Turns section and row into a table position: section 1 row 0 gives 0, and section 2 row 1
    // gives (2 - 1) * 2 + 1 = 3, the entry with tag 400. Section 0 has returned already, so the
    // index cannot become negative here.
    const HandleSwitch& handle = kHandleSwitches[(indexPath.section() - 1) * 2 + indexPath.row()];
    // The two rows touch and form one block: the first takes the image used for the start of a
    // group and the second the one used for its end.
    auto box = makeBoxButton(Rect(9, 0, W - 18, 45), 0, indexPath.row() == 0 ? "setting_box01" : "setting_box03", false,
                             nullptr);
    cell->contentView()->addSubview(box);
    auto label = makeCellLabel(Rect(12, 0, 225, 45), SPXLocalizedString(handle.title), false);
    label->setAdjustsFontSizeToFitWidth(true);
    box->addSubview(label);
    const CGFloat s = switchWidth();
    // On a 320-point screen this gives 302 - 11 - 52 = 239 for the narrow switch and 212 for the
    // 79-point one; both end 11 points before the box edge.
    box->addSubview(makeSwitch(Rect(box->frame().size.width - 11 - s, 9, s, 27), handle.tag, handle.getter() == 1,
                               [weak](platform::ui::Switch& sender) {
                                   if (auto page = weak.lock()) page->actionSwitch(sender);
                               }));
    return cell;
}

// Null while the share row has no cell, for instance before the table is loaded.
std::shared_ptr<platform::ui::Switch> SPXSettingsEditingViewController::sharePageSwitch() {
    return std::dynamic_pointer_cast<platform::ui::Switch>(viewWithTagInRow(kShareSwitchTag, 0, 0));
}

// A tag without an entry in the table matches nothing, so nothing is tracked or stored for it.
void SPXSettingsEditingViewController::actionSwitch(platform::ui::Switch& sender) {
    for (const HandleSwitch& handle : kHandleSwitches) {
        if (handle.tag != sender.tag()) continue;
        track("set_edt", sender.isOn() ? handle.onAction : handle.offAction);
        handle.setter(onOff(sender.isOn()), true);
    }
}

void SPXSettingsEditingViewController::handleSharePageSwitch(platform::ui::Switch& sender) {
    track("set_edt", sender.isOn() ? "shareenabledon" : "shareenabledoff");
    SPXSettings::setSharePageEnabled_isSync(onOff(sender.isOn()), true);
}

// The new mark is cleared on leaving and not when it is drawn, so it stays visible through the
// whole visit, reloads included. A delegate, when there still is one, takes over closing the page;
// without one the page pops itself.
void SPXSettingsEditingViewController::dismissCurrentPage() {
    SPXSettings::setSharePageEnablerNewMarkEnabled(false);
    if (auto delegate = delegate_.lock()) delegate->dismissSettingsEditingViewController(this);
    else pop();
}

// ---- Basic ----

namespace {
// The push switch and the clear wrapper over it share one tag; the sender's class tells them apart.
constexpr std::int64_t kPushTag = 600;
// Shared by the button that is created with it and the check in actionButton, which ignores other
// senders.
constexpr std::int64_t kResetTooltipTag = 610;
}  // namespace

std::string SPXBasicSettingViewController::titleText() const { return SPXLocalizedString("Basic Header"); }

// Returning from the device settings brings the app to the foreground without this page appearing
// anew, so viewWillAppear cannot be relied on to notice a changed notification permission. The
// observer fills that gap, and its weak pointer keeps the notification centre from holding the
// page.
void SPXBasicSettingViewController::viewDidLoad() {
    SPXSettingsTablePage::viewDidLoad();
    auto weak = weakSelf<SPXBasicSettingViewController>();
    becomeActiveObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationDidBecomeActiveNotification, nullptr, [weak](const platform::foundation::Notification&) {
            if (auto page = weak.lock()) page->didReceiveBecomeActiveNotification();
        });
}

void SPXBasicSettingViewController::viewWillAppear(bool animated) {
    SPXSettingsTablePage::viewWillAppear(animated);
    setPageTitle(*this, titleText(), true);
}

void SPXBasicSettingViewController::didReceiveBecomeActiveNotification() {
    showNavigationBar(*this, false);
    setPageTitle(*this, titleText(), true);
    // Rebuilding the rows repeats the permission check in the push row, which decides between the
    // live switch and the wrapper.
    if (tableView_) tableView_->reloadData();
}

std::optional<CGFloat> SPXBasicSettingViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    // The first row is exactly its box, 15 above plus 46 high, which makes 61. The second has the
    // same box and 5 points of space below it.
    return indexPath.row() == 0 ? 61 : 66;
}

// Building the push row is more than drawing: it can overwrite the stored push setting when the
// system forbids notifications. Each table reload therefore brings setting and permission into
// line again.
std::shared_ptr<platform::ui::TableViewCell> SPXBasicSettingViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    auto cell = SPXLocationAwareCell::make("SPXBasicSettingCell");
    cell->onStatus = &mirrorLocationNotice;
    const CGFloat W = screenWidth();
    auto weak = weakSelf<SPXBasicSettingViewController>();
    if (indexPath.row() == 0) {
        auto box = makeBoxButton(Rect(9, 15, W - 18, 46), 0, "setting_box00", false, nullptr);
        cell->contentView()->addSubview(box);
        box->addSubview(makeCellLabel(Rect(12, 11, 150, 30), SPXLocalizedString("Push Notification"), true));
        const CGFloat w = switchWidth();
        // In box coordinates: on a 320-point screen with a 52-point switch x is 320 - 29 - 52 =
        // 239, which leaves 11 points to the right edge of the 302-point box.
        const Rect switchFrame(W - 29 - w, 9, w, 27);
        auto push = makeSwitch(switchFrame, kPushTag, SPXSettings::getPushNotificationeMode() == 1,
                               [weak](platform::ui::Switch& sender) {
                                   if (auto page = weak.lock()) page->actionSwitch(sender);
                               });
        box->addSubview(push);
        // The wrapper has the switch's exact frame and is added after it, so it lies on top and
        // takes the touches while visible. Hidden views receive no touches, so hiding it hands
        // them back to the switch.
        auto wrapper = std::make_shared<platform::ui::Button>(switchFrame);
        wrapper->setTag(kPushTag);
        wrapper->setBackgroundColor(Color::clear());
        wrapper->addTarget_action_forControlEvents(
            {}, "touchSwitch:",
            [weak](platform::ui::Control& sender, platform::ui::Event*) {
                if (auto page = weak.lock()) page->touchSwitch(static_cast<platform::ui::Button&>(sender));
            },
            platform::ui::kControlEventTouchUpInside);
        box->addSubview(wrapper);
        // Notifications forbidden by the system: the stored wish is forced off and taps reach the wrapper.
        if (!SPXRemoteNotificationManager::enabledRemoteNotification()) {
            // The stored value is overwritten with 2, so granting the permission later does not
            // bring an earlier 1 back. The switch then shows off until the user turns it on.
            SPXSettings::setPushNotificationMode_isSync(2, true);
            push->setOn(false);
            wrapper->setHidden(false);
        } else {
            wrapper->setHidden(true);
        }
    } else {
        auto box = makeBoxButton(Rect(9, 15, W - 18, 46), kResetTooltipTag, "setting_box00", true,
                                 [weak](platform::ui::Button& sender) {
                                     if (auto page = weak.lock()) page->actionButton(sender);
                                 });
        cell->contentView()->addSubview(box);
        auto label = makeCellLabel(Rect(12, 0, 280, 46), SPXLocalizedString("Reset Tooltip"), false);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setNumberOfLines(1);
        box->addSubview(label);
    }
    return cell;
}

// Registers with or removes from the system's push service along with storing the value, so the
// two change together. Turned on, the setting is stored right after the registration call without
// waiting for its outcome.
void SPXBasicSettingViewController::actionSwitch(platform::ui::Switch& sender) {
    if (sender.tag() != kPushTag) return;
    auto manager = SPXRemoteNotificationManager::getInstance();
    if (sender.isOn()) {
        manager->registerAppleNotification();
        SPXSettings::setPushNotificationMode_isSync(1, true);
    } else {
        manager->unregisterAppleNotification();
        SPXSettings::setPushNotificationMode_isSync(2, true);
    }
}

// Runs only while the wrapper is visible, that is while the system forbids notifications. The app
// cannot lift that itself, so the tap changes no setting and only shows an alert pointing to the
// device settings.
void SPXBasicSettingViewController::touchSwitch(platform::ui::Button& sender) {
    if (sender.tag() != kPushTag) return;
    SPXCustomAlertView::init()->showTitle_message_withButtonText_action_animated(
        SPXLocalizedString("Change to Push Notifications of Device Settings Title"),
        SPXLocalizedString("Change to Push Notifications of Device Settings"), SPXLocalizedString("OK"), nullptr, true);
}

// A tap only opens the question; the tooltip manager is called from the alert's buttons. The
// callbacks capture nothing, so the alert does not depend on this page staying alive.
void SPXBasicSettingViewController::actionButton(platform::ui::Button& sender) {
    if (sender.tag() != kResetTooltipTag) return;
    SPXCustomAlertView::initWithStyle(2)->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Reset Tooltip Alert Msg"), SPXLocalizedString("alert_cancel"),
        [] { SPXTooltipManager::resetTooltipManager_isSync(false, true); }, SPXLocalizedString("alert_reset"),
        [] { SPXTooltipManager::resetTooltipManager_isSync(true, true); }, true);
}

void SPXBasicSettingViewController::dismissCurrentPage() {
    track("set_gne", "backbutton");
    pop();
}

// ---- Camera settings ----

namespace {

// One camera option: title key, box image, position and height of the box within the row, and the
// functions that read and store it. The flip field selects the different on test, label layout and
// tracking of the first entry.
struct CameraRow {
    const char* title;
    const char* box;
    double boxY;
    double boxHeight;
    std::int64_t (*getter)();
    void (*setter)(std::int64_t, bool);
    bool flip;
};

// Positions in this table double as switch tags, so an added or moved entry also affects the index
// checks, the row count, the row heights and the skip of the exposure entry. The images follow the
// grouping: box00 for a row standing alone, then box01, box02 and box03 for the first, middle and
// last row of the joined group.
const CameraRow kCameraRows[] = {
    {"Flip for Front Camera", "setting_box00", 15, 46, &SPXSettings::getSelfCameraFlipMode,
     &SPXSettings::setSelfCameraFlipMode_isSync, true},
    {"enable_silent_camera", "setting_box01", 20, 45, &SPXSettings::silentCameraMode, &SPXSettings::setSilentCameraMode_isSync,
     false},
    {"Show Grid", "setting_box02", 0, 45, &SPXSettings::getGridViewMode, &SPXSettings::setGridViewMode_isSync, false},
    {"Show Level", "setting_box02", 0, 45, &SPXSettings::getInclinometerViewMode,
     &SPXSettings::setInclinometerViewMode_isSync, false},
    {"show_exposure", "setting_box02", 0, 45, &SPXSettings::exposureViewMode, &SPXSettings::setExposureViewMode_isSync,
     false},
    {"show_zoom", "setting_box03", 0, 45, &SPXSettings::zoomViewMode, &SPXSettings::setZoomViewMode_isSync, false},
};

}  // namespace

// Availability is read once and kept, so the row count and the mapping from row to entry agree for
// the whole life of the page.
SPXSelfCameraSettingViewController::SPXSelfCameraSettingViewController() : isLiveDeco_(SPXUtility::isAvailableLiveDeco()) {}

std::string SPXSelfCameraSettingViewController::titleText() const { return SPXLocalizedString("Take a Photo Header"); }

std::int64_t SPXSelfCameraSettingViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return isLiveDeco_ ? 6 : 5;
}

std::optional<CGFloat> SPXSelfCameraSettingViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    // Each height is the box offset plus the box height from kCameraRows: 15 + 46 = 61, 20 + 45 =
    // 65, and 0 + 45 for the joined rows.
    return indexPath.row() == 0 ? 61 : indexPath.row() == 1 ? 65 : 45;
}

std::shared_ptr<platform::ui::TableViewCell> SPXSelfCameraSettingViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    auto cell = makeCell("SPXSelfCameraSettingCell");
    std::int64_t index = indexPath.row();
    // For example, with five rows the last one, row 4, becomes entry 5, the zoom option, while
    // rows 0 to 3 keep their own numbers.
    if (!isLiveDeco_ && index >= 4) ++index;  // no exposure row: zoom moves up
    if (index < 0 || index > 5) return cell;
    const CameraRow& row = kCameraRows[index];
    const CGFloat W = screenWidth();
    auto box = makeBoxButton(Rect(9, row.boxY, W - 18, row.boxHeight), 0, row.box, false, nullptr);
    cell->contentView()->addSubview(box);
    std::shared_ptr<platform::ui::Label> label;
    if (row.flip) {
        label = makeCellLabel(Rect(12, 7, 200, 30), SPXLocalizedString(row.title), false);
        label->setAdjustsFontSizeToFitWidth(true);
    } else if (index == 1) {
        // Centres the 30-point label in the 45-point box at y 7.5. On a 320-point screen it is 226
        // wide and ends at 238, one point before the switch at 239, so it uses all the room there
        // is.
        label = makeCellLabel(Rect(12, (row.boxHeight - 30) / 2, W - 94, 30), SPXLocalizedString(row.title), false);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.4);
    } else {
        label = makeCellLabel(Rect(12, 11, 150, 30), SPXLocalizedString(row.title), true);
    }
    box->addSubview(label);
    // The flip option counts as on unless 2 is stored, so a value of 0 shows it on. The other
    // options count as on only when 1 is stored, so the same 0 shows them off.
    const bool on = row.flip ? row.getter() != 2 : row.getter() == 1;
    auto weak = weakSelf<SPXSelfCameraSettingViewController>();
    // The tag is the entry's position in kCameraRows and not the table row, so the handler needs
    // no second correction for the missing exposure row.
    box->addSubview(makeSwitch(Rect(W - 81, 9, 52, 27), index, on, [weak](platform::ui::Switch& sender) {
        if (auto page = weak.lock()) page->actionRowSwitch(sender);
    }));
    return cell;
}

void SPXSelfCameraSettingViewController::actionRowSwitch(platform::ui::Switch& sender) {
    const std::int64_t index = sender.tag();
    // The tag is used as an array index, so values outside the six entries are refused first.
    if (index < 0 || index > 5) return;
    const CameraRow& row = kCameraRows[index];
    if (row.flip) track("set_tap", sender.isOn() ? "flipon" : "flipoff");
    row.setter(onOff(sender.isOn()), true);
}

void SPXSelfCameraSettingViewController::dismissCurrentPage() {
    track("set_tap", "backbutton");
    pop();
}

// ---- Photo settings ----

namespace {
// The shot switch and the clear wrapper over it share one tag.
constexpr std::int64_t kShotLocationTag = 700;
constexpr std::int64_t kDecoLocationTag = 900;

// The user defaults return 0 for a key that was never written, so no choice yet is distinct from
// both 1 (on) and 2 (off). The callers test for 1 and treat the rest as off.
std::int64_t takenLocationChoice() {
    return platform::foundation::UserDefaults::standardUserDefaults().integerForKey(
        SPXPhotoSettingViewController::kTakenPhotoSaveLocationKey);
}

// Writes the user's own choice, which is kept apart from the shot setting in SPXSettings. The shot
// setting can be forced off by a missing permission while the choice still remembers what the user
// picked.
void setTakenLocationChoice(std::int64_t value) {
    platform::foundation::UserDefaults::standardUserDefaults().setInteger(
        value, SPXPhotoSettingViewController::kTakenPhotoSaveLocationKey);
}

void synchronizeDefaults() { platform::foundation::UserDefaults::standardUserDefaults().synchronize(); }

// Shared by the row height, the label frame and the stretched box, so the three stay in step. Font
// key 16 matches setDescriptionLabel, and the text gets at most 150 points of height.
Size locationDescriptionSize() {
    return NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(SPXLocalizedString("Save location info description"),
                                                    SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(16)),
                                                    Size{screenWidth() - 39, 150});
}

// The shot switch (and the stored shot setting) follow the permission: on only while location use
// is authorised and the user's choice is on; the wrapper takes the taps while it is not.
void photoLocationStatus(SPXLocationAwareCell& cell, AuthorizationStatus status) {
    // The switch and its wrapper carry the same tag, and a lookup by tag would return just one of
    // them, so the subviews are walked and told apart by class. In rows that have neither, both
    // pointers stay null.
    std::shared_ptr<platform::ui::Switch> shot;
    std::shared_ptr<platform::ui::Button> wrapper;
    for (const auto& view : cell.contentView()->subviews()) {
        if (view->tag() != kShotLocationTag) continue;
        if (auto control = std::dynamic_pointer_cast<platform::ui::Switch>(view)) shot = control;
        if (auto button = std::dynamic_pointer_cast<platform::ui::Button>(view)) wrapper = button;
    }
    // The null check concerns only the view. The setting is stored in either case, so a status
    // heard by a row without the shot switch updates it too.
    auto update = [&](bool on) {
        if (shot) shot->setOn(on);
        SPXSettings::setShotLocationSaveMode_isSync(on, true);
    };
    // Two conditions are needed: location services can be turned off for the whole device while
    // the app's own authorisation still stands.
    if (LocationManager::locationServicesEnabled() && isAuthorised(status)) {
        if (wrapper) wrapper->setHidden(true);
        update(takenLocationChoice() == 1);
        if (cell.isInitialAuthorization) {
            cell.isInitialAuthorization = false;
            setTakenLocationChoice(1);
            synchronizeDefaults();
        }
    } else {
        if (status == platform::system::kCLAuthorizationStatusNotDetermined && !cell.isInitialAuthorization)
            cell.isInitialAuthorization = true;
        if (wrapper) wrapper->setHidden(false);
        update(false);
    }
}

}  // namespace

std::string SPXPhotoSettingViewController::titleText() const { return SPXLocalizedString("Photo Settings Header"); }

// Leaves out 20 points for the status bar and 44 for the navigation bar; a 480-point screen gives
// a table 416 high.
Rect SPXPhotoSettingViewController::tableFrame() const { return Rect(0, 0, screenWidth(), screenHeight() - 20 - 44); }

std::shared_ptr<platform::ui::View> SPXPhotoSettingViewController::tableView_viewForHeaderInSection(platform::ui::TableView&,
                                                                                                  std::int64_t section) {
    return sectionHeader(Rect(0, 0, screenWidth(), 44), Rect(21, 19, 299, 20),
                         SPXLocalizedString(section == 0 ? "Taken Photo" : "Edited Photo"));
}

std::optional<CGFloat> SPXPhotoSettingViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    // The second row of the edited section also holds the explanation, so its height is the
    // 45-point switch line, the measured text and 25 points. This equals the stretched background
    // of that cell from iOS 7 on.
    if (indexPath.section() == 1 && indexPath.row() == 1) return 45 + 25 + locationDescriptionSize().height;
    return 45;
}

// Builds two kinds of rows: row 0 shows a resolution and opens a choice page when selected, the
// other row holds a location switch. Every cell gets the same status handler, which looks for the
// shot switch itself.
std::shared_ptr<platform::ui::TableViewCell> SPXPhotoSettingViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    auto cell = SPXLocationAwareCell::make({});
    cell->onStatus = &photoLocationStatus;
    auto content = cell->contentView();
    const CGFloat W = screenWidth();
    auto weak = weakSelf<SPXPhotoSettingViewController>();
    // The background goes in first so that the label, value and arrow are drawn over it. It is a
    // tagged image view and not a button, so the row itself gets the tap and the cell's highlight
    // code can find the box and dim it.
    if (indexPath.row() == 0) {  // resolution rows
        auto background = std::make_shared<platform::ui::ImageView>(Rect(9, 0, W - 18, 45));
        background->setTag(kRowBackgroundTag);
        cell->boxImageName = "setting_box01";
        background->setImage(SPXSkinManager::settingsBoxImage(cell->boxImageName));
        content->addSubview(background);
        content->addSubview(makeCellLabel(Rect(22, 11, 150, 30), SPXLocalizedString("Resolution"), true));
        const std::int64_t mode = indexPath.section() == 0 ? SPXSettings::getTakenResolutionSaveMode()
                                                           : SPXSettings::getEditedResolutionSaveMode();
        // Only a stored 2 reads as Medium; any other value, 0 included, is shown as High.
        auto value = makeCellLabel(Rect(0, 13, 100, 30), SPXLocalizedString(mode == 2 ? "Medium" : "High"), true);
        Rect frame = value->frame();
        // The width is read back from the label, so the value ends at W - 36 however long it is.
        // On a 320-point screen that is 284, 7 points before the arrow at 291.
        frame.origin.x = W - 36 - frame.size.width;
        value->setFrame(frame);
        content->addSubview(value);
        content->addSubview(makeArrow(Rect(W - 29, 14, 9, 16)));
        cell->useSelectionColor = true;
        return cell;
    }
    auto background = std::make_shared<platform::ui::ImageView>(Rect(9, 0, W - 18, 45));
    background->setImage(SPXSkinManager::settingsBoxImage("setting_box03"));
    content->addSubview(background);
    // The wider title fits only beside the narrow switch. On a 320-point screen it ends at 22 +
    // 220 = 242, before a 52-point switch at 248, but a 79-point switch starts at 221, so older
    // systems keep 195 and end at 217.
    const bool russian = SPXSettings::getQBLanguageCode() == "ru" && SPXUtility::isOSVersionOverIOS7();
    auto title = makeCellLabel(Rect(22, 0, russian ? 220 : 195, 45), SPXLocalizedString("Save Location Info"), false);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setNumberOfLines(1);
    content->addSubview(title);
    const CGFloat w = switchWidth();
    // These are content view coordinates, unlike the box-relative ones on the other pages. With a
    // 52-point switch on a 320-point screen it ends at 300, 11 points before the box edge at 311.
    const Rect switchFrame(W - 20 - w, 9, w, 27);
    if (indexPath.section() == 0) {
        // The switch is first drawn from the user's choice alone. When the cell hears the location
        // status, photoLocationStatus corrects both the switch and the stored setting to what the
        // permission allows.
        const bool choice = takenLocationChoice() == 1;
        if (choice) SPXSettings::setShotLocationSaveMode_isSync(true, true);
        content->addSubview(makeSwitch(switchFrame, kShotLocationTag, choice, [weak](platform::ui::Switch& sender) {
            if (auto page = weak.lock()) page->actionSwitch(sender);
        }));
        auto wrapper = std::make_shared<platform::ui::Button>(switchFrame);
        wrapper->setTag(kShotLocationTag);
        wrapper->setBackgroundColor(Color::clear());
        wrapper->addTarget_action_forControlEvents(
            {}, "touchSwitch:",
            [weak](platform::ui::Control& sender, platform::ui::Event*) {
                if (auto page = weak.lock()) page->touchSwitch(static_cast<platform::ui::Button&>(sender));
            },
            platform::ui::kControlEventTouchUpInside);
        // The permission is read directly here, so the right view takes the taps even before the
        // cell's location manager has reported a status.
        wrapper->setHidden(LocationManager::locationServicesEnabled() && isAuthorised(LocationManager::authorizationStatus()));
        content->addSubview(wrapper);
    } else {
        // The switch for edited photos has no wrapper and its own tag, so the status handler
        // leaves it alone and it can be changed whatever the location permission is.
        content->addSubview(makeSwitch(switchFrame, kDecoLocationTag, SPXSettings::getDecoLocationSaveMode() == 1,
                                       [weak](platform::ui::Switch& sender) {
                                           if (auto page = weak.lock()) page->actionSwitch(sender);
                                       }));
        const Size size = locationDescriptionSize();
        auto description = std::make_shared<platform::ui::Label>(Rect(22, title->frame().maxY() + 3, size.width, size.height));
        description->setBackgroundColor(Color::clear());
        description->setNumberOfLines(0);
        description->setText(SPXLocalizedString("Save location info description"));
        SPXSkinManager::setDescriptionLabel(description);
        content->addSubview(description);
        Rect frame = background->frame();
        // Stretches the background, created 45 high, to hold the text as well. With text 40 high
        // it becomes 45 + 40 + 25 = 110, and the text, starting at 48, ends at 88.
        frame.size.height = (SPXUtility::isOSVersionOverIOS7() ? 45 : 44) + size.height + 25;
        background->setFrame(frame);
    }
    return cell;
}

void SPXPhotoSettingViewController::tableView_didSelectRowAtIndexPath(platform::ui::TableView&,
                                                                      const platform::ui::IndexPath& indexPath) {
    // Only the resolution rows lead to another page. Selecting a location row does nothing, as its
    // value is changed by the switch.
    if (indexPath.row() != 0) return;
    actionButton(indexPath.section() == 0 ? 200 : 400);
}

// The number names the target page: 200 for taken photos, 400 for edited ones; others are ignored.
// Tracking happens even when there is no navigation controller to push on.
void SPXPhotoSettingViewController::actionButton(std::int64_t number) {
    auto navigation = navigationController();
    if (number == 200) {
        if (navigation) navigation->pushViewController_animated(std::make_shared<SPXTakenResolutionSettingViewController>(), true);
        track("set_sve", "photoresolution");
    } else if (number == 400) {
        if (navigation) navigation->pushViewController_animated(std::make_shared<SPXEditedResolutionSettingViewController>(), true);
        track("set_sve", "editedphotoresolution");
    }
}

// For taken photos both values change: the user's choice as 1 or 2 and the effective shot setting
// as a bool. The defaults are synchronized last so that the new choice is included.
void SPXPhotoSettingViewController::actionSwitch(platform::ui::Switch& sender) {
    if (sender.tag() == kShotLocationTag) {
        track("set_sve", sender.isOn() ? "photolocationon" : "photolocationoff");
        setTakenLocationChoice(sender.isOn() ? 1 : 2);
        SPXSettings::setShotLocationSaveMode_isSync(sender.isOn(), false);
        synchronizeDefaults();
    } else if (sender.tag() == kDecoLocationTag) {
        track("set_sve", sender.isOn() ? "editedphotolocationon" : "editedphotolocationoff");
        SPXSettings::setDecoLocationSaveMode_isSync(onOff(sender.isOn()), true);
    }
}

// While the permission is undetermined the device settings hold nothing for the user to change, so
// a notification is posted in place of the alert. After any other status the alert points to the
// device settings. The switch itself is not touched in either case.
void SPXPhotoSettingViewController::touchSwitch(platform::ui::Button& sender) {
    if (sender.tag() != kShotLocationTag) return;
    if (LocationManager::authorizationStatus() == platform::system::kCLAuthorizationStatusNotDetermined) {
        platform::foundation::NotificationCenter::defaultCenter().post(AppDelegate::kLocationSettingCheckNotification);
        return;
    }
    SPXCustomAlertView::init()->showTitle_message_withButtonText_action_animated(
        SPXLocalizedString("Change to Location Services of Device Settings Title in iOS6"),
        SPXLocalizedString("Change to Location Services of Device Settings in iOS6"), SPXLocalizedString("OK"), nullptr, true);
}

// Location updates are started or stopped here, once on leaving, and not at each tap of the
// switch. The decision uses the effective shot setting, which already takes the permission into
// account, and not the user's raw choice.
void SPXPhotoSettingViewController::dismissCurrentPage() {
    track("set_sve", "backbutton");
    if (auto app = AppDelegate::shared()) {
        if (SPXSettings::getShotLocationSaveMode()) app->startUpdatingLocation();
        else app->stopUpdatingLocation();
    }
    pop();
}

// ---- Sharing ----

namespace {
constexpr std::int64_t kVomoRowTag = 789465;
constexpr const char* kVomoName = "VOMO";
}  // namespace

std::string SharingSettingsPageViewController::titleText() const { return SPXLocalizedString("Sharing Settings Header"); }

Rect SharingSettingsPageViewController::tableFrame() const { return Rect(0, 0, screenWidth(), screenHeight() - 44); }

// A key that was never written reads as false. This page only reads the flag, so the checkbox
// shows its state at the time the row was built and needs a reload after a login or logout.
bool SharingSettingsPageViewController::isVomoAuthorized() {
    return platform::foundation::UserDefaults::standardUserDefaults().boolForKey("keyAuthVO");
}

// 0 is treated like 2, so a setting that holds no choice yet shows as High. Everything apart from
// 0, 1 and 2 falls through to Medium.
std::string SharingSettingsPageViewController::qualityText(std::int64_t mode) {
    if (mode == 1) return SPXLocalizedString("Highest");
    if (mode == 2 || mode == 0) return SPXLocalizedString("High");
    return SPXLocalizedString("Medium");
}

// The progress view goes into the navigation controller's view when there is one, so it covers the
// navigation bar too. That view outlives this page, which is why dismissCurrentPage hides the
// progress view. The base call comes first, and the table has already been made by loadView.
void SharingSettingsPageViewController::viewDidLoad() {
    SPXSettingsTablePage::viewDidLoad();
    tableView_->setBackgroundColor(Color::clear());
    auto host = navigationController() ? navigationController()->view() : view();
    progressView_ = ProgressView::initWithFrame(host->bounds());
    host->addSubview(progressView_);
}

std::optional<CGFloat> SharingSettingsPageViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    if (indexPath.section() == 1) return 65;
    // Adds the heights of two measured texts to a fixed 98 points for the gaps and remaining
    // lines. The cell lays itself out separately with sizeToFit, so a change to its spacing has to
    // be carried over here by hand.
    auto font = platform::graphics::Font::systemFontOfSize(17);
    return 98 + NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("Resolution"), font).height +
           NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(SPXLocalizedString("Photo to be Shared Comments"), font,
                                                    Size{screenWidth() - 42, 10000})
               .height;
}

std::shared_ptr<platform::ui::TableViewCell> SharingSettingsPageViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    const CGFloat W = screenWidth();
    auto weak = weakSelf<SharingSettingsPageViewController>();
    if (indexPath.section() == 1) {
        auto cell = makeCell("sharingSettingsVomoCell");
        // One callback serves the row's box and the checkbox inside it. The checkbox takes the
        // touches on its own area, so without its own target a tap right on it would not reach the
        // box's action.
        auto check = [weak](platform::ui::Button&) {
            if (auto page = weak.lock()) page->actionCheck();
        };
        auto box = makeBoxButton(Rect(9, 0, W - 18, 46), kVomoRowTag, "setting_box00", true, check);
        cell->contentView()->addSubview(box);
        auto checkBox = std::make_shared<platform::ui::Button>(Rect(12, 11.5, 23, 23));
        checkBox->setTag(kVomoRowTag);
        checkBox->setExclusiveTouch(true);
        checkBox->setImage_forState(
            SPXSkinManager::classicImageWithName(isVomoAuthorized() ? "setting_checkbox02" : "setting_checkbox01"),
            platform::ui::kControlStateNormal);
        checkBox->addTarget_action_forControlEvents(
            {}, "actionCheck", [check](platform::ui::Control& sender, platform::ui::Event*) {
                check(static_cast<platform::ui::Button&>(sender));
            },
            platform::ui::kControlEventTouchUpInside);
        box->addSubview(checkBox);
        box->addSubview(makeCellLabel(Rect(47, 12, 150, 30), kVomoName, true));
        return cell;
    }
    auto cell = makeCell("SharingResolutionViewCell");
    auto section = std::make_shared<platform::ui::Label>(Rect(18, 15, W - 36, 10));
    section->setBackgroundColor(Color::clear());
    section->setText(SPXLocalizedString("Photo to be Shared"));
    SPXSkinManager::setTitleLabel(section);
    // The label is fitted before the box is made, because the box starts 8 points below the
    // label's final bottom edge.
    section->sizeToFit();
    cell->contentView()->addSubview(section);
    auto rowLabel = makeCellLabel(Rect(12, 12, 150, 30), SPXLocalizedString("Photo quality"), true);
    auto description = std::make_shared<platform::ui::Label>(Rect(12, rowLabel->frame().size.height + 25, W - 42, 10));
    description->setBackgroundColor(Color::clear());
    description->setNumberOfLines(0);
    description->setText(SPXLocalizedString("Photo to be Shared Comments"));
    SPXSkinManager::setDescriptionLabel(description);
    // Fitting is used for the height only. It may also narrow the label, so the full width is put
    // back afterwards.
    description->sizeToFit();
    Rect descriptionFrame = description->frame();
    descriptionFrame.size.width = W - 42;
    description->setFrame(descriptionFrame);
    // The 35 extra points are the 25 between row label and description plus 10 below the text.
    // With a row label 30 high and a description 40 high, the text runs from 55 to 95 in a box of
    // 105.
    auto box = makeBoxButton(Rect(9, section->frame().maxY() + 8, W - 18,
                                  rowLabel->frame().size.height + descriptionFrame.size.height + 35),
                             0, "setting_box00", true, [weak](platform::ui::Button& sender) {
                                 if (auto page = weak.lock()) page->actionButton(sender);
                             });
    cell->contentView()->addSubview(box);
    box->addSubview(rowLabel);
    auto value = makeCellLabel(Rect(0, 13, 100, 30), qualityText(SPXSettings::getPhotoSharedResolutionSaveMode()), true);
    Rect valueFrame = value->frame();
    // Right-aligns the value by its actual width: on a 320-point screen it ends at 275, 7 points
    // before the arrow at 282.
    valueFrame.origin.x = W - 45 - valueFrame.size.width;
    value->setFrame(valueFrame);
    value->setTag(1);
    box->addSubview(value);
    box->addSubview(makeArrow(Rect(W - 38, 16, 9, 14)));
    box->addSubview(description);
    return cell;
}

void SharingSettingsPageViewController::actionButton(platform::ui::Button& sender) {
    // The quality box is created with tag 0, so a sender with a different tag is ignored.
    if (sender.tag() != 0) return;
    track("set_con", "photoquality");
    if (auto navigation = navigationController())
        navigation->pushViewController_animated(std::make_shared<PhotoSharedResolutionSettingViewController>(), true);
}

// Does nothing until viewDidLoad has created the view. The callers here pass type 1 with success
// messages and type 2 with the network error; the duration is in seconds.
void SharingSettingsPageViewController::showProgress(std::int32_t type, const std::string& text, float seconds) {
    if (!progressView_) return;
    progressView_->setViewType_withText_withText2(type, text, std::nullopt);
    progressView_->showWithDuration(seconds);
}

// Both linking and unlinking go through this check, so without a connection neither starts and the
// user sees an error for three seconds.
void SharingSettingsPageViewController::actionCheck() {
    if (SPXReachability::sharedSPXReachability()->m_connect()) actionToVomo();
    else showProgress(2, SPXLocalizedString("Network Error"), 3);
}

// Toggles the link according to the stored flag: an existing link is removed only after
// confirmation, a missing one is requested at once. The checkbox does not change here; it follows
// when the client reports back through the delegate methods.
void SharingSettingsPageViewController::actionToVomo() {
    auto self = std::static_pointer_cast<SharingSettingsPageViewController>(shared_from_this());
    // The client and the alert's callback get only a weak delegate, so an unfinished request or an
    // open alert does not keep a closed page alive.
    std::weak_ptr<SPXVomoClientDelegate> delegate(std::static_pointer_cast<SPXVomoClientDelegate>(self));
    auto client = vomoClient();
    if (isVomoAuthorized()) {
        // Tracked when the question opens, so the entry counts the tap and not the confirmed
        // removal.
        track("set_con", "vomoswitchoff");
        SPXCustomAlertView::initWithStyle(2)->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            platform::foundation::stringWithFormat(SPXLocalizedString("delete auth"), std::string(kVomoName)),
            SPXLocalizedString("alert_cancel"), nullptr, SPXLocalizedString("alert_delete"),
            [client, delegate] {
                if (client) client->unAuthorizeWithDelegate(delegate);
            },
            true);
        return;
    }
    track("set_con", "vomoswitchon");
    if (client) client->authorizeWithDelegate(delegate);
}

// The reload redraws the checkbox from the stored authorisation flag, so the flag has to be
// written before this is called for the tick to appear.
void SharingSettingsPageViewController::vomoClientDidLogin() {
    if (tableView_) tableView_->reloadData();
    showProgress(1, SPXLocalizedString("Success!"), 1);
}

// Shows only the message and ignores the code. The table is not reloaded, so the checkbox stays as
// it was last drawn.
void SharingSettingsPageViewController::vomoClientDidLoginFailWithErrorCode_errorMessage(std::int64_t,
                                                                                        const std::string& message) {
    SPXCustomAlertView::init()->showMessage_animated(message, true);
}

void SharingSettingsPageViewController::vomoClientDidLogout() {
    if (tableView_) tableView_->reloadData();
    showProgress(1, SPXLocalizedString("Deleted!"), 1);
}

void SharingSettingsPageViewController::vomoClientDidLogoutWithTag(std::int64_t) { vomoClientDidLogout(); }

// Reported through the login failure path to get the same alert. The 0 is a filler, since that
// method does not use the code.
void SharingSettingsPageViewController::vomoClientDidTokenRefreshFail() {
    vomoClientDidLoginFailWithErrorCode_errorMessage(
        0, platform::foundation::stringWithFormat(SPXLocalizedString("Sorry"), std::string(kVomoName)));
}

// The progress view may sit in the navigation controller's view, where popping this page would
// leave a message on screen over the previous one, so it is hidden first.
void SharingSettingsPageViewController::dismissCurrentPage() {
    if (progressView_) progressView_->setHidden(true);
    track("set_con", "backbutton");
    pop();
}
