/*
 * Builds the screen that sends a photo to messenger friends, loads its data and answers the table.
 * refreshData shows the stored profile and friends first and then asks the server; two "ended"
 * flags decide when the loading view may go. The table has no fixed sections: sections() works
 * them out from the profile, the lists and the search text, so a change to any of these needs a
 * reload. The screen also keeps the fold states, remembers recipients in files and counts its
 * touch blocks. Timers and most callbacks hold it weakly.
 */
#include "share/SPXVomoFriendsListViewController.h"

#include <algorithm>
#include <cmath>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXDataManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoErrorHandler.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoFriendsListCell.h"
#include "share/SPXVomoItem.h"
#include "share/SPXVomoNetworkManager.h"
#include "share/UserDefaults.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXLoadingView.h"

using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Value;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Font;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::TableView;

namespace {

constexpr const char* kBrand = "VOMO";

// Replaces the first "%@" of a translated text, so "Send to %@" becomes "Send to VOMO". A text
// without the mark comes back unchanged.
std::string formatted(std::string text, const std::string& argument) {
    const auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

Color rgb(std::uint32_t value) { return UIColorSPXAdditions::colorWithRGB(value); }

// A section counts as unfolded when nothing has been stored yet or its key is missing.
bool foldFlag(const std::optional<Dictionary>& stored, const char* key) {
    if (!stored) return false;
    const auto found = stored->find(key);
    return found != stored->end() && found->second.boolValue();
}

}  // namespace

SPXVomoFriendsListViewController::SPXVomoFriendsListViewController() = default;

// Cuts the ties that could call back into the screen: the table, the kept profile row, the
// notification observers and the pending timers. selfPtr can't be used any more at this point.
SPXVomoFriendsListViewController::~SPXVomoFriendsListViewController() {
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>());
    }
    if (profileCell_) profileCell_->setDelegate(std::weak_ptr<SPXVomoSendButtonDelegate>());
    SPXActivityHUD::dismiss();
    for (auto& observer : observers_) observer.reset();
    RunLoop::main().cancelPreviousPerformRequests(this);
    // A block left open by a screen that went away mid-animation ends with it.
    for (std::size_t i = 0; i < inputBlocks_.size(); ++i) platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
}

std::shared_ptr<SPXVomoFriendsListViewController> SPXVomoFriendsListViewController::selfPtr() {
    // Works once the screen is owned by a shared_ptr, so it must not be called from the
    // constructor or the destructor; shared_from_this throws there.
    return std::static_pointer_cast<SPXVomoFriendsListViewController>(shared_from_this());
}

// ---- Layout ------------------------------------------------------------------------------------

void SPXVomoFriendsListViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    const Rect bounds = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const CGFloat w = bounds.size.width, h = bounds.size.height;
    auto& application = platform::ui::Application::sharedApplication();
    // The height must be stored before buildTitleBar runs, which places the bar with it;
    // emptyLabelY uses it later as well.
    statusBarHeight_ = application.statusBarFrame().size.height;
    const CGFloat s = statusBarHeight_;
    view()->setBackgroundColor(Color::clear());
    auto self = selfPtr();
    std::weak_ptr<SPXVomoFriendsListViewController> weak = self;

    // The screen is stacked from the status bar down: 143 points of photo area, 44 of title bar,
    // then the list. With a status bar of 20 the bar starts at 163 and the list at 207.
    stickerAreaBGView_ = std::make_shared<platform::ui::View>(Rect(0, s, w, 143));
    stickerAreaBGView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(51));
    auto line = std::make_shared<platform::ui::View>(Rect(0, 142, w, 1));
    line->setBackgroundColor(SPXSkinManager::colorFromColorKey(52));
    stickerAreaBGView_->addSubview(line);
    auto areaTap = std::make_shared<platform::ui::TapGestureRecognizer>(self, "tapHeaderView:", [weak](platform::ui::GestureRecognizer& r) {
        if (r.state() != platform::ui::GestureRecognizerState::Ended) return;
        if (auto screen = weak.lock()) screen->tapHeaderView();
    });
    stickerAreaBGView_->addGestureRecognizer(areaTap);
    view()->addSubview(stickerAreaBGView_);

    stickerImageView_ = std::make_shared<ImageView>(Rect(0, 0, w, 122));
    // The photo is 122 high, so a centre at 72 leaves it between 11 and 133 of the 143-point area.
    // This centre is also where startSendAnimation begins the flight.
    stickerImageView_->setCenter(Point(w / 2, s + 72));
    stickerImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    stickerImageView_->setImage(shareImage_);
    view()->addSubview(stickerImageView_);

    // The title bar must exist before refreshData below, because showLoadingView disables its
    // search button.
    buildTitleBar(w);

    // The height h - 187 - s makes the list end at the bottom of the screen: for h = 568 and s =
    // 20 it runs from 207 over 361 points to 568.
    tableView_ = std::make_shared<TableView>(Rect(0, s + 187, w, h - 187 - s), platform::ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    // The negative inset puts the resting position half a point into the content. Code that
    // scrolls to the top must therefore use the inset and not 0.
    tableView_->setContentInset(EdgeInsets{-0.5f, 0, 0, 0});
    tableView_->setBackgroundColor(Color::whiteColor());
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    auto listTap = std::make_shared<platform::ui::TapGestureRecognizer>(self, "tapTableView:", [weak](platform::ui::GestureRecognizer& r) {
        if (r.state() != platform::ui::GestureRecognizerState::Ended) return;
        if (auto screen = weak.lock()) screen->tapTableView();
    });
    // The tap that closes an empty search must not swallow the touch, or the buttons in the rows
    // would stop working.
    listTap->setCancelsTouchesInView(false);
    tableView_->addGestureRecognizer(listTap);
    view()->addSubview(tableView_);

    closeButton_ = Button::buttonWithType(ButtonType::Custom);
    closeButton_->setFrame(Rect(2, s + 4, 36, 37));
    // closeAction finds the button again by this tag.
    closeButton_->setTag(kCloseButtonTag);
    closeButton_->setImage_forState(SPXSkinManager::imgForSkinWithName("share_vomo_close_btn_normal"), platform::ui::kControlStateNormal);
    closeButton_->setImage_forState(SPXSkinManager::imgForSkinWithName("share_vomo_close_btn_pressed"),
                                    platform::ui::kControlStateHighlighted);
    closeButton_->addTarget_action_forControlEvents(
        self, "tapCloseButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapCloseButton();
        },
        platform::ui::kControlEventTouchUpInside);
    view()->addSubview(closeButton_);

    // The waiting time is 7 days until the server's friends list brings its own value. The stored
    // list does not change it.
    invitationInterval_ = 7;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The observers are kept so that the destructor can release them, and the blocks hold the
    // screen weakly so that they don't keep it alive.
    observers_.push_back(center.addObserver(platform::ui::kUIKeyboardWillShowNotification, nullptr,
                                            [weak](const platform::foundation::Notification& note) {
                                                if (auto screen = weak.lock()) screen->keyboardWillShow(note);
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIKeyboardWillHideNotification, nullptr,
                                            [weak](const platform::foundation::Notification& note) {
                                                if (auto screen = weak.lock()) screen->keyboardWillHide(note);
                                            }));
    // Comes last, because stored data may be shown during this very call and needs the table, the
    // title bar and the label to exist.
    refreshData(true);
}

// Puts the title, the search button, Cancel and the search field into one 44-point bar, where they
// overlap. What is seen is decided by alpha and hidden flags, which showSearchBar and
// hideSearchBar switch. It also makes the "no result" label, which is placed later in the empty
// row.
void SPXVomoFriendsListViewController::buildTitleBar(CGFloat w) {
    auto self = selfPtr();
    std::weak_ptr<SPXVomoFriendsListViewController> weak = self;
    searchAndTitleView_ = std::make_shared<ImageView>(Rect(0, statusBarHeight_ + 143, w, 44));
    // Image views take no touches by default, and neither would the buttons and the field inside
    // this one. The title label below needs the same setting for its tap.
    searchAndTitleView_->setUserInteractionEnabled(true);
    if (auto image = SPXSkinManager::classicImageWithName("share_vomo_top_bg"))
        searchAndTitleView_->setImage(image->resizableImageWithCapInsets(EdgeInsets{0, 0.5f, 0, 0.5f}));
    view()->addSubview(searchAndTitleView_);

    // The title is centred in the bar and 70 points narrower than it, which leaves 35 points at
    // each side.
    tableHeaderTitleLabel_ = std::make_shared<Label>(Rect(0, 0, w - 70, 44));
    tableHeaderTitleLabel_->setCenter(Point(w / 2, 22));
    tableHeaderTitleLabel_->setBackgroundColor(Color::clear());
    tableHeaderTitleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    tableHeaderTitleLabel_->setFont(Font::systemFontOfSize(17));
    tableHeaderTitleLabel_->setTextColor(rgb(0x535B65));
    tableHeaderTitleLabel_->setText(formatted(SPXLocalizedString("share_send_to"), kBrand));
    tableHeaderTitleLabel_->setUserInteractionEnabled(true);
    auto titleTap = std::make_shared<platform::ui::TapGestureRecognizer>(self, "tapTitleLabel:", [weak](platform::ui::GestureRecognizer& r) {
        if (r.state() != platform::ui::GestureRecognizerState::Ended) return;
        if (auto screen = weak.lock()) screen->tapTitleLabel();
    });
    // The delegate lets gestureRecognizer_shouldReceiveTouch limit this tap to touches on the
    // label itself.
    titleTap->setDelegate(std::weak_ptr<platform::ui::GestureRecognizerDelegate>(self));
    tableHeaderTitleLabel_->addGestureRecognizer(titleTap);
    searchAndTitleView_->addSubview(tableHeaderTitleLabel_);

    searchButton_ = Button::buttonWithType(ButtonType::Custom);
    searchButton_->setFrame(Rect(w - 37, 5, 34, 34));
    searchButton_->setBackgroundColor(Color::clear());
    searchButton_->setImage_forState(SPXSkinManager::classicImageWithName("share_vomo_search_btn_normal"), platform::ui::kControlStateNormal);
    searchButton_->setImage_forState(SPXSkinManager::classicImageWithName("share_vomo_search_btn_pressed"),
                                     platform::ui::kControlStateHighlighted);
    searchButton_->addTarget_action_forControlEvents(
        self, "tapSearchButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapSearchButton();
        },
        platform::ui::kControlEventTouchUpInside);
    searchAndTitleView_->addSubview(searchButton_);

    // Cancel: as wide as its title plus 10, at least 60.
    const auto cancelFont = Font::systemFontOfSize(13);
    const std::string cancel = SPXLocalizedString("Cancel");
    // A title 38 wide gives 48, so the button gets the least width of 60; a title 70 wide gives
    // 80. The search field below is shortened by the same value.
    const CGFloat c = std::max<CGFloat>(60, NSStringSPXAdditions::compatibleSizeWithFont(cancel, cancelFont).width + 10);
    closeSearchButton_ = Button::buttonWithType(ButtonType::Custom);
    closeSearchButton_->setFrame(Rect(w - c - 5, 5, c, 34));
    closeSearchButton_->setHidden(true);
    closeSearchButton_->setTitle_forState(cancel, platform::ui::kControlStateNormal);
    closeSearchButton_->titleLabel()->setFont(cancelFont);
    closeSearchButton_->setTitleColor_forState(rgb(0xFFFFFF), platform::ui::kControlStateNormal);
    // Both button states get a background that keeps 3 points at each side and stretches in
    // between. A picture missing from the skin is skipped and leaves that state without a
    // background.
    for (auto [name, state] : {std::pair{"share_vomo_cancel_btn_normal", platform::ui::kControlStateNormal},
                               std::pair{"share_vomo_cancel_btn_pressed", platform::ui::kControlStateHighlighted}})
        if (auto image = SPXSkinManager::classicImageWithName(name))
            closeSearchButton_->setBackgroundImage_forState(image->resizableImageWithCapInsets(EdgeInsets{0, 3, 0, 3}), state);
    closeSearchButton_->addTarget_action_forControlEvents(
        self, "tapCloseSearchButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapCloseSearchButton();
        },
        platform::ui::kControlEventTouchUpInside);
    searchAndTitleView_->addSubview(closeSearchButton_);

    // The field is built 150 points to the right of its place in a search. With w = 320 and c = 60
    // it is 245 wide; after the slide to x = 5 it ends at 250, and Cancel starts at 255.
    searchBar_ = platform::ui::SearchBar::make(Rect(155, 5, w - 15 - c, 34));
    // The field starts out invisible, and showSearchBar fades it in. At alpha 0 it takes no
    // touches, so the search button beneath stays usable.
    searchBar_->setAlpha(0);
    searchBar_->setDelegate(std::weak_ptr<platform::ui::SearchBarDelegate>(self));
    searchBar_->setPlaceholder(SPXLocalizedString("Search"));
    if (auto image = SPXSkinManager::classicImageWithName("share_vomo_search_input_bg"))
        searchBar_->setBackgroundImage(image->resizableImageWithCapInsets(EdgeInsets{0, 3, 0, 3}));
    searchBar_->setImage_forSearchBarIcon(SPXSkinManager::classicImageWithName("share_vomo_search_icon"),
                                          platform::ui::SearchBarIcon::Search);
    searchBar_->setImage_forSearchBarIcon(SPXSkinManager::classicImageWithName("share_vomo_delete_btn"),
                                          platform::ui::SearchBarIcon::Clear);
    searchBar_->setSearchTextPositionAdjustment(3);
    auto field = searchBar_->textField();
    field->setFont(Font::boldSystemFontOfSize(14));
    field->setTextColor(rgb(0x3D3D3D));
    field->setBackgroundColor(Color::clear());
    field->setBorderStyle(platform::ui::TextBorderStyle::None);
    searchAndTitleView_->addSubview(searchBar_);

    // The label starts with an empty frame, because layoutEmptyLabel gives it size and place when
    // it is needed.
    emptyLabel_ = std::make_shared<Label>(Rect());
    emptyLabel_->setFont(Font::boldSystemFontOfSize(14));
    emptyLabel_->setTextColor(rgb(0xB5B7BD));
    emptyLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    emptyLabel_->setBackgroundColor(Color::clear());
    emptyLabel_->setText(SPXLocalizedString("Search_no_result"));
}

void SPXVomoFriendsListViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    // The layout leaves room for the status bar at the top, so the bar is shown whenever the
    // screen appears.
    platform::ui::Application::sharedApplication().setStatusBarHidden(false);
}

// ---- Loading -----------------------------------------------------------------------------------

void SPXVomoFriendsListViewController::refreshData(bool showArchives) {
    // Both flags are cleared before anything is loaded, since readyIfEndedOfDownload and
    // failureWithType_error act once both are set.
    isEndedGetProfile_ = false;
    isEndedGetFriendsList_ = false;
    // The folds come from the settings, where closeAction stored them. This also applies to a
    // reload after a login, so folds changed since the screen was opened are set back.
    const auto stored = SPXSettings::getSendToVomoSectionFoldingStatus();
    isProfileSectionFolded_ = foldFlag(stored, kFoldingProfileKey);
    isGroupSectionFolded_ = foldFlag(stored, kFoldingGroupsKey);
    isFriendsSectionFolded_ = foldFlag(stored, kFoldingFriendsKey);
    isRecentSectionFolded_ = foldFlag(stored, kFoldingRecentKey);
    showLoadingView();

    bool profileShown = false, friendsShown = false;
    // The stored copies go through the same success methods as the server's answers. If both
    // exist, the second call finds both flags set and already removes the loading view, unless a
    // send is under way.
    if (showArchives) {
        auto manager = SPXDataManager::sharedManager();
        if (auto profile = std::dynamic_pointer_cast<SPXVomoItem>(manager->loadProfile())) {
            profileShown = true;
            successGetProfile(profile);
        }
        if (auto friends = std::dynamic_pointer_cast<SPXVomoFriendListContainer>(manager->loadFriendsList())) {
            friendsShown = true;
            successGetFriendsList(friends);
        }
        // The archives' loads count as ended only once the server has answered.
        isEndedGetProfile_ = false;
        isEndedGetFriendsList_ = false;
    }
    // The activity sign is shown unless both stored copies are on the screen: with a stored
    // profile but no stored friends it still appears.
    if (!(profileShown && friendsShown)) SPXActivityHUD::showInCenter(view());

    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    // The failure blocks hold the screen strongly, so an error is still handled, including the
    // logout, while the request keeps the block. The success blocks hold it weakly and do nothing
    // once it has gone.
    auto strong = selfPtr();
    auto network = SPXVomoNetworkManager::sharedManager();
    network->requestProfileWithSuccess_failure(
        [weak](std::shared_ptr<SPXVomoItem> item) {
            auto screen = weak.lock();
            if (!screen) return;
            if (item) {
                screen->successGetProfile(item);
            } else {
                // Unchanged since the stored copy.
                screen->isEndedGetProfile_ = true;
                screen->readyIfEndedOfDownload();
            }
        },
        [strong, profileShown](const Error& error) { strong->profileRequestFailed(error, profileShown); });
    network->requestVomoFriendsListWithSuccess_failure(
        [weak](std::shared_ptr<SPXVomoFriendListContainer> container) {
            auto screen = weak.lock();
            if (!screen) return;
            if (container) {
                // The server's interval is taken over before the list is shown, so the next send
                // already follows it.
                screen->invitationInterval_ = container->invitationInterval;
                screen->successGetFriendsList(container);
            } else {
                // A null list means the stored one is still current. The load just counts as ended
                // and the rows stay as they are.
                screen->isEndedGetFriendsList_ = true;
                screen->readyIfEndedOfDownload();
            }
        },
        [strong, friendsShown](const Error& error) { strong->friendsRequestFailed(error, friendsShown); });
}

void SPXVomoFriendsListViewController::profileRequestFailed(const Error& error, bool archiveShown) {
    // The flag is set first, because both methods called below test it.
    isEndedGetProfile_ = true;
    if (SPXVomoErrorHandler::isAuthorizeFail(error))
        if (auto session = vomoClient()) session->unAuthorizeWithDelegate(selfPtr());
    // With a stored profile on the screen the error stays silent and the user goes on with that
    // copy. Without one the failure is shown, as soon as the friends request has ended too.
    if (!archiveShown)
        failureWithType_error(0, error);
    else
        readyIfEndedOfDownload();
}

// Works like profileRequestFailed, for the friends list: log out if the login is no longer valid,
// then report the failure or carry on with the stored list.
void SPXVomoFriendsListViewController::friendsRequestFailed(const Error& error, bool archiveShown) {
    isEndedGetFriendsList_ = true;
    if (SPXVomoErrorHandler::isAuthorizeFail(error))
        if (auto session = vomoClient()) session->unAuthorizeWithDelegate(selfPtr());
    if (!archiveShown)
        failureWithType_error(3, error);
    else
        readyIfEndedOfDownload();
}

void SPXVomoFriendsListViewController::retryRefreshData() {
    SPXActivityHUD::show();
    refreshData(true);
}

void SPXVomoFriendsListViewController::successGetProfile(const ItemPtr& item) {
    profileItem_ = item;
    isEndedGetProfile_ = true;
    // During a search the table is left alone; hideSearchBar reloads it when the search ends and
    // then shows the new profile.
    if (!isSearchMode_) {
        tableView_->reloadData();
        std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
        platform::dispatch::DispatchQueue::main()->async([weak] {
            auto screen = weak.lock();
            // The block runs in a later turn of the main queue, when a search may have begun or
            // the rows may have changed, so everything is tested again. Section 0 is the profile
            // here, because sections() puts it first whenever there is one.
            if (screen && !screen->isSearchMode_ && !screen->isEmpty() && screen->tableView_->numberOfSections() > 0)
                screen->tableView_->reloadSections_withRowAnimation({0}, platform::ui::TableViewRowAnimation::None);
        });
    }
    readyIfEndedOfDownload();
}

// Takes over a stored or a new friends list. The container comes first, since the recent list is
// generated inside it, and the reload comes after everything the sections depend on.
void SPXVomoFriendsListViewController::successGetFriendsList(const std::shared_ptr<SPXVomoFriendListContainer>& container) {
    listContainer_ = container;
    isEndedGetFriendsList_ = true;
    setRecentlySentFriendsList();
    loadInvitationMessageSentMids();
    // A list that arrives during a search is filtered by the text already typed; otherwise the
    // searched sections would not match the field.
    if (isSearchMode_ && !searchText_.empty()) {
        listContainer_->generateSearchedGroupListWithKeywork(searchText_);
        listContainer_->generateSearchedFriendsListWithKeywork(searchText_);
    }
    tableView_->reloadData();
    readyIfEndedOfDownload();
}

void SPXVomoFriendsListViewController::readyIfEndedOfDownload() {
    // The first of the two loads to end returns here and the second one goes on. While isSending_
    // is set the loading view stays, which is why the login callbacks clear it before they load
    // again.
    if (!isEndedGetProfile_ || !isEndedGetFriendsList_ || isSending_) return;
    hideLoadingView();
    SPXActivityHUD::dismiss();
    searchButton_->setEnabled(true);
}

void SPXVomoFriendsListViewController::failureWithType_error(int, const Error&) {
    // With two failures the first returns here and the second one reports, so the user sees one
    // error view or one alert and not two.
    if (!isEndedGetProfile_ || !isEndedGetFriendsList_) return;
    // A login that is still noted as valid points to another cause, so the error view is shown.
    // Without it the user is asked to log in.
    if (UserDefaults::isVomoAuthorized()) {
        showErrorView();
        SPXActivityHUD::dismiss();
        return;
    }
    SPXActivityHUD::dismiss();
    std::weak_ptr<SPXVomoClientDelegate> loginDelegate;
    // The screen closes with this alert, so the login has to report to the owner. If the owner is
    // no login delegate, the weak pointer stays empty.
    if (auto owner = delegate_.lock()) loginDelegate = std::dynamic_pointer_cast<SPXVomoClientDelegate>(owner);
    authorizeRetryAlertWithClose_delegate(true, loginDelegate);
}

void SPXVomoFriendsListViewController::showLoadingView() {
    // Searching is disabled until readyIfEndedOfDownload, because the lists may still be missing.
    searchButton_->setEnabled(false);
    if (!loadingView_) {
        // The view covers the table's frame and nothing more, so the title bar and the close
        // button stay visible. It is made once and then switched between loading and error.
        loadingView_ = SPXLoadingView::initWithFrame(tableView_->frame());
        loadingView_->setDelegate(std::weak_ptr<SPXLoadingViewDelegate>(selfPtr()));
        view()->insertSubview_aboveSubview(loadingView_, tableView_);
    }
    loadingView_->changeToLoadingView();
}

void SPXVomoFriendsListViewController::showErrorView() {
    // Switches a loading view that is already there to the error look, or makes one if it has been
    // removed.
    searchButton_->setEnabled(false);
    if (!loadingView_) {
        loadingView_ = SPXLoadingView::initWithFrame(tableView_->frame());
        loadingView_->setDelegate(std::weak_ptr<SPXLoadingViewDelegate>(selfPtr()));
        view()->insertSubview_aboveSubview(loadingView_, tableView_);
    }
    loadingView_->changeToNetworkErrorView();
}

void SPXVomoFriendsListViewController::hideLoadingView() {
    if (!loadingView_) return;
    loadingView_->removeFromSuperview();
    // The pointer is dropped as well, because the show methods make a new view when it is null.
    loadingView_.reset();
}

// Asks whether to log in again. With close set both answers also close the screen; without it the
// screen stays as it is after either button.
void SPXVomoFriendsListViewController::authorizeRetryAlertWithClose_delegate(bool close,
                                                                             std::weak_ptr<SPXVomoClientDelegate> loginDelegate) {
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    auto session = vomoClient();
    SPXCustomAlertView::initWithStyle(2)->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        formatted(SPXLocalizedString("alert_vomo_logedout_retry"), kBrand), SPXLocalizedString("alert_cancel"),
        [weak, close] {
            if (auto screen = weak.lock(); screen && close) screen->closeAction(true);
        },
        SPXLocalizedString("alert_authorize"),
        [weak, close, loginDelegate, session] {
            // The session was fetched when the alert was made and is held by the block, so the
            // login starts even if the screen has gone by then. It starts before the screen
            // closes.
            if (session) session->authorizeWithDelegate(loginDelegate);
            if (auto screen = weak.lock(); screen && close) screen->closeAction(true);
        },
        true);
}

void SPXVomoFriendsListViewController::showAlert(const std::string& text) {
    // Several sends can fail for the same reason, and the same text is then shown once. It is
    // taken off the list when the user confirms, so a later failure shows it again.
    if (std::find(shownAlertList_.begin(), shownAlertList_.end(), text) != shownAlertList_.end()) return;
    shownAlertList_.push_back(text);
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
        text, SPXLocalizedString("Confirm"),
        [weak, text] {
            auto screen = weak.lock();
            if (!screen) return;
            auto& list = screen->shownAlertList_;
            list.erase(std::remove(list.begin(), list.end(), text), list.end());
        },
        true);
}

void SPXVomoFriendsListViewController::closeAction(bool) {
    SPXActivityHUD::dismiss();
    // Setting the present offset without animation stops a list that is still scrolling.
    tableView_->setContentOffset_animated(tableView_->contentOffset(), false);
    Dictionary stored;
    // The folds are written under the same keys that refreshData reads, so the next visit starts
    // with them.
    stored[kFoldingProfileKey] = Value(isProfileSectionFolded_);
    stored[kFoldingGroupsKey] = Value(isGroupSectionFolded_);
    stored[kFoldingFriendsKey] = Value(isFriendsSectionFolded_);
    stored[kFoldingRecentKey] = Value(isRecentSectionFolded_);
    SPXSettings::setSendToVomoSectionFoldingStatus_isSync(stored, true);
    // The button is hidden so that it can't be tapped again while the owner takes the screen away.
    if (auto close = view()->viewWithTag(kCloseButtonTag)) close->setHidden(true);
    // The owner is told last, when the folds are saved; it decides how the screen goes away.
    if (auto owner = delegate_.lock()) owner->vomoFriendsListViewController_willClose(*this, true);
}

void SPXVomoFriendsListViewController::tapCloseButton() {
    TapsyTracker::didClickWithAreaId_action(std::string("shr_vom"), std::string("exitbutton"));
    closeAction(true);
}

void SPXVomoFriendsListViewController::tapHeaderView() {
    TapsyTracker::didClickWithAreaId_action(std::string("shr_vom"), std::string("exittap"));
    closeAction(true);
}

void SPXVomoFriendsListViewController::tapTitleLabel() {
    // Row 0 of section 0 does not exist when that section is folded, and scrolling to a missing
    // row is an error. In that case the list scrolls to its top offset instead.
    if (tableView_->numberOfSections() > 0 && tableView_->numberOfRowsInSection(0) > 0)
        tableView_->scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath(0, 0), platform::ui::TableViewScrollPosition::Top, true);
    else
        tableView_->setContentOffset_animated(Point(0, -tableView_->contentInset().top), true);
}

bool SPXVomoFriendsListViewController::gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                                          platform::ui::Touch& touch) {
    // Other recognisers get their touches unhindered. The title's own one takes a touch only if it
    // began on the label itself.
    if (recognizer.view().get() != tableHeaderTitleLabel_.get()) return true;
    return touch.view().get() == tableHeaderTitleLabel_.get();
}

// ---- Login -------------------------------------------------------------------------------------

void SPXVomoFriendsListViewController::vomoClientDidLogin() {
    // Must be cleared before the reload, or readyIfEndedOfDownload would return early and leave
    // the loading view up.
    isSending_ = false;
    SPXCustomAlertView::init()->showMessage_animated(formatted(SPXLocalizedString("alert_logedin"), kBrand), true);
    refreshData(true);
}

void SPXVomoFriendsListViewController::vomoClientDidLoginFailWithErrorCode_errorMessage(std::int64_t, const std::string& message) {
    // The flag is cleared after a failed login as well; the list stays as it is, and an empty
    // message brings no alert.
    isSending_ = false;
    if (!message.empty()) SPXCustomAlertView::init()->showMessage_animated(message, true);
}

// ---- Sections ----------------------------------------------------------------------------------

bool SPXVomoFriendsListViewController::isSearchFilterdMode() const { return isSearchMode_ && !searchText_.empty(); }

// Decides whether the table shows its one "empty" row instead of sections. The table callbacks all
// ask it first, so that the section count, the row count and the cells agree. While filtering,
// just the searched lists count, and a list that was not generated is taken as empty.
bool SPXVomoFriendsListViewController::isEmpty() const {
    if (isSearchFilterdMode()) {
        const bool noGroups = !listContainer_ || !listContainer_->searchedGroupList || listContainer_->searchedGroupList->empty();
        const bool noFriends = !listContainer_ || !listContainer_->searchedFriendsList || listContainer_->searchedFriendsList->empty();
        return noGroups && noFriends;
    }
    const bool noFriends = !listContainer_ || listContainer_->friendList.empty();
    const bool noRecent = !listContainer_ || !listContainer_->recentList || listContainer_->recentList->empty();
    return !profileItem_ && noFriends && noRecent;
}

// Gives the sections now on the screen in their order; the position in this vector is the table's
// section number. With a recent list and friends but no profile, Recent is 0 and Friends is 1. It
// is worked out anew on each call, so a change to the data needs a reload before the numbers are
// used again.
std::vector<SPXVomoFriendsListViewController::Section> SPXVomoFriendsListViewController::sections() const {
    std::vector<Section> kinds;
    if (isEmpty()) return kinds;
    const auto has = [](const std::optional<std::vector<ItemPtr>>& list) { return list && !list->empty(); };
    if (isSearchFilterdMode()) {
        // The container can't be null here: in a filtered search isEmpty returns true without one,
        // and this method has then already returned.
        if (has(listContainer_->searchedGroupList)) kinds.push_back(Section::SearchedGroups);
        if (has(listContainer_->searchedFriendsList)) kinds.push_back(Section::SearchedFriends);
        return kinds;
    }
    // Before the profile arrives its section is left out and the others move up.
    if (profileItem_) kinds.push_back(Section::Profile);
    if (listContainer_) {
        if (has(listContainer_->recentList)) kinds.push_back(Section::Recent);
        if (!listContainer_->groupList.empty()) kinds.push_back(Section::Groups);
        if (!listContainer_->friendList.empty()) kinds.push_back(Section::Friends);
    }
    return kinds;
}

// Returns a pointer into the container, not a copy, so it must not be kept after listContainer_ is
// replaced. The profile is a single record and has no list; an optional list that was not
// generated gives nullptr.
const std::vector<SPXVomoFriendsListViewController::ItemPtr>* SPXVomoFriendsListViewController::listOf(Section section) const {
    if (!listContainer_) return nullptr;
    switch (section) {
        case Section::Profile: return nullptr;
        case Section::Recent: return listContainer_->recentList ? &*listContainer_->recentList : nullptr;
        case Section::Groups: return &listContainer_->groupList;
        case Section::Friends: return &listContainer_->friendList;
        case Section::SearchedGroups: return listContainer_->searchedGroupList ? &*listContainer_->searchedGroupList : nullptr;
        case Section::SearchedFriends: return listContainer_->searchedFriendsList ? &*listContainer_->searchedFriendsList : nullptr;
    }
    return nullptr;
}

// The searched sections share the flags of the normal ones. That is why searchBar_textDidChange
// unfolds both at the first letter and restores them when the text is empty.
bool SPXVomoFriendsListViewController::isFolded(Section section) const {
    switch (section) {
        case Section::Profile: return isProfileSectionFolded_;
        case Section::Recent: return isRecentSectionFolded_;
        case Section::Groups:
        case Section::SearchedGroups: return isGroupSectionFolded_;
        case Section::Friends:
        case Section::SearchedFriends: return isFriendsSectionFolded_;
    }
    return false;
}

std::optional<std::int64_t> SPXVomoFriendsListViewController::numberOfSectionsInTableView(TableView&) {
    // An empty list still has one section with one row, which holds the "no result" label.
    if (isEmpty()) return 1;
    return static_cast<std::int64_t>(sections().size());
}

std::int64_t SPXVomoFriendsListViewController::tableView_numberOfRowsInSection(TableView&, std::int64_t section) {
    if (isEmpty()) return 1;
    const auto kinds = sections();
    // A section number that no longer fits the present data gives 0 rows instead of reading past
    // the vector.
    if (section < 0 || section >= static_cast<std::int64_t>(kinds.size())) return 0;
    const Section kind = kinds[section];
    // A folded section keeps its header and just loses its rows, so it can be unfolded again.
    if (isFolded(kind)) return 0;
    if (kind == Section::Profile) return 1;
    const auto* list = listOf(kind);
    return list ? static_cast<std::int64_t>(list->size()) : 0;
}

std::shared_ptr<platform::ui::TableViewCell> SPXVomoFriendsListViewController::getEmptyCellWithTableView(TableView& tableView) {
    static const std::string identifier = "SPXVomoFriendsListEmptyCell";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    }
    // There is a single label for the screen, so it is taken out of its former cell before it goes
    // into this one.
    emptyLabel_->removeFromSuperview();
    cell->contentView()->addSubview(emptyLabel_);
    // The text speaks of a search, so outside search mode the row stays blank.
    emptyLabel_->setHidden(!isSearchMode_);
    layoutEmptyLabel(keyboardHeight_, false);
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> SPXVomoFriendsListViewController::tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                                                           const IndexPath& indexPath) {
    if (isEmpty()) return getEmptyCellWithTableView(tableView);
    const auto kinds = sections();
    // An index that does not fit the present sections gets a blank cell, since the table must be
    // given one.
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<std::int64_t>(kinds.size()))
        return std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, "");
    const Section kind = kinds[static_cast<std::size_t>(indexPath.section())];
    std::weak_ptr<SPXVomoSendButtonDelegate> me = selfPtr();
    if (kind == Section::Profile) {
        // The profile row is made once and kept by the screen instead of going through the table's
        // reuse queue. The destructor clears its delegate for that reason.
        if (!profileCell_) profileCell_ = SPXVomoFriendsListCell::make("__SPXVomoFriendsListCellId0__");
        profileCell_->setItemType(kItemProfile);
        profileCell_->setDelegate(me);
        // The session handed in may be null; the row then falls back on the shared one by itself.
        profileCell_->setVomoClient(vomoClient_);
        // The row has to know its place, because sendToVomo_item starts the photo's flight towards
        // this index path.
        profileCell_->setIndexPath(indexPath);
        profileCell_->updateWithItem(profileItem_);
        return profileCell_;
    }
    const auto* list = listOf(kind);
    // Covers a row number past the end of the list and an empty record; both get a blank cell.
    if (!list || indexPath.row() >= static_cast<std::int64_t>(list->size()) || !(*list)[indexPath.row()])
        return std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, "");
    const ItemPtr& item = (*list)[indexPath.row()];
    // The row's type follows the section and not the record, and it picks the reuse identifier, so
    // rows are reused within one type. Searched groups use the group type, and searched friends
    // keep the friend type set here.
    std::int32_t cellKind = kItemFriend;
    if (kind == Section::Recent) cellKind = kItemRecent;
    else if (kind == Section::Groups || kind == Section::SearchedGroups) cellKind = kItemGroup;
    auto cell = SPXVomoFriendsListCell::getViewCell_itemType(tableView, cellKind);
    cell->setDelegate(me);
    cell->setVomoClient(vomoClient_);
    cell->setIndexPath(indexPath);
    // The search text is passed along while filtering, so that the row can mark it in the name.
    if (isSearchFilterdMode())
        cell->updateWithItem_keyWord(item, searchText_);
    else
        cell->updateWithItem(item);
    return cell;
}

std::optional<platform::graphics::CGFloat> SPXVomoFriendsListViewController::tableView_heightForRowAtIndexPath(TableView&, const IndexPath&) {
    // The empty row is as high as the screen below the title bar, 568 - 187 = 381 for example,
    // which leaves room to centre the label.
    if (isEmpty()) return SPXUtility::screenBoundsFixedToPortraitOrientation().size.height - 187;
    return SPXVomoFriendsListCell::kRowHeight;
}

std::optional<platform::graphics::CGFloat> SPXVomoFriendsListViewController::tableView_heightForHeaderInSection(TableView&, std::int64_t) {
    // The height must go with getTableHeaderView, which gives no view when the list is empty and a
    // 22-point one otherwise.
    return isEmpty() ? 0 : 22;
}

std::shared_ptr<platform::ui::View> SPXVomoFriendsListViewController::tableView_viewForHeaderInSection(TableView&, std::int64_t section) {
    return getTableHeaderView(section);
}

// Builds a new header on each call: background, title, number of entries, fold button and a thin
// line on top. Since nothing is reused, a reload is enough to show a changed fold state or count.
std::shared_ptr<platform::ui::View> SPXVomoFriendsListViewController::getTableHeaderView(std::int64_t section) {
    if (isEmpty()) return nullptr;
    const auto kinds = sections();
    if (section < 0 || section >= static_cast<std::int64_t>(kinds.size())) return nullptr;
    const Section kind = kinds[section];
    const CGFloat w = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto header = std::make_shared<platform::ui::View>(Rect(0, 0, w, 22));
    auto background = std::make_shared<ImageView>(Rect(0, 0, w, 22));
    background->setImage(SPXSkinManager::classicImageWithName("share_vomo_bar_bg"));
    header->addSubview(background);

    const char* titleKey = "share_vomo_friends";
    // Holds the method for the fold button as a member pointer, so that one button block serves
    // the four kinds. The default is the friends action, which the searched friends use too.
    void (SPXVomoFriendsListViewController::*action)(Button*) = &SPXVomoFriendsListViewController::friendsSectionFoldingAction;
    switch (kind) {
        case Section::Profile:
            titleKey = "share_vomo_profile";
            action = &SPXVomoFriendsListViewController::profileSectionFoldingAction;
            break;
        case Section::Recent:
            titleKey = "share_vomo_recently_sent_chats";
            action = &SPXVomoFriendsListViewController::recentSectionFoldingAction;
            break;
        case Section::Groups:
        case Section::SearchedGroups:
            titleKey = "share_vomo_group";
            action = &SPXVomoFriendsListViewController::groupSectionFoldingAction;
            break;
        default: break;
    }
    auto title = std::make_shared<Label>(Rect());
    title->setFont(Font::systemFontOfSize(10));
    title->setTextColor(rgb(0x696B73));
    title->setBackgroundColor(Color::clear());
    title->setText(SPXLocalizedString(titleKey));
    title->sizeToFit();
    Rect titleFrame = title->frame();
    // Centres the title in the 22-point header: a title 13 high gets y = 11 - 6.5 = 4.5. The size
    // must have been fitted before.
    titleFrame.origin = Point(8, 11 - titleFrame.size.height / 2);
    title->setFrame(titleFrame);
    header->addSubview(title);

    if (section != 0) {
        const auto* list = listOf(kind);
        // The number stands 12 points after the end of the title, so its place depends on the
        // length of the translated text.
        auto count = std::make_shared<Label>(Rect(titleFrame.maxX() + 12, titleFrame.origin.y, 30, titleFrame.size.height));
        count->setFont(Font::systemFontOfSize(10));
        count->setTextAlignment(platform::graphics::TextAlignment::Left);
        count->setTextColor(rgb(0x999FB1));
        count->setBackgroundColor(Color::clear());
        count->setText(std::to_string(list ? list->size() : 0));
        header->addSubview(count);
    }

    auto fold = Button::buttonWithType(ButtonType::Custom);
    fold->setFrame(Rect(w - 29, 0, 26, 22));
    fold->setBackgroundColor(Color::clear());
    foldActionWithButton_isFolded(fold.get(), isFolded(kind));
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    fold->addTarget_action_forControlEvents(
        selfPtr(), "sectionFoldingAction:",
        [weak, action](platform::ui::Control& sender, platform::ui::Event*) {
            // The screen is held weakly, and the sender is cast back to a button for the action; a
            // failed cast gives nullptr, which foldActionWithButton_isFolded accepts.
            if (auto screen = weak.lock()) ((*screen).*action)(dynamic_cast<Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    header->addSubview(fold);

    auto topLine = std::make_shared<platform::ui::View>(Rect(0, 0, w, 0.5f));
    topLine->setBackgroundColor(rgb(0xE8E8E8));
    header->addSubview(topLine);
    return header;
}

void SPXVomoFriendsListViewController::foldActionWithButton_isFolded(Button* button, bool folded) {
    if (!button) return;
    // The picture stands for what a tap will do: a folded section gets the "open" one. Both
    // control states share it, so it does not change while pressed.
    auto image = SPXSkinManager::classicImageWithName(folded ? "share_vomo_list_open.png" : "share_vomo_list_close.png");
    button->setImage_forState(image, platform::ui::kControlStateNormal);
    button->setImage_forState(image, platform::ui::kControlStateHighlighted);
}

void SPXVomoFriendsListViewController::profileSectionFoldingAction(Button* button) {
    foldActionWithButton_isFolded(button, isProfileSectionFolded_);
    // Flips the flag and reloads; the table then asks for rows and headers again and both follow
    // the new value. The flag reaches the settings when the screen closes.
    isProfileSectionFolded_ = !isProfileSectionFolded_;
    tableView_->reloadData();
}

void SPXVomoFriendsListViewController::recentSectionFoldingAction(Button* button) {
    foldActionWithButton_isFolded(button, isRecentSectionFolded_);
    isRecentSectionFolded_ = !isRecentSectionFolded_;
    tableView_->reloadData();
}

void SPXVomoFriendsListViewController::groupSectionFoldingAction(Button* button) {
    foldActionWithButton_isFolded(button, isGroupSectionFolded_);
    isGroupSectionFolded_ = !isGroupSectionFolded_;
    // The fold is also noted as the state to return to, so a section folded during a search stays
    // that way after the search ends. The profile and recent sections need no such note, because
    // searching does not change their flags.
    isPrevGroupSectionFolded_ = isGroupSectionFolded_;
    tableView_->reloadData();
}

void SPXVomoFriendsListViewController::friendsSectionFoldingAction(Button* button) {
    foldActionWithButton_isFolded(button, isFriendsSectionFolded_);
    isFriendsSectionFolded_ = !isFriendsSectionFolded_;
    // Keeps a fold made during a search, as in groupSectionFoldingAction.
    isPrevFriendsSectionFolded_ = isFriendsSectionFolded_;
    tableView_->reloadData();
}

// ---- Remembered recipients ---------------------------------------------------------------------

std::string SPXVomoFriendsListViewController::infoFolderPath() {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(), kInfoFolder);
}

void SPXVomoFriendsListViewController::setRecentlySentFriendsList() {
    // The remembered list is emptied first, so a missing or unreadable file leaves no old entries.
    // In that case the method returns below without generating a recent list.
    recentlySentMids_.clear();
    const auto path = platform::foundation::stringByAppendingPathComponent(infoFolderPath(), kSentMidListFile);
    const auto stored = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(path);
    // The iterator made without a stored file is not looked at, because the next line tests stored
    // first. That order of tests must stay.
    const auto mids = stored ? stored->find("mids") : Dictionary::const_iterator();
    if (!stored || mids == stored->end() || !mids->second.isArray()) return;
    for (const auto& mid : *mids->second.asArray())
        if (mid.isString()) recentlySentMids_.push_back(*mid.asString());
    // The file's order is newest first, as addRecentlySentMid writes it, so cutting the end drops
    // the oldest recipients.
    if (recentlySentMids_.size() > kMaxRecentlySent) recentlySentMids_.resize(kMaxRecentlySent);
    // The recent section is made here when a friends list arrives. A send during this visit goes
    // into the file and shows up in the section at the next load.
    if (listContainer_) listContainer_->generateRecentListWithMids(recentlySentMids_);
}

void SPXVomoFriendsListViewController::loadInvitationMessageSentMids() {
    invitationMessageSentMids_.clear();
    const auto path = platform::foundation::stringByAppendingPathComponent(infoFolderPath(), kInvitationSentMidListFile);
    const auto stored = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(path);
    const auto mids = stored ? stored->find("mids") : Dictionary::const_iterator();
    if (!stored || mids == stored->end() || !mids->second.isDictionary()) return;
    // Maps each mid to the second since 1970 when it was last invited, which shouldInvite compares
    // with the present time. Entries that are not numbers are left out, so those recipients count
    // as not yet invited.
    for (const auto& [mid, time] : *mids->second.asDictionary())
        if (time.isNumber()) invitationMessageSentMids_[mid] = time.doubleValue();
}

void SPXVomoFriendsListViewController::writeInfoFile(const char* name, const Value& mids) {
    const std::string folder = infoFolderPath();
    auto& files = platform::foundation::FileManager::defaultManager();
    // The folder is made at the first write. A failure is not handled here, since the write below
    // then fails and is logged.
    if (!files.fileExistsAtPath(folder)) (void)files.createDirectoryAtPath(folder, true);
    Dictionary record;
    // The readers look for the data under this same key, so both sides must change together.
    record["mids"] = mids;
    const auto path = platform::foundation::stringByAppendingPathComponent(folder, name);
    // The file is written atomically, so a failed write leaves the former file whole. The failure
    // is just logged: the entries stay in memory and go out again with the next write.
    if (!platform::foundation::PropertyListSerialization::writeToFile_atomically(Value(record), path, true))
        platform::foundation::log("The remembered recipients could not be written to " + path);
}

void SPXVomoFriendsListViewController::addRecentlySentMid(const std::string& mid) {
    std::lock_guard lock(infoMutex_);
    // The mid is taken out before it is put in front, so nobody is listed twice: adding b to [a,
    // b, c] gives [b, a, c].
    recentlySentMids_.erase(std::remove(recentlySentMids_.begin(), recentlySentMids_.end(), mid), recentlySentMids_.end());
    recentlySentMids_.insert(recentlySentMids_.begin(), mid);
    // The list grows by one entry at most, so removing a single one is enough to stay within the
    // limit.
    if (recentlySentMids_.size() > kMaxRecentlySent) recentlySentMids_.pop_back();
    platform::foundation::Array mids;
    for (const auto& entry : recentlySentMids_) mids.push_back(Value(entry));
    // The whole list is written after each send, so it survives if the app ends without the screen
    // being closed.
    writeInfoFile(kSentMidListFile, Value(mids));
}

void SPXVomoFriendsListViewController::addInvitationMessageSentMid(const std::string& mid) {
    std::lock_guard lock(infoMutex_);
    // A repeated invitation overwrites the former time, and the waiting period in shouldInvite
    // starts anew.
    invitationMessageSentMids_[mid] = platform::foundation::Date::now().timeIntervalSince1970();
    Dictionary mids;
    for (const auto& [entry, time] : invitationMessageSentMids_) mids[entry] = Value(time);
    writeInfoFile(kInvitationSentMidListFile, Value(mids));
}

// ---- Touch blocks ------------------------------------------------------------------------------

void SPXVomoFriendsListViewController::beginInputBlock(const std::string& name) {
    // Each name blocks once, however often it is asked for, so that begin and end calls to the
    // application stay in pairs. Two different names, such as the search and the flight, may be
    // open at the same time.
    if (!inputBlocks_.insert(name).second) return;
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    // A timer ends the block if the animation's completion does not arrive, so the app can't stay
    // deaf to touches. It has the name in its key, so blocks with different names have their own
    // timers.
    RunLoop::main().performAfterDelay(this, "inputGuard:" + name, [weak, name] {
        if (auto screen = weak.lock()) screen->endInputBlock(name);
    }, kInputBlockGuard);
}

void SPXVomoFriendsListViewController::endInputBlock(const std::string& name) {
    // The normal end and the timer may both get here. Whoever comes second finds the name gone and
    // returns, so the application's count is lowered once per block.
    if (inputBlocks_.erase(name) == 0) return;
    // The timer must go too, or it could end a later block of the same name too early.
    RunLoop::main().cancelPreviousPerformRequests(this, "inputGuard:" + name);
    platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
}
