#include "Tour.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "StageLogWatch.h"
#include "platform/foundation/JSONSerialization.h"

namespace snapora::tour {

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

std::vector<Stage> allStages() {
    return {
        {"sandbox", stageSandbox},
        {"photo-save", stagePhotoSave},
        {"layers", stageLayers},
        {"content", stageContent},
        {"gpu", stageGpu},
        {"gpu-periphery", stageGpuPeriphery},
        {"stats", stageStats},
        {"views", stageViews},
        {"skin-kit", stageSkinKit},
        {"notices", stageNotices},
        {"notices-forced-update", stageNoticesForcedUpdate, /*optIn=*/true},
        {"launch", stageLaunch},
        {"web", stageWeb},
        {"window", stageWindow},
        {"filters", stageFilters},
        {"stills", stageStills},
        {"camera", stageCamera},
        {"settings", stageSettings},
        {"editor", stageEditor},
        {"home", stageHome},
        {"gallery", stageGallery},
        {"legacy-picker", stageLegacyPicker},
        {"stickers", stageStickers},
        {"filter-selection", stageFilterSelection},
        {"decorations", stageDecorations},
        {"frames", stageFrames},
        {"frame-list", stageFrameList},
        {"store", stageStore},
        {"crop", stageCrop},
        {"collage", stageCollage},
        {"text", stageText},
        {"brushes", stageBrushes},
        {"beauty-engine", stageBeautyEngine},
        {"beauty", stageBeauty},
        {"share", stageShare},
    };
}

int runTour(const std::filesystem::path& outFolder, const std::vector<std::string>& only) {
    // A relative folder names one in the caller's working folder: it is made absolute once, here,
    // so that the home, the child runs and every file a stage writes land in that same folder.
    std::error_code error;
    const std::filesystem::path outDir = std::filesystem::absolute(outFolder, error).lexically_normal();
    if (error) {
        std::fprintf(stderr, "tour: the output folder %s cannot be resolved: %s\n", outFolder.c_str(), error.message().c_str());
        return 1;
    }
    // A name that is no stage would run nothing and pass: it is refused before anything is written.
    const auto every = allStages();
    for (const auto& name : only) {
        if (std::none_of(every.begin(), every.end(), [&](const Stage& stage) { return stage.name == name; })) {
            std::fprintf(stderr, "tour: there is no stage named \"%s\" (snapora tour --list names them)\n", name.c_str());
            return 2;
        }
    }
    std::filesystem::create_directories(outDir);
    // The tour's app data lives in the output folder unless the caller chose a home.
    if (!std::getenv("SNAPORA_HOME")) setenv("SNAPORA_HOME", (outDir / "home").c_str(), 1);
    if (!std::getenv("SNAPORA_KEYCHAIN")) setenv("SNAPORA_KEYCHAIN", (outDir / "keychain.plist").c_str(), 1);
    // The tour runs on a manual clock: its movies play their sound into SDL's silent driver
    // unless the caller chose one.
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    Array stages;
    bool allOk = true;
    for (const auto& stage : every) {
        if (only.empty() ? stage.optIn : std::find(only.begin(), only.end(), stage.name) == only.end()) continue;
        StageReport report;
        bool ok = false;
        auto started = std::chrono::steady_clock::now();
        {
            // Artwork that a screen asks for by name and the bundle lacks fails the stage: the
            // screen would show nothing where the image belongs.
            StageLogWatch watch({"SPXSkinManager: no image named "});
            try {
                ok = stage.run(outDir, report);
            } catch (const std::exception& e) {
                report.message = std::string("exception: ") + e.what();
            }
            if (!watch.failures().empty()) {
                ok = false;
                if (!report.message.empty()) report.message += "; ";
                report.message += watch.message("artwork asked for by name is missing");
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        allOk = allOk && ok;
        std::printf("tour: %-12s %s (%.2f s)%s%s\n", stage.name.c_str(), ok ? "ok" : "FAILED", seconds,
                    report.message.empty() ? "" : ": ", report.message.c_str());

        Array screenshots(report.screenshots.begin(), report.screenshots.end());
        Array files(report.files.begin(), report.files.end());
        Dictionary entry{{"name", stage.name},          {"succeeded", ok},
                         {"seconds", seconds},          {"screenshots", std::move(screenshots)},
                         {"files", std::move(files)},   {"figures", std::move(report.figures)}};
        if (!report.message.empty()) entry.emplace("message", report.message);
        stages.emplace_back(std::move(entry));
    }

    Dictionary summary{{"succeeded", allOk}, {"stages", std::move(stages)}};
    std::ofstream(outDir / "summary.json")
        << platform::foundation::JSONSerialization::stringWithValue(Value(std::move(summary)), true).value_or("{}")
        << "\n";
    return allOk ? 0 : 1;
}

}  // namespace snapora::tour
