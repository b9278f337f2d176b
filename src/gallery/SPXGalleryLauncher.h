// SPXGalleryLauncher: opens the gallery's picker for one configuration: checks the photo-library
// authorisation (asking first when undecided; the answer is handled on the main queue), then
// presents the picker root on the configuration's parent, or the system image picker (still
// images only) when access is restricted or denied. Nothing is shown without a parent.
// The picker root gets the configuration's picker delegate (the door) as its navigation
// delegate even when it is built after an authorisation answer.
// Main thread.
// Tests: tests/gallery/SPXGalleryLauncherTest.cpp
#pragma once

#include <memory>

#include "gallery/SPXGalleryConfig.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/NavigationController.h"

class SPXGalleryImagePickerController;

class SPXGalleryLauncher : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXGalleryLauncher"; }

    void launch(const std::shared_ptr<SPXGalleryConfig>& config);
    void launchPickerWithAuthStatus_config(platform::photos::AuthorizationStatus status,
                                           const std::shared_ptr<SPXGalleryConfig>& config);
    void launchDefaultImagePicker(const std::shared_ptr<SPXGalleryConfig>& config);
    void launchCustomImagePicker(const std::shared_ptr<SPXGalleryConfig>& config);

    std::shared_ptr<SPXGalleryImagePickerController> imagePickerController() const { return picker_.lock(); }

private:
    std::weak_ptr<SPXGalleryImagePickerController> picker_;
};
