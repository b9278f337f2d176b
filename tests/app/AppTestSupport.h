// Doubles of the screens and services the router and the application delegate reach through
// contract slots, and a fixture that fills the slots with them on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "ui/SPXBaseNavigationController.h"
#include "app/SPXNavigationController.h"
#include "camera/SPXCameraViewControllerContract.h"
#include "collage/SPXCollageImageEditViewControllerContract.h"
#include "decorations/SPXPostDecoListContract.h"
#include "decorations/SPXPostShopViewController.h"
#include "editor/SPXBoardSelectionViewControllerContract.h"
#include "editor/SPXImageCropViewControllerContract.h"
#include "editor/SPXImageEditViewControllerContract.h"
#include "foundation/SPXSettings.h"
#include "gallery/SPXGalleryControllerContract.h"
#include "gallery/SPXPhotoAlbumAlertViewContract.h"
#include "home/SPXHomeViewControllerContract.h"
#include "home/SPXSkinSettingViewControllerContract.h"
#include "home/SPXWelcomeSkinViewControllerContract.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "settings/SettingsPageViewControllerContract.h"
#include "share/SPXSharePageViewControllerContract.h"
#include "store/SPXCamStoreList.h"
#include "store/SPXFontDownloadViewController.h"
#include "store/SPXFrameDownloadViewControllerContract.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampStoreTableViewControllerContract.h"

namespace apptest {

using Journal = std::shared_ptr<std::vector<std::string>>;
using ImagePtr = std::shared_ptr<platform::graphics::Image>;

// Serves the main loop until the predicate holds or `seconds` of real time passed: work that
// other threads post (global queues, the network) arrives in real time, whatever the clock.
inline bool waitReally(const std::function<bool()>& predicate, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (platform::dispatch::RunLoop::main().runUntil(predicate, 0.05)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A solid image of size points at scale.
inline ImagePtr solidImage(float width, float height, float scale = 1.0f) {
    platform::graphics::ImageContextScope scope({width, height}, true, scale);
    scope.context()->setFillColor(platform::graphics::Color::rgb(1, 0, 0));
    scope.context()->fillRect({0, 0, width, height});
    return scope.image();
}

class TestHome : public SPXHomeViewControllerContract {
public:
    explicit TestHome(Journal journal) : journal_(std::move(journal)) {}
    void reloadHomeSkin() override { journal_->push_back("home reloadHomeSkin"); }
    std::shared_ptr<KXGestureControllerContract> galleryGestureController() override { return gesture; }
    std::shared_ptr<KXGestureControllerContract> gesture;

private:
    Journal journal_;
};

class TestGesture : public KXGestureControllerContract {
public:
    TestGesture(std::string owner, Journal journal) : owner_(std::move(owner)), journal_(std::move(journal)) {}
    void handleGalleryDismiss() override { journal_->push_back(owner_ + " gesture handleGalleryDismiss"); }

private:
    std::string owner_;
    Journal journal_;
};

class TestCamera : public SPXCameraViewControllerContract {
public:
    TestCamera(int serial, Journal journal)
        : serial(serial), startType(SPXSettings::getCameraStartType()), journal_(std::move(journal)) {}
    std::int64_t cameraStartType() const override { return startType; }
    void setIsSkipAVCaptureSessionStartRunning(bool skip) override { note("skip " + std::to_string(skip)); }
    void changeBeautyCameraMode() override {
        startType = 4;
        note("changeBeautyCameraMode");
    }
    void changeDirectCameraMode() override {
        startType = 10;
        note("changeDirectCameraMode");
    }
    void goToCropView_imagePickerController(const std::shared_ptr<SPXGalleryMediaInfoContract>&,
                                            const std::shared_ptr<platform::ui::NavigationController>&) override {
        note("goToCropView");
    }
    void loadAssetLibrary() override { note("loadAssetLibrary"); }
    std::shared_ptr<KXGestureControllerContract> galleryGestureController() override { return gesture; }
    void presentStampList(const SPXStampTableState& state) override {
        note("presentStampList tab " + std::to_string(state.selectedTabIndex) + " section " +
             std::to_string(state.moveToSectionId));
    }
    void presentFrameList(const SPXFrameTableState& state) override {
        note("presentFrameList tab " + std::to_string(state.selectedTabIndex));
    }
    void hideMenuView() override { note("hideMenuView"); }
    void showShutter_animated(bool show, bool animated) override {
        note("showShutter " + std::to_string(show) + " " + std::to_string(animated));
    }
    void resetSplitshoot() override { note("resetSplitshoot"); }
    void skinSettingViewController_didCloseMenuView(SPXSkinSettingViewControllerContract*, bool changed) override {
        note("didCloseMenuView " + std::to_string(changed));
    }

    int serial;
    std::int64_t startType;
    std::shared_ptr<KXGestureControllerContract> gesture;

private:
    void note(const std::string& what) { journal_->push_back("camera" + std::to_string(serial) + " " + what); }
    Journal journal_;
};

class TestEditor : public SPXImageEditViewControllerContract {
public:
    explicit TestEditor(Journal journal) : journal_(std::move(journal)) {}
    void updateLayoutWithCropImage() override { journal_->push_back("editor updateLayoutWithCropImage"); }
    void removeOldImages() override { journal_->push_back("editor removeOldImages"); }
    void didFinishEditedImageSaved(const platform::foundation::Dictionary&) override {
        journal_->push_back("editor didFinishEditedImageSaved");
    }
    void presentStampList(const SPXStampTableState& state) override {
        journal_->push_back("editor presentStampList tab " + std::to_string(state.selectedTabIndex));
    }
    void presentFrameList(const SPXFrameTableState&) override { journal_->push_back("editor presentFrameList"); }

private:
    Journal journal_;
};

// The collage screen as the router sees it: an editor screen with the collage mark.
class TestCollageEditor : public SPXImageEditViewControllerContract, public SPXCollageImageEditViewControllerContract {
public:
    std::string className() const override { return "SPXCollageImageEditViewController"; }
};

class TestMediaInfo : public SPXGalleryMediaInfoContract {
public:
    TestMediaInfo(ImagePtr image, std::string uti) : image_(std::move(image)), uti_(std::move(uti)) {}
    bool hasAsset() const override { return true; }
    void fullResolutionImageWithProgressHandler_completionBlock(Progress progress, Completion completion) override {
        if (progress) progress(0.5);
        platform::foundation::Dictionary info;
        info["PHImageFileUTIKey"] = uti_;
        completion(image_, info);
    }

private:
    ImagePtr image_;
    std::string uti_;
};

class TestGallery : public SPXGalleryControllerContract {
public:
    explicit TestGallery(Journal journal) : journal_(std::move(journal)) {}
    void launchGalleryWithConfig(const std::shared_ptr<SPXGalleryConfig>& config) override {
        journal_->push_back(std::string("gallery launch hidden ") + (config->isStatusBarHiddenAlways() ? "1" : "0") +
                            " skipCrop " + (config->skipCrop() ? "1" : "0"));
    }
    std::shared_ptr<platform::ui::NavigationController> imagePickerController() const override { return picker; }
    std::shared_ptr<platform::ui::NavigationController> picker;

private:
    Journal journal_;
};

class TestShop : public SPXPostShopViewController {
public:
    TestShop() : list_(std::make_shared<SPXPostStampTableViewControllerContract>()) {}
    std::shared_ptr<SPXPostStampTableViewControllerContract> stampTableViewController() override { return list_; }
    std::optional<SPXStampTableState> stampState;
    std::optional<SPXFrameTableState> frameState;

private:
    std::shared_ptr<SPXPostStampTableViewControllerContract> list_;
};

// A page that only carries a class name (the progress and pager pages of the store).
class NamedPage : public SPXBaseViewController {
public:
    explicit NamedPage(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }

private:
    std::string name_;
};

class TestCamStore : public SPXCamStore {
public:
    TestCamStore(std::int64_t id, std::uint32_t start, std::uint32_t end) : id_(id), start_(start), end_(end) {}
    std::int64_t storeId() const override { return id_; }
    std::uint32_t startBGColor() const override { return start_; }
    std::uint32_t endBGColor() const override { return end_; }

private:
    std::int64_t id_;
    std::uint32_t start_, end_;
};

// The router with a double for the decoration picker: it writes "make SPXPostShopViewController"
// into the journal and keeps the picker and the states it was opened with.
class TestRouter : public SPXNavigationController {
public:
    TestRouter(Journal journal, std::shared_ptr<TestShop>& lastShop) : journal_(std::move(journal)), lastShop_(lastShop) {}

protected:
    std::shared_ptr<SPXPostShopViewController> newPostShopViewController(std::weak_ptr<SPXPostStampTableViewControllerDelegate>,
                                                                         std::optional<SPXStampTableState> stamp,
                                                                         std::weak_ptr<SPXPostFrameTableViewControllerDelegate>,
                                                                         std::optional<SPXFrameTableState> frame) override {
        journal_->push_back("make SPXPostShopViewController");
        auto shop = std::make_shared<TestShop>();
        shop->stampState = stamp;
        shop->frameState = frame;
        lastShop_ = shop;
        return shop;
    }
    std::shared_ptr<SPXStampDownloadViewController> newStampDownloadViewController(std::int64_t id,
                                                                                   std::optional<std::string> saleType) override {
        journal_->push_back("make SPXStampDownloadViewController " + std::to_string(id));
        return std::make_shared<SPXStampDownloadViewController>(id, std::move(saleType));
    }
    std::shared_ptr<SPXFontDownloadViewController> newFontDownloadViewController(std::int64_t id) override {
        journal_->push_back("make SPXFontDownloadViewController " + std::to_string(id));
        return std::make_shared<SPXFontDownloadViewController>();
    }

private:
    Journal journal_;
    std::shared_ptr<TestShop>& lastShop_;
};

// Fills every screen slot with doubles that write "make <Class>" into the journal, and empties
// the slots again afterwards.
class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXNavigationController::resetForTesting();
        SPXHomeViewControllerContract::maker() = [this] {
            journal->push_back("make SPXHomeViewController");
            auto home = std::make_shared<TestHome>(journal);
            home->gesture = std::make_shared<TestGesture>("home", journal);
            return home;
        };
        SPXCameraViewControllerContract::maker() = [this] {
            journal->push_back("make SPXCameraViewController");
            auto camera = std::make_shared<TestCamera>(++cameraCount, journal);
            camera->gesture = std::make_shared<TestGesture>("camera", journal);
            return camera;
        };
        SPXWelcomeSkinViewControllerContract::maker() = [this] {
            journal->push_back("make SPXWelcomeSkinViewController");
            return std::make_shared<SPXWelcomeSkinViewControllerContract>();
        };
        SPXImageEditViewControllerContract::maker() = [this] {
            journal->push_back("make SPXImageEditViewController");
            return std::make_shared<TestEditor>(journal);
        };
        SPXBoardSelectionViewControllerContract::maker() = [this] {
            journal->push_back("make SPXBoardSelectionViewController");
            return std::make_shared<SPXBoardSelectionViewControllerContract>();
        };
        SPXCollageImageEditViewControllerContract::maker() = [this] {
            journal->push_back("make SPXCollageImageEditViewController");
            return std::make_shared<TestCollageEditor>();
        };
        SettingsPageViewControllerContract::maker() = [this] {
            journal->push_back("make SettingsPageViewController");
            return std::make_shared<SettingsPageViewControllerContract>();
        };
        SPXSkinSettingViewControllerContract::maker() = [this] {
            journal->push_back("make SPXSkinSettingViewController");
            return std::make_shared<SPXSkinSettingViewControllerContract>();
        };
        SPXSharePageViewControllerContract::maker() = [this] {
            journal->push_back("make SPXSharePageViewController");
            return std::make_shared<SPXSharePageViewControllerContract>();
        };
        SPXImageCropViewControllerContract::maker() = [this] {
            journal->push_back("make SPXImageCropViewController");
            return std::make_shared<SPXImageCropViewControllerContract>();
        };
        SPXGalleryControllerContract::maker() = [this](std::weak_ptr<SPXGalleryControllerDelegate>) {
            journal->push_back("make SPXGalleryController");
            auto gallery = std::make_shared<TestGallery>(journal);
            gallery->picker = std::make_shared<platform::ui::NavigationController>();
            lastGallery = gallery;
            return gallery;
        };
        SPXFrameDownloadViewControllerContract::maker() = [this](std::int64_t id, std::optional<std::string>) {
            journal->push_back("make SPXFrameDownloadViewController " + std::to_string(id));
            return std::make_shared<SPXFrameDownloadViewControllerContract>();
        };
        SPXStampStoreTableViewControllerContract::maker() = [this](const SPXStampStoreTableState&) {
            journal->push_back("make SPXStampStoreTableViewController");
            return std::make_shared<SPXStampStoreTableViewControllerContract>();
        };
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override {
        router.reset();
        window.reset();
        SPXHomeViewControllerContract::maker() = nullptr;
        SPXCameraViewControllerContract::maker() = nullptr;
        SPXWelcomeSkinViewControllerContract::maker() = nullptr;
        SPXImageEditViewControllerContract::maker() = nullptr;
        SPXBoardSelectionViewControllerContract::maker() = nullptr;
        SPXCollageImageEditViewControllerContract::maker() = nullptr;
        SettingsPageViewControllerContract::maker() = nullptr;
        SPXSkinSettingViewControllerContract::maker() = nullptr;
        SPXSharePageViewControllerContract::maker() = nullptr;
        SPXImageCropViewControllerContract::maker() = nullptr;
        SPXGalleryControllerContract::maker() = nullptr;
        SPXFrameDownloadViewControllerContract::maker() = nullptr;
        SPXStampStoreTableViewControllerContract::maker() = nullptr;
        SPXPhotoAlbumAlertViewContract::maker() = nullptr;
        SPXPostDecoListContract::instance() = nullptr;
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Transaction::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }

    // A router shown as the window's root (its stack built by its view's loading).
    void startRouter() {
        router = std::make_shared<TestRouter>(journal, lastShop);
        window->setRootViewController(router);
        run(0.5);
    }

    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }

    // The class names of the router's stack, bottom first.
    std::vector<std::string> stack() const {
        std::vector<std::string> names;
        for (const auto& controller : router->viewControllers()) names.push_back(controller->className());
        return names;
    }

    std::shared_ptr<TestCamera> camera() const { return std::dynamic_pointer_cast<TestCamera>(router->cameraViewController()); }

    bool journalHas(const std::string& line) const {
        for (const auto& entry : *journal)
            if (entry == line) return true;
        return false;
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXNavigationController> router;
    Journal journal = std::make_shared<std::vector<std::string>>();
    int cameraCount = 0;
    std::shared_ptr<TestGallery> lastGallery;
    std::shared_ptr<TestShop> lastShop;
};

}  // namespace apptest
