// Images by URL: building 500 TQURLImage objects whose thumbnails are already in the disk cache
// (the list a stamp picker shows at once), against reading and decoding the same files directly;
// and fetching 200 small files from the project's content server (started in this process on
// 127.0.0.1) through the decoration preloader into the disk cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchFolder.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "net/TQURLImage.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/net/Reachability.h"
#include "platform/net/ServerConfiguration.h"
#include "tools/content-server/ContentServer.h"

using platform::foundation::Data;
using platform::foundation::URL;
using platform::graphics::Image;

namespace {

constexpr int kThumbnails = 500;
constexpr int kFiles = 200;
// The reserved .invalid domain does not resolve, so a thumbnail missing from the cache cannot be
// fetched from a real host instead.
constexpr const char* kBase = "http://cdn.bench.invalid/res";
constexpr const char* kStampScope = "TQURLImage/Stamp";

void prepareSandbox() {
    // A fresh sandbox for the process, so nothing of the user's is read or written.
    static snapora::bench::BenchFolder benchHome("snapora-netbench");
    // A function-local static runs its initialiser once, so later calls change nothing. The home
    // is exported before the sandbox is reset, and the disk cache is reset last, once the home and
    // resource base are both set.
    static bool done = [] {
        const auto& home = benchHome.path;
        ::setenv("SNAPORA_HOME", home.c_str(), 1);
        ::setenv("SNAPORA_KEYCHAIN", (home / "keychain").c_str(), 1);
        platform::foundation::Sandbox::resetForTesting();
        platform::net::ServerConfiguration configuration;
        configuration.resourceBase = kBase;
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        TQDiskCache::resetForTesting();
        return true;
    }();
    (void)done;
}

URL thumbnailURL(int index) { return *URL::URLWithString(std::string(kBase) + "/stamp/" + std::to_string(index) + "/s_i.png"); }

// 500 stamp-sized PNG thumbnails in the stamp scope, written once.
const std::vector<std::string>& cachedThumbnails() {
    // Filled on the first call and shared by both thumbnail benchmarks, so either can run alone or
    // first and both work on the same files.
    static const std::vector<std::string> paths = [] {
        prepareSandbox();
        auto cache = TQDiskCache::sharedDiskCache();
        cache->addScope(std::string(kStampScope));
        std::vector<std::string> made;
        for (int i = 0; i < kThumbnails; ++i) {
            // The product wraps at 32 bits, the mask keeps its low 24 and the top byte stays 0xFF:
            // i = 0 gives 0xFF000000, i = 1 gives 0xFF3779B1. The multiplier is odd, so no two of
            // the 500 indexes share a colour.
            auto bitmap = platform::graphics::Bitmap::createFilled(120, 120, 0xFF000000u | (i * 2654435761u & 0xFFFFFFu));
            const auto png = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap));
            cache->setData_forRemoteURL_scope(*png, thumbnailURL(i), std::string(kStampScope));
            made.push_back(*cache->pathForRemoteURL_scope(thumbnailURL(i), std::string(kStampScope)));
        }
        return made;
    }();
    return paths;
}

void BM_CachedThumbnailsThroughURLImage(benchmark::State& state) {
    // Called only for its effect: the files are written here, before the timed loop.
    cachedThumbnails();
    for (auto _ : state) {
        // Declared inside the loop, so all 500 images are alive together and releasing them counts
        // towards the iteration's time.
        std::vector<std::shared_ptr<TQURLImage>> images;
        images.reserve(kThumbnails);
        for (int i = 0; i < kThumbnails; ++i) {
            images.push_back(TQURLImage::imageWithURL_scope(thumbnailURL(i), std::string(kStampScope)));
            if (!images.back()->image()) state.SkipWithError("a cached thumbnail did not load");
        }
        benchmark::DoNotOptimize(images.data());
    }
    // The library divides this total by CPU time, as UseRealTime is not set: 10 iterations taking
    // 2 s give 5000 / 2 = 2500 images a second.
    state.counters["images_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kThumbnails,
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CachedThumbnailsThroughURLImage)->Unit(benchmark::kMillisecond);

// Reference: the same files read and decoded directly, without the URL-image layer.
void BM_CachedThumbnailsDirectDecode(benchmark::State& state) {
    const auto& paths = cachedThumbnails();
    for (auto _ : state) {
        std::vector<std::shared_ptr<Image>> images;
        images.reserve(paths.size());
        for (const auto& path : paths) {
            auto bytes = platform::foundation::FileManager::defaultManager().contentsAtPath(path);
            images.push_back(bytes ? Image::imageWithData(*bytes, 2) : nullptr);
        }
        benchmark::DoNotOptimize(images.data());
    }
    state.counters["images_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kThumbnails,
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CachedThumbnailsDirectDecode)->Unit(benchmark::kMillisecond);

void BM_PreloadSmallFilesFromContentServer(benchmark::State& state) {
    prepareSandbox();
    snapora::tools::ContentServer server;
    if (!server.start()) {
        state.SkipWithError("the content server could not start");
        return;
    }
    std::vector<URL> urls;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = "/res/frame/" + std::to_string(i) + "/f_i.png";
        // The body is one letter repeated 2048 times, not real PNG data (file 27 is all 'b'),
        // since this benchmark never asks for a decoded image.
        server.setContent(path, std::string(2048, static_cast<char>('a' + i % 26)), "image/png");
        urls.push_back(*URL::URLWithString(server.URLForPath(path)));
    }
    // Set before reachability starts, so the run does not depend on the machine's own network
    // state.
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    SPXReachability::sharedSPXReachability()->startReachability();
    auto cache = TQDiskCache::sharedDiskCache();
    cache->addScope(std::string("TQURLImage/Frame"));
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();

    for (auto _ : state) {
        // The untimed reset makes each iteration start without the previous one's files, and sets
        // the count to zero because the check below expects exactly one iteration's 200 downloads.
        state.PauseTiming();
        cache->emptyScope(std::string("TQURLImage/Frame"));
        preloader->setDownloadCompeteCount(0);
        state.ResumeTiming();
        for (const auto& url : urls)
            preloader->requestImage_withScope_queueType_doFileCheck(url, "TQURLImage/Frame", SPXPreloadQueueTypeLow,
                                                                    false);
        preloader->waitUntilExecutionEndForQueue(SPXPreloadQueueTypeLow);
        // The 60 seconds start only after the queue wait returns, so they limit the polling for
        // outstanding downloads and not that wait. A steady clock is unaffected by changes to the
        // system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (preloader->outstandingDownloadsForTesting(SPXPreloadQueueTypeLow) > 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Running past the deadline is not reported by itself; it shows up here as a count other
        // than 200.
        if (preloader->downloadCompeteCount() != static_cast<unsigned>(kFiles))
            state.SkipWithError("not every file arrived");
    }
    state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                                                       benchmark::Counter::kIsRate);
    // The shared preloader is reset while the server it downloaded from is still running.
    SPXRemoteDecoPreLoader::resetForTesting();
    server.stop();
}
// The benchmark thread mostly sleeps or waits during the transfers, so its CPU time would
// understate the cost; wall-clock time also becomes the divisor of files_per_s.
BENCHMARK(BM_PreloadSmallFilesFromContentServer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Defines main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
