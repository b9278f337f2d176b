#include "TourSupport.h"

#include <cstdio>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/PngCodec.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace snapora::tour {

using platform::dispatch::Clock;
using platform::graphics::CGFloat;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

ClockScope::ClockScope(std::shared_ptr<Clock> clock) : previous_(Clock::shared()) { Clock::setClock(std::move(clock)); }

ClockScope::~ClockScope() { Clock::setClock(previous_); }

Point centreInWindow(const std::shared_ptr<platform::ui::View>& view) {
    const Rect frame = view->convertRect_toView(view->bounds(), nullptr);
    return Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

std::shared_ptr<Image> screenImage(CGFloat scale) {
    auto screen = platform::graphics::BitmapContext::createImageContext({320, 568}, true, scale);
    if (!screen) return nullptr;
    for (const auto& shown : platform::ui::Application::sharedApplication().windows()) {
        if (shown->isHidden()) continue;
        shown->layoutIfNeeded();
        platform::ui::Screenshot::Options options;
        options.size = shown->bounds().size;
        options.scale = scale;
        if (auto image = platform::ui::Screenshot::imageOfLayer(*shown->layer(), options)) {
            image->drawInRect(*screen, shown->frame());
        }
    }
    auto bitmap = screen->makeImage();
    return bitmap ? Image::imageWithCGImage(bitmap, scale) : nullptr;
}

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
