#include "AppProcess.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "AppScript.h"
#include "AppTraceNames.h"
#include "WindowMode.h"
#include "app/AppDelegate.h"
#include "camera/SPXCameraViewController.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXPostTextHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "collage/SPXCollageController.h"
#include "crop/SPXImageCropViewController.h"
#include "decorations/SPXDecorationListSlots.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/brush/SPXStaticBrushController.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "editor/SPXBoardSelectionViewController.h"
#include "editor/SPXCollageImageEditViewController.h"
#include "editor/SPXImageEditViewController.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "filters/SPXStaticFilterController.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXPHAssetWriter.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "frames/SPXStaticFrameController.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXPhotoAlbumAlertView.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXWelcomeSkinViewController.h"
#include "notice/UIWebViewQBNoticeAddition.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SQLiteGuard.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/PngCodec.h"
#include "platform/system/Pasteboard.h"
#include "platform/system/RemoteNotifications.h"
#include "platform/system/URLHandlers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Display.h"
#include "platform/ui/LaunchTrace.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChange.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "stats/QuorBlockQueue.h"
#include "share/SPXSharePageViewController.h"
#include "share/SPXVomoClient.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXFontDownloadViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampStoreTableViewController.h"
#include "ui/SPXExpiredItemCell.h"

namespace snapora::app {

namespace {

using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::ui::Application;
using platform::ui::ApplicationState;
namespace LaunchTrace = platform::ui::LaunchTrace;

constexpr double kFrameTimeout = 10;  // seconds a "frame" or "screenshot" may wait for the screen
constexpr int kUntilFileLimit = 600;  // seconds an "until-file" may wait for its file

constexpr const char* kUsage =
    "usage: snapora [--headless] [--url URL [--source-app ID]] [--push-payload JSON] [--script FILE] "
    "[--trace FILE] | snapora tour --out DIR [--stage NAME]...";

struct Options {
    std::optional<std::string> url;
    std::optional<std::string> sourceApp;
    std::optional<Dictionary> pushPayload;
    std::optional<std::string> scriptPath;
    std::optional<std::string> tracePath;
};

int usageError(const std::string& why) {
    std::fprintf(stderr, "snapora: %s (%s)\n", why.c_str(), kUsage);
    return 2;
}

// Answers the reason when the arguments are not usable.
std::optional<std::string> parseOptions(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--headless") continue;
        std::optional<std::string>* slot = nullptr;
        if (arg == "--url") slot = &options.url;
        else if (arg == "--source-app") slot = &options.sourceApp;
        else if (arg == "--script") slot = &options.scriptPath;
        else if (arg == "--trace") slot = &options.tracePath;
        if (slot) {
            auto given = value();
            if (!given) return arg + " needs a value";
            *slot = *given;
            continue;
        }
        if (arg == "--push-payload") {
            auto given = value();
            if (!given) return arg + " needs a value";
            auto payload = platform::foundation::JSONSerialization::JSONObjectWithData(*given);
            if (!payload || !payload->isDictionary()) return "--push-payload needs a JSON object";
            options.pushPayload = *payload->asDictionary();
            continue;
        }
        return "unknown argument \"" + arg + "\"";
    }
    if (options.url && !platform::foundation::URL::URLWithString(*options.url)) return "\"" + *options.url + "\" is not a URL";
    if (options.sourceApp && !options.url) return "--source-app needs --url";
    return std::nullopt;
}

// ---- The running process (main thread) ----

struct Process {
    std::string scriptName;
    std::optional<AppScript> script;
    bool launched = false;
    bool quitting = false;
    std::optional<int> pendingQuit;  // a quit asked for before the launch ended
    std::vector<platform::foundation::ObserverToken> observers;
    int frameObserver = 0;
    std::shared_ptr<platform::dispatch::Timer> idleTimer;
};

Process& process() {
    static Process value;
    return value;
}

// In kIdleAfter seconds the screen stands still if no frame came after frame `number` and none
// is due (a layer written but not yet shown, an animation running on a shown layer), no screen
// change still runs and the app does not ignore interaction events (touches would not be taken
// yet: a road taps on the line's word, and a slide's end may be drawn before its completion
// gives the touches back) and no tap recogniser waits for a next tap (a single tap that waits
// for a double tap to fail has not acted yet, up to the double-click time after it): a process
// held up by a busy machine may reach this timer before the refresh that was due first. A tap
// or key already waiting in the window's queue is taken in first, so the line never speaks for
// a screen that input is about to change.
void armIdleTimer(std::uint64_t number) {
    process().idleTimer = platform::dispatch::Timer::scheduledTimer(kIdleAfter, false, [number] {
        Process& p = process();
        p.idleTimer.reset();
        snapora::window::takeWindowInput();
        const auto& display = platform::ui::Display::shared();
        if (display.frameCount() != number) return;
        if ((display.isRunning() && (platform::ui::Display::changeCount() != display.shownChangeCount() ||
                                     platform::ui::Display::hasShownAnimations())) ||
            platform::ui::ScreenChange::isRunning() || Application::sharedApplication().isIgnoringInteractionEvents() ||
            platform::ui::TapGestureRecognizer::isAnyWaitingForNextTap()) {
            armIdleTimer(number);
            return;
        }
        LaunchTrace::trace(kTraceIdle, "frame " + std::to_string(number) + " buttons " +
                                           std::to_string(snapora::window::windowButtonCount()));
    });
}

// How long a quit waits for photos on their way that do not move: no step of theirs begins or
// ends and none uses the processor (platform::dispatch::WorkMeter). A photo that moves is waited
// for however long it takes: a full-size shot's still and its passes on the software renderer of
// a busy machine take tens of seconds, in steps of many seconds each. Only a hang reaches this.
constexpr double kPhotoStallLimit = 30;

// Closes the application as the phone does and ends the process with status. A shutter pressed
// before the quit (its key may still wait in the window's queue) is taken in first; then the
// window goes off the screen at once, and the photos on their way are written or kept before
// the app leaves the foreground; touches are not taken meanwhile.
[[noreturn]] void quit(int status) {
    platform::foundation::log("quitting with status " + std::to_string(status));
    Application& application = Application::sharedApplication();
    snapora::window::takeWindowInput();
    snapora::window::hideWindow();
    // One turn of the main loop: what that input posted (a volume key's press is) runs now.
    platform::dispatch::RunLoop::main().runFor(0);
    if (SPXAssetWriter::pendingPhotoCount() > 0) {
        application.beginIgnoringInteractionEvents();
        if (!SPXAssetWriter::waitForPendingPhotos(kPhotoStallLimit)) {
            // What they were made from is kept where a refused save's photo waits, and the next
            // start puts it into the library.
            const auto stalled = SPXAssetWriter::keepStalledPhotos();
            std::string line = "snapora: " + std::to_string(stalled.kept + stalled.notKept) +
                               " photos on their way did not move for " +
                               std::to_string(static_cast<int>(kPhotoStallLimit)) + " s; " +
                               std::to_string(stalled.kept) + " kept in " + SPXPHAssetWriter::stagingFolder() +
                               " for the next start";
            if (stalled.notKept > 0)
                line += ", " + std::to_string(stalled.notKept) + " with nothing kept: ending without them";
            platform::foundation::log(line);
        }
        application.endIgnoringInteractionEvents();
    }
    if (application.applicationState() != ApplicationState::Background) application.simulateEnterBackground();
    application.simulateTerminate();
    platform::foundation::log("ends with status " + std::to_string(status));
    LaunchTrace::setTraceFile("");
    std::fflush(nullptr);
    std::_Exit(status);
}

void requestQuit(int status) {
    Process& p = process();
    if (p.quitting) return;
    if (!p.launched) {
        // A signal during the launch: the launch ends first.
        if (!p.pendingQuit) p.pendingQuit = status;
        return;
    }
    p.quitting = true;
    quit(status);
}

[[noreturn]] void scriptError(const ScriptCommand& command, const std::string& why) {
    std::fprintf(stderr, "snapora: %s line %d: %s\n", process().scriptName.c_str(), command.line, why.c_str());
    process().quitting = true;
    quit(2);
}

std::optional<std::string> imageTypeOf(const platform::foundation::Data& bytes) {
    auto startsWith = [&](std::initializer_list<unsigned char> magic) {
        if (bytes.size() < magic.size()) return false;
        std::size_t i = 0;
        for (unsigned char byte : magic)
            if (bytes[i++] != byte) return false;
        return true;
    };
    if (startsWith({0x89, 'P', 'N', 'G'})) return platform::system::kUTTypePNG;
    if (startsWith({0xFF, 0xD8, 0xFF})) return platform::system::kUTTypeJPEG;
    if (startsWith({'B', 'M'})) return platform::system::kUTTypeBMP;
    return std::nullopt;
}

void waitForScreen(const ScriptCommand& command) {
    if (!platform::ui::Display::shared().runUntilShown(kFrameTimeout))
        scriptError(command, "the screen did not show the changes within " + std::to_string(int(kFrameTimeout)) + " s");
}

void runCommand(const ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    Application& application = Application::sharedApplication();
    switch (command.kind) {
        case Kind::Frame:
            waitForScreen(command);
            break;
        case Kind::Screenshot: {
            waitForScreen(command);
            // A window at another zoom has the display compose at its size; the screenshot is the
            // screen at its own scale all the same.
            auto image = platform::ui::Display::shared().lastFrame().image;
            if (image && image->scale() != platform::ui::Screen::mainScreen()->scale())
                image = platform::ui::Display::composeScreen();
            auto png = image && image->CGImage() ? platform::graphics::PngCodec::encode(*image->CGImage()) : std::nullopt;
            std::ofstream out(command.words[0], std::ios::binary);
            if (png && out) out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
            if (!png || !out || !out.flush()) scriptError(command, command.words[0] + ": the screenshot could not be written");
            break;
        }
        case Kind::OpenURL: {
            const auto url = *platform::foundation::URL::URLWithString(command.words[0]);
            const std::string source = command.words.size() > 1 ? command.words[1] : std::string();
            if (application.applicationState() == ApplicationState::Background)
                application.simulateEnterForeground(url, source);
            else
                application.receiveURL(url, source);
            break;
        }
        case Kind::Pasteboard: {
            // A folder, FIFO or oversized file is refused without waiting on it.
            platform::foundation::Error error;
            const auto read = platform::foundation::FileManager::defaultManager().contentsOfRegularFileAtPath(
                command.words[1], platform::graphics::ImageSource::kMaxFileBytes, &error);
            if (!read) scriptError(command, command.words[1] + ": cannot be read: " + error.localizedDescription());
            const platform::foundation::Data& bytes = *read;
            const auto type = imageTypeOf(bytes);
            if (!type) scriptError(command, command.words[1] + ": not a PNG, JPEG or BMP image");
            auto board = command.words[0] == "general"
                             ? platform::system::Pasteboard::generalPasteboard()
                             : platform::system::Pasteboard::pasteboardWithName_create(command.words[0], true);
            board->setData_forPasteboardType(bytes, *type);
            break;
        }
        case Kind::Push:
            platform::system::RemoteNotifications::shared().open(command.payload);
            break;
        case Kind::Background:
            application.simulateEnterBackground();
            break;
        case Kind::Foreground:
            // Only an application in the background can come back.
            if (application.applicationState() == ApplicationState::Background) application.simulateEnterForeground();
            break;
        case Kind::Wait:
            platform::dispatch::RunLoop::main().runFor(command.seconds);
            break;
        case Kind::UntilFile: {
            // The file is looked for between short runs of the loop; the limit bounds a hang only.
            auto& files = platform::foundation::FileManager::defaultManager();
            const auto start = std::chrono::steady_clock::now();
            while (!files.fileExistsAtPath(command.words[0])) {
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kUntilFileLimit))
                    scriptError(command, command.words[0] + " did not appear within " + std::to_string(kUntilFileLimit) + " s");
                platform::dispatch::RunLoop::main().runFor(0.05);
            }
            break;
        }
        case Kind::Quit:
            requestQuit(0);
            break;
    }
}

void runScript() {
    Process& p = process();
    if (!p.script) return;
    for (const auto& command : p.script->commands) runCommand(command);
}

// The life-cycle events and the first frame go into the trace; the launch's end starts the
// script (or a quit asked for during the launch).
void observeApplication() {
    Process& p = process();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const std::pair<const char*, const char*> events[] = {
        {platform::ui::kUIApplicationDidFinishLaunchingNotification, kTraceDidFinishLaunching},
        {platform::ui::kUIApplicationDidBecomeActiveNotification, kTraceDidBecomeActive},
        {platform::ui::kUIApplicationWillResignActiveNotification, kTraceWillResignActive},
        {platform::ui::kUIApplicationDidEnterBackgroundNotification, kTraceDidEnterBackground},
        {platform::ui::kUIApplicationWillEnterForegroundNotification, kTraceWillEnterForeground},
        {platform::ui::kUIApplicationWillTerminateNotification, kTraceWillTerminate},
    };
    for (const auto& [notification, name] : events) {
        const std::string traced = name;
        p.observers.push_back(center.addObserver(notification, nullptr,
                                                 [traced](const platform::foundation::Notification&) {
                                                     LaunchTrace::trace(traced);
                                                 }));
    }
    p.observers.push_back(center.addObserver(
        platform::ui::kUIApplicationDidFinishLaunchingNotification, nullptr, [](const platform::foundation::Notification&) {
            // The launch goes on to the URL hand-over and the activation; the script starts after.
            platform::dispatch::RunLoop::main().post([] {
                Process& p = process();
                p.launched = true;
                if (p.pendingQuit) requestQuit(*p.pendingQuit);
                runScript();
            });
        }));
    auto& display = platform::ui::Display::shared();
    p.frameObserver = display.addFrameObserver([](const platform::ui::DisplayFrame&) {
        Process& p = process();
        if (p.frameObserver == 0) return;
        LaunchTrace::trace(kTraceFirstFrame);
        const int token = p.frameObserver;
        p.frameObserver = 0;
        // Not from inside the observer call: the display is walking its observers.
        platform::dispatch::RunLoop::main().post([token] { platform::ui::Display::shared().removeFrameObserver(token); });
    });
    // Each frame restarts the idle timer; when it fires with no frame since, the screen stands still.
    if (!LaunchTrace::isTracing()) return;
    display.addFrameObserver([](const platform::ui::DisplayFrame& frame) {
        Process& p = process();
        if (p.idleTimer) p.idleTimer->invalidate();
        armIdleTimer(frame.number);
    });
    // A press or release taken in restarts it too, so a tap that changes nothing on screen still
    // ends in a line that counts it.
    snapora::window::setWindowButtonHandler([] {
        Process& p = process();
        if (p.idleTimer) p.idleTimer->invalidate();
        armIdleTimer(platform::ui::Display::shared().frameCount());
    });
}

// How long the main thread may take to answer a termination signal before the process ends
// without it: one that does not run the quit it was handed by then is blocked. Ending without
// the quit loses the states it saves, and a busy machine can hold a sound main loop back for a
// second or more (one long draw on the software renderer), so the limit only bounds a hang:
// the stores' waits, the one thing known to hold the main thread, end at once (below).
constexpr auto kQuitTakenLimit = std::chrono::seconds(5);

// A thread of its own waits for SIGINT and SIGTERM (blocked everywhere else) and asks the main
// loop to quit: nothing runs inside a signal handler. The stores' waits end first
// (sqliteguard::endWaits: a background read waiting on a store's lock, or running a long
// statement, gives the lock up within milliseconds), so the main thread, which may be waiting
// for that lock, takes the quit at once; one that still has not taken it within
// kQuitTakenLimit is stuck, and the process ends without it (states unsaved, one log line).
void startSignalThread() {
    static std::atomic<bool> quitTaken{false};
    std::thread([] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            // Said first: a quit that never ends, or ends the process some other way, still shows
            // what asked for it (the log's lines carry their time).
            platform::foundation::log(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                      " received; quitting");
            platform::foundation::sqliteguard::endWaits();
            platform::dispatch::RunLoop::main().post([] {
                quitTaken = true;
                requestQuit(0);
            });
            const auto deadline = std::chrono::steady_clock::now() + kQuitTakenLimit;
            while (!quitTaken && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!quitTaken) {
                platform::foundation::log("snapora: the main thread did not take the termination within " +
                                          std::to_string(kQuitTakenLimit.count()) + " s; ending without it");
                LaunchTrace::setTraceFile("");
                std::fflush(nullptr);
                std::_Exit(0);
            }
        }
    }).detach();
}

}  // namespace

void blockTerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int runApplication(int argc, char** argv, const std::vector<std::string>& args) {
    Options options;
    if (auto error = parseOptions(args, options)) return usageError(*error);
    // The fonts' one-time work overlaps the launch's settings and files until the first screen.
    platform::graphics::Font::prepareSystemFontsInBackground();
    // The temporaries that a killed run's writers left go first: only inside the app's own
    // folders (Library and tmp, walked without entering a link), and among the person's files in
    // Documents only the log queue's own, beside its one file. The person's Documents and
    // Pictures are never searched by name; the photo library's staging folder is cleared by the
    // library itself.
    const auto& sandbox = platform::foundation::Sandbox::current();
    const auto& files = platform::foundation::FileManager::defaultManager();
    if (const std::size_t removed =
            files.removeAbandonedAtomicWriteFiles(sandbox.home() + "/Library") +
            files.removeAbandonedAtomicWriteFiles(sandbox.tmp()) +
            files.removeAbandonedTemporariesOf(sandbox.documents() + "/" + QuorBlockQueue::kDataFileName)) {
        platform::foundation::log("snapora: removed " + std::to_string(removed) +
                                  " temporary files that an interrupted earlier run left");
    }
    Process& p = process();
    if (options.scriptPath) {
        std::string error;
        p.script = AppScript::parseFile(*options.scriptPath, error);
        p.scriptName = *options.scriptPath;
        if (!p.script) {
            std::fprintf(stderr, "snapora: %s\n", error.c_str());
            return 2;
        }
    }
    if (options.tracePath && !LaunchTrace::setTraceFile(*options.tracePath))
        return usageError("the trace file " + *options.tracePath + " cannot be written");

    Dictionary launchOptions;
    if (options.url) launchOptions.emplace(platform::ui::kUIApplicationLaunchOptionsURLKey, *options.url);
    if (options.sourceApp) launchOptions.emplace(platform::ui::kUIApplicationLaunchOptionsSourceApplicationKey, *options.sourceApp);
    if (options.pushPayload)
        launchOptions.emplace(platform::ui::kUIApplicationLaunchOptionsRemoteNotificationKey, Value(*options.pushPayload));

    // A peer that closes a connection must not end the application: writes then fail instead.
    ::signal(SIGPIPE, SIG_IGN);
    // Other apps standing behind URL schemes as web endpoints (SNAPORA_URL_HANDLERS).
    platform::system::URLHandlers::installFromEnvironment();
    AppDelegate::registerClass();
    // The messenger session exists from the start, so that it hears a login the launch completes.
    SPXVomoClient::sharedVomoClient();
    SPXGalleryController::registerClasses();
    SPXDecorationListSlots::fillStartupSlots();
    UIWebViewQBNoticeAddition::install();
    observeApplication();
    startSignalThread();
    return platform::ui::ApplicationMain(argc, argv, kAppDelegateClassName, launchOptions);
}

}  // namespace snapora::app
