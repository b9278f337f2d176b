/*
 * Gives the tour's stages their common steps: waiting, tapping, opening the editor, checking what
 * was saved and writing results. The waits go through the main run loop, and the taps, the
 * editor's handover and the search for a saved photo are built on the same waitFor. Helpers that
 * take a StageReport add a file's name only once it is written, and on failure leave the reason in
 * its message. ClockScope and EndpointScope change process-wide state, the shared clock and
 * environment variables, and put it back in their destructors, so they must live as long as the
 * work that depends on them.
 */
#include "TourSupport.h"

#include "tools/content-server/ContentServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "decorations/SPXStaticStampController.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "gpu/RastelStillCamera.h"
#include "net/SPXClient.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/WorkTracker.h"
#include "platform/foundation/Bundle.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/PngCodec.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/photos/PhotoStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Display.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ScreenChange.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace snapora::tour {

using platform::dispatch::Clock;
using platform::graphics::CGFloat;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

bool waitFor(const std::function<bool()>& done, double limit) {
    return platform::dispatch::RunLoop::main().runUntil(done, limit);
}

bool waitUntilTouchable() {
    // A screen change (an animated push, pop, presentation or dismissal) drops a touch that begins
    // before its end has run, without ignoring events: both are waited out.
    return waitFor([] {
        return !platform::ui::ScreenChange::isRunning() &&
               !platform::ui::Application::sharedApplication().isIgnoringInteractionEvents();
    });
}

void tapWhenTouchable(Point point, const std::shared_ptr<platform::ui::Window>& window) {
    // The answer is not looked at: if the limit passes first, the tap is sent all the same, and
    // the stage judges by what follows.
    waitUntilTouchable();
    platform::ui::EventInjector::tap(point, window);
}

// The member initializer reads the shared clock before the body replaces it; the other way round
// the scope would restore its own clock. Nested scopes must therefore end in reverse order of
// their making.
ClockScope::ClockScope(std::shared_ptr<Clock> clock) : previous_(Clock::shared()) { Clock::setClock(std::move(clock)); }

ClockScope::~ClockScope() { Clock::setClock(previous_); }

EndpointScope::EndpointScope(const snapora::tools::ContentServer& server) {
    const std::string base = server.baseURL();
    set("SNAPORA_CONTENT_SERVER", base);
    set("SNAPORA_LOG_SERVER", base);
    set("SNAPORA_RESOURCE_BASE", base + "/res");
    set("SNAPORA_PREVIOUS_RESOURCE_BASE", "http://localhost:" + std::to_string(server.port()) + "/res");
    platform::net::ServerConfiguration::resetForTesting();
}

EndpointScope::~EndpointScope() {
    // The order mirrors the set-up: the shared client goes first, then the variables return to
    // their old values, and only then is the configuration reset, so that it cannot be rebuilt
    // from the stage's addresses.
    SPXClient::resetForTesting();
    // An empty optional means the variable did not exist before. It is removed again, because
    // getenv tells an unset variable from one set to an empty string.
    for (const auto& [name, value] : saved_) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    platform::net::ServerConfiguration::resetForTesting();
}

void EndpointScope::set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied into a string before setenv runs, which may invalidate the pointer
    // getenv gave. emplace keeps an existing entry, so setting one name twice would still restore
    // the value from before the scope.
    saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
}

std::string tourResourcePath(const std::string& relative) {
    return platform::foundation::Bundle::mainBundle()->resourcePath() + "/tour/" + relative;
}

std::shared_ptr<Image> loadTourPhoto(StageReport& report) {
    const std::string source = tourResourcePath("coffee.png");
    auto photo = Image::imageWithContentsOfFile(source);
    if (!photo) report.message = "cannot load " + source;
    return photo;
}

EditorScreen showPhotoInEditor(const std::shared_ptr<Image>& photo,
                               const std::shared_ptr<SPXImageEditViewControllerDelegate>& delegate) {
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto editor = std::make_shared<SPXImageEditViewController>();
    editor->init();
    // The delegate and both images are handed over before the editor becomes the root controller,
    // so they are in place whenever its view loads.
    editor->setDelegate(delegate);
    editor->setIsAlbumImage(true);
    editor->setSaveSourceImage(photo);
    editor->setCropImage(photo);
    window->setRootViewController(editor);
    editor->loadViewIfNeeded();
    return {window, editor};
}

void settleEditor() {
    auto& loop = platform::dispatch::RunLoop::main();
    loop.runFor(1.0);
    // On a manual clock the step's work on the queues (decodes, composes) takes no clock time, but
    // on a busy machine it may take longer in real time than the second above waited for it.
    if (Clock::shared()->isManual()) waitFor([] { return platform::dispatch::WorkTracker::count() == 0; });
    // The predicate never answers true, so this wait uses its full 0.3 seconds. The half second
    // after it serves whatever that late work has put on the loop.
    loop.runUntil([] { return false; }, 0.3);
    loop.runFor(0.5);
}

// The owner must be the editor's delegate and its result still empty: a photo left from an earlier
// Next would end the wait at once. An image without a CGImage counts as no photo.
bool tapNextAndWaitForPhoto(SPXImageEditViewController& editor, const EditorOwner& owner, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    editor.handleNext();
    waitFor([&] { return owner.result != nullptr; });
    if (!owner.result || !owner.result->CGImage()) {
        report.message = "Next handed no photo over";
        return false;
    }
    loop.runFor(1.0);
    return true;
}

// A folder that is missing or cannot be opened gives an empty list, since the error code ends the
// loop instead of throwing. The result is sorted because copySavedPhoto searches it with
// binary_search.
std::vector<std::filesystem::path> libraryPhotoFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(platform::photos::PhotoStore::defaultRoot(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.' && it->is_regular_file()) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool writeImageJpeg(const Image& image, const std::filesystem::path& outDir, const std::string& name,
                    StageReport& report) {
    auto jpeg = platform::graphics::imageJPEGRepresentation(image, 0.95f);
    if (!jpeg || !writeBytes(outDir / name, *jpeg)) {
        report.message = "cannot write " + name;
        return false;
    }
    report.files.push_back(name);
    return true;
}

// Take `before` from libraryPhotoFiles ahead of the step that saves; it must stay sorted. If it
// holds a and b and the folder now holds a, b and c, gained is just c.
bool copySavedPhoto(const std::vector<std::filesystem::path>& before, const std::filesystem::path& outDir,
                    const std::string& name, StageReport& report) {
    std::vector<std::filesystem::path> gained;
    // The app writes the photo on a queue of its own: it may come after the editor has moved on.
    waitFor([&] {
        // The predicate runs many times, so the list is rebuilt at each look; otherwise files from
        // an earlier look would be counted twice.
        gained.clear();
        for (const auto& file : libraryPhotoFiles())
            if (!std::binary_search(before.begin(), before.end(), file)) gained.push_back(file);
        return !gained.empty();
    });
    if (gained.size() != 1) {
        report.message = gained.empty() ? "the photo library gained no saved photo" : "the photo library gained more than one photo";
        return false;
    }
    std::error_code error;
    // Overwriting lets a second tour into the same output folder replace the earlier copy instead
    // of failing.
    std::filesystem::copy_file(gained.front(), outDir / name, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        report.message = "cannot copy the saved photo: " + error.message();
        return false;
    }
    report.files.push_back(name);
    return true;
}

std::shared_ptr<SPXStaticStampController> stampToolOf(const SPXImageEditViewController& editor) {
    auto hub = editor.staticController();
    // Nil covers three cases: no hub, a hub without a stamp tool, and a tool of another type,
    // which the cast turns into nil.
    return hub ? std::dynamic_pointer_cast<SPXStaticStampController>(hub->staticStampController()) : nullptr;
}

bool openGLAvailable(StageReport& report) {
    if (auto reason = platform::gl::GLContext::unavailableReason()) {
        report.message = "OpenGL ES is unavailable: " + *reason;
        return false;
    }
    return true;
}

std::shared_ptr<RastelStillCamera> openPortraitBackCamera(StageReport& report) {
    auto camera = RastelStillCamera::initWithSessionPreset_cameraPosition(
        platform::capture::kAVCaptureSessionPreset640x480, platform::capture::CaptureDevicePosition::Back);
    if (!camera) {
        report.message = "the back camera could not be opened";
        return nullptr;
    }
    camera->setOutputImageOrientation(1);
    return camera;
}

Point centreInWindow(const std::shared_ptr<platform::ui::View>& view) {
    // Bounds are in the view's own coordinates, and the nil target stands for the window. A view
    // found at (20, 100) with size 80 x 40 gives the point (60, 120).
    const Rect frame = view->convertRect_toView(view->bounds(), nullptr);
    return Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

std::shared_ptr<Image> screenImage(CGFloat scale) { return platform::ui::Display::composeScreen(scale); }

bool writeScreenshot(const std::shared_ptr<Image>& image, const std::filesystem::path& outDir, const std::string& name,
                     StageReport& report) {
    // A nil image, one without pixels and a failed encoding all end as an empty optional, so one
    // check below handles them together with a failed write.
    auto png = image && image->CGImage() ? platform::graphics::PngCodec::encode(*image->CGImage()) : std::nullopt;
    if (!png || !writeBytes(outDir / name, *png)) {
        report.message = name + ": could not be written";
        return false;
    }
    report.screenshots.push_back(name);
    return true;
}

bool writeLayerScreenshot(const platform::ui::Layer& layer, const std::filesystem::path& outDir,
                          const std::string& name, const std::string& what, StageReport& report) {
    if (auto error = platform::ui::Screenshot::writePNG(layer, (outDir / name).string(), 2)) {
        report.message = what + ": " + error->localizedDescription();
        return false;
    }
    report.screenshots.push_back(name);
    return true;
}

bool ScreenShooter::operator()(const std::string& name) const {
    // The report is held by reference, so this const call still adds to it, and the report must
    // outlive the shooter.
    return writeScreenshot(screenImage(), outDir_, name, report_);
}

// Opening scope_ makes its context current, which is why the text calls below name no context. At
// scale 2 the card is 640 x 1136 pixels. The bar has to be filled before the text, since white
// text would not show on the white ground.
Card::Card(const platform::graphics::Color& bar, const std::string& title, CGFloat titleTop, const std::string& line)
    : scope_(kSize, true, 2) {
    using namespace platform::graphics;
    auto context = scope_.context();
    if (!context) return;
    context->setFillColor(Color::whiteColor());
    context->fillRect(Rect(0, 0, kSize.width, kSize.height));
    context->setFillColor(bar);
    context->fillRect(Rect(0, 0, kSize.width, 64));

    TextAttributes titleText;
    titleText.font = Font::boldSystemFontOfSize(17);
    titleText.foregroundColor = Color::whiteColor();
    StringDrawing::drawAtPoint(title, Point{12, titleTop}, titleText);
    TextAttributes small;
    small.font = Font::systemFontOfSize(9);
    small.foregroundColor = Color::whiteColor();
    StringDrawing::drawAtPoint(line, Point{12, 44}, small);
}

platform::graphics::TextAttributes Card::bodyText() {
    platform::graphics::TextAttributes text;
    text.font = platform::graphics::Font::systemFontOfSize(10);
    text.foregroundColor = platform::graphics::Color::rgb(0.2f, 0.2f, 0.2f);
    return text;
}

bool Card::writePNG(const std::filesystem::path& path) const {
    // Takes the drawing as it stands now, so the stage's lines must be drawn before this call.
    auto image = scope_.image();
    auto png = image ? platform::graphics::imagePNGRepresentation(*image) : std::nullopt;
    if (!png) return false;
    writeBytes(path, *png);
    return true;
}

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An empty vector succeeds and leaves an empty file, as 0 bytes written equals its size. The
    // folder must already exist, because fopen does not create it.
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failed fclose counts as a failed
    // write even when fwrite took everything.
    if (file && std::fclose(file) != 0) written = false;
    return written;
}

}  // namespace snapora::tour
