// The messenger friends list against the project's messenger server, logged in through the real
// kit and session: archives first then the server, the error view and the re-login prompt, fold
// states kept, sends (one upload, the object id reused, 220411, failures and retry), the
// invitation rule, the remembered recipients, and the search.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/SPXDataManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "share/SPXIconButton.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoFriendsListCell.h"
#include "share/SPXVomoFriendsListViewController.h"
#include "share/SPXVomoItem.h"
#include "share/SPXVomoNetworkManager.h"
#include "share/UserDefaults.h"
#include "share/messenger/VomoAdapter.h"
#include "stats/TapsyTracker.h"
#include "tools/share-server/ShareServer.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXLoadingView.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::ui::Application;
using Section = SPXVomoFriendsListViewController::Section;
namespace fs = std::filesystem;

namespace spx_vomo_friends_list_view_controller_test {

// One object stands in for both parties the tests need: the login client's delegate and the owner
// of the list. Only the close callback is overridden; login results are read from the client
// itself.
class Owner : public SPXVomoFriendsListViewControllerDelegate, public SPXVomoClientDelegate {
public:
    // One entry per close, so the size counts the closes. An empty entry means the list closed
    // without an object id.
    std::vector<std::optional<std::string>> closedWithOid;
    // The id is read from the list during the callback, since tests release the list soon after
    // the close.
    void vomoFriendsListViewController_willClose(SPXVomoFriendsListViewController& list, bool) override {
        closedWithOid.push_back(list.oid());
    }
};

// Draws a 64 by 48 picture with a blue band over the left 20 columns. The band is filled second
// because the first fill covers the whole area. The image is taken while the scope still holds its
// context.
std::shared_ptr<platform::graphics::Image> photo() {
    platform::graphics::ImageContextScope scope(platform::graphics::Size(64, 48), true, 1);
    scope.context()->setFillColor(platform::graphics::Color::rgb(0.9f, 0.3f, 0.1f));
    scope.context()->fillRect({0, 0, 64, 48});
    scope.context()->setFillColor(platform::graphics::Color::rgb(0.1f, 0.3f, 0.9f));
    scope.context()->fillRect({0, 0, 20, 48});
    return scope.image();
}

// Gives each test one window, one local server and a login that starts from nothing. Clock,
// application, configuration, settings and network manager are process-wide, so whatever SetUp
// changes or a test leaves behind has to be put back before the next test.
class FriendsListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in before anything else is set up, so that timers started later
        // are measured on it.
        platform::dispatch::Clock::setClock(clock);
        auto& application = Application::sharedApplication();
        application.resetForTesting();
        // Both schemes count as installed, which lets the login take the route through the
        // messenger app that logIn waits for, and lets the chat button open its URL.
        application.installURLScheme("vomo");
        application.installURLScheme("vomoauth");
        TapsyTracker::resetForTesting();
        TapsyTracker::sharedInstance()->setIsNotReachable(true);
        // Content, channel and object store requests all go to the one local server, so its path
        // list shows the whole traffic of a test. The copy is changed first and then installed as
        // a whole.
        auto configuration = platform::net::ServerConfiguration::current();
        configuration.secureContentServer = server.address();
        configuration.vomoChannelServer = server.address();
        configuration.vomoObjectStoreServer = server.address();
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        // A fold state left from an earlier test would open sections folded and break the check
        // that nothing is written before the close.
        SPXSettings::setSendToVomoSectionFoldingStatus_isSync(std::nullopt, true);
        // With a stored ETag the request becomes conditional and may be answered with 304, which
        // brings no list. These tests need full answers on the first load.
        SPXVomoNetworkManager::sharedManager()->setProfileEtag(std::nullopt);
        SPXVomoNetworkManager::sharedManager()->setFriendsListEtag(std::nullopt);
        // This folder holds the recent recipients and the invitation times. Old recipients would
        // add a Recent section and shift the section numbers that the tests use.
        fs::remove_all(SPXVomoFriendsListViewController::infoFolderPath());
        VomoAdapter::resetForTesting();
        SPXVomoClient::resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        // The helpers below search the application's windows for alerts, and the list is presented
        // from this host controller, so a visible window is needed.
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    // Releases the list, alerts, HUD and window before the session, server addresses, run loop and
    // clock that they work with are reset.
    void TearDown() override {
        list.reset();
        SPXCustomAlertView::hideAllCustomAlertView();
        SPXActivityHUD::resetForTesting();
        window.reset();
        SPXVomoClient::resetForTesting();
        VomoAdapter::resetForTesting();
        SPXVomoNetworkManager::sharedManager()->setAccessToken(std::nullopt);
        // Remaining archives would make the next opening show old lists at once, and the tests of
        // failed loads depend on there being none.
        for (const char* archive : {"vomo_profile.ser", "vomo_friends_list.ser"})
            fs::remove(fs::path(platform::foundation::Sandbox::current().documents()) / archive);
        platform::net::ServerConfiguration::resetForTesting();
        Application::sharedApplication().resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        TapsyTracker::resetForTesting();
    }

    // Runs the main loop until the condition holds or the limit passes, and returns whether it
    // held. The default limit only turns a hang into a failed assertion.
    bool runUntil(const std::function<bool()>& done, double seconds = snapora::testing::kHangLimit) { return RunLoop::main().runUntil(done, seconds); }
    // For steps that depend on time passing and not on a condition, such as the 3.1 s after which
    // a sent row offers the chat.
    void run(double seconds) { RunLoop::main().runFor(seconds); }

    // Logs in through the kit: the messenger app answers through the return URL.
    void logIn() {
        // An ASSERT in this helper returns from the helper only. The test is marked as failed but
        // goes on running after the call.
        auto client = SPXVomoClient::sharedVomoClient();
        ASSERT_TRUE(client) << "VomoAdapter.plist was not read";
        client->authorizeWithDelegate(owner);
        // The return URL is handed over only once the adapter waits for the app, because it is the
        // answer to that pending request.
        ASSERT_TRUE(runUntil([&] { return client->vomoAdapter()->state() == VomoAdapter::kStateWaitingForApp; }));
        ASSERT_TRUE(client->vomoAdapter()->handleOpenURL(
            *platform::foundation::URL::URLWithString("vomo3rdp.com.snapora.app://authorize/?resultCode=SUCCESS&requestToken=rt1")));
        // The request token from the URL still has to be exchanged, so the session becomes
        // authorised some time after the URL was accepted.
        ASSERT_TRUE(runUntil([&] { return client->isAuthorized(); }));
        client->clearDelegate();
    }

    // Photo, object id and delegate are set before view() is called, because that call loads the
    // view and the view works with them. Without an id the first send has to upload; with one it
    // tries that id first.
    void open(std::optional<std::string> oid = std::nullopt) {
        list = std::make_shared<SPXVomoFriendsListViewController>();
        list->setShareImage(image);
        list->setOid(std::move(oid));
        list->setDelegate(owner);
        // Presented without animation, so a test can check the list right after this call without
        // running the loop.
        host->presentViewController_animated_completion(list, false);
        list->view();
    }
    // Both flags only say that the requests ended, with success or not. The missing loading view
    // is what tells a good load from a failed one: with the error view up, this waits for the
    // limit and returns false.
    bool loaded() {
        return runUntil([&] { return list->isEndedGetProfile() && list->isEndedGetFriendsList() && !list->loadingView(); });
    }
    // Asks the list itself for every row and not the table for its visible cells, so a record far
    // down is found too. It returns the first match in section order, and null for a record whose
    // section is folded, since that section has no rows.
    std::shared_ptr<SPXVomoFriendsListCell> cellOf(const std::string& mid) {
        auto& table = *list->tableView();
        table.layoutIfNeeded();
        // Catches a change of sections that was not followed by a reload. It is an EXPECT because
        // an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(table.numberOfSections(), static_cast<std::int64_t>(list->sections().size())) << "the table was not reloaded";
        for (std::int64_t s = 0; s < table.numberOfSections(); ++s)
            for (std::int64_t r = 0; r < table.numberOfRowsInSection(s); ++r) {
                auto cell = std::dynamic_pointer_cast<SPXVomoFriendsListCell>(
                    list->tableView_cellForRowAtIndexPath(table, platform::ui::IndexPath(s, r)));
                if (cell && cell->item() && cell->item()->mid == mid) return cell;
            }
        return nullptr;
    }
    // Reads a record's state without needing a cell, which also works for folded sections. Look
    // the record up again after a load, because the server's answer replaces the container. A mid
    // in neither list gives null, and the tests use the result unchecked, so it must be in the
    // server's data.
    std::shared_ptr<SPXVomoItem> friendItem(const std::string& mid) {
        for (const auto& item : list->listContainer()->friendList)
            if (item->mid == mid) return item;
        for (const auto& item : list->listContainer()->groupList)
            if (item->mid == mid) return item;
        return nullptr;
    }
    // Gathers the label texts of the alerts in every window. Labels outside an alert are left out,
    // so a match cannot come from the list underneath.
    std::vector<std::string> alertTexts() {
        std::vector<std::string> texts;
        for (const auto& candidate : Application::sharedApplication().windows())
            collect(candidate, texts);
        return texts;
    }
    static void collect(const std::shared_ptr<platform::ui::View>& view, std::vector<std::string>& texts) {
        if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) {
            // From here on all labels belong to the alert, so the plain label walk takes over and
            // this branch is done.
            collectLabels(alert, texts);
            return;
        }
        for (const auto& child : view->subviews()) collect(child, texts);
    }
    // Visits a view before its children and the children in order. The header test relies on this
    // order: title first, then the count.
    static void collectLabels(const std::shared_ptr<platform::ui::View>& view, std::vector<std::string>& texts) {
        if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(view); label && !label->text().empty())
            texts.push_back(label->text());
        for (const auto& child : view->subviews()) collectLabels(child, texts);
    }
    // Returns the alert views themselves, for counting them and tapping their buttons. The walk is
    // a std::function because a lambda held in auto cannot call itself by name.
    std::vector<std::shared_ptr<SPXCustomAlertView>> alerts() {
        std::vector<std::shared_ptr<SPXCustomAlertView>> found;
        std::function<void(const std::shared_ptr<platform::ui::View>&)> walk = [&](const auto& view) {
            if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) found.push_back(alert);
            for (const auto& child : view->subviews()) walk(child);
        };
        for (const auto& candidate : Application::sharedApplication().windows()) walk(candidate);
        return found;
    }
    // Builds the expected text as shown on screen: the first "%@" gives way to the messenger's
    // name, and a text without it comes back unchanged.
    static std::string formattedVomo(const char* key) {
        std::string text = SPXLocalizedString(key);
        if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, "VOMO");
        return text;
    }

    // Starts at 1000 s, so that times taken from it are not zero.
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>(1000.0);
    // Declared before the list, and members are destroyed in reverse order, so the server outlives
    // the list even if TearDown did not release it.
    snapora::tools::ShareServer server;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<platform::ui::ViewController> host = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXVomoFriendsListViewController> list;
    std::shared_ptr<platform::graphics::Image> image = photo();
};

}  // namespace spx_vomo_friends_list_view_controller_test
using namespace spx_vomo_friends_list_view_controller_test;

// The archived copies show at once (no HUD); the server's answers then replace them.
TEST_F(FriendsListTest, ArchivesShowFirstThenTheServersLists) {
    logIn();
    // The same mid as the server's profile but another name, so the name alone tells which copy is
    // showing.
    auto profile = std::make_shared<SPXVomoItem>(Value(Dictionary{{"name", Value("Old Me")}, {"mid", Value("u1")}}), SPXVomoItem::kProfile);
    // One friend and no groups, in the shape of the server's answer. The Groups section can
    // therefore appear only once the server has answered.
    auto archived = std::make_shared<SPXVomoFriendListContainer>(Value(Dictionary{
        {"friends", Value(Dictionary{{"items", Value(platform::foundation::Array{Value(Dictionary{{"name", Value("Old Friend")},
                                                                                                 {"mid", Value("f99")}})})}})}}));
    ASSERT_TRUE(SPXDataManager::sharedManager()->saveProfile(profile));
    ASSERT_TRUE(SPXDataManager::sharedManager()->saveFriendsList(archived));
    open();
    EXPECT_FALSE(SPXActivityHUD::sharedView()->superview()) << "the HUD showed although both archives were there";
    // The loop has not run since the list opened, so these values can only come from the archives.
    EXPECT_EQ(list->sections(), (std::vector<Section>{Section::Profile, Section::Friends}));
    EXPECT_EQ(list->profileItem()->name, "Old Me");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(list->profileItem()->name, "Ana Lima");
    EXPECT_EQ(list->sections(), (std::vector<Section>{Section::Profile, Section::Groups, Section::Friends}));
    EXPECT_EQ(list->listContainer()->friendList.size(), 30u);
    EXPECT_EQ(list->listContainer()->groupList.size(), 4u);
    EXPECT_TRUE(list->searchButton()->isEnabled());
    // The header of the groups counts them; a 50-point row per record.
    auto header = list->getTableHeaderView(1);
    // Section 1 is Groups, as the order checked above shows.
    ASSERT_TRUE(header);
    std::vector<std::string> texts;
    collectLabels(header, texts);
    EXPECT_EQ(texts, (std::vector<std::string>{SPXLocalizedString("share_vomo_group"), "4"}));
    EXPECT_EQ(list->tableView_heightForRowAtIndexPath(*list->tableView(), platform::ui::IndexPath(0, 1)), 50.0f);
}

// Both loads fail with no archive: still logged in, the error view, whose retry loads again;
// logged out, the re-login prompt, whose Cancel closes the list and hands back the object id.
TEST_F(FriendsListTest, FailedLoadsShowTheErrorViewOrTheReloginPrompt) {
    logIn();
    // Applies to the profile and the friends list alike, so neither load can fill the list.
    server.setLoadStatus(500);
    open("obj-7");
    // loaded() is of no use here, since it also waits for the loading view to go away and that
    // view now carries the error.
    ASSERT_TRUE(runUntil([&] { return list->isEndedGetProfile() && list->isEndedGetFriendsList(); }));
    run(0.1);
    ASSERT_TRUE(list->loadingView());
    ASSERT_TRUE(list->loadingView()->errorView());
    EXPECT_FALSE(list->loadingView()->errorView()->isHidden());
    EXPECT_FALSE(list->searchButton()->isEnabled());

    server.setLoadStatus(200);
    // Retry starts both loads again. With no archive to show meanwhile, the HUD covers the wait.
    list->loadingView()->tapRetryAction();
    EXPECT_TRUE(SPXActivityHUD::sharedView()->superview()) << "retry shows the HUD";
    ASSERT_TRUE(loaded());
    EXPECT_EQ(list->listContainer()->friendList.size(), 30u);
    list.reset();

    // Turns off the stored login flag, which decides between the error view and the prompt when
    // the loads fail.
    UserDefaults::setVomoAuthorized(false);
    server.setLoadStatus(500);
    // The successful retry has just archived both lists. Left in place, they would fill the next
    // opening and no prompt would come.
    for (const char* archive : {"vomo_profile.ser", "vomo_friends_list.ser"})
        fs::remove(fs::path(platform::foundation::Sandbox::current().documents()) / archive);
    open("obj-7");
    ASSERT_TRUE(runUntil([&] { return !alerts().empty(); }));
    const auto texts = alertTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), formattedVomo("alert_vomo_logedout_retry")), texts.end());
    // Cancel is the left button. The close reaches the owner later, hence the half second before
    // the count.
    alerts().front()->tapLeftButton();
    run(0.5);
    ASSERT_EQ(owner->closedWithOid.size(), 1u);
    // Nothing was sent, so the id handed in at the opening comes back unchanged.
    EXPECT_EQ(owner->closedWithOid[0], "obj-7");
}

// A login lost on the server logs the session out, and the failure leads to the prompt.
TEST_F(FriendsListTest, ALoginLostOnTheServerLogsOutAndPromptsAgain) {
    logIn();
    // The loads are now answered with an error code in place of a list. 12901 is the code for a
    // lost login.
    server.setLoadErrorCode(12901);
    open();
    ASSERT_TRUE(runUntil([&] { return !alerts().empty(); }));
    // The login is kept both in the client and as a stored flag, and both have to change. If the
    // flag stayed set, the next failure would show the error view and not the prompt.
    EXPECT_FALSE(SPXVomoClient::sharedVomoClient()->isAuthorized());
    EXPECT_FALSE(UserDefaults::isVomoAuthorized());
    const auto texts = alertTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), formattedVomo("alert_vomo_logedout_retry")), texts.end());
}

// Fold states are written only at close and come back at the next opening; a folded section
// keeps its header.
TEST_F(FriendsListTest, FoldStatesAreKeptAcrossOpenings) {
    logIn();
    open();
    ASSERT_TRUE(loaded());
    auto& table = *list->tableView();
    // Each call flips one section, starting here from unfolded. The button that normally sends the
    // action is not needed.
    list->friendsSectionFoldingAction(nullptr);
    list->groupSectionFoldingAction(nullptr);
    EXPECT_EQ(list->sections().size(), 3u) << "folded sections lost their headers";
    // The order is Profile, Groups, Friends, so index 2 is Friends. Folding takes its rows and
    // leaves the section.
    EXPECT_EQ(list->tableView_numberOfRowsInSection(table, 2), 0);
    EXPECT_FALSE(SPXSettings::getSendToVomoSectionFoldingStatus()) << "written before the close";
    list->tapCloseButton();
    // The owner is told within the tap, without running the loop.
    ASSERT_EQ(owner->closedWithOid.size(), 1u);
    // The second opening uses a new controller, so a fold state can reach it only through the
    // settings.
    list.reset();

    open();
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(list->isFriendsSectionFolded());
    EXPECT_TRUE(list->isGroupSectionFolded());
    EXPECT_FALSE(list->isProfileSectionFolded());
    EXPECT_EQ(list->tableView_numberOfRowsInSection(*list->tableView(), 1), 0);
    EXPECT_EQ(list->tableView_numberOfRowsInSection(*list->tableView(), 0), 1);
}

// The first send uploads the JPEG once; the next send reuses the object id; the rows walk
// through sending, sent and the chat button; the recipients are remembered newest first.
TEST_F(FriendsListTest, SendsUploadOnceAndRowsWalkThroughTheirStates) {
    logIn();
    open();
    ASSERT_TRUE(loaded());
    auto ann = cellOf("f01");
    ASSERT_TRUE(ann);
    ann->sendButtonAction();
    // buttonStatusType goes from 1 (sending) to 2 (sent) to 4 (chat), while sendStatusType reaches
    // 3 when the send is done and drops to 1 once the sent mark has been shown.
    EXPECT_EQ(friendItem("f01")->buttonStatusType, 1) << "not sending";
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 1) << "the flying photo blocks touches";
    ASSERT_TRUE(runUntil([&] { return friendItem("f01")->sendStatusType == 3; }));
    // The block on touches is a counter. Each start needs its matching end, otherwise the
    // application would stay deaf to touches after the send.
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 0);
    EXPECT_EQ(friendItem("f01")->buttonStatusType, 2);
    auto group = cellOf("g2");
    ASSERT_TRUE(group);
    group->sendButtonAction();
    ASSERT_TRUE(runUntil([&] { return friendItem("g2")->sendStatusType == 3; }));

    const auto uploads = server.uploads();
    // An ASSERT, because the first upload is indexed right below.
    ASSERT_EQ(uploads.size(), 1u) << "the photo was uploaded more than once";
    // Encoded again with quality 0.8, the same as the upload. Another quality on either side gives
    // other bytes and fails the comparison.
    const auto jpeg = platform::graphics::imageJPEGRepresentation(*image, 0.8f);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(uploads[0].image, std::string(jpeg->begin(), jpeg->end())) << "the object store did not get the JPEG byte for byte";
    const auto sends = server.sends();
    ASSERT_EQ(sends.size(), 2u);
    // The kind is the last part of the request path: F for a friend, G for a group.
    EXPECT_EQ(sends[0].kind, "F");
    EXPECT_EQ(sends[0].targetMid, "f01");
    EXPECT_EQ(sends[1].kind, "G");
    EXPECT_EQ(sends[1].oid, sends[0].oid);
    EXPECT_EQ(list->oid(), sends[0].oid);

    // Longer than the time a row shows its sent state, after which it offers the chat.
    run(3.1);
    EXPECT_EQ(friendItem("f01")->sendStatusType, 1);
    EXPECT_EQ(friendItem("f01")->buttonStatusType, 4);
    EXPECT_FALSE(cellOf("f01")->chatButton()->isHidden());
    // The chat button opens the messenger's chat after 0.1 s and sends nothing.
    cellOf("f01")->sendButtonAction();
    run(0.2);
    EXPECT_EQ(Application::sharedApplication().openedURLs().back(), "vomo://chat");
    // The same button action is used for sending and for the chat, and the row's state picks
    // between them. A third send here would mean the state was ignored.
    EXPECT_EQ(server.sends().size(), 2u);

    // Read while the list is still open: recipients are written as they are sent to, unlike the
    // fold states, which wait for the close.
    const auto stored = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(
        SPXVomoFriendsListViewController::infoFolderPath() + "/vomo_sent_mid_list.plist");
    ASSERT_TRUE(stored);
    // f01 was sent to first and g2 after it, so g2 stands in front.
    EXPECT_EQ(stored->at("mids"), Value(platform::foundation::Array{Value("g2"), Value("f01")}));
    // The next opening of the same share page passes the object id: no new upload.
    list->tapCloseButton();
    const auto oid = owner->closedWithOid.back();
    list.reset();
    open(oid);
    ASSERT_TRUE(loaded());
    // With stored recipients the Recent section comes right after the profile.
    EXPECT_EQ(list->sections().at(1), Section::Recent);
    cellOf("f05")->sendButtonAction();
    ASSERT_TRUE(runUntil([&] { return friendItem("f05")->sendStatusType == 3; }));
    EXPECT_EQ(server.uploads().size(), 1u);
}

// A send answered 220411 uploads again and succeeds without an alert; another error shows the
// failure for 2 s, then Retry, and its message once.
TEST_F(FriendsListTest, A220411SendUploadsAgainAndOtherFailuresOfferRetry) {
    logIn();
    // An id is given, so the first send goes out without an upload and meets the error.
    open("gone-object");
    ASSERT_TRUE(loaded());
    // Codes are used up one per send. The first send with the old id gets 220411, the photo is
    // uploaded once, and the second send with the new id succeeds: two sends, one upload.
    server.setSendErrorCodes({220411});
    cellOf("f02")->sendButtonAction();
    ASSERT_TRUE(runUntil([&] { return friendItem("f02")->sendStatusType == 3; }));
    EXPECT_EQ(server.uploads().size(), 1u);
    EXPECT_EQ(server.sends().size(), 2u);
    EXPECT_EQ(server.sends()[0].oid, "gone-object");
    EXPECT_NE(list->oid(), "gone-object");
    // Longer than the 2 s for which a failure is shown, so an alert that was merely late would be
    // seen as well.
    run(2.5);
    EXPECT_TRUE(alerts().empty()) << "the repaired send showed an alert";

    // One code for the send and one for its retry.
    server.setSendErrorCodes({500, 500});
    cellOf("f03")->sendButtonAction();
    // State 5 shows the failure with the button disabled. After 2 s it becomes 4, where the button
    // says Retry and works again.
    ASSERT_TRUE(runUntil([&] { return friendItem("f03")->sendStatusType == 5; }));
    EXPECT_FALSE(friendItem("f03")->buttonEnable);
    run(2.1);
    EXPECT_EQ(friendItem("f03")->sendStatusType, 4);
    EXPECT_EQ(friendItem("f03")->buttonStatusType, 3);
    EXPECT_EQ(cellOf("f03")->sendButton()->titleForState(platform::ui::kControlStateNormal), SPXLocalizedString("Retry"));
    EXPECT_EQ(alerts().size(), 1u);
    // Retry fails the same way: its alert text is already up, so no second alert.
    cellOf("f03")->sendButtonAction();
    ASSERT_TRUE(runUntil([&] { return friendItem("f03")->sendStatusType == 5; }));
    run(2.5);
    EXPECT_EQ(alerts().size(), 1u);
}

// -1 never invites, 0 always, 7 once a week and never a friend who uses the application.
TEST_F(FriendsListTest, InvitationRule) {
    // No login and no loaded list: the rule depends only on the interval, the record and the
    // stored invitation times.
    open();
    const double now = platform::foundation::Date::now().timeIntervalSince1970();
    // Stored as mid and time of the last invitation, in seconds since 1970. With an interval of 7
    // days, f01 at 6 days is still inside it, while f02 and f03 at 8 days are past it.
    Dictionary mids{{"f01", Value(now - 6 * 86400)}, {"f02", Value(now - 8 * 86400)}, {"f03", Value(now - 8 * 86400)}};
    fs::create_directories(SPXVomoFriendsListViewController::infoFolderPath());
    ASSERT_TRUE(platform::foundation::PropertyListSerialization::writeToFile_atomically(
        Value(Dictionary{{"mids", Value(mids)}}), SPXVomoFriendsListViewController::infoFolderPath() + "/vomo_invitation_sent_mid_list.plist",
        true));
    // The list was opened before the file existed, so it has to read the times again.
    list->loadInvitationMessageSentMids();
    auto record = [](const char* mid, bool uses) {
        auto item = std::make_shared<SPXVomoItem>();
        item->mid = mid;
        item->usedType = uses;
        return item;
    };
    struct Case {
        std::int64_t interval;
        std::shared_ptr<SPXVomoItem> item;
        bool invites;
    };
    // Interval 0 invites f01 although that friend uses the application and was invited 6 days ago.
    // With 7, f01 is too recent, f02 is due, f03 is left out as a user, and a mid without a stored
    // time counts as due.
    const std::vector<Case> cases = {
        {-1, record("f02", false), false}, {-1, record("new", false), false}, {0, record("f01", true), true},
        {7, record("f01", false), false},  {7, record("f02", false), true},   {7, record("f03", true), false},
        {7, record("new", false), true},
    };
    for (const auto& c : cases) {
        list->setInvitationInterval(c.interval);
        EXPECT_EQ(list->shouldInvite(*c.item), c.invites) << c.interval << " " << *c.item->mid;
    }
}

// The 21st recipient pushes out the oldest; a repeated one moves to the front once.
TEST_F(FriendsListTest, RecentRecipientsKeepTwentyNewestFirst) {
    open();
    // After 21 additions m1 has dropped out and the list runs from m21 down to m2. Adding m5 again
    // moves it to the front, giving m5, m21, m20 and so on to m2, still 20 entries.
    for (int i = 1; i <= 21; ++i) list->addRecentlySentMid("m" + std::to_string(i));
    list->addRecentlySentMid("m5");
    // Checks the file and not the controller, so it also shows that the last addition was written
    // without a close.
    const auto stored = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(
        SPXVomoFriendsListViewController::infoFolderPath() + "/vomo_sent_mid_list.plist");
    ASSERT_TRUE(stored);
    const auto& mids = *stored->at("mids").asArray();
    ASSERT_EQ(mids.size(), 20u);
    EXPECT_EQ(mids.front(), Value("m5"));
    EXPECT_EQ(mids[1], Value("m21"));
    EXPECT_EQ(mids.back(), Value("m2")) << "the oldest should have gone";
    EXPECT_EQ(std::count(mids.begin(), mids.end(), Value("m1")), 0);
    EXPECT_EQ(std::count(mids.begin(), mids.end(), Value("m5")), 1);
}

// The search: an accent-free text finds the accented name; nothing found shows "no result";
// back to empty restores the sections and their fold states; Cancel closes the search.
TEST_F(FriendsListTest, SearchFindsAccentFreeNamesAndShowsNoResult) {
    logIn();
    open();
    ASSERT_TRUE(loaded());
    // Folded before the search, so that both the unfolding while typing and the later return of
    // the fold state can be seen.
    list->friendsSectionFoldingAction(nullptr);
    list->tapSearchButton();
    // Opening the search is animated, and so is closing it below; the checks wait for the end.
    run(0.5);
    ASSERT_TRUE(list->isSearchMode());
    EXPECT_TRUE(list->searchButton()->isHidden());
    EXPECT_FALSE(list->closeSearchButton()->isHidden());

    list->searchBar_textDidChange("angela");
    // While searching, the profile and any section without a match are left out, so one kind of
    // match gives one section.
    EXPECT_EQ(list->sections(), (std::vector<Section>{Section::SearchedFriends}));
    EXPECT_FALSE(list->isFriendsSectionFolded()) << "typing unfolds the sections";
    ASSERT_TRUE(cellOf("f01"));
    EXPECT_EQ(cellOf("f01")->nameLabel()->text(), "Ángela Ruiz");
    list->searchBar_textDidChange("equipe");
    EXPECT_EQ(list->sections(), (std::vector<Section>{Section::SearchedGroups}));

    list->searchBar_textDidChange("zzz");
    EXPECT_TRUE(list->isEmpty());
    // With no match the table keeps a single row, which carries the "no result" label.
    EXPECT_EQ(list->tableView_numberOfRowsInSection(*list->tableView(), 0), 1);
    // Asking for that row is what sets up the label, so the call has to come before the checks on
    // it.
    list->tableView_cellForRowAtIndexPath(*list->tableView(), platform::ui::IndexPath(0, 0));
    EXPECT_FALSE(list->emptyLabel()->isHidden());
    EXPECT_EQ(list->emptyLabel()->text(), SPXLocalizedString("Search_no_result"));

    list->searchBar_textDidChange("");
    EXPECT_FALSE(list->isEmpty());
    EXPECT_TRUE(list->isFriendsSectionFolded()) << "the earlier fold state did not come back";
    list->tapCloseSearchButton();
    run(0.5);
    EXPECT_FALSE(list->isSearchMode());
    EXPECT_FALSE(list->searchButton()->isHidden());
    EXPECT_TRUE(list->searchBar()->text().empty());
    // The search animations block touches by the same counter as the flying photo, and it must be
    // back at zero.
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 0);
}

// The profile row makes the photo the messenger picture; a picture that never shows in the
// reloaded profile ends the row in the sent state after the fifth reload.
TEST_F(FriendsListTest, AProfilePictureUpdateReloadsTheProfileUntilTheFifthRetry) {
    // Real time: the update's event log waits on the network, which would hold a manual clock.
    platform::dispatch::Clock::resetForTesting();
    logIn();
    // The server goes on answering with this same picture address after the update, so no reload
    // sees a change and the retries run out.
    server.setProfileImageUrl("http://127.0.0.1:9/old.jpg");
    open();
    ASSERT_TRUE(loaded());
    // Opening the list has already loaded the profile, so only the difference to this earlier list
    // counts as reloads.
    const auto before = server.paths();
    auto profileRow = cellOf("u1");
    ASSERT_TRUE(profileRow);
    EXPECT_EQ(profileRow->sendButton()->titleForState(platform::ui::kControlStateNormal), SPXLocalizedString("btn_profile_update"));
    profileRow->sendButtonAction();
    ASSERT_TRUE(runUntil([&] { return list->profileItem()->sendStatusType == 3; }));
    const auto after = server.paths();
    EXPECT_EQ(std::count(after.begin(), after.end(), "POST /v1/profile/image"), 1);
    const auto reloads = std::count(after.begin(), after.end(), "GET /vomo/profile") -
                         std::count(before.begin(), before.end(), "GET /vomo/profile");
    // One more than the limit, because the first reload after the update is not itself a retry.
    EXPECT_EQ(reloads, SPXVomoFriendsListViewController::kProfileRetryLimit + 1);
    EXPECT_EQ(list->profileItem()->buttonStatusType, 2);
    EXPECT_EQ(cellOf("u1")->sendButton()->titleForState(platform::ui::kControlStateNormal), SPXLocalizedString("btn_profile_updated"));
    // Like a friend's row, the profile row leaves the sent state after a while and then opens the
    // messenger.
    ASSERT_TRUE(runUntil([&] { return list->profileItem()->sendStatusType == 1; }));
    EXPECT_EQ(list->profileItem()->buttonStatusType, 4) << "the profile row does not open the messenger after the update";
    EXPECT_TRUE(alerts().empty());
}
