// SPXFontDownloadViewController: the modal detail page of one downloadable font: its name image,
// provider, until when it can be downloaded, how long it stays valid, its size, a "Free Download"
// button, its description, a sample image and its copyright. Download opens the font download
// progress page, which starts and follows the download; this page only mirrors the status on its
// button and closes itself, together with the progress page, on FontDownloadCompleteNotification.
// A font whose downloadable date has passed is covered by the end-of-sale view.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampListErrorView.h"

class SPXCamFont;
class SPXProgressView;

// Posted by the font download manager with user info "resId" (the font id) and "status":
// 1 started, 2 installed, 0 cancelled or failed.
inline constexpr const char* FontDownloadStatusChangedNotification = "FontDownloadStatusChangedNotification";
class SPXStampListErrorView;
class TQURLImageButton;
namespace platform::ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace platform::ui

// Made by the router from a font id (the stored copy shown first, then the server's detail) or by
// the text tool's font list with the catalogue record (no request). A failed request hides the
// loading cover: codes 1001, 1002 and 1004 show the end-of-sale view, any other error the error
// view, whose refresh repeats the request; Close always closes. Main thread; status notifications
// from the download thread move to the main queue. Tests: tests/store/SPXFontDownloadPagesTest.cpp
class SPXFontDownloadViewController : public SPXBaseViewController, public SPXStampListErrorViewDelegate {
public:
    // init (the font list's form)
    SPXFontDownloadViewController();
    // initWithFontId:
    explicit SPXFontDownloadViewController(std::int64_t fontId);
    ~SPXFontDownloadViewController() override;
    std::string className() const override { return "SPXFontDownloadViewController"; }
    std::int64_t fontId() const { return fontId_; }
    // setFontInfo: the catalogue font the page shows.
    void setFontInfo(std::shared_ptr<SPXCamFont> font) { fontInfo_ = std::move(font); }
    const std::shared_ptr<SPXCamFont>& fontInfo() const { return fontInfo_; }
    // setLanguageCode: the language of the names the page shows.
    void setLanguageCode(std::string code) { languageCode_ = std::move(code); }
    const std::string& languageCode() const { return languageCode_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Fresh details from the server.
    void updateViewWithFont(const std::shared_ptr<SPXCamFont>& font);
    void showExceptionView(const platform::foundation::Error& error);
    // NO without a font; else YES once 23:59:59 of the downloadable date's day has passed (a font
    // without a downloadable date counts as expired).
    bool isDownloadableDateExpired() const;
    void updateDownloadButton(int status);

    void tapCloseButton();
    void tapDownloadButton();
    void tapOkButton();
    void tapRefreshButton() override;

    // Title label width: 280 when the title is wider than 200 points in its font, else 160.
    static float titleWidthForTextWidth(float textWidth) { return textWidth > 200 ? 280 : 160; }

    const std::shared_ptr<platform::ui::Button>& downloadButton() const { return downloadButton_; }
    const std::shared_ptr<platform::ui::Label>& downloadLabel() const { return downloadLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& endOfSaleView() const { return endOfSaleView_; }
    const std::shared_ptr<platform::ui::View>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<SPXStampListErrorView>& exceptionView() const { return exceptionView_; }
    const std::shared_ptr<platform::ui::ImageView>& fontInfoView() const { return fontInfoView_; }
    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    // The rows of the information box, in order (provider, available until, valid for, size).
    const std::vector<std::shared_ptr<platform::ui::Label>>& infoRows() const { return infoRows_; }

private:
    std::shared_ptr<SPXCamFont> fontInfo_;
    std::string languageCode_;
    std::shared_ptr<SPXFontDownloadViewController> self();
    void setupEndOfSaleView();
    void showEndOfSaleView();
    void setupNameImageLoader();
    void setupFontInfoView();
    void updateFontExampleImageView(float height);
    void requestFontDetail();
    void showIndicator(bool shown);
    void dismissPage();
    std::optional<std::string> documentId() const;

    std::int64_t fontId_ = 0;
    platform::graphics::Size viewSize_;
    std::shared_ptr<platform::ui::View> indicatorView_;
    std::shared_ptr<platform::ui::ImageView> endOfSaleView_;
    std::shared_ptr<SPXStampListErrorView> exceptionView_;
    std::shared_ptr<SPXProgressView> networkErrorView_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::ImageView> fontInfoView_;
    std::shared_ptr<TQURLImageButton> fontNameImageView_, fontExampleImageView_, fontImageInProgressView_;
    std::shared_ptr<platform::ui::Button> downloadButton_;
    std::shared_ptr<platform::ui::Label> downloadLabel_, descriptionLabel_, fontSampleLabel_, copyrightLabel_;
    std::vector<std::shared_ptr<platform::ui::Label>> infoRows_;
    std::vector<platform::foundation::ObserverToken> observers_;
};
