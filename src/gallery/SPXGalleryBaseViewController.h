// SPXGalleryBaseViewController: the base of every screen of the gallery's picker: the title
// label, close (cancels the whole pick: the door is told, the selection emptied, the picker
// dismissed) and back (pops, or dismisses a picker of one screen), the loading indicator, and
// the relay of clicks to the door under the screen's area id. Portrait only.
// Main thread.
// Tests: tests/gallery/SPXGalleryScreensTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

class SPXGalleryBaseViewController : public platform::ui::ViewController {
public:
    SPXGalleryBaseViewController();

    void viewDidLoad() override;
    // The gallery's screens turn with the device only to portrait: a viewer turned sideways by
    // the device would lay its pages out for the other orientation.
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override { return platform::ui::kInterfaceOrientationMaskPortrait; }

    void setupNavigationBarWithTitle(const std::string& title);
    // The picker root holding this screen (nullptr when none).
    std::shared_ptr<platform::ui::NavigationController> galleryImagePickerController() const;
    virtual void close();
    virtual void back();

    void startLoadingIndicator();
    void stopLoadingIndicator();
    bool isLoading() const { return activityIndicator_.lock() != nullptr; }
    void didClickWithAreaId_action(const std::string& areaId, const std::string& action);

    bool isClosing() const { return isClosing_; }
    const std::string& tapsyAreaId() const { return tapsyAreaId_; }
    void setTapsyAreaId(std::string areaId) { tapsyAreaId_ = std::move(areaId); }

protected:
    // A weak target for bar buttons and controls.
    std::weak_ptr<platform::foundation::Object> weakTarget() { return weak_from_this(); }

    bool isClosing_ = false;

private:
    std::string tapsyAreaId_;
    std::weak_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
};
