// The scripted tour: its stages, what each reports, and the run that writes their screenshots,
// files and figures into an output folder with summary.json.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::ui {
class View;
class Window;
}  // namespace platform::ui

namespace snapora::tour {

// What one stage of the scripted tour reports: the files it wrote (relative to the output
// folder) and its figures, which go into summary.json.
struct StageReport {
    std::vector<std::string> screenshots;
    std::vector<std::string> files;
    platform::foundation::Dictionary figures;
    std::string message;  // why the stage failed, when it did
};

struct Stage {
    std::string name;
    // Answers whether the stage succeeded. It may throw; the tour then counts it as failed.
    std::function<bool(const std::filesystem::path& outDir, StageReport& report)> run;
    // An opt-in stage runs only when named with --stage; the default run leaves it out.
    bool optIn = false;
};

// Every stage, in the order the tour runs them.
std::vector<Stage> allStages();

// Runs the stages (all, or only those named) and writes outDir/summary.json. A relative outDir is
// taken in the working folder and made absolute before any stage runs; nothing else the tour reads
// depends on the working folder (resources come from the bundle, helpers from /proc/self/exe).
// Answers the process exit status: 0 when every stage succeeded, 2 (with one line on standard
// error, nothing run) when a name in `only` is no stage's.
int runTour(const std::filesystem::path& outDir, const std::vector<std::string>& only);

// The stages, one function per file.
bool stageSandbox(const std::filesystem::path& outDir, StageReport& report);
bool stagePhotoSave(const std::filesystem::path& outDir, StageReport& report);
bool stageLayers(const std::filesystem::path& outDir, StageReport& report);
bool stageContent(const std::filesystem::path& outDir, StageReport& report);
bool stageFrames(const std::filesystem::path& outDir, StageReport& report);
bool stageFrameList(const std::filesystem::path& outDir, StageReport& report);
bool stageGpu(const std::filesystem::path& outDir, StageReport& report);
bool stageGpuPeriphery(const std::filesystem::path& outDir, StageReport& report);
bool stageStats(const std::filesystem::path& outDir, StageReport& report);
bool stageViews(const std::filesystem::path& outDir, StageReport& report);
bool stageSkinKit(const std::filesystem::path& outDir, StageReport& report);
bool stageNotices(const std::filesystem::path& outDir, StageReport& report);
bool stageNoticesForcedUpdate(const std::filesystem::path& outDir, StageReport& report);
bool stageLaunch(const std::filesystem::path& outDir, StageReport& report);
bool stageWeb(const std::filesystem::path& outDir, StageReport& report);
bool stageWindow(const std::filesystem::path& outDir, StageReport& report);
bool stageFilters(const std::filesystem::path& outDir, StageReport& report);
bool stageStills(const std::filesystem::path& outDir, StageReport& report);
bool stageCamera(const std::filesystem::path& outDir, StageReport& report);
bool stageSettings(const std::filesystem::path& outDir, StageReport& report);
bool stageStore(const std::filesystem::path& outDir, StageReport& report);
bool stageEditor(const std::filesystem::path& outDir, StageReport& report);
bool stageHome(const std::filesystem::path& outDir, StageReport& report);
bool stageGallery(const std::filesystem::path& outDir, StageReport& report);
bool stageLegacyPicker(const std::filesystem::path& outDir, StageReport& report);
bool stageStickers(const std::filesystem::path& outDir, StageReport& report);
bool stageFilterSelection(const std::filesystem::path& outDir, StageReport& report);
bool stageDecorations(const std::filesystem::path& outDir, StageReport& report);
bool stageCrop(const std::filesystem::path& outDir, StageReport& report);
bool stageCollage(const std::filesystem::path& outDir, StageReport& report);
bool stageText(const std::filesystem::path& outDir, StageReport& report);
bool stageBrushes(const std::filesystem::path& outDir, StageReport& report);
bool stageBeautyEngine(const std::filesystem::path& outDir, StageReport& report);
bool stageShare(const std::filesystem::path& outDir, StageReport& report);
bool stageBeauty(const std::filesystem::path& outDir, StageReport& report);

// The first screen of stage "views" (a list of styles under a bar with an "About" button), shown
// in a key window. aboutTaps counts the taps on that button; keepAlive holds its controllers.
struct ViewsScreen {
    std::shared_ptr<platform::ui::Window> window;
    std::function<std::shared_ptr<platform::ui::View>()> aboutButton;
    std::shared_ptr<int> aboutTaps;
    std::shared_ptr<void> keepAlive;
};
ViewsScreen showViewsScreen();

}  // namespace snapora::tour
