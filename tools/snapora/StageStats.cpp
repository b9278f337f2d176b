// Tour stage "stats": the click statistics against the project's content server, started in
// this process as the click and page-view collector. The stage sends the launch report (the
// page view answers with an "NNB" browser id that the launch click then carries), counts its
// own taps through the tracker while the network is away (they wait in the queue file), and
// once the network is back one more tap drains the queue, oldest first. A card shows what the
// collector received. The log client then sends one event about the stage to the project's log
// collector, started in this process.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/net/Reachability.h"
#include "platform/net/ServerConfiguration.h"
#include "stats/QuorLog.h"
#include "stats/TapsyTracker.h"
#include "tools/content-server/ContentServer.h"
#include "tools/log-collector/LogCollector.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

constexpr double kWait = kHangLimit;  // seconds the tracker may take to settle: a limit that only bounds a hang

// Points both collectors at the stage's server for its duration, then restores the addresses.
class CollectorScope {
public:
    explicit CollectorScope(const std::string& base) {
        for (const char* name : {"SNAPORA_CLICK_SERVER", "SNAPORA_PAGE_VIEW_SERVER"}) {
            const char* old = std::getenv(name);
            saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, base.c_str(), 1);
        }
    }
    ~CollectorScope() {
        TapsyTracker::resetForTesting();
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    CollectorScope(const CollectorScope&) = delete;
    CollectorScope& operator=(const CollectorScope&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

struct Received {
    std::string path;
    std::string label;  // the click's "a", or "page view"
    std::string cookie;
    int status = 0;
};

std::size_t fileLineCount(const std::string& path) {
    std::ifstream in(path);
    if (!in) return 0;
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) count += line.empty() ? 0 : 1;
    return count;
}

// What the log collector received of the stage's one log event.
struct LogEventOutcome {
    bool delivered = false;
    std::string method;
    std::string level;
    std::size_t fieldCount = 0;
};

// Starts the log client against an in-process collector, logs one INFO event with the stage's
// figures and waits for the collector to record it.
LogEventOutcome sendLogEvent(const std::string& message) {
    LogEventOutcome outcome;
    snapora::tools::LogCollector collector;
    if (!collector.start()) return outcome;
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    const bool started = QuorLog::init_onPort_ofProjectName_withProjectVersion_forUserId(
        std::string("127.0.0.1"), collector.port(), std::string("snapora_ios_REAL"), std::string("1.0.0"),
        std::optional<std::string>("tour"));
    if (started) {
        QuorLog::info_withMessage(std::string("TOUR"), message);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kWait));
        while (collector.events().empty() && std::chrono::steady_clock::now() < deadline) {
            platform::dispatch::RunLoop::main().runFor(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (const auto& event : collector.events()) {
            if (event.event.body != message) continue;
            outcome.delivered = true;
            outcome.method = event.method;
            outcome.level = event.field("logLevel").value_or("");
            outcome.fieldCount = event.event.fields.size();
        }
    }
    QuorLog::resetForTesting();
    platform::net::Reachability::setOverrideStatus(std::nullopt);
    collector.stop();
    return outcome;
}

bool writeStatsCard(const fs::path& path, const std::string& server, const std::string& nnb,
                    std::size_t queuedOffline, const std::vector<Received>& received, const LogEventOutcome& log) {
    using namespace platform::graphics;
    const Size screen = Card::kSize;
    Card card(Color::rgb(0.85f, 0.35f, 0.25f), "Click statistics", 18,
              server + "  NNB " + (nnb.empty() ? std::string("-") : nnb));
    auto context = card.context();
    if (!context) return false;

    const TextAttributes line = Card::bodyText();
    CGFloat y = 76;
    StringDrawing::drawAtPoint("queued while offline: " + std::to_string(queuedOffline), Point{12, y}, line);
    y += 20;
    for (const auto& entry : received) {
        const bool ok = entry.status >= 200 && entry.status <= 299;
        context->setFillColor(ok ? Color::rgb(0.16f, 0.66f, 0.45f) : Color::rgb(0.8f, 0.2f, 0.2f));
        context->fillRect(Rect(12, y + 2, 8, 8));
        StringDrawing::drawAtPoint(entry.path + "  " + entry.label, Point{26, y}, line);
        TextAttributes cookie = line;
        cookie.font = Font::systemFontOfSize(8);
        StringDrawing::drawAtPoint(entry.cookie.empty() ? std::string("no cookie") : entry.cookie, Point{190, y + 1},
                                   cookie);
        y += 14;
        if (y > screen.height - 40) break;
    }
    y += 12;
    const std::string logLine = log.delivered ? "log collector: " + log.method + " " + log.level + ", " +
                                                    std::to_string(log.fieldCount) + " fields"
                                              : std::string("log collector: nothing received");
    StringDrawing::drawAtPoint(logLine, Point{12, y}, line);
    return card.writePNG(path);
}

}  // namespace

bool stageStats(const fs::path& outDir, StageReport& report) {
    snapora::tools::ContentServer server;
    if (!server.start("127.0.0.1", 0)) {
        report.message = "the collector could not listen on 127.0.0.1";
        return false;
    }
    server.setContent("/cc", "ok", "text/plain");
    server.setContent("/m", "<html></html>", "text/html");
    server.setHeaders("/m", {{"Set-Cookie", "NNB=TOURBROWSER1; Path=/; Max-Age=86400"}});
    CollectorScope scope(server.baseURL());

    // A fresh start of the tracker: no identifier known yet, no queue left from an earlier run.
    TapsyTracker::resetForTesting();
    platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey(TapsyTracker::kNNBKey);
    (void)platform::foundation::FileManager::defaultManager().removeItemAtPath(TapsyTracker::talloFilePath());
    auto tracker = TapsyTracker::sharedInstance();

    // ---- Launch: page view, then the launch click carrying the identifier ----
    TapsyTracker::didLaunchWithAreaId_action("bas", "launch");
    bool settled = tracker->waitUntilIdleForTesting(kWait);
    const std::string nnb = tracker->NNBforLcs();

    // ---- Taps while the network is away: they wait in the queue file ----
    tracker->setIsNotReachable(true);
    TapsyTracker::didClickWithAreaId_action("hom_mem", "gotocamera");
    TapsyTracker::didClickWithAreaId_action("cmr_tap", "shutterbutton");
    TapsyTracker::updateEditMode(1);
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "longpress");  // reported as bty_stp
    TapsyTracker::updateEditMode(2);
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "fontbutton");  // reported as clg_txt
    TapsyTracker::updateEditMode(0);
    TapsyTracker::didClickWithAreaId_action_documentId("hom_mem", "shop", std::string("stamp"));
    settled = tracker->waitUntilIdleForTesting(kWait) && settled;
    const std::size_t queuedOffline = tracker->clickArray().size();
    const std::size_t fileLinesOffline = fileLineCount(TapsyTracker::talloFilePath());
    const std::size_t sentWhileOffline = server.requestsForPath("/cc").size();

    // ---- The network returns; the next tap drains the queue ----
    tracker->setIsNotReachable(false);
    TapsyTracker::didClickWithAreaIdNoPrefix_action("set_lan", "en");
    settled = tracker->waitUntilIdleForTesting(kWait) && settled;
    const std::size_t leftQueued = tracker->clickArray().size();

    std::vector<Received> received;
    std::size_t clicksAccepted = 0;
    Array labels;
    for (const auto& request : server.requests()) {
        Received entry;
        entry.path = request.path;
        entry.label = request.path == "/m" ? std::string("page view") : request.queryValue("a").value_or("?");
        entry.cookie = request.header("Cookie").value_or("");
        entry.status = request.status;
        if (request.path == "/cc") {
            labels.emplace_back(entry.label);
            if (request.status >= 200 && request.status <= 299) ++clicksAccepted;
        }
        received.push_back(std::move(entry));
    }

    // ---- One log event with the figures, to the log collector ----
    const LogEventOutcome log = sendLogEvent("clicks accepted: " + std::to_string(clicksAccepted) +
                                             ", queued offline: " + std::to_string(queuedOffline));

    if (writeStatsCard(outDir / "stats.png", server.baseURL(), nnb, queuedOffline, received, log))
        report.screenshots.push_back("stats.png");
    report.figures = Dictionary{{"collector", server.baseURL()},
                                {"browserId", nnb},
                                {"pageViews", static_cast<std::int64_t>(server.requestsForPath("/m").size())},
                                {"clicksAccepted", static_cast<std::int64_t>(clicksAccepted)},
                                {"queuedWhileOffline", static_cast<std::int64_t>(queuedOffline)},
                                {"queueFileLinesWhileOffline", static_cast<std::int64_t>(fileLinesOffline)},
                                {"sentWhileOffline", static_cast<std::int64_t>(sentWhileOffline)},
                                {"leftQueued", static_cast<std::int64_t>(leftQueued)},
                                {"clickAreas", labels},
                                {"logEventDelivered", log.delivered},
                                {"logEventMethod", log.method},
                                {"logEventFields", static_cast<std::int64_t>(log.fieldCount)}};

    // ---- Verdict ----
    const std::vector<std::string> expected = {"bas.launch",         "hom_mem.gotocamera", "cmr_tap.shutterbutton",
                                               "bty_stp.longpress",  "clg_txt.fontbutton", "hom_mem.shop",
                                               "set_lan.en"};
    std::vector<std::string> got;
    for (const auto& label : labels) got.push_back(label.stringValue());
    if (!settled) report.message = "the tracker did not settle";
    else if (nnb != "TOURBROWSER1") report.message = "the browser id was not taken from the page view";
    else if (queuedOffline != 5 || fileLinesOffline != 5 || sentWhileOffline != 1)
        report.message = "offline taps: " + std::to_string(queuedOffline) + " queued, " +
                         std::to_string(fileLinesOffline) + " in the file";
    else if (got != expected || clicksAccepted != expected.size() || leftQueued != 0)
        report.message = "the collector received " + std::to_string(got.size()) + " clicks, " +
                         std::to_string(leftQueued) + " left queued";
    else if (!log.delivered || log.method != "ackedAppend" || log.level != "INFO")
        report.message = "the log event did not reach the collector";
    return report.message.empty();
}

}  // namespace snapora::tour
