// SPXStampDownloadProgressViewController: the modal page shown while one stamp set downloads: a
// summary of the set, a progress bar with a cancel button, and the "Download Complete" alert whose
// OK broadcasts ZipDownloadCompleteNotification. It follows the stamp package manager through its
// notifications, filtered by the set's id; it never starts a download itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "store/SPXDownloadProgressBaseViewController.h"

class SPXCamStampSectionDetail;
class TQURLImageButton;
namespace platform::ui {
class Label;
}  // namespace platform::ui

// The bar, the completion alert and the threads follow SPXDownloadProgressBaseViewController.
// Tests: tests/store/SPXStampDownloadProgressViewControllerTest.cpp
class SPXStampDownloadProgressViewController : public SPXDownloadProgressBaseViewController {
public:
    // initWithStampInfo:
    explicit SPXStampDownloadProgressViewController(std::shared_ptr<SPXCamStampSectionDetail> detail);
    ~SPXStampDownloadProgressViewController() override;
    std::string className() const override { return "SPXStampDownloadProgressViewController"; }

    const std::shared_ptr<SPXCamStampSectionDetail>& stampDetailInfo() const { return stampDetailInfo_; }
    bool isLiveStampMode() const { return isLiveStampMode_; }
    void setIsLiveStampMode(bool flag) { isLiveStampMode_ = flag; }
    // 0xRRGGBB; another value than 0xFFFFFF paints the image's background.
    std::uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::uint32_t color) { backgroundColor_ = color; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void closeButtonAction();
    void tapDownloadCancelButton();

    // Texts of the information rows.
    static std::string availableUntilText(const SPXCamStampSectionDetail& detail);
    // The last download day in the given format key ("yyyy-MM-dd"), or "No available until".
    static std::string availableUntilText(const std::optional<platform::foundation::Date>& downloadableDate,
                                          const char* formatKey);
    static std::string validForText(unsigned availableDays);
    static std::string fileSizeText(std::int32_t fileSize);
    static std::string validUntilText(const std::optional<platform::foundation::Date>& useValidDate);

    const std::shared_ptr<platform::ui::Label>& validForLabel() const { return validForLabel_; }
    const std::shared_ptr<platform::ui::Label>& fileSizeLabel() const { return fileSizeLabel_; }

protected:
    std::int64_t downloadId() const override { return sectionId(); }
    std::shared_ptr<SPXManualDownloadManager> downloadManager() const override;
    void cancelDownload() override;
    std::optional<std::string> completionMessage() const override;
    std::function<void()> completionAction() const override;
    void didTapCloseButton() override { closeButtonAction(); }
    void didTapDownloadCancelButton() override { tapDownloadCancelButton(); }

private:
    std::int64_t sectionId() const;

    std::shared_ptr<SPXCamStampSectionDetail> stampDetailInfo_;
    bool isLiveStampMode_ = false;
    std::uint32_t backgroundColor_ = 0xFFFFFF;
    std::shared_ptr<platform::ui::Label> supplierLabel_, stampNameLabel_, availableUntilLabel_, validForLabel_,
        fileSizeLabel_, descriptionLabel_;
    std::shared_ptr<TQURLImageButton> logoImageView_;
};
