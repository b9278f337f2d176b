// Tour stage "share": the share page after a save of the tour photo (its source beside it), the
// before/after viewer, the frame set page opened from the frame sample carousel, the square for the photo-sharing application (fitted, white, watermark 3)
// and its ".igo" hand-over file, the Facebook composer of a tour account, and Others: the open-in menu listing the tour's one desktop
// application (a viewer entry in a tour XDG folder that copies the file it gets into the output
// folder as share-handed-over.jpg), chosen as a person would.
// Then send to friends: the login through the messenger kit against the project's share server,
// the friends list, a send to two friends and a group, and a search for an accent-free name.
// Figures: gridTargets (the grid's targets before Others), uploads of the square (its pixel
// size), whether the viewer received the JPEG byte for byte, loginState, friendUploads, sends
// and objectId.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Tour.h"
#include "TourSupport.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/system/DocumentInteractionController.h"
#include "platform/system/SocialComposer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "share/SPXShareImageCropViewController.h"
#include "share/SPXSharePageViewController.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoFriendsListCell.h"
#include "share/SPXVomoFriendsListViewController.h"
#include "share/SPXVomoItem.h"
#include "share/messenger/VomoAdapter.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "tools/content-server/ContentServer.h"
#include "tools/share-server/ShareServer.h"
#include "ui/SPXCustomAlertView.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;

namespace {

void settle(double seconds = 0.6) { RunLoop::main().runFor(seconds); }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tour's desktop: one viewer registered for JPEG and the photo-sharing type, copying what it
// gets to `received`. The registry reads its folders once, so this comes before any lookup.
bool makeTourDesktop(const fs::path& folder, const fs::path& received) {
    std::error_code error;
    fs::create_directories(folder / "applications", error);
    if (error) return false;
    std::ofstream entry(folder / "applications" / "snapora-tour-viewer.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Tour Viewer\n"
          << "Exec=sh -c 'cp \"$0\" \"" << received.string() << ".part\" && mv \"" << received.string() << ".part\" \""
          << received.string() << "\"' %f\n"
          << "MimeType=image/jpeg;application/x-instagram-exclusivegram;\n";
    std::ofstream cache(folder / "applications" / "mimeinfo.cache");
    cache << "[MIME Cache]\napplication/x-instagram-exclusivegram=snapora-tour-viewer.desktop;\n"
          << "image/jpeg=snapora-tour-viewer.desktop;\n";
    setenv("XDG_DATA_DIRS", (folder.string() + ":/usr/share").c_str(), 1);
    setenv("XDG_DATA_HOME", "/nonexistent/snapora-tour-xdg-data", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent/snapora-tour-xdg-config", 1);
    return entry.good() && cache.good();
}

// The photo as edited: a warm tint over it.
std::shared_ptr<platform::graphics::Image> edited(const std::shared_ptr<platform::graphics::Image>& photo) {
    const auto size = photo->size();
    platform::graphics::ImageContextScope scope(size, true, 1);
    photo->drawInRect({0, 0, size.width, size.height});
    scope.context()->setFillColor(platform::graphics::Color::rgb(1, 0.6f, 0.2f, 0.25f));
    scope.context()->fillRect({0, 0, size.width, size.height});
    return scope.image();
}

// The row of the list's record with the member id, made as the table makes it.
std::shared_ptr<SPXVomoFriendsListCell> rowOf(SPXVomoFriendsListViewController& list, const std::string& mid) {
    auto& table = *list.tableView();
    for (std::int64_t s = 0; s < table.numberOfSections(); ++s)
        for (std::int64_t r = 0; r < table.numberOfRowsInSection(s); ++r) {
            auto cell = std::dynamic_pointer_cast<SPXVomoFriendsListCell>(
                list.tableView_cellForRowAtIndexPath(table, platform::ui::IndexPath(s, r)));
            if (cell && cell->item() && cell->item()->mid == mid) return cell;
        }
    return nullptr;
}

// Send to friends: the login through the messenger app (its stand-in answers through the return
// URL), the list, a send to two friends and a group, and a search.
bool sendToFriends(SPXSharePageViewController& page, const fs::path& outDir, StageReport& report) {
    snapora::tools::ShareServer server;
    auto configuration = platform::net::ServerConfiguration::current();
    configuration.secureContentServer = server.address();
    configuration.vomoChannelServer = server.address();
    configuration.vomoObjectStoreServer = server.address();
    platform::net::ServerConfiguration::overrideForTesting(configuration);
    auto& application = platform::ui::Application::sharedApplication();
    application.installURLScheme("vomo");
    application.installURLScheme("vomoauth");
    VomoAdapter::resetForTesting();
    SPXVomoClient::resetForTesting();
    const auto cleanUp = [&] {
        SPXCustomAlertView::hideAllCustomAlertView();
        SPXVomoClient::resetForTesting();
        VomoAdapter::resetForTesting();
        platform::net::ServerConfiguration::resetForTesting();
        application.uninstallURLScheme("vomo");
        application.uninstallURLScheme("vomoauth");
    };
    auto client = SPXVomoClient::sharedVomoClient();
    if (!client) {
        cleanUp();
        report.message = "the messenger kit has no configuration";
        return false;
    }
    page.handleSendToVomoMessage();
    RunLoop::main().runUntil([&] { return client->vomoAdapter()->state() == VomoAdapter::kStateWaitingForApp; }, 10);
    // What the messenger app sends back once the user allowed the login.
    VomoAdapter::handleOpenURL_class(
        *platform::foundation::URL::URLWithString("vomo3rdp.com.snapora.app://authorize/?resultCode=SUCCESS&requestToken=tour"));
    auto list = std::dynamic_pointer_cast<SPXVomoFriendsListViewController>(
        RunLoop::main().runUntil([&] { return page.vomoFriendsViewController() != nullptr; }, 10) ? page.vomoFriendsViewController()
                                                                                                   : nullptr);
    report.figures["loginState"] = static_cast<std::int64_t>(client->vomoAdapter()->state());
    if (!list || !RunLoop::main().runUntil([&] { return list->isEndedGetFriendsList() && !list->loadingView(); }, 10)) {
        cleanUp();
        report.message = "the friends list did not open after the login";
        return false;
    }
    SPXCustomAlertView::hideAllCustomAlertView();
    settle();
    if (!writeScreenshot(screenImage(), outDir, "share-friends.png", report)) return cleanUp(), false;

    // Each send is answered before the next row is tapped: the first uploads the photo and the
    // others reuse its object id. A row tapped while the upload is still on its way has no id yet
    // and uploads again, so a fixed pause here would count uploads by the machine's speed.
    std::size_t tapped = 0;
    for (const char* mid : {"f02", "f05", "g1"}) {
        if (auto row = rowOf(*list, mid)) row->sendButtonAction();
        ++tapped;
        RunLoop::main().runUntil([&] { return server.sends().size() >= tapped; }, 10);
        settle(0.6);
    }
    settle(0.3);
    if (!writeScreenshot(screenImage(), outDir, "share-sent.png", report)) return cleanUp(), false;
    report.figures["friendUploads"] = static_cast<std::int64_t>(server.uploads().size());
    report.figures["sends"] = static_cast<std::int64_t>(server.sends().size());
    report.figures["objectId"] = list->oid().value_or("");

    list->tapSearchButton();
    settle();
    list->searchBar()->setText("angela");
    list->searchBar_textDidChange("angela");
    settle();
    if (!writeScreenshot(screenImage(), outDir, "share-search.png", report)) return cleanUp(), false;
    list->tapCloseSearchButton();
    settle();
    list->tapCloseButton();
    settle();
    const bool sent = server.sends().size() == 3 && server.uploads().size() == 1;
    cleanUp();
    if (!sent) report.message = "the friends list did not send the photo once uploaded to two friends and a group";
    return sent;
}

}  // namespace

bool stageShare(const fs::path& outDir, StageReport& report) {
    const fs::path received = outDir / "share-handed-over.jpg";
    fs::remove(received);
    if (!makeTourDesktop(outDir / "xdg", received)) {
        report.message = "the tour's desktop folder cannot be written";
        return false;
    }
    auto photo = loadTourPhoto(report);
    if (!photo) return false;
    ClockScope clockScope(std::make_shared<ManualClock>(5000.0));
    auto& application = platform::ui::Application::sharedApplication();
    application.installURLScheme("instagram");
    SPXSettings::setInstagramLogoIndex_isSync(3, true);
    SPXSettings::setInstagramBGColor_isSync(platform::graphics::Color::whiteColor(), true);

    auto window = std::make_shared<platform::ui::Window>();
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();

    auto page = std::make_shared<SPXSharePageViewController>();
    page->setAfterShareImage(edited(photo));
    page->setBeforeShareImage(photo);
    navigation->pushViewController_animated(page, false);
    settle();
    report.figures["gridTargets"] = static_cast<std::int64_t>(page->installedSendToAppCount());
    if (!writeScreenshot(screenImage(), outDir, "share-page.png", report)) return false;

    // The viewer, opened from the result.
    page->tapResultImageButton(page->afterThumbnailButton().get());
    settle(1.0);
    if (!writeScreenshot(screenImage(), outDir, "share-before-after.png", report)) return false;
    navigation->dismissViewControllerAnimated_completion(false);
    settle(4.5);  // the button lock runs out

    // The frame sample carousel: the catalogue fixture's three shop frame sets with their first two
    // frames as samples; a tap on the first set's pictures opens its page in the frame pager,
    // closed again.
    {
        const fs::path root = fs::path(platform::foundation::Bundle::mainBundle()->resourcePath()).parent_path() / "deco-catalogue";
        snapora::tools::ContentServer content(root.string());
        if (!content.start("127.0.0.1", 0)) {
            report.message = "the content server could not listen on 127.0.0.1";
            return false;
        }
        EndpointScope endpoints(content);
        // Real time while the detail loads: the stage's still clock would run out its time-outs.
        ClockScope realTime(std::make_shared<platform::dispatch::SystemClock>());
        std::string sets;
        for (int id = 3001; id <= 3003; ++id) {
            const std::string name = "fr" + std::to_string(id);
            sets += std::string(id > 3001 ? "," : "") + R"({"sectionId":)" + std::to_string(id) + R"(,"name":"Shop frames )" +
                    std::to_string(id - 3000) + R"(","downloadableDate":"2099-01-01T12:00:00+0000","smallSampleImage1":")" + name +
                    R"(_1_original","smallSampleImage2":")" + name + R"(_2_original"})";
        }
        auto shop = platform::foundation::JSONSerialization::JSONObjectWithData(
            R"({"categories":[{"id":"SHOP","sectionSummaries":[)" + sets + "]}]}");
        if (shop) SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*shop), false);
        if (page->setFrameShopSampleData()) {
            page->setupFrameShopSampleScrollView();
            page->showFrameShopSampleView();
            // The page of the set the fixture has a detail of (3001).
            const auto& list = page->frameShopSampleList();
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i]->sectionId == 3001 && page->shopSampleScrollView(false))
                    page->shopSampleScrollView(false)->setContentOffset(
                        platform::graphics::Point(static_cast<float>(i + 1) * SPXSharePageViewController::shopSamplePageWidth(), 0));
            page->handleShopSampleTap(false);
            settle(1.0);
            // The set's detail comes from the content server on a thread of the client's.
            const auto detailShown = [&] {
                auto shown = std::dynamic_pointer_cast<platform::ui::NavigationController>(navigation->presentedViewController());
                auto pager = shown ? std::dynamic_pointer_cast<SPXDownloadPageViewController>(shown->topViewController()) : nullptr;
                auto detail = pager && !pager->viewControllers().empty()
                                  ? std::dynamic_pointer_cast<SPXFrameDownloadViewController>(pager->viewControllers().front())
                                  : nullptr;
                return detail && detail->frameDetailInfo() != nullptr;
            };
            platform::dispatch::RunLoop::main().runUntil(detailShown, 10);
            settle(1.0);
            report.figures["frameSetPageOpened"] = static_cast<std::int64_t>(navigation->presentedViewController() != nullptr);
            if (!writeScreenshot(screenImage(), outDir, "share-frame-set.png", report)) return false;
            if (auto shown = std::dynamic_pointer_cast<platform::ui::NavigationController>(navigation->presentedViewController()))
                if (auto pager = std::dynamic_pointer_cast<SPXDownloadPageViewController>(shown->topViewController()))
                    pager->tapCloseButton();
            settle(1.0);
        }
    }

    // The square: fitted on white with the third watermark, sent as the ".igo" file.
    page->handleSendToInstagram();
    settle();
    auto crop = page->cropViewController();
    if (!crop) {
        report.message = "the square crop did not open";
        return false;
    }
    if (!writeScreenshot(screenImage(), outDir, "share-square.png", report)) return false;
    crop->handleSendButton();
    RunLoop::main().runUntil([&] { return page->docInteractionController() && page->docInteractionController()->openInMenu(); },
                             30);
    const fs::path square = fs::path(platform::foundation::Sandbox::current().caches()) / "snapora_shareimage.igo";
    std::error_code error;
    fs::copy_file(square, outDir / "share-square.igo", fs::copy_options::overwrite_existing, error);
    if (error) {
        report.message = "no square was handed over: " + error.message();
        return false;
    }
    report.files.push_back("share-square.igo");
    if (auto image = platform::graphics::Image::imageWithContentsOfFile(square.string()))
        report.figures["uploads"] = static_cast<std::int64_t>(image->size().width);
    if (auto menu = page->docInteractionController()->openInMenu())
        menu->dismissWithClickedButtonIndex_animated(menu->cancelButtonIndex(), false);
    settle();
    navigation->dismissViewControllerAnimated_completion(false);
    settle(4.5);

    // The composer of the tour's Facebook account (shown, then cancelled: nothing is posted).
    setenv("SNAPORA_FACEBOOK_SERVER", "http://127.0.0.1:9", 1);
    setenv("SNAPORA_FACEBOOK_TOKEN", "tour-account", 1);
    page->handleSendToFacebook();
    settle();
    auto composer = std::dynamic_pointer_cast<platform::system::SocialComposer>(navigation->presentedViewController());
    if (composer) {
        composer->setInitialText("#velmo");
        if (!writeScreenshot(screenImage(), outDir, "share-composer.png", report)) return false;
        composer->cancel();
        settle();
    }
    unsetenv("SNAPORA_FACEBOOK_SERVER");
    unsetenv("SNAPORA_FACEBOOK_TOKEN");
    report.figures["socialPosts"] = static_cast<std::int64_t>(0);

    // Others: the open-in menu, and the viewer chosen.
    page->handleSendToOthers();
    settle();
    if (!writeScreenshot(screenImage(), outDir, "share-open-in.png", report)) return false;
    auto menu = page->docInteractionController() ? page->docInteractionController()->openInMenu() : nullptr;
    if (!menu) {
        report.message = "the open-in menu did not show";
        return false;
    }
    menu->buttonAtIndex(0)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    // The viewer, another process, writes the file as it reads it: until the whole of it is there.
    const fs::path handed = fs::path(platform::foundation::Sandbox::current().caches()) / "snapora_shareimage.jpg";
    const auto handedOver = [&] { return fs::exists(received) && readFile(received) == readFile(handed); };
    const auto start = std::chrono::steady_clock::now();
    while (!handedOver() && std::chrono::steady_clock::now() - start < std::chrono::duration<double>(kHangLimit))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool same = handedOver();
    report.figures["handedOverByteForByte"] = same;
    if (!same) {
        report.message = "the tour viewer did not receive the JPEG";
        return false;
    }
    report.files.push_back("share-handed-over.jpg");
    const bool friendsShown = sendToFriends(*page, outDir, report);
    navigation->popToRootViewControllerAnimated(false);
    settle();
    application.uninstallURLScheme("instagram");
    return friendsShown;
}

}  // namespace snapora::tour
