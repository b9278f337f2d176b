// A 20 MB stamp package of 400 PNG files, served by the project's content server in this process
// on 127.0.0.1: downloaded, unpacked and installed into the disk cache by the stamp package
// manager, beside the reference of the same run, libcurl's plain download of it into a file plus
// minizip's extraction of every entry into a folder. The ratio is the manager's time over the
// reference's; the goal is at most 1.5. The manager writes each installed file atomically and
// makes the package durable with one flush of the file system before it reports the set
// installed, which the reference does not: on a busy shared disk that flush dominates (a run with
// TMPDIR on tmpfs shows the rest).
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <unistd.h>
#include <unzip.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/net/ServerConfiguration.h"
#include "store/SPXManualStampDownloadManager.h"
#include "tools/content-server/ContentServer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kSection = 9001;
constexpr int kFiles = 400;
constexpr std::size_t kFileBytes = 20 * 1024 * 1024 / kFiles;
constexpr const char* kPath = "/res/stamp/9001/iphone_1.zip";

struct Fixture {
    fs::path home = fs::temp_directory_path() / ("snapora-packagebench-" + std::to_string(::getpid()));  // honours TMPDIR
    snapora::tools::ContentServer server;
    std::string url;
    bool ready = false;

    Fixture() {
        fs::create_directories(home);
        ::setenv("SNAPORA_HOME", home.c_str(), 1);
        ::setenv("SNAPORA_KEYCHAIN", (home / "keychain").c_str(), 1);
        platform::foundation::Sandbox::resetForTesting();
        if (!server.start()) return;
        platform::net::ServerConfiguration configuration;
        configuration.resourceBase = server.URLForPath("/res");
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        TQDiskCache::resetForTesting();
        // PNG-like files of incompressible bytes behind a PNG signature.
        const fs::path zip = home / "package.zip";
        platform::foundation::ZipArchive writer;
        if (!writer.CreateZipFile2(zip.string())) return;
        std::mt19937 random(7);
        for (int i = 0; i < kFiles; ++i) {
            platform::foundation::Data bytes(kFileBytes);
            for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
            const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
            std::copy(std::begin(signature), std::end(signature), bytes.begin());
            if (!writer.addDataToZip(bytes, "st" + std::to_string(i) + "_o.png")) return;
        }
        if (!writer.CloseZipFile2()) return;
        std::FILE* file = std::fopen(zip.c_str(), "rb");
        std::string body(fs::file_size(zip), '\0');
        if (!file || std::fread(body.data(), 1, body.size(), file) != body.size()) return;
        std::fclose(file);
        server.setContent(kPath, std::move(body), "application/zip");
        url = server.URLForPath(kPath);
        auto detail = std::make_shared<SPXCamStampSectionDetail>();
        detail->sectionId = kSection;
        detail->version = 1;
        SPXPostDecoList::sharedObject()->sectionDetailCache().setSectionDetailInfo(detail);
        ready = true;
    }
    ~Fixture() {
        server.stop();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

// One install by the manager, from the start to its status 2.
double managerInstallSeconds(SPXManualStampDownloadManager& manager) {
    std::mutex mutex;
    std::condition_variable done;
    int status = -1;
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        ZipChangeDownloadStatusNotification, nullptr, [&](const platform::foundation::Notification& note) {
            const int value = static_cast<int>(note.userInfo.at(kSPXStatusKey).integerValue());
            if (value == 1) return;
            std::lock_guard lock(mutex);
            status = value;
            done.notify_all();
        });
    SPXSectionStateManager::sharedObject()->sectionStateInfo(kSection)->downloadStatus = 0;
    const auto start = Clock::now();
    manager.startDownload_resId(platform::foundation::URL::URLWithString(fixture().url), kSection);
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(60), [&] { return status != -1; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 2 ? seconds : -1;
}

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

// The reference: libcurl into a file, then minizip's extraction of every entry.
double referenceSeconds() {
    const fs::path file = fixture().home / "reference.zip";
    const fs::path folder = fixture().home / "reference";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    const auto start = Clock::now();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, fixture().url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    const bool fetched = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    std::fclose(out);
    if (!fetched) return -1;
    fs::create_directories(folder);
    unzFile zip = unzOpen64(file.c_str());
    if (!zip) return -1;
    std::vector<char> buffer(64 * 1024);
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[256];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        if (unzOpenCurrentFile(zip) != UNZ_OK) break;
        std::FILE* entry = std::fopen((folder / name).c_str(), "wb");
        int read = 0;
        while ((read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), entry);
        std::fclose(entry);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PackageInstallAgainstCurlAndMinizip(benchmark::State& state) {
    if (!fixture().ready) {
        state.SkipWithError("the package or the content server could not be prepared");
        return;
    }
    auto manager = SPXManualStampDownloadManager::make();
    double managerTotal = 0, referenceTotal = 0;
    for (auto _ : state) {
        const double installed = managerInstallSeconds(*manager);
        const double reference = referenceSeconds();
        if (installed < 0 || reference < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        managerTotal += installed;
        referenceTotal += reference;
        state.SetIterationTime(installed);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["manager_ms"] = managerTotal / runs * 1000;
    state.counters["reference_ms"] = referenceTotal / runs * 1000;
    state.counters["ratio"] = referenceTotal > 0 ? managerTotal / referenceTotal : 0;
}
BENCHMARK(BM_PackageInstallAgainstCurlAndMinizip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
