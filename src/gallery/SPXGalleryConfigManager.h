// SPXGalleryConfigManager: the process-wide holder of the current picker configuration (set by
// the picker root when it is made), the remembered picker state, and whether the next picker
// opens on the photo view. Main thread; sharedInstance is made once, thread-safely.
// Tests: tests/gallery/SPXGalleryConfigTest.cpp
#pragma once

#include <memory>

#include "gallery/SPXGalleryConfig.h"
#include "gallery/SPXGalleryLastInfo.h"

class SPXGalleryConfigManager : public platform::foundation::Object {
public:
    static std::shared_ptr<SPXGalleryConfigManager> sharedInstance();
    static std::shared_ptr<SPXGalleryConfig> currentConfig() { return sharedInstance()->config(); }
    static std::shared_ptr<SPXGalleryLastInfo> lastInfo() { return sharedInstance()->lastInfo_; }
    // A fresh manager for the next test.
    static void resetForTesting();

    std::string className() const override { return "SPXGalleryConfigManager"; }

    const std::shared_ptr<SPXGalleryConfig>& config() const { return config_; }
    void setConfig(std::shared_ptr<SPXGalleryConfig> config) { config_ = std::move(config); }
    bool shouldShowImageEnd() const { return shouldShowImageEnd_; }
    void setShouldShowImageEnd(bool flag) { shouldShowImageEnd_ = flag; }

private:
    std::shared_ptr<SPXGalleryConfig> config_;
    std::shared_ptr<SPXGalleryLastInfo> lastInfo_ = std::make_shared<SPXGalleryLastInfo>();
    bool shouldShowImageEnd_ = false;
};
