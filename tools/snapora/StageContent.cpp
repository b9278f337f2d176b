// Tour stage "content": the app's launch-time requests against the project's own content server,
// started in-process on 127.0.0.1 with the demo catalogue of resources/tour/content. The launch
// log event and the push registration go through the client's one-at-a-time queue; the stamp and
// frame overviews of both categories go out block-style twice, so the ETag life cycle shows (200
// with an ETag, then 304 for the stored ETag); the thumbnails the catalogue names are downloaded
// into the scoped disk cache; the network watcher follows a switch to cellular. A card of what
// was fetched is the screenshot.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "net/UIImageSPXAdditions+Remote.h"
#include "net/SPXClient.h"
#include "net/SPXClientDelegate.h"
#include "net/SPXReachability.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/Reachability.h"
#include "platform/net/ServerConfiguration.h"
#include "tools/content-server/ContentServer.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::URL;
using platform::foundation::Value;

namespace {

// The thumbnail download waits four times this long, because it covers a whole list and not one
// exchange.
constexpr double kWait = kHangLimit;  // seconds any one exchange may take: a limit that only bounds a hang
constexpr const char* kStampScope = "TQURLImage/Stamp";
constexpr const char* kFrameScope = "TQURLImage/Frame";

// The push-notification manager's part in the stage: it hears how the registration ended.
class PushRequester : public platform::foundation::Object, public SPXClientDelegate {
public:
    // The outcome is stored before the done flag. The stage polls done first and reads failed
    // afterwards, so swapping the two lines could let it read a stale outcome.
    void client_didFinishRegisterPushNotification(SPXClient&, const std::optional<Error>& error) override {
        failed = error.has_value();
        done = true;
    }
    // Atomic, so the callback may arrive on another thread while the stage polls the flag from its
    // run loop.
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
};

// One overview request of the launch: which catalogue, which category, and what came back.
struct Overview {
    // Starts with "stamp" or "frame", and thumbnailsOf tells the two kinds apart by that prefix.
    // It also serves as the key in the report's ETag table, so names must stay distinct.
    std::string name;
    std::string url;
    std::string eTagKey;
    Dictionary params;
    // Stays 0 while no answer has come, and also when a success arrives without a response. A
    // failure without a response leaves -1. Otherwise it is the HTTP status.
    int status = 0;
    std::optional<std::string> eTag{};
    // Filled by the success block alone, so a request that failed or was never answered stays
    // empty and is passed over when thumbnails are collected.
    std::optional<Value> answer{};
};

// The query values the list rows size themselves with on this screen.
Dictionary overviewParams(bool frames) {
    // The casts cut fractions off. With a width of 320, stamps get (320 - 32) / 72 = 4 per row and
    // 5 + 1 = 6 in the shop, while frames get the fixed 4 and 3 + 1 = 4 in the shop.
    const float width = SPXUtility::screenWidth();
    const long pixels = static_cast<long>(SPXUtility::screenSizeInPixel().width);
    const long rowSize = frames ? 4 : static_cast<long>((width - 32) / 72);
    const long shopRowSize = frames ? static_cast<long>((width - 110) / 65) + 1 : static_cast<long>((width - 133) / 37) + 1;
    return Dictionary{{"locale", SPXClient::locale()},
                      {"occ", SPXSettings::isoCountryCode()},
                      {"displayWidth", std::to_string(pixels)},
                      {"mrs", std::to_string(rowSize)},
                      {"mrss", std::to_string(shopRowSize)}};
}

// The order is fixed: stamp shop, frame shop, stamp others, frame others. Both rounds build their
// list here, and the card pairs them by index, so entry i must mean the same request in both.
std::vector<Overview> launchOverviews() {
    std::vector<Overview> overviews;
    for (int category : {0, 1}) {
        const std::string stampKey = SPXClient::stampOverviewUniqueKeyWithCategory(category);
        overviews.push_back({"stamp " + std::string(category == 0 ? "shop" : "others"),
                             SPXClient::stampOverviewAPIURLWithCategory(category),
                             SPXClient::stampOverviewEtagWithUniqueKey(stampKey), overviewParams(false)});
        const std::string frameKey = SPXClient::frameOverviewUniqueKeyWithCategory(category);
        overviews.push_back({"frame " + std::string(category == 0 ? "shop" : "others"),
                             SPXClient::frameOverviewAPIURLWithCategory(category),
                             SPXClient::frameOverviewEtagWithUniqueKey(frameKey), overviewParams(true)});
    }
    return overviews;
}

// Sends every overview once, block-style, and waits for the answers. A 200 stores the answer's
// ETag, as the catalogue requests do once their archive is written. The blocks share the list,
// so an answer that comes after the wait gave up still has somewhere to go.
bool requestOverviews(const std::shared_ptr<std::vector<Overview>>& overviews) {
    // A failure raises this count as well as a success. It is a plain number, so it relies on the
    // answer blocks running on the thread that waits below.
    auto answered = std::make_shared<std::size_t>(0);
    for (std::size_t i = 0; i < overviews->size(); ++i) {
        // The blocks keep the index and the shared list instead of this reference. The list must
        // not grow or shrink while requests are open, or an index would point at the wrong entry.
        Overview& overview = (*overviews)[i];
        overview.status = 0;
        SPXClient::sharedClient()->requestByGetWithURL_eTagKey_params_success_failure(
            overview.url, overview.eTagKey, overview.params,
            [overviews, i, answered](platform::net::HTTPRequestOperation& operation, const std::optional<Value>& answer) {
                Overview& target = (*overviews)[i];
                const auto response = operation.response();
                target.status = response ? response->statusCode() : 0;
                target.answer = answer;
                // An answer without the header leaves an empty optional here, which the card later
                // shows as "-" and the report as a null value.
                target.eTag = response ? response->valueForHTTPHeaderField("Etag") : std::nullopt;
                // Stored under the request's own key, so that the next round can send the ETag
                // along and be answered with 304.
                SPXClient::storeEtagValue_forKey(target.eTag, target.eTagKey);
                ++*answered;
            },
            [overviews, i, answered](platform::net::HTTPRequestOperation* operation, const Error&) {
                (*overviews)[i].status =
                    operation && operation->response() ? operation->response()->statusCode() : -1;
                // Counting failures too lets the wait end as soon as the last request is settled,
                // instead of running into the time limit. The status left behind tells what went
                // wrong.
                ++*answered;
            });
    }
    return RunLoop::main().runUntil([&] { return *answered == overviews->size(); }, kWait);
}

// A thumbnail the catalogue names: its pack, name and URL under the resource base.
struct Thumbnail {
    std::string pack;
    std::string name;
    // The same scope is used to download the picture and later to ask whether it is cached, so it
    // must be one the disk cache has been given.
    std::string scope;
    URL url;
    unsigned background = 0xFFFFFF;
    // Null until the background download has filled it, and still null afterwards if no image came
    // back.
    std::shared_ptr<platform::graphics::Image> image;
};

// Skips the first character without looking at it and reads the rest as hexadecimal, so "#29A873"
// gives 0x29A873. A value that is no string, or is shorter than two characters, gives the
// fallback.
unsigned colourOf(const Value& text, unsigned fallback) {
    const std::string* hex = text.asString();
    if (!hex || hex->size() < 2) return fallback;
    return static_cast<unsigned>(std::strtoul(hex->c_str() + 1, nullptr, 16));
}

// Walks result, categories, sectionSummaries and then the stamps or frames of each pack. A level
// that is no array is skipped without an error. Stamp "a1" of pack 12 gives the path
// "/stamp/12/a1_i.png" under the resource base.
std::vector<Thumbnail> thumbnailsOf(const std::vector<Overview>& overviews) {
    std::vector<Thumbnail> thumbnails;
    for (const auto& overview : overviews) {
        if (!overview.answer) continue;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        const bool frames = overview.name.rfind("frame", 0) == 0;
        const Array* categories = (*overview.answer)["result"]["categories"].asArray();
        if (!categories) continue;
        for (const auto& category : *categories) {
            const Array* packs = category["sectionSummaries"].asArray();
            if (!packs) continue;
            for (const auto& pack : *packs) {
                const std::string id = std::to_string(pack["id"].integerValue());
                const Array* items = pack[frames ? "frames" : "stamps"].asArray();
                if (!items) continue;
                for (const auto& item : *items) {
                    const std::string name = item["id"].stringValue();
                    auto url = URL::URLWithString(SPXClient::getBaseResURL() + (frames ? "/frame/" : "/stamp/") + id +
                                                  "/" + name + "_i.png");
                    // An address that cannot be parsed is left out of the list, so it does not
                    // count in the total that the verdict compares with.
                    if (!url) continue;
                    thumbnails.push_back({pack["name"].stringValue(), name, frames ? kFrameScope : kStampScope, *url,
                                          colourOf(pack["backgroundColor"], 0xFFFFFF), nullptr});
                }
            }
        }
    }
    return thumbnails;
}

// Downloads the thumbnails into the disk cache on a background queue (the download blocks).
bool downloadThumbnails(const std::shared_ptr<std::vector<Thumbnail>>& thumbnails) {
    // The flag and the list are shared with the task, so both outlive this call if the wait gives
    // up first. After a false result the task may still be writing images, and the caller must
    // leave the list alone.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    platform::dispatch::DispatchQueue::global()->async([thumbnails, finished] {
        for (auto& thumbnail : *thumbnails)
            thumbnail.image = UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(thumbnail.url, 1,
                                                                                              thumbnail.scope);
        // Set after the last image is written. Once the waiting thread sees true, the images are
        // complete and may be read there.
        finished->store(true);
    });
    return RunLoop::main().runUntil([&] { return finished->load(); }, 4 * kWait);
}

// Four good answers read "200 200 200 200". The same text goes into the figures and the failure
// messages.
std::string statusesText(const std::vector<Overview>& overviews) {
    std::string text;
    for (const auto& overview : overviews) text += (text.empty() ? "" : " ") + std::to_string(overview.status);
    return text;
}

// A screen-sized card: the server, the two rounds of statuses, and the cached thumbnails on
// their packs' colours.
bool writeContentCard(const fs::path& path, const std::string& server, const std::vector<Overview>& first,
                      const std::vector<Overview>& second, const std::vector<Thumbnail>& thumbnails,
                      const std::string& network) {
    using namespace platform::graphics;
    const Size screen = Card::kSize;
    Card card(Color::rgb(0.16f, 0.66f, 0.45f), "Content server", 18, server + "  " + network);
    auto context = card.context();
    if (!context) return false;

    const TextAttributes line = Card::bodyText();
    CGFloat y = 76;
    for (std::size_t i = 0; i < first.size(); ++i) {
        StringDrawing::drawAtPoint(first[i].name, Point{12, y}, line);
        // A normal line reads "200 then 304". The second number falls back to 0 if the second
        // round has fewer entries than the first.
        const std::string statuses = std::to_string(first[i].status) + " then " +
                                     std::to_string(i < second.size() ? second[i].status : 0);
        StringDrawing::drawAtPoint(statuses, Point{120, y}, line);
        StringDrawing::drawAtPoint(first[i].eTag.value_or("-"), Point{200, y}, line);
        y += 14;
    }

    y += 10;
    // Tiles are 88 by 104 points, set 100 apart across and 116 down, which leaves gaps of 12. On a
    // card 320 wide they start at 12, 112 and 212; the next would end at 400, so it wraps to a new
    // row.
    CGFloat x = 12;
    for (const auto& thumbnail : thumbnails) {
        context->setFillColor(Color::rgbHex(thumbnail.background));
        context->fillRect(Rect(x, y, 88, 104));
        // Without an image the tile still shows its colour and label, so a failed download can be
        // seen on the card.
        if (thumbnail.image) thumbnail.image->drawInRect(Rect(x + 12, y + 8, 64, 64));
        // Light text on dark pack colours.
        const unsigned c = thumbnail.background;
        // Weighted brightness from 0 to 255. For 0x29A873 it is about 12.3 + 98.6 + 13.1 = 124,
        // just under 128, so the label turns white. A white tile gives 255 and keeps the dark
        // label.
        const float luminance = 0.299f * ((c >> 16) & 0xFF) + 0.587f * ((c >> 8) & 0xFF) + 0.114f * (c & 0xFF);
        TextAttributes label = line;
        if (luminance < 128) label.foregroundColor = Color::whiteColor();
        StringDrawing::drawAtPoint(thumbnail.pack + " / " + thumbnail.name, Point{x + 4, y + 80}, label);
        x += 100;
        if (x + 88 > screen.width) {
            x = 12;
            y += 116;
        }
    }
    return card.writePNG(path);
}

}  // namespace

// Apart from a server that cannot start, failures do not end the stage early. The card and the
// figures are produced first and the verdict is drawn at the end, so a failed run still shows how
// far it came. The message must be empty on entry, since the result depends on it.
bool stageContent(const fs::path& outDir, StageReport& report) {
    // ---- The server and the addresses ----
    const std::string root = tourResourcePath("content");
    snapora::tools::ContentServer server(root);
    // Port 0 asks for any free port, so the real address is known only after the start and is read
    // back from the server.
    if (!server.start("127.0.0.1", 0)) {
        report.message = "the content server could not listen on 127.0.0.1";
        return false;
    }
    // Built after the server has started, because it needs the final address, and before the first
    // request goes out. Being declared after the server, it is also destroyed before it.
    EndpointScope endpoints(server);
    auto client = SPXClient::sharedClient();

    // ---- The network watcher, started as launch does, then a switch to cellular ----
    using platform::net::NetworkStatus;
    using platform::net::Reachability;
    // Kept so that the override in force before the stage can be put back once the watcher has
    // stopped.
    const auto previousOverride = Reachability::overrideStatus();
    // Set before the watcher starts, so the status at launch does not depend on the machine's own
    // network. The verdict expects 1 for this state and 0 for cellular.
    Reachability::setOverrideStatus(NetworkStatus::ReachableViaWiFi);
    auto reachability = SPXReachability::sharedSPXReachability();
    reachability->startReachability();
    const int statusAtLaunch = reachability->m_status();
    int broadcasts = 0;
    // The block writes to a local counter by reference, so the observer has to be released before
    // the stage returns. That happens right after the watcher stops.
    auto observer = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kSPXReachabilityChangedNotification, nullptr, [&broadcasts](const auto&) { ++broadcasts; });
    Reachability::setOverrideStatus(NetworkStatus::ReachableViaWWAN);
    // The result of the wait is not used. If no broadcast comes, the stage goes on after the limit
    // and the verdict judges the status read next.
    RunLoop::main().runUntil([&] { return broadcasts > 0; }, kWait);
    const int statusOnCellular = reachability->m_status();
    reachability->stopReachability();
    Reachability::setOverrideStatus(previousOverride);
    observer.reset();

    // ---- Launch-time requests ----
    auto launchLog = client->sendBCookieEvent("tour-launch");
    auto requester = std::make_shared<PushRequester>();
    const std::string device = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    client->setPushNotificationRegisterWithDelegate_deviceToken_deviceId_locale(requester, "5f3c0a9e7b1d2c4e", device,
                                                                               SPXSettings::getQBLanguageCode());

    auto firstResults = std::make_shared<std::vector<Overview>>(launchOverviews());
    // An ETag left by an earlier run would let the server answer 304 at once, while the verdict
    // wants 200 for the whole first round.
    for (const auto& overview : *firstResults) SPXClient::removeEtag(overview.eTagKey);  // a first launch
    const bool firstAnswered = requestOverviews(firstResults);
    // A fresh list keeps the rounds apart: a late answer to the first round lands in the old list
    // and cannot overwrite a status of the second.
    auto secondResults = std::make_shared<std::vector<Overview>>(launchOverviews());
    const bool secondAnswered = requestOverviews(secondResults);
    // Copies freeze both rounds here, so an answer that arrives after a timed-out wait cannot
    // change the card, the figures or the verdict.
    const std::vector<Overview> firstRound = *firstResults;
    const std::vector<Overview> secondRound = *secondResults;

    // ---- Thumbnails into the disk cache ----
    auto cache = TQDiskCache::sharedDiskCache();
    // Both scopes are added before the download starts, since the thumbnails are stored and looked
    // up under them.
    for (const char* scope : {kStampScope, kFrameScope}) cache->addScope(std::string(scope));
    // Taken from the first round because a 304 carries no body, so the second round has no
    // catalogue to read.
    auto fetched = std::make_shared<std::vector<Thumbnail>>(thumbnailsOf(firstRound));
    const bool downloaded = downloadThumbnails(fetched);
    // After a timeout the background task may still be writing to the shared list. An empty list
    // is used then, and the shared one is not read.
    const std::vector<Thumbnail> thumbnails = downloaded ? *fetched : std::vector<Thumbnail>();
    int cached = 0;
    std::string samplePath;
    for (const auto& thumbnail : thumbnails) {
        // Counts a thumbnail only if the image was returned and the cache also holds a file for it
        // under the same scope.
        if (!thumbnail.image || !cache->isCachedForRemoteURL_scope(thumbnail.url, thumbnail.scope)) continue;
        ++cached;
        // The first cached file serves as the sample. Its path is given relative to the cache
        // directory, so the figure does not depend on where that directory lies.
        if (samplePath.empty())
            samplePath = fs::relative(cache->pathForRemoteURL_scope(thumbnail.url, thumbnail.scope).value_or(""),
                                      cache->cacheDirectory())
                             .string();
    }

    const bool pushAnswered = RunLoop::main().runUntil([&] { return requester->done.load(); }, kWait);
    // Two conditions must hold: the operation has finished on the client's side, and the server
    // has recorded a request for the log path.
    const bool launchLogSent = launchLog->waitUntilFinished(kWait) && !server.requestsForPath("/launch/log/LBC").empty();

    // The catalogue archives come with the catalogue itself; without them no ETag may stay.
    for (const auto& overview : firstRound) SPXClient::removeEtag(overview.eTagKey);

    // ---- Report ----
    const std::string network = "network " + std::to_string(statusAtLaunch) + " then " + std::to_string(statusOnCellular);
    if (writeContentCard(outDir / "content.png", server.baseURL(), firstRound, secondRound, thumbnails, network))
        report.screenshots.push_back("content.png");

    Dictionary etags;
    // An overview without an ETag keeps its entry with a null value, so the table lists the same
    // names in a good and a bad run.
    for (const auto& overview : firstRound) etags.emplace(overview.name, overview.eTag ? Value(*overview.eTag) : Value());
    report.figures = Dictionary{{"server", server.baseURL()},
                                {"requestsServed", static_cast<std::int64_t>(server.requests().size())},
                                {"firstStatuses", statusesText(firstRound)},
                                {"secondStatuses", statusesText(secondRound)},
                                {"etags", etags},
                                {"thumbnails", static_cast<std::int64_t>(thumbnails.size())},
                                {"thumbnailsCached", cached},
                                {"cachePathSample", samplePath},
                                {"launchLogSent", launchLogSent},
                                {"pushRegistered", pushAnswered && !requester->failed.load()},
                                {"reachabilityAtLaunch", statusAtLaunch},
                                {"reachabilityOnCellular", statusOnCellular},
                                {"userAgent", SPXClientOperation::userAgent()}};

    // ---- Verdict ----
    const auto all = [](const std::vector<Overview>& overviews, int status) {
        // Would be true for an empty list, but launchOverviews returns four entries, so a pass
        // here rests on real answers.
        for (const auto& overview : overviews)
            if (overview.status != status) return false;
        return true;
    };
    // The checks follow the order of the work, and the first that fails supplies the message.
    // Later steps build on earlier ones: without a first catalogue there are no thumbnails to
    // cache, so the earliest failure says most.
    if (!firstAnswered || !all(firstRound, 200)) report.message = "first overviews: " + statusesText(firstRound);
    else if (!secondAnswered || !all(secondRound, 304)) report.message = "second overviews: " + statusesText(secondRound);
    else if (!downloaded || thumbnails.empty() || cached != static_cast<int>(thumbnails.size()))
        report.message = "thumbnails cached: " + std::to_string(cached) + " of " + std::to_string(thumbnails.size());
    else if (!launchLogSent) report.message = "the launch log was not sent";
    else if (!pushAnswered || requester->failed.load()) report.message = "push registration did not finish";
    else if (statusAtLaunch != 1 || statusOnCellular != 0) report.message = "network watcher: " + network;
    return report.message.empty();
}

}  // namespace snapora::tour
