// SPXDownloadProgressBaseViewController: the steps the frame, stamp and font download pages share:
// the grey page with its "Download" title and card, the progress bar with its cancel cross, a
// bar that never runs back while the manager tracks the item, the manager's progress, status and
// cancel notifications filtered by the item's id, and the "Download Complete" alert that comes
// again at every appearance. Each page says which manager, which notifications, what the alert
// says and what its OK broadcasts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"

class SPXManualDownloadManager;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// Notifications may arrive on any thread; view work runs on the main queue.
class SPXDownloadProgressBaseViewController : public SPXBaseViewController {
public:
    ~SPXDownloadProgressBaseViewController() override;

    float progressPercentage() const { return progressPercentage_.load(); }
    const std::optional<std::string>& alertMessage() const { return alertMessage_; }

    // Shows the completion alert again once the item was installed.
    void viewWillAppear(bool animated) override;

    // Keeps the percentage (not below the last one while the manager tracks the item) and draws
    // the bar on the main queue.
    void updateProgress(float percentage);

    const std::shared_ptr<platform::ui::ImageView>& downloadProgressView() const { return downloadProgressView_; }
    const std::shared_ptr<platform::ui::ImageView>& progressTrackView() const { return progressTrackView_; }
    const std::shared_ptr<platform::ui::ImageView>& progressBarView() const { return progressBarView_; }
    const std::shared_ptr<platform::ui::Button>& downloadCancelButton() const { return downloadCancelButton_; }

protected:
    // The notifications of the item's kind and the key of the item's id in them.
    struct DownloadNotifications {
        const char* progress;
        const char* status;
        const char* cancel;
        const char* idKey;
    };

    // The item's id in the manager's tables and notifications.
    virtual std::int64_t downloadId() const = 0;
    virtual std::shared_ptr<SPXManualDownloadManager> downloadManager() const = 0;
    // Stops the manager's download of the item.
    virtual void cancelDownload() = 0;
    // The completion alert's text, worked out when the manager reports the item installed (on the
    // notifying thread); nullopt shows no alert.
    virtual std::optional<std::string> completionMessage() const = 0;
    // What the completion alert's OK broadcasts.
    virtual std::function<void()> completionAction() const = 0;
    // The cancel cross was tapped.
    virtual void didTapDownloadCancelButton() = 0;
    // The close cross of the bar was tapped (addCloseButton).
    virtual void didTapCloseButton() {}

    // The grey background and the "Download" title.
    void setupPageAndTitle();
    // The card on the page: at (10, 10), the screen's width less 20, of the given height.
    void addDownloadProgressView(float height);
    // The bar's track, centred on the card at y with the cancel cross at its right; the cross's
    // target action is named `actionName`.
    void addProgressBar(float y, const char* actionName);
    // Follows the manager's notifications for the item.
    void observeDownload(const DownloadNotifications& names);

    // ---- The pack pages' card (frame and stamp sets) ----
    // The bar's close cross on the left (tag 77), its target action named `actionName`.
    void addCloseButton(const char* actionName);
    // A centred card row in the font and 0xRRGGBB colour, of `lines` lines (0: any number).
    static std::shared_ptr<platform::ui::Label> cardRowLabel(std::shared_ptr<const platform::graphics::Font> font,
                                                         std::uint32_t colour, int lines);
    // Places the label at x, y with the given width and the height of its text (at most 100);
    // answers the y under it.
    static float placeCardRow(const std::shared_ptr<platform::ui::Label>& label, float x, float y, float width);
    // The set's facts on the card from its top, in order: supplier, name, available until, valid
    // for and file size. Answers the rows and the y under the last.
    struct FactRows {
        std::shared_ptr<platform::ui::Label> supplier, name, availableUntil, validFor, fileSize;
        float bottom = 0;
    };
    FactRows addFactRows(const std::string& supplier, const std::string& name, const std::string& availableUntil,
                         const std::string& validFor, const std::string& fileSize);
    // Under the progress bar: "Downloading...", the card closing 22 points below it, and under
    // the card the description (its height that of its text, at most descriptionMaxHeight).
    // Answers the description label.
    std::shared_ptr<platform::ui::Label> addDownloadingAndDescription(const std::string& description,
                                                                      float descriptionMaxHeight);
    // Follows the set's download (progress, status and cancel by section id) and shows the
    // progress the manager has recorded for it.
    void followSetDownload();

    void drawBar();
    void showCompletionAlert();
    void dismissPage();
    // On the main queue, once the bar exists: cancels the download and closes the page.
    void cancelAndDismissOnMain();

    std::atomic<float> progressPercentage_{0};
    std::optional<std::string> alertMessage_;
    std::shared_ptr<platform::ui::ImageView> downloadProgressView_;
    std::shared_ptr<platform::ui::ImageView> progressTrackView_, progressBarView_;
    std::shared_ptr<platform::ui::Button> downloadCancelButton_;
    std::vector<platform::foundation::ObserverToken> observers_;

private:
    std::weak_ptr<SPXDownloadProgressBaseViewController> weakPage();
};
