// Tour stage "decorations": the tour photo in the editor on the stamp segment, the sticker button
// opening the decoration picker against the generated stamp catalogue on the content server.
// Screenshots: the container on the shop tab, KIRAKIRA with its packs, a pack's menu, a folded
// pack, the picked stamp (its original fetched first) placed on the canvas, the history tab, the
// date panel of a date stamp and, after its Done, the composed date stamp placed on the canvas,
// then the clock panel of a clock stamp and the placed clock stamp. Figures: the categories and
// packs loaded, whether the pack menu and the panels showed, the originals cached, of a second
// opening its tab and the requests and 304 answers read from the server's request log, and the
// pixel size of the placed date stamp.
#include <filesystem>
#include <fstream>

#include "Tour.h"
#include "TourSupport.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXDecorationListSlots.h"
#include "decorations/SPXHistoryStampTableView.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampCell.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "tools/content-server/ContentServer.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXSegmentedControl.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::graphics::Image;

namespace {

std::optional<platform::foundation::Value> readManifest(const fs::path& root) {
    std::ifstream file(root / "manifest.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::foundation::JSONSerialization::JSONObjectWithData(text);
}

std::int64_t countRequests(const snapora::tools::ContentServer& server, std::string_view part, int status = -1) {
    std::int64_t count = 0;
    for (const auto& request : server.requests())
        if (request.path.find(part) != std::string::npos && (status < 0 || request.status == status)) ++count;
    return count;
}

}  // namespace

bool stageDecorations(const fs::path& outDir, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    const fs::path root = fs::path(platform::foundation::Bundle::mainBundle()->resourcePath()).parent_path() / "deco-catalogue";
    const auto manifest = readManifest(root);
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
    // The fixture's dates were placed around the moment it was drawn.
    SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(
        static_cast<double>((*manifest)["now"].integerValue())));
    struct ClockReset {
        ~ClockReset() { SPXDecoClock::setNowForTesting(std::nullopt); }
    } clockReset;
    SPXDecorationListSlots::fillStartupSlots();
    // The stamp history as the app keeps it (the app delegate sets the same user hash), so the
    // placed stamp shows on the history tab.
    SPXPostStampHistory::sharedHistory()->setUserHash("snapora");

    // ---- The tour photo in the editor, stamp segment ----
    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    auto [window, editor] = showPhotoInEditor(coffee);
    const auto settle = [&](double seconds = 1.0) { loop.runFor(seconds); };
    settle();
    auto context = editor->editContext();
    auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas);
    auto tool = stampToolOf(*editor);
    if (!canvas || !tool) {
        report.message = "the editor has no sticker canvas or stamp tool";
        return false;
    }
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    const ScreenShooter shoot(outDir, report);

    // ---- The sticker button opens the container on the shop tab ----
    const auto openPicker = [&]() -> std::shared_ptr<SPXPostStampTableViewController> {
        // The sticker button's action (the stamp menu is not laid out in the window yet, so a tap
        // on it would land on the canvas).
        tool->handleStickerButton();
        waitFor([&] { return editor->presentedViewController() != nullptr; });
        auto container = std::dynamic_pointer_cast<SPXPostShopViewController>(editor->presentedViewController());
        if (!container) return nullptr;
        waitFor([&] { return SPXPostDecoList::sharedObject()->isStampDataLoaded() && container->stampList(); });
        settle();
        return container->stampList();
    };
    auto picker = openPicker();
    if (!picker) {
        report.message = "the sticker button did not open the decoration picker";
        return false;
    }
    const auto store = SPXPostDecoList::sharedObject();
    std::int64_t packs = 0, categories = 0;
    for (const auto& category : store->stampCategoryArray()) {
        packs += static_cast<std::int64_t>(category->sectionList.size());
        categories += category->sectionList.empty() ? 0 : 1;
    }
    report.figures["categoriesLoaded"] = categories;
    report.figures["packsLoaded"] = packs;
    if (!shoot("decorations-shop.png")) return false;

    // ---- KIRAKIRA with its packs ----
    // Taps the tab at that position of the tab menu and waits until the picker shows that tab's
    // list and its packs (the history tab: its list).
    const auto tapTab = [&](int position) {
        const auto tab = SPXPostStampTableViewController::tabOfMenuPosition(position);
        auto button = picker->tabMenu()->buttonAtSegmentIndex(static_cast<std::size_t>(position));
        tapWhenTouchable(centreInWindow(button), window);
        waitFor([&] {
            if (picker->tabIndex() != tab || !picker->tableView() || picker->tableView()->isHidden()) return false;
            if (tab == SPXStampTabIndexHistory) return true;
            auto shown = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
            return shown && !shown->stampSectionList().empty();
        });
        settle(0.5);
    };
    tapTab(3);
    auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
    if (!list || list->stampSectionList().empty()) {
        report.message = picker->tabIndex() == SPXStampTabIndexKirakira ? "the KIRAKIRA tab shows no packs"
                                                                         : "a tap on the KIRAKIRA tab did not open it";
        return false;
    }
    report.figures["kirakiraPacks"] = static_cast<std::int64_t>(list->stampSectionList().size());
    std::shared_ptr<SPXPostStampCell> row;
    waitFor([&] {
        row = std::dynamic_pointer_cast<SPXPostStampCell>(list->cellForRowAtIndexPath(platform::ui::IndexPath(0, 0)));
        return row && row->buttonArray()[0]->currentImage();
    });
    settle();
    if (!shoot("decorations-kirakira.png")) return false;

    // ---- The first pack's menu, opened from its row's menu button ----
    if (auto menuButton = list->headerViewForSection(0)->viewWithTag(SPXGeneralStampTableView::kMenuButtonTag)) {
        tapWhenTouchable(centreInWindow(menuButton), window);
        const auto menus = picker->stampSectionMenus();
        waitFor([&] { return menus && menus->isAnySectionMenuShown(); });
        settle(0.5);
        report.figures["packMenuShown"] = menus && menus->isAnySectionMenuShown() ? 1 : 0;
        if (!shoot("decorations-menu.png")) return false;
        if (menus) menus->hideSectionMenus();
        waitFor([&] { return !menus || !menus->isAnySectionMenuShown(); });
        settle(0.5);
    }

    // ---- A folded pack ----
    // A tap on the pack's header folds it (its rows go) and a second unfolds it.
    const bool unfolded = !list->checkSectionFoldStatus(0);
    const auto tapHeaderUntilFolded = [&](bool folded) {
        tapWhenTouchable(centreInWindow(list->headerViewForSection(0)), window);
        waitFor([&] { return list->checkSectionFoldStatus(0) == folded; });
        settle(0.5);
    };
    tapHeaderUntilFolded(unfolded);
    if (!shoot("decorations-folded.png")) return false;
    tapHeaderUntilFolded(!unfolded);

    // ---- A stamp tapped: its original fetched behind the HUD, then placed on the canvas ----
    waitFor([&] {
        row = std::dynamic_pointer_cast<SPXPostStampCell>(list->cellForRowAtIndexPath(platform::ui::IndexPath(0, 0)));
        return row && row->buttonArray()[0]->currentImage();
    });
    if (!row || !row->buttonArray()[0]->currentImage()) {
        report.message = "the first pack's thumbnails did not load";
        return false;
    }
    auto stamp = row->stampFromButton(*row->buttonArray()[0]);
    const auto layersBefore = canvas->stickerLayers().size();
    tapWhenTouchable(centreInWindow(row->buttonArray()[0]), window);
    waitFor([&] { return canvas->stickerLayers().size() > layersBefore; });
    settle(1.5);
    if (canvas->stickerLayers().size() <= layersBefore) {
        report.message = "the picked stamp was not placed on the canvas";
        return false;
    }
    report.figures["originalsCached"] = SPXPostStampTableViewController::isStampReady(*stamp) ? 1 : 0;
    report.figures["stampsPlaced"] = static_cast<std::int64_t>(canvas->stickerLayers().size() - layersBefore);
    if (!shoot("decorations-placed.png")) return false;

    // ---- A second opening: the overviews answer 304; then the history tab ----
    const auto before304 = countRequests(server, "/v2/stamp/", 304);
    const auto beforeAll = countRequests(server, "/v2/stamp/");
    // The first picker goes once dismissed, handing back where it was; the second opens there.
    picker.reset();
    list.reset();
    row.reset();
    settle(0.3);
    picker = openPicker();
    if (!picker) {
        report.message = "the second opening failed";
        return false;
    }
    report.figures["reopenedOnKirakira"] = picker->tabIndex() == SPXStampTabIndexKirakira ? 1 : 0;
    waitFor([&] { return countRequests(server, "/v2/stamp/") >= beforeAll + 2; });
    settle();
    report.figures["secondOpeningRequests"] = countRequests(server, "/v2/stamp/") - beforeAll;
    report.figures["secondOpening304"] = countRequests(server, "/v2/stamp/", 304) - before304;
    tapTab(0);
    report.figures["historySections"] = static_cast<std::int64_t>(SPXHistoryStampTableView::getTotalSectionIds().size());
    const auto used = SPXPostStampHistory::sharedHistory()->stampHistoryList();
    report.figures["historyHoldsPlacedStamp"] = !used.empty() && used.front()->name == stamp->name ? 1 : 0;
    if (!shoot("decorations-history.png")) return false;

    // ---- Date and clock stamps: the original fetched, the panel slides up over the picker, its
    // Done composes the stamp and the tool places it on the canvas (closing the picker) ----
    const auto firstOfType = [&](SPXCamStampV2::Type type) {
        for (const auto& category : store->stampCategoryArray())
            for (const auto& section : category->sectionList)
                for (const auto& candidate : section->stampList.value_or(SPXCamStampSection::StampList{}))
                    if (candidate->type == type) return candidate;
        return std::shared_ptr<SPXCamStampV2>();
    };
    // Taps the panel's Done and waits for the composed stamp on the canvas; its image, or nullptr.
    const auto placeFromPanel = [&](const std::shared_ptr<platform::ui::Button>& done, const std::string& name)
        -> std::shared_ptr<platform::graphics::Image> {
        const auto before = canvas->stickerLayers().size();
        tapWhenTouchable(centreInWindow(done), window);
        waitFor([&] { return canvas->stickerLayers().size() > before; });
        settle(1.5);
        const auto layers = canvas->stickerLayers();
        if (layers.size() <= before) {
            report.message = "the composed " + name + " stamp was not placed on the canvas";
            return nullptr;
        }
        auto image = SPXStickerLayerAttributes::imageValue(*layers.back(), SPXStickerLayerAttributes::kOriginalImage);
        if (!image) report.message = "the placed " + name + " stamp has no image";
        return image;
    };
    // Picks the stamp and waits for its panel (panelOf answers it once shown), whose screenshot
    // is taken; answers whether the panel showed.
    const auto showPanel = [&](const std::shared_ptr<SPXCamStampV2>& stamp, const auto& panelOf,
                               const std::string& name) {
        picker->finishWithStamp(stamp);
        waitFor([&] { return panelOf() != nullptr; });
        settle();
        report.figures[name + "PanelShown"] = panelOf() ? 1 : 0;
        if (!shoot("decorations-" + name + ".png")) return false;
        if (!panelOf()) {
            report.message = "the " + name + " panel did not show";
            return false;
        }
        return true;
    };

    const auto dateStamp = firstOfType(SPXCamStampV2::Date);
    if (!dateStamp) {
        report.message = "the catalogue has no date stamp";
        return false;
    }
    if (!showPanel(dateStamp, [&] { return picker->datePickerWrapperView(); }, "date")) return false;
    const auto dateImage = placeFromPanel(picker->datePickerWrapperView()->doneButton(), "date");
    if (!dateImage) return false;
    const auto dateBitmap = dateImage->uprightBitmap();
    report.figures["dateStampPixelWidth"] = dateBitmap ? dateBitmap->width() : 0;
    report.figures["dateStampPixelHeight"] = dateBitmap ? dateBitmap->height() : 0;
    if (!shoot("decorations-date-placed.png")) return false;

    const auto clockStamp = firstOfType(SPXCamStampV2::Clock);
    if (!clockStamp) {
        report.message = "the catalogue has no clock stamp";
        return false;
    }
    picker.reset();
    settle(0.3);
    picker = openPicker();
    if (!picker) {
        report.message = "the picker did not open for the clock stamp";
        return false;
    }
    if (!showPanel(clockStamp, [&] { return picker->clockPickerWrapperView(); }, "clock")) return false;
    if (!placeFromPanel(picker->clockPickerWrapperView()->doneButton(), "clock")) return false;
    if (!shoot("decorations-clock-placed.png")) return false;
    picker.reset();
    settle(0.3);
    window->setRootViewController(nullptr);
    settle(0.3);
    return true;
}

}  // namespace snapora::tour
