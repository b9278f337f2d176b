/*
 * Drives the snapora app as its user would: it runs the app as a child process on an X server of
 * the road's own, sends it pointer and key input, and judges it by its window's pixels, its trace
 * file and its logs. The constructor brings up the X server and, if asked, the local servers;
 * launch or launchToWindow then starts the app with an environment that points at them. Actions
 * first record the state of the trace through beforeAction, and waitForIdle compares later trace
 * lines with that record, so a wait belongs right after its action. A setup failure stays in
 * error_ and makes later launches answer false. The destructor keeps evidence of a failed test,
 * ends the app and writes the time log.
 */
#include "roads/driver/Road.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "platform/host/driver/XvfbServer.h"
#include "support/FileLines.h"
#include "support/TestSupport.h"
#include "tools/child-process/ChildProcess.h"
#include "tools/content-server/ContentServer.h"
#include "tools/log-collector/LogCollector.h"

namespace fs = std::filesystem;

namespace snapora::roads {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLaunchLimit = Road::kHangLimit;  // seconds from the start to the window's first frame
constexpr double kQuitLimit = Road::kHangLimit;      // seconds from SIGTERM to the end
constexpr double kPollSeconds = 0.03;   // between two looks at the window or the trace
constexpr double kNoFrameQuiet = 1.0;   // an action that made no frame for this long changed nothing
constexpr double kFrameSeconds = 1.0 / 60;

// Measured on the steady clock, so a change of the machine's wall clock neither shortens nor
// stretches a wait.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Polls done() until it answers true or the time is up.
bool until(double timeout, const std::function<bool()>& done) {
    const auto start = Clock::now();
    while (secondsSince(start) < timeout) {
        if (done()) return true;
        pause(kPollSeconds);
    }
    // One last look after the time is up: a condition that came true during the final pause still
    // counts, and a timeout of 0 still checks once.
    return done();
}

// Splits at newlines and drops them. A newline at the end adds no empty last line, and an empty
// text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The string value of "key" in one trace line ({"name": ..., "ms": ..., "outcome": ...}).
std::string traceField(const std::string& line, const std::string& key) {
    // The marker holds both quotes of the key and its colon, so only a whole key matches.
    const std::string marker = "\"" + key + "\":";
    auto at = line.find(marker);
    if (at == std::string::npos) return {};
    // The value starts at the next quote after the colon, with or without a space between. That
    // holds for string values only: asked for "ms" in {"ms": 3, "outcome": "x"}, this would answer
    // the word outcome. Escaped quotes are not handled; the value ends at the first quote.
    at = line.find('"', at + marker.size());
    if (at == std::string::npos) return {};
    const auto end = line.find('"', at + 1);
    return end == std::string::npos ? std::string() : line.substr(at + 1, end - at - 1);
}

// Seconds on the steady clock.
double clockSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// The file named by SNAPORA_ROAD_TIMES, or none.
const char* timesFile() {
    const char* file = std::getenv("SNAPORA_ROAD_TIMES");
    // A variable set to an empty string counts as not set.
    return file && *file ? file : nullptr;
}

// The processor seconds a process used so far, those of its children it waited for included
// (the app's web processes); 0 when it is gone.
double processorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (pid <= 0 || !std::getline(stat, line)) return 0;
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last closing one. Two characters further on is the state, field
    // 3.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state (3) ... utime (14), stime (15), cutime (16), cstime (17).
    for (int number = 3; number <= 17 && fields >> field; ++number)
        if (number >= 14) ticks += std::strtod(field.c_str(), nullptr);
    // The kernel counts these fields in clock ticks: at 100 ticks a second, a sum of 250 is 2.5
    // seconds.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double ownProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User and system time together, whole seconds plus microseconds. RUSAGE_SELF leaves child
    // processes out, so the app's time is not in this figure.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The name becomes part of file names, so the slashes gtest puts into the names of parameterised
// tests are replaced: left in, they would read as folders. Outside a running test the name is
// "road".
std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "road";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

}  // namespace

// Notes how long what it names took in the road's time log when it goes, unless it runs inside
// another such note (a wait inside a wait).
class TimedStep {
public:
    // The road's timing_ counts the open steps. When waitForChange calls waitForStill it goes 1,
    // 2, 1, 0, and only the step that brings it back to 0, the outer one, is noted.
    TimedStep(Road& road, std::string what) : road_(road), what_(std::move(what)), start_(clockSeconds()) { ++road_.timing_; }
    ~TimedStep() {
        if (--road_.timing_ == 0) road_.noteTime(std::move(what_), start_);
    }
    // A copy would lower timing_ a second time when it goes and upset the nesting count.
    TimedStep(const TimedStep&) = delete;
    TimedStep& operator=(const TimedStep&) = delete;

private:
    Road& road_;
    std::string what_;
    double start_;
};

// ---- Picture ----

double Picture::difference(const Picture& other) const {
    // 255 is the largest mean difference there can be, so pictures of unlike size, or without
    // pixels, fail any tolerance below it. Two empty pictures therefore count as different, not as
    // equal.
    if (width != other.width || height != other.height || pixels.empty()) return 255;
    double sum = 0;
    // The mean absolute difference over the three colour channels; the top byte is left out. Two
    // pixels of which one differs by 30 in one channel give 30 / (3 * 2) = 5.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(int((pixels[i] >> shift) & 0xFF) - int((other.pixels[i] >> shift) & 0xFF));
    return sum / (3.0 * pixels.size());
}

// The means come in the order red, green, blue, as the shift goes 16, 8, 0. An empty picture gives
// three zeros, the divisor being at least 1.
std::vector<double> Picture::meanColour() const {
    std::vector<double> mean(3, 0);
    for (std::uint32_t pixel : pixels)
        for (int c = 0; c < 3; ++c) mean[c] += (pixel >> (16 - 8 * c)) & 0xFF;
    for (double& value : mean) value /= std::max<std::size_t>(1, pixels.size());
    return mean;
}

// Takes the source pixel under the centre of each target pixel, without averaging. From width 4 to
// width 2, x = 0 reads column int(0.5 * 4 / 2) = 1 and x = 1 reads column 3. The min keeps the
// result inside the source. An empty source gives a picture of the asked size with no pixels.
Picture Picture::scaled(int toWidth, int toHeight) const {
    Picture result{toWidth, toHeight, {}};
    if (empty() || toWidth <= 0 || toHeight <= 0) return result;
    result.pixels.resize(static_cast<std::size_t>(toWidth) * toHeight);
    for (int y = 0; y < toHeight; ++y)
        for (int x = 0; x < toWidth; ++x)
            result.pixels[static_cast<std::size_t>(y) * toWidth + x] =
                at(std::min(width - 1, int((x + 0.5) * width / toWidth)), std::min(height - 1, int((y + 0.5) * height / toHeight)));
    return result;
}

bool Picture::savePNG(const fs::path& path) const {
    if (empty()) return false;
    std::vector<std::uint8_t> bytes(platform::graphics::Bitmap::strideForWidth(width, platform::graphics::Bitmap::Format::ARGB32) * height);
    // A row's length in bytes comes from the bitmap's own rule and may exceed width * 4, so rows
    // are addressed by the stride.
    const std::size_t stride = bytes.size() / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pictures read from a file carry a zero top byte; without full alpha here the PNG
            // would come out transparent.
            const std::uint32_t argb = 0xFF000000u | at(x, y);
            std::memcpy(&bytes[y * stride + x * 4], &argb, 4);
        }
    auto bitmap = platform::graphics::Bitmap::create(width, height, platform::graphics::Bitmap::Format::ARGB32, std::move(bytes));
    auto png = bitmap ? platform::graphics::PngCodec::encode(*bitmap) : std::nullopt;
    if (!png) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Flushed before answering, so that a write that fails late, on a full disk for example, is
    // reported as false.
    return bool(out.flush());
}

// The decoder is chosen by the file's first bytes and not by its extension. Content that is
// neither PNG nor JPEG gives no picture.
std::optional<Picture> Picture::loadImageFile(const fs::path& path) {
    const std::string bytes = snapora::testing::readFile(path);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The stored pixels, as written: no orientation applied.
    auto bitmap = platform::graphics::PngCodec::looksLikePng(data, bytes.size()) ? platform::graphics::PngCodec::decode(data, bytes.size())
                  : platform::graphics::JpegCodec::looksLikeJpeg(data, bytes.size()) ? platform::graphics::JpegCodec::decode(data, bytes.size())
                                                                                      : nullptr;
    // The loop below reads each row as 32-bit words, which is right for this pixel format only.
    if (!bitmap || bitmap->format() != platform::graphics::Bitmap::Format::ARGB32) return std::nullopt;
    Picture picture{bitmap->width(), bitmap->height(), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bitmap->data() + y * bitmap->bytesPerRow());
        // The alpha byte is dropped, so a picture from a file and one from the screen compare by
        // colour alone.
        for (int x = 0; x < picture.width; ++x) picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = row[x] & 0xFFFFFFu;
    }
    return picture;
}

// ---- Road ----

Road::Road() : Road(Options{}) {}

Road::Road(Options options) : options_(std::move(options)), directory_(snapora::testing::makeTempDir("road")) {
    // Set before the first TimedStep, since noteTime subtracts it from every start.
    began_ = clockSeconds();
    TimedStep timed(*this, "Xvfb and servers");
    x_ = std::make_unique<platform::host::XvfbServer>();
    if (!x_->error().empty()) {
        // A constructor has no result to return, so the failure is kept here and launch and
        // launchToWindow refuse to start.
        error_ = "Xvfb: " + x_->error();
        return;
    }
    if (options_.servers && !startServers()) return;
}

Road::~Road() {
    // Comes first, while the app may still run: the screenshot needs its window, and the logs and
    // crash reports lie in the road's own folder.
    if (::testing::Test::HasFailure()) saveFailureArtifacts();
    if (app_ && app_->isRunning()) {
        // This step must close before app_ is reset, as noteTime asks app_ for its process id.
        TimedStep timed(*this, "the end: quit");
        app_->sendSignal(SIGTERM);
        // An app that does not answer SIGTERM within the limit is killed, so it does not outlive
        // its road.
        if (!app_->wait(kQuitLimit)) app_->sendSignal(SIGKILL);
    }
    app_.reset();
    // Comes last, so that the quit step above is in the log too.
    writeTimes();
}

void Road::noteTime(std::string what, double start) {
    if (!timesFile()) return;
    const double end = clockSeconds();
    // Times are kept relative to the road's beginning. The app's processor time is a running total
    // up to now, not the share of this step; with no app started it is 0.
    times_.push_back({std::move(what), start - began_, end - start, app_ ? processorSeconds(app_->pid()) : 0});
}

void Road::writeTimes() {
    const char* file = timesFile();
    if (!file) return;
    // Opened for appending, as each road adds its lines to the same file. The test's name in the
    // first column tells them apart.
    std::ofstream out(file, std::ios::app);
    const std::string name = currentTestName();
    // test, seconds since the road began, seconds taken, the app's processor seconds by then, what.
    for (const auto& entry : times_)
        out << name << '\t' << entry.at << '\t' << entry.seconds << '\t' << entry.appCPU << '\t' << entry.what << '\n';
    out << name << '\t' << clockSeconds() - began_ << "\t0\t0\tthe road's own processor seconds " << ownProcessorSeconds() << '\n';
}

// Starts the three servers in turn and stops at the first failure, leaving its reason in error_.
// The certificate's path is kept in a member because startApp hands it to the app later.
bool Road::startServers() {
    // The content server on the stamp catalogue fixture (tools/deco-catalogue).
    content_ = std::make_unique<snapora::tools::ContentServer>((snapora::testing::binaryDir() / "deco-catalogue").string(), std::nullopt);
    if (!content_->start()) {
        error_ = "the content server could not listen on 127.0.0.1";
        return false;
    }
    // The notice service over HTTPS with a certificate the app trusts through SNAPORA_CA_BUNDLE.
    certificate_ = (directory_ / "cert.pem").string();
    const std::string key = (directory_ / "key.pem").string();
    // The certificate and key are written before the notice server is made, which gets the paths
    // of both.
    if (!snapora::tools::LogCollector::writeSelfSignedCertificate(certificate_, key)) {
        error_ = "cannot write the notice service's certificate";
        return false;
    }
    notice_ = std::make_unique<snapora::tools::ContentServer>((snapora::testing::buildResourcesPath() / "tour" / "notice").string(),
                                                              snapora::tools::ContentServer::TLSFiles{certificate_, key});
    notice_->enableNoticeMode();
    if (!notice_->start()) {
        error_ = "the notice service could not listen on 127.0.0.1";
        return false;
    }
    // The log collector on a free port of its own, handed to the app: roads run side by side.
    collector_ = std::make_unique<snapora::tools::LogCollector>();
    if (!collector_->start("127.0.0.1", 0)) {
        error_ = "the log collector could not listen on 127.0.0.1";
        return false;
    }
    return true;
}

std::string Road::contentServerURL() const { return content_ ? content_->baseURL() : std::string(); }

// Each entry is the method, a space and the path, such as "GET /res/a.png". Without a content
// server the list is empty.
std::vector<std::string> Road::contentRequests() const {
    std::vector<std::string> paths;
    if (content_)
        for (const auto& request : content_->requests()) paths.push_back(request.method + " " + request.path);
    return paths;
}

void Road::setContent(const std::string& path, std::string body, const std::string& contentType) {
    if (content_) content_->setContent(path, std::move(body), contentType);
}

// An app that already runs is left as it is and counts as success. An error from an earlier step
// makes this answer false without a new try.
bool Road::launch() {
    if (!error_.empty()) return false;
    if (app_ && app_->isRunning()) return true;
    if (!startApp()) return false;
    bool shown = false;
    {
        TimedStep timed(*this, "launch: to the first frame");
        shown = until(kLaunchLimit, [&] {
            // An app that has ended also stops the wait, which would otherwise last the whole
            // limit. That is why isRunning is asked again below before the launch counts as shown.
            if (!app_->isRunning() || app_->wait(0)) return true;
            // The window is looked up again when the one found before no longer reports a size.
            if (!window_ || !x_->windowSize(window_)) window_ = x_->findWindow("Snapora");
            const auto events = traceEvents();
            return window_ && std::find(events.begin(), events.end(), "first-frame") != events.end();
        });
    }
    if (!shown || !app_->isRunning()) {
        error_ = "snapora showed no window with a frame: " + log().substr(0, 2000);
        return false;
    }
    x_->focus(window_);
    // A fresh process writes a fresh trace, so its first idle line with a frame number above 0
    // counts as new.
    idleBeforeAction_ = {};
    lastActionButtons_ = false;
    TimedStep timed(*this, "launch: the first frame to idle");
    return waitForIdle(kLaunchLimit) || true;
}

// Returns as soon as the window exists, without waiting for a frame or for idle. Unlike launch it
// does not read the trace, so each look costs little and can be repeated every millisecond.
bool Road::launchToWindow() {
    if (!error_.empty()) return false;
    if (app_ && app_->isRunning()) return true;
    if (!startApp()) return false;
    TimedStep timed(*this, "launch: to the window");
    // Looked for often: the caller times what the window shows from here on.
    const auto start = Clock::now();
    while (secondsSince(start) < kLaunchLimit) {
        if (!app_->isRunning() || app_->wait(0)) break;
        window_ = x_->findWindow("Snapora");
        if (window_) break;
        pause(0.001);
    }
    if (!window_ || !app_->isRunning()) {
        error_ = "snapora showed no window: " + log().substr(0, 2000);
        return false;
    }
    x_->focus(window_);
    idleBeforeAction_ = {};
    lastActionButtons_ = false;
    return true;
}

bool Road::startApp() {
    // Numbers the log file of this launch; log() later reads them back from 1 to launches_.
    ++launches_;
    buttonsSent_ = 0;  // the new process counts from none
    // A trace left by an earlier launch would already hold a "first-frame" event, and launch would
    // take it for the new process's.
    fs::remove(directory_ / "trace.jsonl");
    if (!x_->addKeys(options_.typedCharacters)) {
        error_ = "the keyboard has no keys left for the characters to type";
        return false;
    }
    snapora::tools::ChildProcess::Options child;
    child.executable = (snapora::testing::binaryDir() / "tools/snapora").string();
    child.arguments = {"--window", "--zoom", "1", "--trace", (directory_ / "trace.jsonl").string()};
    // The road's own arguments come after the fixed ones.
    child.arguments.insert(child.arguments.end(), options_.arguments.begin(), options_.arguments.end());
    auto& env = child.environment;
    env["DISPLAY"] = x_->display();
    // Emptied so that a Wayland session around the test does not reach the app: the road finds the
    // window and reads its pixels on its own X server.
    env["WAYLAND_DISPLAY"] = "";
    // The app's movies play their sound into SDL's silent driver.
    env["SDL_AUDIODRIVER"] = "dummy";
    // The double click the road keeps its single clicks clear of, whatever the machine sets.
    env["SDL_MOUSE_DOUBLE_CLICK_TIME"] = std::to_string(std::lround(kDoubleClickTime * 1000));
    // The same constant that keepClearOfLastPress measures with, so the app and the road agree on
    // which presses lie close together.
    env["SDL_MOUSE_DOUBLE_CLICK_RADIUS"] = std::to_string(kDoubleClickDistance);
    env["SNAPORA_HOME"] = home().string();
    // The keychain lies in the road's folder, which is made once in the constructor: it is shared
    // by all launches of one road and by no other road.
    env["SNAPORA_KEYCHAIN"] = (directory_ / "keychain.plist").string();
    env["SNAPORA_RESOURCES"] = snapora::testing::buildResourcesPath().string();
    // Both cameras look at one of the project's photos, so the live picture is the same each run.
    env["SNAPORA_CAMERA_SOURCE"] = (snapora::testing::buildResourcesPath() / "tour" / "coffee.png").string();
    const char* unset[] = {"SNAPORA_CONTENT_SERVER", "SNAPORA_LOG_SERVER", "SNAPORA_RESOURCE_BASE", "SNAPORA_PREVIOUS_RESOURCE_BASE",
                           "SNAPORA_HELP_SITE", "SNAPORA_NOTICE_SERVER", "SNAPORA_NOTICE_TERMS_SERVER", "SNAPORA_NOTICE_HELP_SERVER", "SNAPORA_CA_BUNDLE",
                           "SNAPORA_PHOTOS"};
    // Values from the surrounding shell must not reach the app. This has to come before the blocks
    // below, which fill some of these names again for the servers that are running.
    for (const char* name : unset) env[name] = "";
    if (content_) {
        env["SNAPORA_CONTENT_SERVER"] = content_->baseURL();
        env["SNAPORA_LOG_SERVER"] = content_->baseURL();
        env["SNAPORA_HELP_SITE"] = content_->baseURL();
        env["SNAPORA_RESOURCE_BASE"] = content_->baseURL() + "/res";
        env["SNAPORA_PREVIOUS_RESOURCE_BASE"] = "http://localhost:" + std::to_string(content_->port()) + "/res";
    }
    if (notice_) {
        env["SNAPORA_NOTICE_SERVER"] = notice_->baseURL();
        env["SNAPORA_NOTICE_TERMS_SERVER"] = notice_->baseURL();
        env["SNAPORA_NOTICE_HELP_SERVER"] = notice_->baseURL();
        env["SNAPORA_CA_BUNDLE"] = certificate_;
    }
    if (collector_) {
        env["SNAPORA_LOG_COLLECTOR_HOST"] = "127.0.0.1";
        env["SNAPORA_LOG_COLLECTOR_PORT"] = std::to_string(collector_->port());
    }
    // Applied last, so a road's options can replace any variable set above.
    for (const auto& [name, value] : options_.environment) env[name] = value;
    // A file for each launch: a second start does not overwrite what the first one said.
    child.standardError = (directory_ / ("log-" + std::to_string(launches_) + ".txt")).string();
    app_ = std::make_unique<snapora::tools::ChildProcess>();
    if (!app_->start(child)) {
        error_ = "snapora could not be started";
        return false;
    }
    return true;
}

// True only when the app ended by itself with status 0 within the limit; an end by signal or a
// timeout answers false. An app that overstays is left running here, and the destructor deals with
// it.
bool Road::quit() {
    if (!app_ || !app_->isRunning()) return false;
    TimedStep timed(*this, "quit");
    windowLeftBeforeTheEnd_ = false;
    app_->sendSignal(SIGTERM);
    // The window is watched until the app has ended: a window that still exists but is unmapped
    // is the app taking it away; the process's end destroys it.
    const auto start = Clock::now();
    std::optional<snapora::tools::ChildExit> exit;
    // The wait of 0.01 seconds also sets the pace of the loop, so the window is looked at about a
    // hundred times a second.
    while (!(exit = app_->wait(0.01)) && std::chrono::duration<double>(Clock::now() - start).count() < kQuitLimit) {
        if (!windowLeftBeforeTheEnd_ && window_ && x_->isShown(window_) == false) windowLeftBeforeTheEnd_ = true;
    }
    // From here on picture() gives no pixels, and the next launch has to find a new window.
    window_ = 0;
    return exit && exit->exited && exit->status == 0;
}

bool Road::isRunning() const { return app_ && app_->isRunning(); }
pid_t Road::pid() const { return app_ ? app_->pid() : -1; }

// The server objects stay, so startApp still takes the branches that hand their addresses to the
// app. The log collector is not stopped.
void Road::stopServers() {
    if (content_) content_->stop();
    if (notice_) notice_->stop();
}

std::string Road::display() const { return x_ ? x_->display() : std::string(); }

// Must run before the input is sent: were the trace read afterwards, the app's answer might
// already be in the record and waitForIdle would wait for another. buttons counts presses and
// releases apart, so a tap is 2, a double tap 4, and press and release 1 each.
void Road::beforeAction(int buttons) {
    idleBeforeAction_ = lastIdle();
    buttonsSent_ += static_cast<std::uint64_t>(buttons);
    lastActionButtons_ = buttons > 0;
}

void Road::keepClearOfLastPress(int x, int y) {
    // Being further away than the distance on one axis is enough to go ahead at once, since the
    // app then cannot pair the two presses.
    if (!lastPress_ || std::abs(x - lastPress_->x) > kDoubleClickDistance || std::abs(y - lastPress_->y) > kDoubleClickDistance)
        return;
    // The server's stamps are whole milliseconds: a little more than the time itself.
    const auto clear = lastPress_->made + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(kDoubleClickTime + 0.02));
    std::this_thread::sleep_until(clear);
}

// The time is taken after the press was sent, so it can only be late, which makes the next wait
// longer and never too short.
void Road::notePress(int x, int y) { lastPress_ = Press{Clock::now(), x, y}; }

void Road::tap(int x, int y) {
    beforeAction(2);
    // The wait comes before the pointer moves and the button goes down, or this tap and the one
    // before could become a double click.
    keepClearOfLastPress(x, y);
    x_->movePointer(window_, x, y);
    x_->button(true);
    notePress(x, y);
    x_->button(false);
}

bool Road::doubleTap(int x, int y, double interval) { return doubleTap(x, y, interval, kDoubleClickTime); }

// doubleClick answers how far apart the two presses really came, if it could tell. False means
// that the gap grew too long, on a busy machine for example, so the app may have seen two single
// clicks and the caller can decide to try again.
bool Road::doubleTap(int x, int y, double interval, double doubleClickTime) {
    TimedStep timed(*this, "doubleTap");
    beforeAction(4);
    keepClearOfLastPress(x, y);
    x_->movePointer(window_, x, y);
    const auto apart = x_->doubleClick(interval);
    // Noted after both clicks, so the time covers the second press, the one a following tap could
    // pair with.
    notePress(x, y);
    return apart && *apart < doubleClickTime;
}

bool Road::publishDesktopSettings(const std::vector<std::pair<std::string, std::int32_t>>& integers) {
    return x_ && x_->publishDesktopSettings(integers);
}

void Road::whileAppHeld(const std::function<void()>& action) {
    TimedStep timed(*this, "whileAppHeld");
    if (!app_ || !app_->isRunning()) {
        ADD_FAILURE() << "whileAppHeld: the app does not run";
        return;
    }
    app_->sendSignal(SIGSTOP);
    // The stop is delivered asynchronously: the action starts once the process stands still, each
    // of its threads stopped. A busy machine may take seconds to stop them all; the limit only
    // bounds a hang.
    const auto stopped = [&] {
        // The kernel lists each thread of the process as a folder here, with a stat file of its
        // own.
        const fs::path tasks = "/proc/" + std::to_string(app_->pid()) + "/task";
        std::error_code error;
        // At least one thread must have been seen: an empty or unreadable folder does not pass for
        // a stopped app.
        bool any = false;
        for (fs::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error)) {
            std::ifstream stat(it->path() / "stat");
            std::string line;
            std::getline(stat, line);
            // In "1234 (snapora) S 1" the state letter stands two characters after the closing
            // parenthesis. T marks a thread stopped by a signal; any other letter means that the
            // wait goes on.
            const auto close = line.rfind(')');
            // A thread that ended meanwhile has no line: it no longer runs either.
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'T') return false;
            any = true;
        }
        return any && !error;
    };
    const auto start = std::chrono::steady_clock::now();
    while (!stopped() && secondsSince(start) < kHangLimit) pause(0.001);
    // Notes a failure without leaving the function, so the action still runs and the app still
    // gets its SIGCONT.
    if (!stopped()) ADD_FAILURE() << "whileAppHeld: the app did not stop";
    action();
    app_->sendSignal(SIGCONT);
}

// Leaves the button down. moveTo can then carry the pointer along, and release ends the gesture.
void Road::press(int x, int y) {
    beforeAction(1);
    keepClearOfLastPress(x, y);
    x_->movePointer(window_, x, y);
    x_->button(true);
    notePress(x, y);
}

void Road::moveTo(int fromX, int fromY, int toX, int toY, int steps) {
    TimedStep timed(*this, "moveTo");
    beforeAction(0);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        pause(kFrameSeconds);
        // Multiplied before dividing, so the last step lands exactly on the target: from 0 to 10
        // in 4 steps goes 2, 5, 7, 10. The starting point itself is not sent.
        x_->movePointer(window_, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    }
}

void Road::release() {
    beforeAction(1);
    x_->button(false);
}

void Road::drag(int fromX, int fromY, int toX, int toY, int steps, double hold) {
    TimedStep timed(*this, "drag");
    beforeAction(2);
    steps = std::max(1, steps);
    keepClearOfLastPress(fromX, fromY);
    x_->movePointer(window_, fromX, fromY);
    x_->button(true);
    notePress(fromX, fromY);
    // One move a display frame, as a finger moves: gestures read speed from the times.
    for (int i = 1; i <= steps; ++i) {
        pause(kFrameSeconds);
        x_->movePointer(window_, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    }
    // At least one frame passes between the last move and the release. A longer hold lets the
    // pointer rest first, so that the gesture ends without speed.
    pause(std::max(kFrameSeconds, hold));
    x_->button(false);
}

// One pointer with Control held stands for the pinch, its distance from the screen's centre for
// the spread. From 50 to 100 in 5 steps it moves to 60, 70, 80, 90 and 100 right of the centre.
void Road::pinch(int fromDistance, int toDistance, int steps) {
    TimedStep timed(*this, "pinch");
    beforeAction(2);
    const int cx = kScreenWidth / 2;
    const int cy = kScreenHeight / 2;
    keepClearOfLastPress(cx + fromDistance, cy);
    // Control goes down before the button and comes up after it, so the whole drag happens with
    // the key held.
    x_->key(XK_Control_L, true);
    x_->movePointer(window_, cx + fromDistance, cy);
    x_->button(true);
    notePress(cx + fromDistance, cy);
    for (int i = 1; i <= steps; ++i) {
        pause(kFrameSeconds);
        x_->movePointer(window_, cx + fromDistance + (toDistance - fromDistance) * i / steps, cy);
    }
    pause(kFrameSeconds);
    x_->button(false);
    x_->key(XK_Control_L, false);
}

void Road::key(unsigned long keysym) {
    beforeAction();
    x_->tapKey(keysym);
}

bool Road::type(const std::string& text) {
    TimedStep timed(*this, "type");
    beforeAction();
    return x_->typeText(text);
}

// Counts the idle lines and keeps the numbers of the last one. The whole trace is read at each
// call; with no idle line yet, the count is 0.
Road::Idle Road::lastIdle() const {
    Idle idle;
    // Only whole lines: the app may be writing the last one as it is read.
    for (const auto& line : snapora::testing::completeLines(directory_ / "trace.jsonl")) {
        if (traceField(line, "name") != "idle") continue;
        ++idle.lines;
        const std::string outcome = traceField(line, "outcome");  // "frame N buttons M"
        if (outcome.rfind("frame ", 0) == 0) idle.frame = std::strtoull(outcome.c_str() + 6, nullptr, 10);
        // For "frame 12 buttons 4" this finds the second part, and 9 is the length of " buttons ",
        // so the number read is 4. A line without this part leaves the earlier count standing.
        const auto buttons = outcome.find(" buttons ");
        if (buttons != std::string::npos) idle.buttons = std::strtoull(outcome.c_str() + buttons + 9, nullptr, 10);
    }
    return idle;
}

// Ends true when the app is gone, when a new idle line answers the last action, or when nothing at
// all has happened for kNoFrameQuiet. False means that the time ran out.
bool Road::waitForIdle(double timeout) {
    TimedStep timed(*this, "waitForIdle");
    const auto start = Clock::now();
    Picture last = screen();
    auto lastChange = Clock::now();
    return until(timeout, [&] {
        if (!isRunning()) return true;
        const Idle now = lastIdle();
        // The app counts the presses and releases it took in: its line after the last of ours
        // speaks for the screen as our action left it, however long the app took to get there.
        const bool taken = now.buttons >= buttonsSent_;
        // After a tap that took buttonsSent_ from 4 to 6, a new line with buttons 6 is enough even
        // if its frame number did not move: the app has seen the tap and drew nothing for it.
        if (lastActionButtons_ && taken && now.lines > idleBeforeAction_.lines) return true;
        // Keys and plain moves are not counted by the app, so here a later frame is the sign that
        // something came of them.
        if (now.lines > idleBeforeAction_.lines && now.frame > idleBeforeAction_.frame) return true;
        // A silent screen says nothing before the app has taken the presses in: it may be busy.
        if (lastActionButtons_ && !taken) return false;
        // No new frame at all: the window stays as it was.
        Picture seen = screen();
        // A screen that cannot be read counts as a change too, since difference answers 255 for
        // it, so a missing window never passes for a quiet one.
        if (seen.difference(last) > 0) {
            last = std::move(seen);
            lastChange = Clock::now();
        }
        return now.lines == idleBeforeAction_.lines && secondsSince(lastChange) >= kNoFrameQuiet &&
               secondsSince(start) >= kNoFrameQuiet;
    });
}

// Any difference, however small, starts the quiet time anew, as does a look that gave no pixels.
// Only the looks are compared: a change that is undone between two of them goes unnoticed.
bool Road::waitForStill(const Region& region, double timeout, double quiet) {
    TimedStep timed(*this, "waitForStill");
    Picture last = picture(region);
    auto lastChange = Clock::now();
    return until(timeout, [&] {
        Picture seen = picture(region);
        if (seen.empty() || seen.difference(last) > 0) {
            last = std::move(seen);
            lastChange = Clock::now();
            return false;
        }
        return secondsSince(lastChange) >= quiet;
    });
}

// before should be a picture of the same region taken ahead of the action; one of another size
// differs by 255 and passes at the first look.
bool Road::waitForChange(const Region& region, const Picture& before, double change, double timeout) {
    TimedStep timed(*this, "waitForChange");
    const auto start = Clock::now();
    if (!until(timeout, [&] { return picture(region).difference(before) > change; })) return false;
    // The stillness gets what is left of the time, but at least 1 second: with a timeout of 5 and
    // a change after 4.5 seconds it gets 1, not 0.5.
    return waitForStill(region, std::max(1.0, timeout - secondsSince(start)));
}

bool Road::waitUntil(const std::function<bool()>& done, double limit) {
    TimedStep timed(*this, "waitUntil");
    const auto start = Clock::now();
    while (secondsSince(start) < limit) {
        if (done()) return true;
        // Lets the app settle between two looks. This may take up to a second, so the whole wait
        // can run past its limit by about that much.
        waitForIdle(1);
        pause(kPollSeconds);
    }
    return done();
}

bool Road::waitForPicture(const Region& region, const std::function<bool(const Picture&)>& holds, double limit) {
    TimedStep timed(*this, "waitForPicture");
    // Not every frame: the predicate may compare with a large photo, and the app shares the cores.
    constexpr double kLookSeconds = 0.1;
    const auto start = Clock::now();
    const auto look = [&] {
        const Picture seen = picture(region);
        // The predicate is never given a picture without pixels, so it need not check for one.
        return !seen.empty() && holds(seen);
    };
    while (secondsSince(start) < limit) {
        if (look()) return true;
        pause(kLookSeconds);
    }
    return look();
}

// Reads the whole window and cuts the region out. Without a window, or when the read fails, the
// result has the region's size but no pixels, which difference treats as unlike everything.
Picture Road::picture(const Region& region) const {
    Picture result{region.width, region.height, {}};
    if (!window_) return result;
    const auto pixels = x_->windowPixels(window_, kScreenWidth, kScreenHeight);
    if (!pixels) return result;
    result.pixels.reserve(static_cast<std::size_t>(region.width) * region.height);
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x)
            result.pixels.push_back(x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight ? (*pixels)[y * kScreenWidth + x] : 0);
    return result;
}

// A failure is recorded but the test goes on. Both pictures are then saved under the test's name,
// so a second failing comparison in the same test replaces the first one's files.
void Road::expectPicture(const Region& region, const Picture& reference, double tolerance) {
    const Picture seen = picture(region);
    const double difference = seen.difference(reference);
    EXPECT_LE(difference, tolerance) << "the region (" << region.x << ", " << region.y << ", " << region.width << " x "
                                     << region.height << ") differs from its reference by " << difference;
    if (difference > tolerance) {
        const fs::path out = snapora::testing::binaryDir() / "tests" / "roads-failures";
        fs::create_directories(out);
        reference.savePNG(out / (currentTestName() + ".expected.png"));
        seen.savePNG(out / (currentTestName() + ".seen.png"));
    }
}

// All launches of the road in order, so logHas and expectNoLogLine also see what an app that has
// since quit had written.
std::string Road::log() const {
    std::string text;
    for (int i = 1; i <= launches_; ++i) text += snapora::testing::readFile(directory_ / ("log-" + std::to_string(i) + ".txt"));
    return text;
}

// The pattern may match anywhere within a line, but never across two lines, as each is searched
// alone.
bool Road::logHas(const std::string& pattern) const {
    const std::regex expression(pattern);
    for (const auto& line : lines(log()))
        if (std::regex_search(line, expression)) return true;
    return false;
}

// Every matching line adds a failure of its own, so the report shows them all.
void Road::expectNoLogLine(const std::string& pattern) {
    const std::regex expression(pattern);
    for (const auto& line : lines(log()))
        EXPECT_FALSE(std::regex_search(line, expression)) << "the log says: " << line;
}

// Covers the current launch only, because startApp removes the trace of the one before.
std::vector<std::string> Road::traceEvents() const {
    std::vector<std::string> names;
    for (const auto& line : snapora::testing::completeLines(directory_ / "trace.jsonl")) names.push_back(traceField(line, "name"));
    return names;
}

std::vector<fs::path> Road::libraryPhotos() const {
    std::vector<fs::path> photos;
    std::error_code error;
    for (fs::directory_iterator it(photoLibrary(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !it->is_regular_file()) continue;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".jpg" || extension == ".jpeg" || extension == ".png") photos.push_back(it->path());
    }
    // A folder is listed in no particular order; sorting makes the result the same each time.
    std::sort(photos.begin(), photos.end());
    return photos;
}

void Road::step(const std::string& name) {
    // Starts and ends now, so the entry takes practically no time and only marks where in the road
    // the step was reached.
    noteTime("step " + name, clockSeconds());
    const char* folder = std::getenv("SNAPORA_ROAD_STEPS");
    if (!folder || !*folder) return;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    char number[16];
    // Two digits keep the files of a road in the order of its steps when sorted by name: the third
    // gives 03.
    std::snprintf(number, sizeof number, "%02d", ++steps_);
    screen().savePNG(fs::path(folder) / (currentTestName() + "-" + number + "-" + name + ".png"));
}

// Called from the destructor, where an exception would end the test program, so the file system
// calls here take an error code and a failure only leaves less evidence.
void Road::saveFailureArtifacts() {
    const fs::path out = snapora::testing::binaryDir() / "tests" / "roads-failures";
    std::error_code ignored;
    fs::create_directories(out, ignored);
    const std::string name = currentTestName();
    // With no window there are no pixels, and savePNG answers false; the message at the end then
    // says that there is no screenshot.
    const bool saved = screen().savePNG(out / (name + ".png"));
    // How the app ended, if it has: a window gone with nothing in the log is told apart from a
    // crash, a kill or a quit by this line.
    std::string end = "no app was started";
    if (app_) {
        const auto exit = app_->wait(0);
        if (!exit) end = "the app still runs (pid " + std::to_string(app_->pid()) + ")";
        else if (exit->exited) end = "the app exited with status " + std::to_string(exit->status);
        else end = "the app was ended by signal " + std::to_string(exit->signal) + " (" + ::strsignal(exit->signal) + ")";
    }
    // Every launch's log whole (a sanitizer's report or the app's last lines may be anywhere).
    std::ofstream logs(out / (name + ".log.txt"));
    logs << "== " << end << '\n';
    for (int i = 1; i <= launches_; ++i) {
        const auto file = directory_ / ("log-" + std::to_string(i) + ".txt");
        logs << "== launch " << i << " (" << file.string() << ")\n" << snapora::testing::readFile(file);
    }
    // The crash reports the app captured, which go with the road's folder.
    const fs::path crashes = home() / "Library" / "Application Support" / "CrashCapture";
    const fs::path keptCrashes = out / (name + ".crashes");
    // Reports kept from an earlier run of the same test are removed first, so the folder never
    // shows a crash that this run did not have.
    fs::remove_all(keptCrashes, ignored);
    const bool anyCrash = fs::is_directory(crashes, ignored) && !fs::is_empty(crashes, ignored);
    if (anyCrash) fs::copy(crashes, keptCrashes, fs::copy_options::recursive, ignored);
    std::fprintf(stderr, "road failed: %s; %s%s, %s%s%s\n", end.c_str(), saved ? (out / (name + ".png")).c_str() : "no screenshot",
                 saved ? "" : " (no window)", (out / (name + ".log.txt")).c_str(), anyCrash ? ", crash reports in " : "",
                 anyCrash ? keptCrashes.c_str() : "");
}

}  // namespace snapora::roads
