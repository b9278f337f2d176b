// SPXGalleryImagePickerController: the root of the gallery's own picker, a navigation controller.
// Made with a configuration, it installs it as the current one and builds its stack from the
// remembered state: restoring, by the state left (2: album list, thumbnails, photo view; 0: album
// list; else album list and thumbnails); otherwise album list and thumbnails, with the photo
// view on top when the door asked for the newest photo. The request to open on the photo view
// is consumed by every build. Rotation and status-bar questions go to the top screen.
// The photo view previews the remembered photo alone; without one the stack ends with the
// thumbnails.
// Main thread.
// Tests: tests/gallery/SPXGalleryLauncherTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "gallery/SPXGalleryConfig.h"
#include "gallery/SPXGalleryLastInfo.h"
#include "platform/ui/NavigationController.h"

class SPXGalleryImagePickerController : public platform::ui::NavigationController {
public:
    // initWithConfig: (construct, then initWithConfig builds the stack).
    static std::shared_ptr<SPXGalleryImagePickerController> initWithConfig(const std::shared_ptr<SPXGalleryConfig>& config);

    std::string className() const override { return "SPXGalleryImagePickerController"; }

    // The screens the stack is built of, bottom to top.
    static std::vector<SPXGalleryViewState> stackForLastInfo(const SPXGalleryLastInfo& lastInfo, bool shouldShowImageEnd);

    void setupViewControllers();
    std::shared_ptr<platform::ui::ViewController> createAlbumsViewController();
    std::shared_ptr<platform::ui::ViewController> createAssetsViewController();
    std::shared_ptr<platform::ui::ViewController> createPhotoViewController();

    // The screens built by the last setupViewControllers, by state (nullptr when not built).
    const std::vector<SPXGalleryViewState>& builtStates() const { return builtStates_; }

private:
    std::vector<SPXGalleryViewState> builtStates_;
};
