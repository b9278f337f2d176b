// Tour stage "frame-list": the content server on the catalogue fixture, the tour photo in the
// editor's frame tool, and the frame list in the decoration picker as a "frame/category/SHAPE"
// link opens it (tab 6, the tab menu at 23); the shop tab with its banners; in SIMPLE a pack's
// menu, the pack folded, the order editor after a move and its Done (the pack states saved); a
// thumbnail previewed over the photo and applied; then the history tab with that frame; last,
// offline with no catalogue kept, the list's error view.
// Figures: menuOffsetX, tableStateTab, bannersShown, sectionRows (the stored rows of SIMPLE's
// packs), previewedFrame, positionInfo, appliedFrame (the tool's frame after Apply),
// historyFirst and errorViewType (the kind of error the offline list shows: 0, the network's).
#include <filesystem>
#include <fstream>

#include "Tour.h"
#include "TourSupport.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "decorations/SPXDecorationListSlots.h"
#include "decorations/SPXPostShopViewController.h"
#include "editkit/SPXImageEditContext.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "foundation/SPXLocalizedString.h"
#include "frames/SPXFrameShopController.h"
#include "frames/SPXFrameTableViewCell.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "frames/SPXPostRepresentativeFrameCell.h"
#include "frames/SPXStaticFrameController.h"
#include "frames/SPXStaticFrameTableView.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tools/content-server/ContentServer.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXSegmentedControl.h"
#include "ui/SPXStampListErrorView.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using List = SPXPostFrameTableViewController;

namespace {

// The extra parentheses round the first iterator keep the line from being read as a function
// declaration. A file that cannot be opened leaves the text empty, and the parser is then called
// with nothing to read.
std::optional<platform::foundation::Value> readCatalogueManifest(const fs::path& root) {
    std::ifstream file(root / "manifest.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::foundation::JSONSerialization::JSONObjectWithData(text);
}

// The frame list the tool presented inside the decoration picker (nil when none).
std::shared_ptr<List> presentedList(SPXImageEditViewController& editor) {
    // A cast of null, or of another kind of controller, gives null, so this can be polled while
    // the picker is still on its way.
    auto picker = std::dynamic_pointer_cast<SPXPostShopViewController>(editor.presentedViewController());
    return picker ? std::dynamic_pointer_cast<List>(picker->frameTableViewController()) : nullptr;
}

// Settles before returning, so callers can go straight on to the new tab's table.
void selectTab(List& list, std::int32_t tab) {
    list.tabMenu()->setSelectedSegmentIndex(tab);
    settleEditor();
}

}  // namespace

// The steps build on each other and cannot be reordered freely: the pack order is changed before a
// thumbnail is picked, the history tab needs the frame applied before it, and the offline part
// comes last because it stops the server and deletes the kept catalogue.
bool stageFrameList(const fs::path& outDir, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    const fs::path root = fs::path(platform::foundation::Bundle::mainBundle()->resourcePath()).parent_path() / "deco-catalogue";
    const auto manifest = readCatalogueManifest(root);
    if (!manifest) {
        report.message = "no catalogue fixture at " + root.string();
        return false;
    }
    snapora::tools::ContentServer server(root.string());
    // Port 0 lets the system pick a free port, so the server has to be started before the
    // endpoints can be pointed at it.
    if (!server.start("127.0.0.1", 0)) {
        report.message = "the content server could not listen on 127.0.0.1";
        return false;
    }
    // Declared after the server and therefore destroyed before it, so the scope never outlives the
    // server it was given.
    EndpointScope endpoints(server);
    // The catalogue's clock is pinned to the time written in the manifest, so whatever depends on
    // the date does not change with the day of the run.
    SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(
        static_cast<double>((*manifest)["now"].integerValue())));
    // Resets the clock from a destructor, because the function has many early returns and a pinned
    // clock would otherwise carry over into later stages.
    struct ClockReset {
        ~ClockReset() { SPXDecoClock::setNowForTesting(std::nullopt); }
    } clockReset;
    SPXDecorationListSlots::fillStartupSlots();
    SPXPostFrameHistory::sharedHistory()->setUserHash("snapora");

    auto photo = loadTourPhoto(report);
    if (!photo) return false;
    auto owner = std::make_shared<EditorOwner>();
    auto [window, editor] = showPhotoInEditor(photo, owner);
    settleEditor();
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFrame);
    settleEditor();
    auto tool = std::dynamic_pointer_cast<SPXStaticFrameController>(editor->staticController()->staticFrameController());
    if (!tool) {
        report.message = "the editor has no frame tool";
        return false;
    }
    const ScreenShooter shoot(outDir, report);

    // ---- As a "frame/category/SHAPE" link opens it ----
    SPXFrameTableState link;
    link.isMaintainPosition = true;
    // Offset and tab both come from the same category word, as they would for a link; the final
    // check expects 23 and 6 for SHAPE.
    link.scrollOffset = List::getMenuScrollOffsetFromCategoryString("SHAPE");
    link.selectedTabIndex = List::frameTabIndexFromCategoryString("SHAPE");
    tool->presentFrameList(link);
    // The wait can also end without a list, so its result is not relied on: the list is fetched
    // again below and tested for null.
    waitFor([&] { return presentedList(*editor) != nullptr; });
    settleEditor();
    auto list = presentedList(*editor);
    if (!list) {
        report.message = "the frame tool opened no frame list in the decoration picker";
        return false;
    }
    waitFor([&] { return !list->isFirstLaunch(); });
    settleEditor();
    // The representative frames per row asked of the overview: 4 on any screen.
    std::string mrs;
    // A later request overwrites an earlier one, so the figure is the value last asked for. When
    // no frame request carries "mrs" the text stays empty and fails the final comparison with "4".
    for (const auto& request : server.requests())
        if (request.path.find("/frame/") != std::string::npos)
            if (auto value = request.queryValue("mrs")) mrs = *value;
    report.figures["mrs"] = mrs;
    report.figures["menuOffsetX"] = list->tabMenu()->scrollMenuView()->contentOffset().x;
    report.figures["tableStateTab"] = list->tabIndex();
    if (!shoot("frame-list-shape.png")) return false;

    // ---- The shop tab ----
    selectTab(*list, SPXFrameTabIndexShop);
    const auto shopTable = list->frameShopController()->tableView();
    // The banners come with the shop's answer from the content server.
    waitFor([&] { return shopTable->leftBannerButton() && shopTable->rightBannerButton(); });
    // Either 2 or 0: a single banner counts as none.
    report.figures["bannersShown"] = shopTable->leftBannerButton() && shopTable->rightBannerButton() ? 2 : 0;
    loop.runFor(1.0);
    settleEditor();
    if (!shoot("frame-list-shop.png")) return false;

    // ---- SIMPLE: a pack's menu, the pack folded, the order editor ----
    selectTab(*list, SPXFrameTabIndexSimple);
    auto table = list->currentTableView();
    // Two packs are the minimum, because the order editor below moves the first one to the second
    // place.
    if (!table || table->frameSectionList().size() < 2) {
        report.message = "SIMPLE lists fewer than two packs";
        return false;
    }
    auto header = table->headerViewForSection(0);
    // A table may have no header view for the section, and then the button is null. The menu stays
    // shut in that case, but the stage goes on and takes its screenshot.
    auto menuButton =
        header ? std::dynamic_pointer_cast<platform::ui::Button>(header->viewWithTag(SPXGeneralFrameTableView::kMenuButtonTag)) : nullptr;
    if (menuButton) list->handleSectionMenu(*menuButton);
    settleEditor();
    if (!shoot("frame-list-menu.png")) return false;
    list->hideSectionMenus();
    // The handlers take a button as sender, so one that is never put on screen will do; its tag 0
    // stands for the first section, the pack whose menu was opened above.
    platform::ui::Button fold;
    fold.setTag(0);
    list->selectSectionFoldMenu(fold);
    settleEditor();
    if (!shoot("frame-list-folded.png")) return false;
    // Unfolded again so that the pack can show its frames when the search for a thumbnail goes
    // through the sections.
    list->selectSectionUnFoldMenu(fold);
    settleEditor();

    list->tapEditButton();
    waitFor([&] { return list->editController() && list->editController()->tableView(); });
    settleEditor();
    auto order = list->editController();
    if (!order || !order->tableView()) {
        report.message = "the edit button opened no order editor";
        return false;
    }
    // Calls the table's move handler directly in place of a drag. Moving row 0 to row 1 swaps the
    // first two packs: A, B, C becomes B, A, C.
    order->tableView_moveRowAtIndexPath_toIndexPath(*order->tableView(), platform::ui::IndexPath::indexPathForRow_inSection(0, 0),
                                                    platform::ui::IndexPath::indexPathForRow_inSection(1, 0));
    settleEditor();
    if (!shoot("frame-list-order.png")) return false;
    order->tapDoneButton();
    settleEditor();
    platform::foundation::Array rows;
    // Goes through the packs in the editor's order but reads each row from the shared state
    // manager, so the figure shows what Done stored and not merely what the editor holds.
    for (const auto& pack : order->editedSectionList())
        rows.emplace_back(static_cast<long long>(SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId)->sectionRow));
    report.figures["sectionRows"] = platform::foundation::Value(std::move(rows));
    std::error_code error;
    // A failed copy does not fail the stage; the file is just left out of the report.
    fs::copy_file(SPXFrameSectionStateManager::stateFilePath(), outDir / "frame_section_state.plist",
                  fs::copy_options::overwrite_existing, error);
    if (!error) report.files.push_back("frame_section_state.plist");

    // ---- A thumbnail previewed over the photo, then applied ----
    // The first pack whose frames are there (a package not yet downloaded shows its download row).
    table = list->currentTableView();
    // The packs have changed places since the table was last used, so it is loaded afresh before
    // cells are asked for by section.
    table->reloadData();
    std::shared_ptr<SPXFrameTableViewCell> row;
    for (std::int64_t section = 0; section < table->numberOfSections() && !row; ++section) {
        auto cell = table->tableView_cellForRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(0, section));
        // The download row is ruled out before the second cast, so it is not taken for a pack with
        // frames even if its class also passes as a SPXFrameTableViewCell. The loop ends at the
        // first row accepted.
        if (!std::dynamic_pointer_cast<SPXPostRepresentativeFrameCell>(cell)) row = std::dynamic_pointer_cast<SPXFrameTableViewCell>(cell);
    }
    // At least two thumbnails are required because the one at index 1 is tapped.
    if (!row || row->buttonArray().size() < 2) {
        report.message = "SIMPLE shows no pack with its frames";
        return false;
    }
    list->frameCell_didTapFrameThumbnail(*row, *row->buttonArray()[1]);
    auto preview = list->previewController();
    waitFor([&] { return preview && preview->frameImageView()->image() != nullptr; });
    settleEditor();
    // A missing preview, frame or name becomes an empty text, which the final check rejects.
    report.figures["previewedFrame"] = preview && preview->selectedFrame() ? preview->selectedFrame()->name.value_or("") : "";
    if (!shoot("frame-list-preview.png")) return false;
    // Tab, section and column joined by commas: tab 2, section 0, column 1 would read "2,0,1".
    report.figures["positionInfo"] = std::to_string(preview->framePositionTab) + "," + std::to_string(preview->framePositionSection) +
                                     "," + std::to_string(preview->framePositionColumn);
    // Sends the button's touch-up event, so the action registered on it runs as it would for a
    // finger.
    preview->applyButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    auto stage = editor->editContext()->stageFrameView;
    // All three conditions are needed: the frame's image is on the stage, the tool has finished
    // its work, and the picker is gone. A screenshot taken sooner could still show the list over
    // the photo, and the history step needs a free editor to present on.
    waitFor([&] { return stage->image() != nullptr && !tool->isProgressing() && !editor->presentedViewController(); });
    settleEditor();
    report.figures["appliedFrame"] = tool->frameTableView() ? tool->frameTableView()->selectedFrameName().value_or("") : "";
    if (!shoot("frame-list-applied.png")) return false;

    // ---- The history tab holds the applied frame ----
    SPXFrameTableState history;
    history.isMaintainPosition = true;
    history.selectedTabIndex = SPXFrameTabIndexHistory;
    tool->presentFrameList(history);
    waitFor([&] { return presentedList(*editor) != nullptr; });
    settleEditor();
    // The pointer is replaced by the list now presented, since the one from the link belongs to
    // the earlier presentation.
    list = presentedList(*editor);
    if (!list) {
        report.message = "the frame list did not open again";
        return false;
    }
    waitFor([&] { return !list->isFirstLaunch(); });
    settleEditor();
    // The front entry is the one compared with the previewed frame at the end; an empty history
    // gives an empty text and fails there.
    const auto used = SPXPostFrameHistory::sharedHistory()->frameHistoryList();
    report.figures["historyFirst"] = used.empty() ? std::string() : used.front()->name.value_or("");
    if (!shoot("frame-list-history.png")) return false;
    list->tapCancelButton();
    settleEditor();

    // ---- Offline with no catalogue kept, as on a fresh home: the list's error view ----
    server.stop();
    // Removes the kept overviews of categories 0 and 1. The error code version is used so that a
    // file that was never written does not throw.
    for (int category = 0; category < 2; ++category) {
        std::error_code error;
        fs::remove(SPXClient::frameOverviewSerializePathWithUniqueKey(SPXClient::frameOverviewUniqueKeyWithCategory(category)), error);
    }
    // The copy in memory has to go as well as the files, or the list could still be filled without
    // the network.
    SPXPostDecoList::resetSharedObjectForTesting();
    using platform::net::Reachability;
    // Read before the override is set, so that the guard below can put back whatever was there,
    // including no override at all.
    const auto previousReachability = Reachability::overrideStatus();
    Reachability::setOverrideStatus(platform::net::NetworkStatus::NotReachable);
    // The override is already in place when the shared object is dropped and started again, so the
    // new one begins with the offline status.
    SPXReachability::resetForTesting();
    SPXReachability::sharedSPXReachability()->startReachability();
    struct ReachabilityReset {
        std::optional<platform::net::NetworkStatus> previous;
        // Runs on every return from here on. Watching stops first, then the earlier status comes
        // back, and the reset comes last so that the next user starts from that status.
        ~ReachabilityReset() {
            SPXReachability::sharedSPXReachability()->stopReachability();
            Reachability::setOverrideStatus(previous);
            SPXReachability::resetForTesting();
        }
    } reachabilityReset{previousReachability};
    SPXFrameTableState offline;
    offline.isMaintainPosition = true;
    offline.selectedTabIndex = SPXFrameTabIndexSimple;
    tool->presentFrameList(offline);
    waitFor([&] { return presentedList(*editor) != nullptr; });
    settleEditor();
    list = presentedList(*editor);
    if (!list) {
        report.message = "the frame list did not open offline";
        return false;
    }
    // Looked up anew on each call, because the list may create the view only after its request has
    // failed.
    const auto errorView = [&] { return std::dynamic_pointer_cast<SPXStampListErrorView>(list->stampListErrorView()); };
    // Waits for the text as well as for the view, since the kind of error is worked out from that
    // text.
    waitFor([&] { return errorView() && !errorView()->isHidden() && !errorView()->messageLabel()->text().empty(); });
    settleEditor();
    // The kind of error the view shows, read back from its message.
    std::int32_t errorViewType = -1;
    // Compares the shown message with the localized text of each kind, from 0 upwards, and stops
    // at the first match; two kinds with the same text would give the lower number. A hidden view
    // or an unknown text leaves -1.
    if (auto view = errorView(); view && !view->isHidden())
        for (std::int32_t type = 0; type <= SPXListErrorTypeFontExpired; ++type)
            if (view->messageLabel()->text() == SPXLocalizedString(SPXStampListErrorView::messageKeyForErrorType(type))) {
                errorViewType = type;
                break;
            }
    report.figures["errorViewType"] = errorViewType;
    if (!shoot("frame-list-offline.png")) return false;
    list->tapCancelButton();
    settleEditor();

    // The previewed name must not be empty, or three empty names would pass as equal. The history
    // and the tool are then both held against that name, which ties preview, Apply and history to
    // one frame.
    const bool ok = report.figures["menuOffsetX"].doubleValue() == 23 && report.figures["tableStateTab"].integerValue() == 6 &&
                    report.figures["bannersShown"].integerValue() == 2 &&
                    !report.figures["previewedFrame"].stringValue().empty() &&
                    report.figures["historyFirst"].stringValue() == report.figures["previewedFrame"].stringValue() &&
                    report.figures["appliedFrame"].stringValue() == report.figures["previewedFrame"].stringValue() &&
                    report.figures["errorViewType"].integerValue() == SPXListErrorTypeNetwork &&
                    report.figures["mrs"].stringValue() == "4";
    if (!ok) report.message = "the link's tab, the banners, the preview, the history, the offline view or mrs are not as expected";
    return ok;
}

}  // namespace snapora::tour
