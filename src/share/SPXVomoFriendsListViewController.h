// SPXVomoFriendsListViewController: the modal screen on which the user picks messenger friends
// and groups to receive the saved photo. The photo sits at the top (a tap there closes the
// screen); below, a title bar with the search, and a sectioned list: the user's profile, the
// recently sent targets, the groups and the friends, each section foldable (fold states kept
// across openings). The archived profile and friends list show first, then the content server's
// answers replace them; a failure without archives shows the network-error cover (with retry)
// or, when the messenger login is gone, the re-login prompt.
//
// A row's button flies the photo into the row, uploads it once to the messenger's object store
// (the object id is kept and handed back to the share page), and sends it to the friend or group
// with an invitation when the invitation interval allows; the profile row makes the photo the
// user's messenger picture. Rows walk through sending, just sent (3 s), sent (the button then
// opens the messenger) or just failed (2 s), retry. The last 20 recipients and the invitation
// times are remembered in "Documents/vomo_info".
//
// The search (title bar) filters groups and friends by name, case and accents ignored.
// Layout and loading live in SPXVomoFriendsListViewController.cpp, sending in
// SPXVomoFriendsListViewController+Sending.cpp, the search in
// SPXVomoFriendsListViewController+Search.cpp.
// Main thread only. Tests: tests/share/SPXVomoFriendsListViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/SearchBar.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoFriendsListViewControllerDelegate.h"
#include "share/SPXVomoSendButtonDelegate.h"
#include "ui/SPXLoadingViewDelegate.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class TableView;
class View;
}  // namespace platform::ui
class SPXLoadingView;
class SPXVomoFriendListContainer;
class SPXVomoFriendsListCell;
class SPXVomoItem;

class SPXVomoFriendsListViewController : public SPXBaseViewController,
                                         public SPXVomoSendButtonDelegate,
                                         public SPXLoadingViewDelegate,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate,
                                         public platform::ui::SearchBarDelegate,
                                         public platform::ui::GestureRecognizerDelegate,
                                         public platform::ui::AnimationDelegate,
                                         public SPXVomoClientDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ItemPtr = std::shared_ptr<SPXVomoItem>;
    using IndexPath = platform::ui::IndexPath;

    // Item types, also the cell kinds (1: a row of the recent section).
    enum : std::int32_t { kItemProfile = 0, kItemRecent = 1, kItemGroup = 2, kItemFriend = 3 };
    enum class Section { Profile, Recent, Groups, Friends, SearchedGroups, SearchedFriends };

    static constexpr int kCloseButtonTag = 77;
    static constexpr std::size_t kMaxRecentlySent = 20;
    static constexpr int kProfileRetryLimit = 5;
    static constexpr std::int64_t kImageSendFailureCode = 220411;
    static constexpr const char* kFoldingProfileKey = "SPXSendToVomoProfileFoldedKey";
    static constexpr const char* kFoldingGroupsKey = "SPXSendToVomoGroupsFoldedKey";
    static constexpr const char* kFoldingFriendsKey = "SPXSendToVomoFriendsFoldedKey";
    static constexpr const char* kFoldingRecentKey = "SPXSendToVomoRecentFoldedKey";
    static constexpr const char* kInfoFolder = "vomo_info";
    static constexpr const char* kSentMidListFile = "vomo_sent_mid_list.plist";
    static constexpr const char* kInvitationSentMidListFile = "vomo_invitation_sent_mid_list.plist";
    static constexpr const char* kSendAnimationType = "stickerSendingAnimation";
    // The longest the touch block of the flying photo or the search animations may last.
    static constexpr double kInputBlockGuard = 5.0;

    SPXVomoFriendsListViewController();
    ~SPXVomoFriendsListViewController() override;
    std::string className() const override { return "SPXVomoFriendsListViewController"; }

    // ---- Set by the share page ----
    void setShareImage(ImagePtr image) { shareImage_ = std::move(image); }
    const ImagePtr& shareImage() const { return shareImage_; }
    void setOid(std::optional<std::string> oid) { oid_ = std::move(oid); }
    const std::optional<std::string>& oid() const { return oid_; }
    void setDelegate(std::weak_ptr<SPXVomoFriendsListViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void didEndToOpenAnimationWithStickerImage(const ImagePtr& image) { (void)image; }

    // ---- Screen and loading ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void refreshData(bool showArchives);
    void retryRefreshData() override;
    void successGetProfile(const ItemPtr& item);
    void successGetFriendsList(const std::shared_ptr<SPXVomoFriendListContainer>& container);
    // type: 0 the profile, 3 the friends list.
    void failureWithType_error(int type, const platform::foundation::Error& error);
    void readyIfEndedOfDownload();
    void showLoadingView();
    void showErrorView();
    void hideLoadingView();
    void authorizeRetryAlertWithClose_delegate(bool close, std::weak_ptr<SPXVomoClientDelegate> delegate);
    void showAlert(const std::string& text);
    void closeAction(bool animated);
    void tapCloseButton();
    void tapHeaderView();
    void profileSectionFoldingAction(platform::ui::Button* button);
    void recentSectionFoldingAction(platform::ui::Button* button);
    void groupSectionFoldingAction(platform::ui::Button* button);
    void friendsSectionFoldingAction(platform::ui::Button* button);
    void foldActionWithButton_isFolded(platform::ui::Button* button, bool folded);
    std::shared_ptr<platform::ui::View> getTableHeaderView(std::int64_t section);
    bool isEmpty() const;
    bool isSearchFilterdMode() const;
    void tapTitleLabel();
    void vomoClientDidLogin() override;
    void vomoClientDidLoginFailWithErrorCode_errorMessage(std::int64_t code, const std::string& message) override;
    void setRecentlySentFriendsList();
    void loadInvitationMessageSentMids();
    void addRecentlySentMid(const std::string& mid);
    void addInvitationMessageSentMid(const std::string& mid);
    // The kinds of the sections shown now, in order.
    std::vector<Section> sections() const;

    // ---- Sending ----
    void sendToVomo_item(const IndexPath& indexPath, const ItemPtr& item) override;
    void changeSendStatusWithItem(const ItemPtr& item) override;
    void sendStickerToFriend_item(const IndexPath& indexPath, const ItemPtr& item);
    void updateProfileImage_item(const IndexPath& indexPath, const ItemPtr& item);
    void goToVomo(const std::string& url);
    void startSendAnimation(const IndexPath& indexPath);
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;
    void excuteSendSticker(const ItemPtr& item);
    void sendToOBSWithitem_invitation(const ItemPtr& item, bool invitation);
    void sendStickerToVomoWithOid_targetItem_invitation(const std::string& oid, const ItemPtr& item, bool invitation);
    void excuteUpdateProfile(const ItemPtr& item);
    void refreshProfileData();
    void changeSendStatusToSuccess(const ItemPtr& item);
    void changeSendStatusToFail(const ItemPtr& item);
    // Whether a send to the item now carries an invitation.
    bool shouldInvite(const SPXVomoItem& item) const;

    // ---- Search ----
    void tapSearchButton();
    void showSearchBar(bool animated);
    void tapCloseSearchButton();
    void hideSearchBar(bool animated);
    void closeSearchBarIfSearchTextIsBlank();
    void searchBar_textDidChange(const std::string& text);
    void searchBarSearchButtonClicked();
    void searchBar_textDidChange(platform::ui::SearchBar& searchBar, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::ui::SearchBar& searchBar) override;
    void tapTableView();
    void keyboardWillShow(const platform::foundation::Notification& notification);
    void keyboardWillHide(const platform::foundation::Notification& notification);

    // ---- Table ----
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                               const IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView, const IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer, platform::ui::Touch& touch) override;

    // ---- State ----
    const ItemPtr& profileItem() const { return profileItem_; }
    const std::shared_ptr<SPXVomoFriendListContainer>& listContainer() const { return listContainer_; }
    const std::vector<std::string>& recentlySentMids() const { return recentlySentMids_; }
    const std::map<std::string, double>& invitationMessageSentMids() const { return invitationMessageSentMids_; }
    std::int64_t invitationInterval() const { return invitationInterval_; }
    void setInvitationInterval(std::int64_t days) { invitationInterval_ = days; }
    bool isEndedGetProfile() const { return isEndedGetProfile_; }
    bool isEndedGetFriendsList() const { return isEndedGetFriendsList_; }
    bool isProfileSectionFolded() const { return isProfileSectionFolded_; }
    bool isRecentSectionFolded() const { return isRecentSectionFolded_; }
    bool isGroupSectionFolded() const { return isGroupSectionFolded_; }
    bool isFriendsSectionFolded() const { return isFriendsSectionFolded_; }
    bool isSearchMode() const { return isSearchMode_; }
    bool isSending() const { return isSending_; }
    int profileRetryCount() const { return profileRetryCount_; }
    const std::vector<std::string>& shownAlertList() const { return shownAlertList_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<SPXLoadingView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<platform::ui::ImageView>& stickerImageView() const { return stickerImageView_; }
    const std::shared_ptr<platform::ui::Button>& searchButton() const { return searchButton_; }
    const std::shared_ptr<platform::ui::Button>& closeSearchButton() const { return closeSearchButton_; }
    const std::shared_ptr<platform::ui::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::ui::Label>& emptyLabel() const { return emptyLabel_; }
    const std::shared_ptr<platform::ui::Label>& tableHeaderTitleLabel() const { return tableHeaderTitleLabel_; }
    const std::shared_ptr<platform::ui::View>& stickerAreaBGView() const { return stickerAreaBGView_; }
    // The folder of the remembered recipients.
    static std::string infoFolderPath();
    // The messenger session this list logs in and out with: the one handed in, else the shared
    // session (nullptr when the messenger kit is not configured).
    std::shared_ptr<SPXVomoClient> vomoClient() const { return vomoClient_ ? vomoClient_ : SPXVomoClient::sharedVomoClient(); }
    void setVomoClient(std::shared_ptr<SPXVomoClient> client) { vomoClient_ = std::move(client); }

private:
    std::shared_ptr<SPXVomoFriendsListViewController> selfPtr();
    void buildTitleBar(CGFloat w);
    std::shared_ptr<platform::ui::TableViewCell> getEmptyCellWithTableView(platform::ui::TableView& tableView);
    // The records of a section kind (nullptr for the profile).
    const std::vector<ItemPtr>* listOf(Section section) const;
    bool isFolded(Section section) const;
    void writeInfoFile(const char* name, const platform::foundation::Value& mids);
    // Both loads of refreshData: the request callbacks.
    void profileRequestFailed(const platform::foundation::Error& error, bool archiveShown);
    void friendsRequestFailed(const platform::foundation::Error& error, bool archiveShown);
    // The row failed: status 5, shown.
    void failRow(const ItemPtr& item);
    // An authorisation failure while sending: logout, the re-login prompt without closing.
    void loginLostWhileSending(const ItemPtr& item);
    void showAlertLater(const std::string& text);
    // Blocks touches, ending the block after kInputBlockGuard at the latest.
    void beginInputBlock(const std::string& name);
    void endInputBlock(const std::string& name);
    CGFloat emptyLabelY(CGFloat keyboardHeight) const;
    void layoutEmptyLabel(CGFloat keyboardHeight, bool animated);

    ImagePtr shareImage_;
    std::optional<std::string> oid_;
    std::weak_ptr<SPXVomoFriendsListViewControllerDelegate> delegate_;

    std::shared_ptr<platform::ui::ImageView> stickerImageView_;
    std::shared_ptr<platform::ui::View> stickerAreaBGView_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    ItemPtr profileItem_;
    std::vector<std::string> recentlySentMids_;
    std::map<std::string, double> invitationMessageSentMids_;
    std::shared_ptr<SPXVomoFriendListContainer> listContainer_;
    bool isEndedGetProfile_ = false;
    bool isEndedGetFriendsList_ = false;
    bool isProfileSectionFolded_ = false;
    bool isFriendsSectionFolded_ = false;
    bool isRecentSectionFolded_ = false;
    bool isGroupSectionFolded_ = false;
    bool isPrevGroupSectionFolded_ = false;
    bool isPrevFriendsSectionFolded_ = false;
    std::shared_ptr<platform::ui::ImageView> searchAndTitleView_;
    std::shared_ptr<platform::ui::SearchBar> searchBar_;
    std::shared_ptr<platform::ui::Button> searchButton_;
    std::shared_ptr<platform::ui::Button> closeSearchButton_;
    std::shared_ptr<platform::ui::Label> tableHeaderTitleLabel_;
    bool isSearchMode_ = false;
    std::string searchText_;
    std::shared_ptr<SPXVomoFriendsListCell> profileCell_;
    std::shared_ptr<platform::ui::Label> emptyLabel_;
    CGFloat keyboardHeight_ = 216;
    std::shared_ptr<SPXLoadingView> loadingView_;
    std::vector<std::string> shownAlertList_;
    bool isSending_ = false;
    CGFloat statusBarHeight_ = 0;
    std::int64_t invitationInterval_ = 7;
    int profileRetryCount_ = 0;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::set<std::string> inputBlocks_;
    std::vector<platform::foundation::ObserverToken> observers_;
    std::recursive_mutex infoMutex_;
    std::shared_ptr<SPXVomoClient> vomoClient_;
};
