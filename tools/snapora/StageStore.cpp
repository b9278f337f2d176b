// Tour stage "store": the tour photo in the editor, the decoration picker opened on its shop front
// against the generated catalogue on the content server, a package pack's detail page, its
// download (the package trickled, so the progress page is caught mid-way), "Download Complete",
// the picker back at the installed pack; then a second pack whose package is a zip-slip package:
// refused, retried once, then the failure question.
// Screenshots: store-shop.png, store-page.png, store-detail.png, store-progress.png, store-complete.png,
// store-downloaded.png, store-refused.png, store-expired.png (the end of sale of an expired pack's
// page), store-frame-detail.png (a frame set's page); then the
// font "Square" from its detail page: store-font-detail.png, store-font-complete.png. File: the
// pack state property list. Figures: the frame page's frame count, the
// installed pack, the status trace and progress posts, the installed files, the valid-until date,
// the files written outside the unpack folder by the hostile package, the banners and store
// buttons of the shop front, the downloaded font's PostScript name and measured height.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXDecorationListSlots.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/SPXStaticStampController.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager+Common.h"
#include "store/SPXFontDownloadProgressViewController.h"
#include "store/SPXFontDownloadViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXManualStampDownloadManager.h"
#include "store/SPXStampDownloadProgressViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampShopController.h"
#include "store/SPXStampStoreTableViewController.h"
#include "tools/content-server/ContentServer.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXExpiredItemCell.h"

namespace snapora::tour {

namespace {
// The catalogue's frame pack with a detail and a package.
constexpr std::int64_t kFramePack = 3001;
// The last package pack of SPONSOR in the generated catalogue, whose download period ended.
constexpr std::int64_t kExpiredPack = 1014;
}  // namespace

namespace fs = std::filesystem;

namespace {

std::optional<platform::foundation::Value> readCatalogueManifest(const fs::path& root) {
    std::ifstream file(root / "manifest.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::foundation::JSONSerialization::JSONObjectWithData(text);
}

SPXCustomAlertView* shownAlert(const std::shared_ptr<platform::ui::Window>& window) {
    for (const auto& view : window->subviews())
        if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return alert.get();
    return nullptr;
}

// The package packs of a category that are not downloaded, in list order.
std::vector<std::shared_ptr<SPXCamStampSection>> packagePacks(int category) {
    std::vector<std::shared_ptr<SPXCamStampSection>> packs;
    for (const auto& section : SPXPostDecoList::sharedObject()->validStampSectionListOfCategory(category))
        if (section && section->downloadType != 0) packs.push_back(section);
    return packs;
}

}  // namespace

bool stageStore(const fs::path& outDir, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    const fs::path root = fs::path(platform::foundation::Bundle::mainBundle()->resourcePath()).parent_path() / "deco-catalogue";
    const auto manifest = readCatalogueManifest(root);
    if (!manifest) {
        report.message = "no catalogue fixture at " + root.string();
        return false;
    }
    snapora::tools::ContentServer server(root.string());
    if (!server.start("127.0.0.1", 0)) {
        report.message = "the content server could not listen on 127.0.0.1";
        return false;
    }
    EndpointScope endpoints(server);
    SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(
        static_cast<double>((*manifest)["now"].integerValue())));
    struct Reset {
        ~Reset() {
            SPXDecoClock::setNowForTesting(std::nullopt);
            SPXCustomAlertView::hideAllCustomAlertView();
        }
    } reset;
    SPXDecorationListSlots::fillStartupSlots();

    // Every status and progress post of the stamp manager.
    std::mutex mutex;
    std::vector<int> statuses;
    std::int64_t progressPosts = 0;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    auto statusToken = center.addObserver(ZipChangeDownloadStatusNotification, nullptr,
                                          [&](const platform::foundation::Notification& note) {
                                              std::lock_guard lock(mutex);
                                              statuses.push_back(static_cast<int>(note.userInfo.at(kSPXStatusKey).integerValue()));
                                          });
    auto progressToken = center.addObserver(ZipChangeDownloadProgressNotification, nullptr,
                                            [&](const platform::foundation::Notification&) {
                                                std::lock_guard lock(mutex);
                                                ++progressPosts;
                                            });
    const auto statusCount = [&] {
        std::lock_guard lock(mutex);
        return statuses.size();
    };

    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    auto [window, editor] = showPhotoInEditor(coffee);
    const auto settle = [&](double seconds = 1.0) { loop.runFor(seconds); };
    settle();
    auto tool = stampToolOf(*editor);
    if (!tool) {
        report.message = "the editor has no stamp tool";
        return false;
    }
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    const ScreenShooter shoot(outDir, report);

    // ---- The shop front ----
    tool->handleStickerButton();
    waitFor([&] { return editor->presentedViewController() != nullptr; });
    auto container = std::dynamic_pointer_cast<SPXPostShopViewController>(editor->presentedViewController());
    if (!container || !container->stampList()) {
        report.message = "the sticker button did not open the decoration picker";
        return false;
    }
    auto picker = container->stampList();
    waitFor([&] { return SPXPostDecoList::sharedObject()->isStampDataLoaded(); });
    settle(2);
    auto shop = picker->shopController();
    report.figures["bannersShown"] = static_cast<std::int64_t>(shop && shop->tableView()->leftBannerButton() ? 2 : 0);
    report.figures["storeButtons"] =
        static_cast<std::int64_t>(shop && shop->tableView()->storeButtonAreaView() ? shop->tableView()->storeButtonAreaView()->subviews().size() : 0);
    if (!shoot("store-shop.png")) return false;

    // ---- The first store's page, opened from the shop as its store button does ----
    if (const auto stores = SPXPostDecoList::loadStoreListCache(); stores && !stores->storeList.empty()) {
        picker->presentStampStore_forStoreID(stores->storeList.front(), -1);
        std::shared_ptr<SPXStampStoreTableViewController> storePage;
        waitFor([&] {
            auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(container->presentedViewController());
            storePage = navigation ? std::dynamic_pointer_cast<SPXStampStoreTableViewController>(navigation->topViewController()) : nullptr;
            return storePage && !storePage->stampSectionList().empty();
        });
        settle();
        report.figures["storePageRows"] = static_cast<std::int64_t>(storePage ? storePage->stampSectionList().size() : 0);
        if (!shoot("store-page.png")) return false;
        if (storePage) storePage->tapCloseButton();
        waitFor([&] { return container->presentedViewController() == nullptr; });
        settle();
    }

    // ---- A pack's detail page ----
    const auto packs = packagePacks(3);
    if (packs.size() < 2) {
        report.message = "the catalogue has fewer than two package packs in KIRAKIRA";
        return false;
    }
    const auto pack = packs[0];
    server.setMode("/res/stamp/" + std::to_string(pack->sectionId) + "/iphone_" + "2.zip",
                   snapora::tools::ModeSettings{.mode = snapora::tools::ResponseMode::Trickle, .delayMs = 150});
    picker->openSectionDetail(pack);
    waitFor([&] { return picker->parentViewController() && container->presentedViewController(); });
    auto detailNavigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(container->presentedViewController());
    auto detail = detailNavigation ? std::dynamic_pointer_cast<SPXStampDownloadViewController>(detailNavigation->topViewController())
                                   : nullptr;
    if (!detail) {
        report.message = "the pack did not open its detail page";
        return false;
    }
    waitFor([&] { return detail->stampDetailInfo() != nullptr; });
    settle();
    if (!shoot("store-detail.png")) return false;
    if (!detail->stampDetailInfo()) {
        report.message = "the detail of the pack did not arrive";
        return false;
    }
    // The trickle runs on the package of the pack's own version.
    const std::string packagePath = "/res/stamp/" + std::to_string(pack->sectionId) + "/iphone_" +
                                    std::to_string(detail->stampDetailInfo()->version) + ".zip";
    server.setMode(packagePath, snapora::tools::ModeSettings{.mode = snapora::tools::ResponseMode::Trickle, .delayMs = 150});

    // ---- Download: the progress page mid-way, then "Download Complete" ----
    // The download button's step after its network check (the tour does not watch reachability).
    detail->proceedStampDownload();
    waitFor([&] {
        std::lock_guard lock(mutex);
        return progressPosts >= 4;
    });
    settle(0.2);
    if (!shoot("store-progress.png")) return false;
    waitFor([&] { return shownAlert(window) != nullptr; });
    settle(0.5);
    if (!shoot("store-complete.png")) return false;
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId);
    report.figures["installedPack"] = static_cast<std::int64_t>(state->downloadStatus == 2 ? pack->sectionId : 0);
    report.figures["validUntil"] = state->useValidDate ? static_cast<std::int64_t>(state->useValidDate->timeIntervalSince1970()) : 0;
    std::int64_t installed = 0;
    if (const auto detailInfo = detail->stampDetailInfo())
        for (const auto& stamp : detailInfo->stampList)
            if (stamp && stamp->name &&
                TQDiskCache::sharedDiskCache()->dataForRemoteURL_scope(
                    SPXManualStampDownloadManager::installURL(pack->sectionId, *stamp->name + "_o.png"), std::string("TQURLImage/Stamp")))
                ++installed;
    report.figures["installedFiles"] = installed;
    {
        std::lock_guard lock(mutex);
        report.figures["progressPosts"] = progressPosts;
        std::string trace;
        for (int status : statuses) trace += std::to_string(status);
        report.figures["statusTrace"] = trace;
    }
    if (auto alert = shownAlert(window)) alert->tapSingleButton(nullptr);
    settle(1.5);
    if (!shoot("store-downloaded.png")) return false;
    const fs::path states = SPXSectionStateManager::stateFilePath();
    if (fs::exists(states)) {
        std::error_code ignored;
        fs::copy_file(states, outDir / "store-section_state.plist", fs::copy_options::overwrite_existing, ignored);
        if (!ignored) report.files.push_back("store-section_state.plist");
    }

    // ---- A zip-slip package: refused, retried once, then the question ----
    const auto hostile = packs[1];
    const fs::path home = platform::foundation::Sandbox::current().tmp();
    const fs::path outside = fs::path(home).parent_path() / "x.png";
    {
        const fs::path zip = fs::path(home) / "tour-hostile.zip";
        platform::foundation::ZipArchive writer;
        writer.CreateZipFile2(zip.string());
        writer.addDataToZip(platform::foundation::Data{'o', 'k'}, "a_o.png");
        writer.addDataToZip(platform::foundation::Data{'e', 'v', 'i', 'l'}, "../x.png");
        writer.CloseZipFile2();
        std::ifstream in(zip, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::error_code ignored;
        fs::remove(zip, ignored);
        auto hostileDetail = SPXPostDecoList::sharedObject()->sectionDetailCache().sectionDetailInfo(hostile->sectionId);
        const int version = hostileDetail ? hostileDetail->version : 1;
        server.setContent("/res/stamp/" + std::to_string(hostile->sectionId) + "/iphone_" + std::to_string(version) + ".zip",
                          bytes, "application/zip");
    }
    const std::size_t before = statusCount();
    waitFor([&] { return container->presentedViewController() == nullptr; });
    picker->openSectionDetail(hostile);
    waitFor([&] { return container->presentedViewController() != nullptr; });
    auto hostileNavigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(container->presentedViewController());
    auto hostilePage = hostileNavigation ? std::dynamic_pointer_cast<SPXStampDownloadViewController>(hostileNavigation->topViewController())
                                         : nullptr;
    if (!hostilePage) {
        report.message = "the second pack did not open its detail page";
        return false;
    }
    waitFor([&] { return hostilePage->stampDetailInfo() != nullptr; });
    settle();
    hostilePage->proceedStampDownload();
    // Status 1, the refusal's 0 and the retry's 1; 10 s later the retry's 0 and the question.
    waitFor([&] { return statusCount() >= before + 3; });
    loop.runFor(10.5);
    waitFor([&] { return shownAlert(window) != nullptr; });
    settle(0.5);
    if (!shoot("store-refused.png")) return false;
    report.figures["refusedOutside"] = static_cast<std::int64_t>(fs::exists(outside) ? 1 : 0);
    if (auto alert = shownAlert(window)) alert->tapLeftButton();
    settle();

    // ---- An expired pack's page: its download period ended three days ago, so the page shows
    // the end of sale instead of Download (the fixture's last package pack of SPONSOR) ----
    {
        std::shared_ptr<platform::ui::ViewController> below = editor;
        while (below->presentedViewController()) below = below->presentedViewController();
        auto expired = std::make_shared<SPXStampDownloadViewController>(kExpiredPack, std::string("FREE"));
        expired->setStampDownloadType(1);
        below->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(expired), false);
        waitFor([&] { return expired->stampDetailInfo() != nullptr; });
        settle();
        const bool ended = expired->endOfSaleView() && !expired->endOfSaleView()->isHidden();
        report.figures["expiredPackEndOfSale"] = static_cast<std::int64_t>(ended ? 1 : 0);
        if (!shoot("store-expired.png")) return false;
        if (!ended) {
            report.message = "the expired pack's page shows no end of sale";
            return false;
        }
        below->dismissViewControllerAnimated_completion(false);
        settle();
    }

    // ---- A frame set's page, over whatever is on screen ----
    std::shared_ptr<platform::ui::ViewController> top = editor;
    while (top->presentedViewController()) top = top->presentedViewController();
    auto framePage = std::make_shared<SPXFrameDownloadViewController>(kFramePack, std::string("FREE"));
    framePage->setFrameDownloadType(1);
    top->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(framePage), false);
    waitFor([&] { return framePage->frameDetailInfo() != nullptr; });
    settle(1.5);
    if (!shoot("store-frame-detail.png")) return false;
    report.figures["frameDetailFrames"] = static_cast<std::int64_t>(framePage->frameButtons().size());
    framePage->tapCloseButton(framePage->downloadButton().get());
    settle();

    // ---- A font from its detail page: "Square", downloaded, registered and measured ----
    top = editor;
    while (top->presentedViewController()) top = top->presentedViewController();
    auto fontPage = std::make_shared<SPXFontDownloadViewController>(72);
    auto fontNavigation = SPXBaseNavigationController::initWithRootViewController(fontPage);
    SPXSkinManager::setCommonNavigationTitleBar(fontNavigation->navigationBar());
    top->presentViewController_animated_completion(fontNavigation, false);
    waitFor([&] { return fontPage->downloadButton() != nullptr; });
    settle();
    if (!shoot("store-font-detail.png")) return false;
    fontPage->tapDownloadButton();
    settle(0.5);
    if (!fontPage->presentedViewController()) {
        // No network as the tour's reachability sees it: the progress page opened as Download does.
        auto progress = std::make_shared<SPXFontDownloadProgressViewController>();
        progress->setFontInfo(fontPage->fontInfo());
        fontPage->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(progress), false);
    }
    waitFor([&] { return shownAlert(window) != nullptr; });
    settle(0.5);
    if (!shoot("store-font-complete.png")) return false;
    const auto fontState = SPXFontStateManager::sharedObject()->fontState(72);
    report.figures["downloadedFont"] = fontState->isDownloaded() ? fontState->fontPostscriptName().value_or("") : "";
    report.figures["downloadedFontHeight"] = fontState->fontHeight();
    if (auto alert = shownAlert(window)) alert->tapSingleButton(nullptr);
    settle();
    return report.figures["installedPack"].integerValue() == pack->sectionId && !fs::exists(outside) &&
           !report.figures["downloadedFont"].stringValue().empty() && report.figures["frameDetailFrames"].integerValue() > 0;
}

}  // namespace snapora::tour
