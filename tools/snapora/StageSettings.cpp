// Tour stage "settings": the settings root in English (19 rows) and Japanese (20 rows) under
// skins 0 and 24, then the language, photo, editing, licence, special-thanks and device-identifier
// pages, each used as a user would (a choice tapped, a switch turned, Back, Copy) with a
// screenshot. The special-thanks page comes from the project's content server on 127.0.0.1.
// Figures: the rows per language, and the settings each page wrote.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "settings/SPXChoiceSettingPages.h"
#include "settings/SPXSwitchSettingPages.h"
#include "settings/SPXTextPages.h"
#include "settings/SettingsPageViewController.h"
#include "skin/SPXSkinManager.h"
#include "tools/content-server/ContentServer.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;

namespace {

// The root's opener: closing pops the root.
class SettingsOpener : public SPXSettingsPageViewControllerDelegate {};

void settle(double seconds = 0.6) { RunLoop::main().runFor(seconds); }

// "#RRGGBB" of a skin colour key ("" when the skin has none).
std::string hexOfColorKey(std::uint32_t key) {
    const auto color = SPXSkinManager::colorFromColorKey(key);
    if (!color) return "";
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(std::lround(color->red() * 255)),
                  static_cast<unsigned>(std::lround(color->green() * 255)),
                  static_cast<unsigned>(std::lround(color->blue() * 255)));
    return text;
}

// The switch with the tag among the page's views.
std::shared_ptr<platform::ui::Switch> switchTagged(const std::shared_ptr<platform::ui::View>& root, std::int64_t tag) {
    if (!root) return nullptr;
    if (auto control = std::dynamic_pointer_cast<platform::ui::Switch>(root); control && control->tag() == tag) return control;
    for (const auto& child : root->subviews())
        if (auto found = switchTagged(child, tag)) return found;
    return nullptr;
}

// Turns the switch over as a finger would.
void flip(const std::shared_ptr<platform::ui::Switch>& control) {
    if (!control) return;
    control->setOn(!control->isOn());
    control->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
}

}  // namespace

bool stageSettings(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<ManualClock>(5000.0));
    const auto startSkin = SPXSkinManager::skinType();
    auto window = std::make_shared<platform::ui::Window>();
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto opener = std::make_shared<SettingsOpener>();
    platform::foundation::Dictionary figures;
    bool ok = true;

    // ---- The root in two languages under two skins ----
    for (const std::uint32_t skin : {0u, 24u}) {
        SPXSkinManager::changeSkin(skin);
        const std::string prefix = "skin" + std::to_string(skin) + "_";
        figures[prefix + "titleBarColour"] = hexOfColorKey(31);
        figures[prefix + "rowLabelColour"] = hexOfColorKey(71);
        figures[prefix + "checkColour"] = hexOfColorKey(10);
        for (const std::string language : {"en", "ja"}) {
            SPXSettings::setUserLanguage_isSync(language, true);
            auto root = std::make_shared<SettingsPageViewController>();
            root->setDelegate(opener);
            navigation->pushViewController_animated(root, false);
            settle();
            const auto rows = root->numberOfRows();
            figures["rows_" + language] = static_cast<double>(rows);
            ok = ok && rows == (language == "ja" ? 20 : 19);
            if (!writeScreenshot(screenImage(), outDir,
                                 "settings-root-" + language + "-skin" + std::to_string(skin) + ".png", report))
                return false;
            navigation->popToRootViewControllerAnimated(false);
            settle();
        }
    }
    SPXSkinManager::changeSkin(24);
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    auto root = std::make_shared<SettingsPageViewController>();
    root->setDelegate(opener);
    navigation->pushViewController_animated(root, false);
    settle();

    // ---- Language: Japanese tapped, then Back ----
    root->actionRow(2);
    settle();
    if (auto language = std::dynamic_pointer_cast<SPXLanguageSettingViewController>(navigation->topViewController())) {
        language->chooseRow(1);
        settle();
        if (!writeScreenshot(screenImage(), outDir, "settings-language.png", report)) return false;
        language->dismissCurrentPage();
        settle();
    }
    figures["languageStored"] = SPXSettings::getQBLanguageCode();
    ok = ok && SPXSettings::getQBLanguageCode() == "ja";
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);

    // Turns over the switch tagged `tag` on the page (when the page opened), shoots the page and
    // closes it; answers NO when the screenshot could not be written.
    const auto flipOnPage = [&](const auto& page, int tag, const std::string& screenshot) {
        if (!page) return true;
        flip(switchTagged(page->view(), tag));
        settle();
        if (!writeScreenshot(screenImage(), outDir, screenshot, report)) return false;
        page->dismissCurrentPage();
        settle();
        return true;
    };

    // ---- Photo: the edited-photo location switch turned over ----
    root->actionRow(6);
    settle();
    if (!flipOnPage(std::dynamic_pointer_cast<SPXPhotoSettingViewController>(navigation->topViewController()), 900,
                    "settings-photo.png")) return false;
    figures["decoLocationSaveMode"] = static_cast<double>(SPXSettings::getDecoLocationSaveMode());

    // ---- Editing: the stamp width handle turned over ----
    root->actionRow(5);
    settle();
    if (!flipOnPage(std::dynamic_pointer_cast<SPXSettingsEditingViewController>(navigation->topViewController()), 100,
                    "settings-editing.png")) return false;
    figures["stampWidthHandlerMode"] = static_cast<double>(SPXSettings::getStampWidthHandlerMode());
    figures["sharePageNewMark"] = SPXSettings::isSharePageEnablerNewMarkEnabled();

    // ---- Licence ----
    root->actionRow(16);
    settle();
    if (!writeScreenshot(screenImage(), outDir, "settings-licence.png", report)) return false;
    if (auto licence = std::dynamic_pointer_cast<SPXLicenseViewController>(navigation->topViewController())) {
        figures["licenceCharacters"] = static_cast<double>(SPXLicenseViewController::licenseText().size());
        licence->dismissCurrentPage();
        settle();
    }

    // ---- Special thanks, from the content server ----
    snapora::tools::ContentServer server(tourResourcePath("content"));
    if (!server.start("127.0.0.1", 0)) {
        report.message = "the content server could not listen on 127.0.0.1";
        return false;
    }
    setenv("SNAPORA_HELP_SITE", server.baseURL().c_str(), 1);
    platform::net::ServerConfiguration::resetForTesting();
    root->actionRow(15);
    settle();
    bool thanksLoaded = false;
    if (auto thanks = std::dynamic_pointer_cast<SPXSpecialThanksViewController>(navigation->topViewController())) {
        auto& web = *thanks->webView();
        thanksLoaded = RunLoop::main().runUntil(
            [&] { return web.request() && !web.isLoading() && web.stringByEvaluatingJavaScriptFromString("document.title") == "Font credits"; },
            60);
        RunLoop::main().runUntil([] { return false; }, 1.0);  // the painted frame reaches the layer
        if (!writeScreenshot(screenImage(), outDir, "settings-special-thanks.png", report)) return false;
        thanks->tapBackButton();
        settle();
    }
    unsetenv("SNAPORA_HELP_SITE");
    platform::net::ServerConfiguration::resetForTesting();
    server.stop();
    figures["specialThanksLoaded"] = thanksLoaded;
    ok = ok && thanksLoaded;

    // ---- Device identifier: Copy ----
    root->actionRow(14);
    settle();
    if (auto serial = std::dynamic_pointer_cast<SPXSerialNumberCopyViewController>(navigation->topViewController())) {
        serial->tapCopyButton();
        settle(0.5);
        if (!writeScreenshot(screenImage(), outDir, "settings-device-identifier.png", report)) return false;
        const auto copied = platform::system::Pasteboard::generalPasteboard()->string().value_or("");
        figures["identifierCopied"] = copied == serial->serialNumber() && copied.size() == 32;
        ok = ok && copied == serial->serialNumber();
        serial->dismissCurrentPage();
        settle();
    }

    report.figures = std::move(figures);
    navigation->popToRootViewControllerAnimated(false);
    settle();
    window->setHidden(true);
    SPXSkinManager::changeSkin(startSkin);
    if (!ok) report.message = "a settings page did not show or store what it should";
    return ok;
}

}  // namespace snapora::tour
