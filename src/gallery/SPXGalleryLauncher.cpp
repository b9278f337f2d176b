/*
 * Chooses between the gallery's own picker and the system image picker by the photo-library
 * authorisation status. launch feeds a known status straight into the status switch; an undecided
 * one goes through the permission request first and comes back on the main queue. Both launch
 * methods build their picker at once but present it from a later main-queue block, which holds the
 * parent only weakly.
 */
#include "gallery/SPXGalleryLauncher.h"

#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryImagePickerController.h"
#include "gallery/SPXGalleryImagePickerDelegate.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Color.h"

using platform::photos::AuthorizationStatus;

// The launcher must be owned by a shared_ptr, since the undecided branch calls shared_from_this.
// With a status already known, the picker is built before this call returns.
void SPXGalleryLauncher::launch(const std::shared_ptr<SPXGalleryConfig>& config) {
    if (!config || !SPXUtility::isOSVersionOverIOS8()) return;
    const auto status = platform::photos::PhotoLibrary::authorizationStatus();
    if (status != AuthorizationStatus::NotDetermined) {
        launchPickerWithAuthStatus_config(status, config);
        return;
    }
    // The request keeps the launcher and the configuration until the user has answered.
    auto self = std::static_pointer_cast<SPXGalleryLauncher>(shared_from_this());
    platform::photos::PhotoLibrary::requestAuthorization([self, config](AuthorizationStatus answer) {
        platform::dispatch::DispatchQueue::main()->async(
            [self, config, answer] { self->launchPickerWithAuthStatus_config(answer, config); });
    });
}

void SPXGalleryLauncher::launchPickerWithAuthStatus_config(AuthorizationStatus status,
                                                          const std::shared_ptr<SPXGalleryConfig>& config) {
    // Restricted shares the Denied branch. An undecided status opens nothing, so a request
    // answered without a decision ends here.
    switch (status) {
        case AuthorizationStatus::Authorized: launchCustomImagePicker(config); break;
        case AuthorizationStatus::Restricted:
        case AuthorizationStatus::Denied: launchDefaultImagePicker(config); break;
        default: break;
    }
}

void SPXGalleryLauncher::launchDefaultImagePicker(const std::shared_ptr<SPXGalleryConfig>& config) {
    if (!config) return;
    auto parent = config->pickerParentViewController();
    if (!parent) return;
    auto picker = std::make_shared<platform::ui::ImagePickerController>();
    picker->setSourceType(platform::ui::ImagePickerControllerSourceType::PhotoLibrary);
    picker->setMediaTypes({platform::ui::kUTTypeImage});
    // A picker delegate that does not implement this interface casts to null, and null is then
    // what the picker is given.
    picker->setPickerDelegate(std::dynamic_pointer_cast<platform::ui::ImagePickerControllerDelegate>(config->pickerDelegate()));
    std::weak_ptr<platform::ui::ViewController> weakParent = parent;
    platform::dispatch::DispatchQueue::main()->async([weakParent, picker] {
        if (auto parent = weakParent.lock()) parent->presentViewController_animated_completion(picker, true, nullptr);
    });
}

void SPXGalleryLauncher::launchCustomImagePicker(const std::shared_ptr<SPXGalleryConfig>& config) {
    // Checked again because this method is public and can be reached without launch.
    if (!config || !SPXUtility::isOSVersionOverIOS8()) return;
    auto parent = config->pickerParentViewController();
    if (!parent) return;
    auto picker = SPXGalleryImagePickerController::initWithConfig(config);
    auto bar = picker->navigationBar();
    bar->setBackgroundColor(platform::graphics::Color::rgb(0, 0, 0, 0.6f));
    bar->setBarStyle(platform::ui::BarStyle::BlackTranslucent);
    if (auto delegate = std::dynamic_pointer_cast<platform::ui::NavigationControllerDelegate>(config->pickerDelegate()))
        picker->setDelegate(delegate);
    // The block owns the picker until it has run, but not the parent: if the parent goes first,
    // nothing is presented.
    std::weak_ptr<platform::ui::ViewController> weakParent = parent;
    platform::dispatch::DispatchQueue::main()->async([weakParent, picker] {
        if (auto parent = weakParent.lock()) parent->presentViewController_animated_completion(picker, true, nullptr);
    });
    // Held weakly, so imagePickerController() answers null once no other owner of the picker is
    // left.
    picker_ = picker;
}
