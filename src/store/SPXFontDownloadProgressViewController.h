// SPXFontDownloadProgressViewController: the modal page shown while one font downloads. It starts
// the download through the font package manager unless the font is downloaded or downloading
// already, sums the font up (name image, provider, dates, size), draws the progress bar with its
// cancel button and shows "Download Complete" with the font's name and validity; the alert's OK
// broadcasts FontDownloadCompleteNotification, on which the font detail page closes both pages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "store/SPXDownloadProgressBaseViewController.h"

class SPXCamFont;
namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// Every notification is filtered by the font id. The bar never runs back while the manager tracks
// the font; after its entry went any value is drawn. Only status 2 counts; the cancel
// notification closes the page. The completion alert comes again at every appearance, since
// alertMessage is kept. Notifications may arrive on any thread; view work runs on the main queue.
// Tests: tests/store/SPXFontDownloadPagesTest.cpp
class SPXFontDownloadProgressViewController : public SPXDownloadProgressBaseViewController {
public:
    SPXFontDownloadProgressViewController();
    ~SPXFontDownloadProgressViewController() override;
    std::string className() const override { return "SPXFontDownloadProgressViewController"; }

    const std::shared_ptr<SPXCamFont>& fontInfo() const { return fontInfo_; }
    void setFontInfo(std::shared_ptr<SPXCamFont> font) { fontInfo_ = std::move(font); }
    const std::shared_ptr<platform::graphics::Image>& fontNameImage() const { return fontNameImage_; }
    void setFontNameImage(std::shared_ptr<platform::graphics::Image> image) { fontNameImage_ = std::move(image); }

    void viewDidLoad() override;

    void closeButtonAction();
    void tapDownloadCancelButton();

    // Texts of the rows; nullopt where the row stays empty.
    static std::optional<std::string> providerText(const SPXCamFont& font);
    static std::optional<std::string> availableUntilText(const SPXCamFont& font);
    static std::optional<std::string> validForText(const SPXCamFont& font);
    static std::string fileSizeText(std::int32_t fileSize);
    // The completion message: the name, and below it "Valid until" unless the date is unlimited.
    static std::string completionMessage(const SPXCamFont& font, const platform::foundation::Date& useValidDate);

    const std::shared_ptr<platform::ui::Label>& validForLabel() const { return validForLabel_; }
    const std::shared_ptr<platform::ui::Label>& fontCapacityLabel() const { return fontCapacityLabel_; }

protected:
    std::int64_t downloadId() const override { return fontId(); }
    std::shared_ptr<SPXManualDownloadManager> downloadManager() const override;
    void cancelDownload() override;
    // nullopt without a font.
    std::optional<std::string> completionMessage() const override;
    std::function<void()> completionAction() const override;
    void didTapDownloadCancelButton() override { tapDownloadCancelButton(); }

private:
    std::shared_ptr<SPXFontDownloadProgressViewController> self();
    std::int64_t fontId() const;

    std::shared_ptr<SPXCamFont> fontInfo_;
    std::shared_ptr<platform::graphics::Image> fontNameImage_;
    std::shared_ptr<platform::ui::ImageView> fontNameImageView_;
    std::shared_ptr<platform::ui::Label> supplierLabel_, availableUntilLabel_, validForLabel_, fontCapacityLabel_,
        downloadMessageLabel_;
};
