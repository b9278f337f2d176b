#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Tour.h"
#include "platform/dispatch/Clock.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::ui {
class View;
}
namespace snapora::tools {
class ContentServer;
}

// What several tour stages share: a manual clock for the stage's span, where a view sits on
// the screen, the screen as the user sees it, and writing a PNG into the output folder.
namespace snapora::tour {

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

// The centre of the view in window coordinates: where a tap on it lands.
platform::graphics::Point centreInWindow(const std::shared_ptr<platform::ui::View>& view);

// Every shown window (alerts and HUDs may have their own), by level, composed into one image of
// the screen at the given scale (the display's composition); nil when the context cannot be made.
std::shared_ptr<platform::graphics::Image> screenImage(platform::graphics::CGFloat scale = 2);

// Writes the image as outDir/name. On success the name joins the report's screenshots; on
// failure the report's message says which file, and the answer is NO.
bool writeScreenshot(const std::shared_ptr<platform::graphics::Image>& image, const std::filesystem::path& outDir,
                     const std::string& name, StageReport& report);

}  // namespace snapora::tour
