// The launch benchmark's reference: the bare platform start. ApplicationMain runs a delegate
// that shows one window with an empty view; once the first frame is on the screen it is traced
// ("first-frame", as snapora traces it) and the application closes as a script's "frame, quit"
// closes snapora. Usage: bare-launch --trace FILE
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Display.h"
#include "platform/ui/LaunchTrace.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

using platform::ui::Application;

class BareDelegate : public platform::ui::ApplicationDelegate {
public:
    std::shared_ptr<platform::ui::Window> window() const override { return window_; }
    bool application_didFinishLaunchingWithOptions(Application&, const platform::foundation::Dictionary&) override {
        window_ = std::make_shared<platform::ui::Window>(platform::ui::Screen::mainScreen()->bounds());
        window_->setBackgroundColor(platform::graphics::Color::whiteColor());
        window_->addSubview(std::make_shared<platform::ui::View>(window_->bounds()));
        window_->makeKeyAndVisible();
        platform::ui::Display::shared().addFrameObserver([](const platform::ui::DisplayFrame& frame) {
            if (frame.number != 1) return;
            platform::ui::LaunchTrace::trace("first-frame");
            platform::dispatch::RunLoop::main().post([] {
                Application& application = Application::sharedApplication();
                application.simulateEnterBackground();
                application.simulateTerminate();
                platform::ui::LaunchTrace::setTraceFile("");
                std::fflush(nullptr);
                std::_Exit(0);
            });
        });
        return true;
    }

private:
    std::shared_ptr<platform::ui::Window> window_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--trace") {
        std::fprintf(stderr, "usage: bare-launch --trace FILE\n");
        return 2;
    }
    if (!platform::ui::LaunchTrace::setTraceFile(argv[2])) return 2;
    Application::registerDelegateClass("BareDelegate", [] { return std::make_shared<BareDelegate>(); });
    return platform::ui::ApplicationMain(argc, argv, "BareDelegate");
}
