// SPXFontDownloadViewController: the font detail page for the current application language, and
// its two slots: the store's form made from a font id, and the font list's form made empty and
// given the catalogue font and the language of the list section it was chosen in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"

class SPXCamFont;

// Posted by the font download manager with user info "resId" (the font id) and "status":
// 1 started, 2 installed, 0 cancelled or failed.
inline constexpr const char* FontDownloadStatusChangedNotification = "FontDownloadStatusChangedNotification";

class SPXFontDownloadViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXFontDownloadViewController"; }

    // setFontInfo: the catalogue font the page shows.
    virtual void setFontInfo(std::shared_ptr<SPXCamFont> font) { fontInfo_ = std::move(font); }
    const std::shared_ptr<SPXCamFont>& fontInfo() const { return fontInfo_; }
    // setLanguageCode: the language of the names the page shows.
    virtual void setLanguageCode(std::string code) { languageCode_ = std::move(code); }
    const std::string& languageCode() const { return languageCode_; }

    // initWithFontId:
    using Maker = std::function<std::shared_ptr<SPXFontDownloadViewControllerContract>(std::int64_t fontId)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
    // init (the font list's form; setFontInfo: and setLanguageCode: follow).
    using ListMaker = std::function<std::shared_ptr<SPXFontDownloadViewControllerContract>()>;
    static ListMaker& listMaker() {
        static ListMaker slot;
        return slot;
    }

private:
    std::shared_ptr<SPXCamFont> fontInfo_;
    std::string languageCode_;
};
