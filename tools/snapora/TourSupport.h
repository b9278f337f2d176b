// What several tour stages share: a manual clock for the stage's span, the tour's resources,
// the tour photo open in the editor and the photo its Next saves, the synthetic back camera,
// where a view sits on the screen, screenshots of the screen and of layers, result cards, and
// writing files into the output folder.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tour.h"
#include "editor/SPXImageEditViewController.h"
#include "platform/dispatch/Clock.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/StringDrawing.h"

class RastelStillCamera;
class SPXImageEditViewController;
class SPXStaticStampController;
namespace platform::ui {
class Layer;
class View;
class Window;
}  // namespace platform::ui
namespace snapora::tools {
class ContentServer;
}

namespace snapora::tour {

// How long a stage waits for what it judges before it gives up: a limit that only bounds a hang.
// A busy machine makes the app slower, never a stage's verdict different, so a stage waits for
// the state it looks at (the event, the view, the file) instead of a fixed time and one look.
constexpr double kHangLimit = 120;

// Serves the main loop until done() answers true: up to `limit` seconds on the stage's clock, and
// as long in real time for work from other threads. Answers done()'s last answer. A manual clock
// jumps to each timer as it falls due while no queue's work is running, so a stage on one that
// waits for a server's answer keeps a limit below the request's own time-out.
bool waitFor(const std::function<bool()>& done, double limit = kHangLimit);

// Taps the point of the window as EventInjector::tap does, once the app takes touches (waitFor): an
// animation or a presentation holds them off while it runs, and a screen change drops every touch
// that begins before its end has run, which on a busy machine may be long after the stage's last
// wait; a tap made then is dropped.
void tapWhenTouchable(platform::graphics::Point point, const std::shared_ptr<platform::ui::Window>& window);
// Waits (waitFor) until the app takes touches again, as tapWhenTouchable does before its tap;
// answers whether it does.
bool waitUntilTouchable();

// Puts a clock in place for the stage and restores the process's clock when the stage ends,
// however it ends.
class ClockScope {
public:
    explicit ClockScope(std::shared_ptr<platform::dispatch::Clock> clock);
    ~ClockScope();
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

private:
    std::shared_ptr<platform::dispatch::Clock> previous_;
};

// Points the server addresses (content, log, resource bases) at the stage's content server for
// its duration, then restores them and forgets the shared content client.
class EndpointScope {
public:
    explicit EndpointScope(const snapora::tools::ContentServer& server);
    ~EndpointScope();
    EndpointScope(const EndpointScope&) = delete;
    EndpointScope& operator=(const EndpointScope&) = delete;

private:
    void set(const std::string& name, const std::string& value);
    std::map<std::string, std::optional<std::string>> saved_;
};

// A file of the tour's resources (the bundle's "tour" folder), by its path inside that folder.
std::string tourResourcePath(const std::string& relative);

// The tour photo, tour/coffee.png; nil when it cannot be loaded, the report's message then naming
// the file.
std::shared_ptr<platform::graphics::Image> loadTourPhoto(StageReport& report);

// A photo open in a fresh editor as the album hands one over (source and crop the same image),
// the editor the root of a key window and its view loaded.
struct EditorScreen {
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXImageEditViewController> editor;
};
EditorScreen showPhotoInEditor(const std::shared_ptr<platform::graphics::Image>& photo,
                               const std::shared_ptr<SPXImageEditViewControllerDelegate>& delegate = nullptr);

// Keeps the photo the editor hands over when its Next has composed it.
struct EditorOwner : SPXImageEditViewControllerDelegate {
    std::shared_ptr<platform::graphics::Image> result;
    void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor*, const ImagePtr&,
                                                                               const ImagePtr& image, bool) override {
        result = image;
    }
};

// Taps the editor's Next and waits until the composed photo reaches owner (waitFor); the loop then
// runs a second more. Answers NO, the report's message saying so, when no photo came.
bool tapNextAndWaitForPhoto(SPXImageEditViewController& editor, const EditorOwner& owner, StageReport& report);

// Writes an image the app keeps for itself (not a library photo) as the JPEG (quality 0.95)
// outDir/name, which joins the report's files; on failure the report's message says so and the
// answer is NO.
bool writeImageJpeg(const platform::graphics::Image& image, const std::filesystem::path& outDir,
                    const std::string& name, StageReport& report);

// The photo files in the photo library's folder now (hidden entries left out).
std::vector<std::filesystem::path> libraryPhotoFiles();
// Copies the photo file the library gained since `before` (the file the app itself saved, with
// its metadata) to outDir/name, which joins the report's files, once the library has gained one
// (waitFor); when it gained none or more than one, or the copy fails, the report's message says
// so and the answer is NO.
bool copySavedPhoto(const std::vector<std::filesystem::path>& before, const std::filesystem::path& outDir,
                    const std::string& name, StageReport& report);

// Lets the editor settle after a step: the main loop runs a second of clock time (on a manual
// clock, then until the queues' work has ended: waitFor), waits 0.3 real seconds for work posted
// from other threads (decodes, composes), then runs half a second more.
void settleEditor();

// The editor's stamp tool, nil when the editor has none.
std::shared_ptr<SPXStaticStampController> stampToolOf(const SPXImageEditViewController& editor);

// Whether OpenGL ES can be used; when not, the report's message says why.
bool openGLAvailable(StageReport& report);

// The synthetic back camera at 640 x 480, its output turned to portrait; nil when it cannot be
// opened, the report's message then saying so.
std::shared_ptr<RastelStillCamera> openPortraitBackCamera(StageReport& report);

// The centre of the view in window coordinates: where a tap on it lands.
platform::graphics::Point centreInWindow(const std::shared_ptr<platform::ui::View>& view);

// Every shown window (alerts and HUDs may have their own), by level, composed into one image of
// the screen at the given scale (the display's composition); nil when the context cannot be made.
std::shared_ptr<platform::graphics::Image> screenImage(platform::graphics::CGFloat scale = 2);

// Writes the image as outDir/name. On success the name joins the report's screenshots; on
// failure the report's message says which file, and the answer is NO.
bool writeScreenshot(const std::shared_ptr<platform::graphics::Image>& image, const std::filesystem::path& outDir,
                     const std::string& name, StageReport& report);

// Writes the layer's tree, drawn at scale 2, as the PNG outDir/name. On success the name joins the
// report's screenshots; on failure the report's message is `what` and the error.
bool writeLayerScreenshot(const platform::ui::Layer& layer, const std::filesystem::path& outDir,
                          const std::string& name, const std::string& what, StageReport& report);

// Takes screenshots of the whole screen (screenImage) into the stage's output folder, as
// writeScreenshot does: shoot("name.png").
class ScreenShooter {
public:
    ScreenShooter(std::filesystem::path outDir, StageReport& report) : outDir_(std::move(outDir)), report_(report) {}
    bool operator()(const std::string& name) const;

private:
    std::filesystem::path outDir_;
    StageReport& report_;
};

// A screen-sized card (320 x 568 points at scale 2) for a stage whose findings are not a screen of
// the app: white, under a coloured bar 64 points tall that holds a bold white title (its top at
// titleTop) and a small white line at 44. While the card lives it is the current drawing context:
// the stage draws its lines under the bar, then writes the card.
class Card {
public:
    static constexpr platform::graphics::Size kSize{320, 568};

    Card(const platform::graphics::Color& bar, const std::string& title, platform::graphics::CGFloat titleTop,
         const std::string& line);
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    // Nil when the context could not be made; nothing is drawn then.
    std::shared_ptr<platform::graphics::BitmapContext> context() const { return scope_.context(); }
    // The text of the lines under the bar: 10 points, dark grey.
    static platform::graphics::TextAttributes bodyText();
    // Writes the card as a PNG at path; answers NO when it cannot be made or encoded.
    bool writePNG(const std::filesystem::path& path) const;

private:
    platform::graphics::ImageContextScope scope_;
};

// Writes the bytes as the file at path, replacing it; answers whether every byte was written.
bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace snapora::tour
