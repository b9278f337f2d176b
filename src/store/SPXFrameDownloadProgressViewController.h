// SPXFrameDownloadProgressViewController: the modal page shown while one frame set downloads: a
// card with the set's facts and a sample picture, a progress bar with a cancel cross, and the
// "Download Complete" alert whose OK broadcasts ZipDownloadCompleteNotification ("ProductType"
// "Frame"). It follows the frame package manager through its notifications, filtered by the set's
// id; the detail page starts the download.
#pragma once

#include <cstdint>
#include <memory>

#include "store/SPXDownloadProgressBaseViewController.h"

class SPXCamFrameSectionDetail;
class TQURLImageButton;
namespace platform::ui {
class Label;
}  // namespace platform::ui

// The bar, the completion alert (each OK posts the completion once more) and the threads follow
// SPXDownloadProgressBaseViewController. Tests: tests/store/SPXFrameDownloadViewControllerTest.cpp
class SPXFrameDownloadProgressViewController : public SPXDownloadProgressBaseViewController {
public:
    // initWithFrameInfo:
    explicit SPXFrameDownloadProgressViewController(std::shared_ptr<SPXCamFrameSectionDetail> detail);
    ~SPXFrameDownloadProgressViewController() override;
    std::string className() const override { return "SPXFrameDownloadProgressViewController"; }

    const std::shared_ptr<SPXCamFrameSectionDetail>& frameDetailInfo() const { return frameDetailInfo_; }
    // 0xRRGGBB, kept for the page's owner; nothing is drawn with them.
    std::uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::uint32_t color) { backgroundColor_ = color; }
    std::uint32_t endBackgroundColor() const { return endBackgroundColor_; }
    void setEndBackgroundColor(std::uint32_t color) { endBackgroundColor_ = color; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void handleCloseButton();
    void handleDownloadCancelButton();

    const std::shared_ptr<platform::ui::Label>& availableUntilLabel() const { return availableUntilLabel_; }
    const std::shared_ptr<platform::ui::Label>& validForLabel() const { return validForLabel_; }
    const std::shared_ptr<platform::ui::Label>& fileSizeLabel() const { return fileSizeLabel_; }

protected:
    std::int64_t downloadId() const override { return sectionId(); }
    std::shared_ptr<SPXManualDownloadManager> downloadManager() const override;
    void cancelDownload() override;
    std::optional<std::string> completionMessage() const override;
    std::function<void()> completionAction() const override;
    void didTapCloseButton() override { handleCloseButton(); }
    void didTapDownloadCancelButton() override { handleDownloadCancelButton(); }

private:
    std::int64_t sectionId() const;

    std::shared_ptr<SPXCamFrameSectionDetail> frameDetailInfo_;
    std::uint32_t backgroundColor_ = 0xFFFFFF;
    std::uint32_t endBackgroundColor_ = 0xFFFFFF;
    std::shared_ptr<platform::ui::Label> supplierLabel_, frameNameLabel_, availableUntilLabel_, validForLabel_,
        fileSizeLabel_, descriptionLabel_;
    std::shared_ptr<TQURLImageButton> logoImageView_;
};
