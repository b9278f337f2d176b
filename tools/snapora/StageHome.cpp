// Tour stage "home": the first launch and the home screen, in process, on the real clock, against
// the tour's content server:
//   1. the router starts on a first launch: the welcome stands above home with its intro page;
//      the page is closed, the skin chooser comes in and shows the first skin; skin 0 is committed;
//   2. the home screen with its campaign banner drawn from the server's list (two campaigns,
//      rates 1 and 3, pictures drawn here) under skin 0;
//   3. the home design screen choosing skin 24 and the black background, then home under them.
// Figures: the chooser's current skin, the stored skin and dark flag, the stack after the
// choice, the banner's campaign and title, the label colours of both skins, and the tile panel.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Tour.h"
#include "TourSupport.h"
#include "app/SPXNavigationController.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIColorSPXAdditions.h"
#include "net/SPXCampaignList.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXSkinSettingViewController.h"
#include "home/SPXWelcomeSkinViewController.h"
#include "net/SPXReachability.h"
#include "net/TQURLImage.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutlinedLabel.h"
#include "platform/ui/Window.h"
#include "platform/ui/TableView.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinStyleModel.h"
#include "tools/content-server/ContentServer.h"
#include "ui/SPXAlphaHighlightedButton.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::graphics::Color;

namespace {

// A 100 x 100 point banner picture: a coloured field with a lighter disc.
std::string bannerPNG(Color field, Color disc) {
    platform::graphics::ImageContextScope scope({100, 100}, true, 2);
    auto context = scope.context();
    context->setFillColor(field);
    context->fillRect({0, 0, 100, 100});
    context->setFillColor(disc);
    context->fillEllipseInRect({22, 18, 56, 56});
    auto image = scope.image();
    auto png = image ? platform::graphics::imagePNGRepresentation(*image) : std::nullopt;
    return png ? std::string(png->begin(), png->end()) : std::string();
}

std::string hex(const std::optional<Color>& color) {
    if (!color) return "none";
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", UIColorSPXAdditions::colorCode(*color));
    return text;
}

}  // namespace

bool stageHome(const fs::path& outDir, StageReport& report) {
    const fs::path dir = outDir / "home";
    fs::create_directories(dir);
    // The real clock: the banner comes over the network, whose time-outs must not run ahead.
    ClockScope clockScope(std::make_shared<platform::dispatch::SystemClock>());

    // ---- The server: a campaign list of two and their pictures ----
    snapora::tools::ContentServer server(tourResourcePath("content"));
    if (!server.start("127.0.0.1", 0)) {
        report.message = "the content server could not listen on 127.0.0.1";
        return false;
    }
    EndpointScope endpoints(server);
    server.setContent("/campaign/overview", R"({"result":{"campaigns":[
        {"id":301,"image":"autumn","link":"https://example.invalid/autumn","rate":1,"linkType":"EX_URL",
         "details":[{"language":"en","name":"Autumn set"},{"language":"ja","name":"秋のセット"}]},
        {"id":302,"image":"winter","link":"https://example.invalid/winter","rate":3,"linkType":"NEWS",
         "details":[{"language":"en","name":"Winter frames"},{"language":"ja","name":"冬のフレーム"}]}]}})");
    server.setContent("/res/campaign/301/autumn.png", bannerPNG(Color::rgb(0.85f, 0.45f, 0.2f), Color::rgb(1, 0.8f, 0.4f)),
                      "image/png");
    server.setContent("/res/campaign/302/winter.png", bannerPNG(Color::rgb(0.2f, 0.4f, 0.75f), Color::rgb(0.85f, 0.92f, 1)),
                      "image/png");
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    SPXReachability::resetForTesting();
    SPXReachability::sharedSPXReachability()->startReachability();
    // The lottery draws the second campaign (ticket 1 of 4).
    SPXCampaignList::setRandomSource([] { return 1u; });

    SPXSettings::setCameraStartType_isSync(2, true);
    Dictionary figures;
    bool ok = true;
    auto fail = [&](const std::string& why) {
        if (report.message.empty()) report.message = why;
        ok = false;
    };

    {
        auto window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        auto router = std::make_shared<SPXNavigationController>();
        window->setRootViewController(router);
        waitFor([&] { return router->welcomeSkinViewController() != nullptr; });
        RunLoop::main().runFor(1.5);

        // ---- 1. The welcome skin chooser ----
        auto welcome = std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(router->welcomeSkinViewController());
        if (!welcome) {
            fail("no welcome skin chooser above home on a first launch");
        } else {
            figures["introShown"] = welcome->isWelcomePageShown();
            if (welcome->isWelcomePageShown()) {
                writeScreenshot(screenImage(), outDir, "home/00-welcome-intro.png", report);
                welcome->didTapWelcomeCloseButton();
                RunLoop::main().runFor(2.5);
            }
            figures["welcomeCurrentItem"] = static_cast<std::int64_t>(welcome->skinPreviewCarousel()->currentItemIndex());
            writeScreenshot(screenImage(), outDir, "home/01-welcome-chooser.png", report);
            welcome->skinPreviewCarousel()->setCurrentItemIndex(0);
            welcome->didTapSelectButton();
            RunLoop::main().runFor(1.0);
            figures["storedSkin"] = SPXSettings::getSkinColorSetting();
            figures["storedDarkFlag"] = SPXSkinSettingViewController::getSkinSettingHomeBackgroundIsDark();
        }
        Array stack;
        for (const auto& controller : router->viewControllers()) stack.emplace_back(controller->className());
        figures["stackAfterChoice"] = stack;

        // ---- 2. Home with its banner, skin 0 ----
        auto home = std::dynamic_pointer_cast<SPXHomeViewController>(router->homeViewController());
        if (!home) {
            fail("the home screen is missing");
        } else {
            home->requestCampaignData();
            const bool banner = waitFor([&] { return !home->campaignButton()->isHidden(); });
            figures["bannerShown"] = banner;
            if (!banner) fail("the campaign banner did not appear");
            figures["bannerCampaignIndex"] = static_cast<std::int64_t>(home->currentCampainIndex());
            figures["bannerTitle"] = home->campaignButtonLabel()->text();
            const auto panel = home->pannelView()->frame();
            figures["panel"] = Array{panel.origin.x, panel.origin.y, panel.size.width, panel.size.height};
            figures["labelColourSkin0"] = hex(home->cameraButtonLabel()->textColor());
            RunLoop::main().runFor(1.0);
            writeScreenshot(screenImage(), outDir, "home/02-home-skin0.png", report);

            // ---- 3. The home design screen: skin 24 on a black background, then home again ----
            home->handleStyleSettingButton();
            waitFor([&] { return std::dynamic_pointer_cast<SPXSkinSettingViewController>(router->topViewController()) != nullptr; });
            RunLoop::main().runFor(1.0);
            auto design = std::dynamic_pointer_cast<SPXSkinSettingViewController>(router->topViewController());
            if (!design) {
                fail("the home design screen did not open");
            } else {
                // Through the panels: the skin list picks skin 24, the background panel the
                // black colour (id 12), each panel closed with its back button.
                auto list = design->skinSelectView();
                auto panel = design->homeBackgroundSettingView();
                design->skinSettingMenuView()->handleSkinSelectButton();
                RunLoop::main().runFor(0.5);
                list->tableView_didSelectRowAtIndexPath(
                    *list->tableView(), platform::ui::IndexPath(0, SPXSkinStyleModel::skinIndexWithSkinType(24)));
                RunLoop::main().runFor(0.5);
                writeScreenshot(screenImage(), outDir, "home/03a-home-design-skins.png", report);
                list->handleBackButton();
                RunLoop::main().runFor(0.5);
                design->skinSettingMenuView()->handleHomeBackgroundButton();
                RunLoop::main().runFor(0.5);
                panel->handleThumbButton(12);
                RunLoop::main().runFor(0.5);
                writeScreenshot(screenImage(), outDir, "home/03b-home-design-backgrounds.png", report);
                figures["designPanelFolded"] = panel->isFolded();
                figures["designThumbsPerRow"] = panel->thumbCountInRow();
                panel->handleBackButton();
                RunLoop::main().runFor(0.5);
                figures["designFirstMenuBack"] = !design->skinSettingMenuView()->isHidden();
                writeScreenshot(screenImage(), outDir, "home/03-home-design.png", report);
                figures["designSaveLabel"] = design->saveDocumentId();
                design->skinSettingMenuView_didTapBackButton(*design->skinSettingMenuView());
                RunLoop::main().runFor(1.0);
                figures["storedSkinAfterDesign"] = SPXSettings::getSkinColorSetting();
                figures["storedBackgroundAfterDesign"] = SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex();
            }
            figures["labelColourSkin24"] = hex(home->cameraButtonLabel()->textColor());
            writeScreenshot(screenImage(), outDir, "home/04-home-skin24.png", report);
            SPXSkinManager::changeSkin(0);
            SPXSettings::setSkinColorSetting_isSync(0, true);
            SPXSettings::setHomeSettingBackgroundDictionary_isSync(std::nullopt, true);
        }
        window->setRootViewController(nullptr);
    }

    SPXCampaignList::setRandomSource(nullptr);
    platform::net::Reachability::setOverrideStatus(std::nullopt);
    SPXReachability::resetForTesting();
    TQURLImage::resetForTesting();
    report.figures = std::move(figures);
    return ok && report.message.empty();
}

}  // namespace snapora::tour
