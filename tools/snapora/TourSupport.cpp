#include "TourSupport.h"

#include "tools/content-server/ContentServer.h"

#include <cstdio>
#include <cstdlib>

#include "net/SPXClient.h"
#include "platform/graphics/PngCodec.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/ui/Display.h"
#include "platform/ui/View.h"

namespace snapora::tour {

using platform::dispatch::Clock;
using platform::graphics::CGFloat;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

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
    SPXClient::resetForTesting();
    for (const auto& [name, value] : saved_) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    platform::net::ServerConfiguration::resetForTesting();
}

void EndpointScope::set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
}

Point centreInWindow(const std::shared_ptr<platform::ui::View>& view) {
    const Rect frame = view->convertRect_toView(view->bounds(), nullptr);
    return Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

std::shared_ptr<Image> screenImage(CGFloat scale) { return platform::ui::Display::composeScreen(scale); }

bool writeScreenshot(const std::shared_ptr<Image>& image, const std::filesystem::path& outDir, const std::string& name,
                     StageReport& report) {
    auto png = image && image->CGImage() ? platform::graphics::PngCodec::encode(*image->CGImage()) : std::nullopt;
    std::FILE* file = png ? std::fopen((outDir / name).c_str(), "wb") : nullptr;
    bool written = file && std::fwrite(png->data(), 1, png->size(), file) == png->size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) {
        report.message = name + ": could not be written";
        return false;
    }
    report.screenshots.push_back(name);
    return true;
}

}  // namespace snapora::tour
