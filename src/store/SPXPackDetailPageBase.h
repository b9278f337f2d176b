// SPXPackDetailPageBase: the steps the frame and stamp pack pages share (the pages a set is shown
// on before the user takes it): the grey waiting view, the info box's labels and Download button,
// the description and copyright lines, the end-of-sale view, the status, sample-viewer and
// background/foreground notifications, the server's error kinds, the Download button's three
// states, the mission panel sliding in and out and the must-see / must-review tap. Each page keeps
// its pack detail, its state manager, its texts and keys and what differs in its layout, and
// answers the few questions below; it owns this part as a second base beside its view
// controller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

class SPXBaseViewController;
class SPXProgressView;
class SPXStampListErrorView;
class TQURLImageButton;
namespace platform::graphics {
class Font;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace platform::ui

// Main thread; the notifications it follows may come from any thread (their view work is posted
// to the main queue or done by handlers the platform runs there).
class SPXPackDetailPageBase {
public:
    virtual ~SPXPackDetailPageBase();

    // A review link goes on unless its query's first "id" part has no value.
    static bool reviewURLHasUsableId(const platform::foundation::URL& url);

protected:
    explicit SPXPackDetailPageBase(std::int64_t sectionId);

    // ---- What the page answers ----
    // The page itself (the view controller this part belongs to).
    virtual SPXBaseViewController& detailPage() = 0;
    // The id of the pack detail the page shows; nullopt until the detail came.
    virtual std::optional<std::int64_t> detailSectionId() const = 0;
    // The pack can no longer be downloaded (its last download day is over).
    virtual bool saleHasEnded() const = 0;
    // The page's app mission and must-see / must-review mission checks.
    virtual void checkAppMission(bool force, bool delay) = 0;
    virtual void checkMustMission(bool force, bool delay) = 0;
    // The page's update of its whole layout from the detail.
    virtual void updateDetailView() = 0;

    // ---- Helpers ----
    // A call of the page's method that holds the page weakly (for buttons and notifications).
    template <class Page, class Owner, class... Args>
    static std::function<void(Args...)> weakAction(const std::shared_ptr<Page>& page, void (Owner::*method)(Args...)) {
        std::weak_ptr<Page> weak = page;
        return [weak, method](Args... args) {
            if (auto target = weak.lock()) (target.get()->*method)(args...);
        };
    }
    // The text's size in the font within the bounds; 0 x 0 for no text.
    static platform::graphics::Size measure(const std::optional<std::string>& text,
                                            const std::shared_ptr<const platform::graphics::Font>& font,
                                            platform::graphics::Size within);
    // A label with a clear background.
    static std::shared_ptr<platform::ui::Label> clearLabel();
    // A manual pack (download type other than 0) ends after 23:59:59 of its last download day,
    // by the decoration clock.
    static bool downloadPeriodIsOver(std::int64_t downloadType,
                                     const std::optional<platform::foundation::Date>& downloadableDate);
    // The kind of error the list error view shows for a failed detail request: 0 no network; for
    // the server's codes 2 (1000, 1003), 4 (1001), 5 (1002) and 6 (1004: the pack's sale ended);
    // 1 anything else.
    static int detailErrorKind(const platform::foundation::Error& error);

    // ---- Building ----
    // The title bar of a page opened alone: the close cross (with the tag, when one is given) and
    // the title button that scrolls the page to its top.
    void setupNavigationBar(const char* titleKey, std::optional<std::int64_t> closeTag, float minimumScaleFactor,
                            std::function<void(platform::ui::Button*)> tapClose, std::function<void()> tapTitle);
    // The grey waiting view with its spinner, above the bar's height; hidden.
    void setupIndicatorView();
    // The end-of-sale view: the picture, the message and an OK button (its label inset by
    // okLabelInset) whose target action is named actionName; hidden.
    void setupEndOfSaleView(const char* messageKey, float okLabelInset, const char* actionName,
                            std::function<void()> tapOk);
    // The info box's supplier, name, divider and period labels and its Download button (tag 1000,
    // label tag 1001; target action actionName), added to the box. The period and size lines
    // wrap by word, and by character only within a word longer than the line.
    void setupInfoBoxLabels(platform::ui::ImageView& box, std::shared_ptr<platform::ui::Label>& nameLabel,
                            std::function<void()> tapHomepage, const char* downloadAction,
                            std::function<void()> tapDownload);
    // The description and copyright labels in the scroll view and the network error hint.
    void setupDescriptionAndCopyright();
    // The status-bar change (the scroll view takes scrollViewHeightUnderBars()), the Download status of the shown pack, the sample
    // viewer's close (the next appearance keeps the layout) and the background / foreground
    // notifications (hide the page; on return, the end-of-sale view or the missions again).
    void observeNotifications();
    // The scroll view's height: the portrait screen less the bar (44) and a shown status bar.
    float scrollViewHeightUnderBars() const;

    // ---- Layout ----
    // The supplier line, the name (bold 20, up to four lines) and the divider of the given
    // thickness, from y 18 in the info box; positionY_ ends below the divider.
    void layoutSupplierAndName(platform::ui::Label& nameLabel, const std::optional<std::string>& author,
                               const std::optional<std::string>& sponsorLink, const std::optional<std::string>& name,
                               float textWidth, float dividerHeight);
    // One period line at positionY_, width wide and as high as its text in the label's font; its height.
    float layoutPeriodLine(platform::ui::Label& label, const std::string& text, float width);
    // The Download button under the info box's text (shown for a manual pack, a 0-high hidden
    // button otherwise) and the box's height around it; positionY_ ends below the box.
    void layoutDownloadButton(platform::ui::ImageView& box, bool manual);
    // The description (normal 13) at positionY_, at most 100 high.
    void layoutDescription(const std::optional<std::string>& text);
    // The copyright line (normal 10) 5 below positionY_, at most 100 high.
    void layoutCopyright(const std::optional<std::string>& text);

    // ---- States ----
    // The detail came (or was known): the end-of-sale view when its sale ended (false), else the
    // layout and the missions, the app mission's panel after the delay when asked (true).
    bool presentDetail(bool force, bool delay);
    // The app goes to the background: the page and its mission panel are hidden.
    void hideForBackground();
    // The app comes back: the end-of-sale view if the sale ended meanwhile, else the page and its
    // missions again.
    void returnFromBackground();
    void showEndOfSaleView();
    // The end-of-sale view comes back at an appearance, unless the sample viewer just closed.
    void showEndOfSaleViewOnAppearance();
    // Before the detail request: the waiting view in front, its spinners turning.
    void startWaiting();
    // The detail answered: spinners stopped, waiting view hidden.
    void stopWaiting();
    // The error view in front, showing the kind of error.
    void showDetailError(const std::shared_ptr<SPXStampListErrorView>& errorView, int kind);
    // The "Network Error" hint for three seconds.
    void showNetworkErrorHint();
    // On the main queue: 2 "Downloaded" (disabled), 1 "Downloading...", 0 "Free Download".
    void updateDownloadButtonOnMain(int status);
    void setDownloadButtonEnabled(bool enabled);
    void scrollToTop();
    // Closes the page (its navigation controller when it has one).
    void dismissPage();
    // The sample viewer on the pack's samples ("<res>/<folder>/<id>/<name>.jpg") from the tapped
    // button's tag.
    void presentSamples(const char* folder, const platform::foundation::Array& samples, std::int64_t tag);

    // ---- Missions ----
    // The hidden mission panel above the page (animationView_) and its banner
    // (advertisementView_), both the page's width and 0 high.
    void setupMissionPanel();
    // The install button's caption for a mission type: 2 "must_review_button", 1
    // "must_see_button", any other "Install AD app".
    static std::string missionButtonCaption(std::int32_t type);
    // The banner ends 15 below the install button and the panel 5 below the banner; returns the
    // banner's height.
    float fitMissionPanel(const platform::graphics::Rect& installButton);
    // Shows the mission panel (laid out by the page before) and disables Download; unless forced,
    // only slides it in above the scroll view (height scrollHeight) when the page is not moved
    // down yet.
    void slideMissionPanelIn(bool force, bool delay, float scrollHeight);
    // A must-see / must-review mission: its panel while it is undone (showPanel); once done,
    // Download follows the pack's state and a shown panel goes (must-see at once, must-review
    // sliding up).
    void applyMustMission(bool mustSee, bool done, bool downloaded, const std::function<void()>& showPanel);
    // The must-see page was seen: Download enabled, the panel gone, the scroll view over its place.
    void finishMustSee();
    // A must-see / must-review tap: nothing without the network (an alert says so) or a usable
    // link; otherwise logged ("mustseebutton" / "mustreviewbutton" under areaId), marked done by
    // markDone (which saves it), the install button disabled. A review link is opened at once
    // (Download enabled) and nullopt returned; a must-see link is returned for the page to show.
    std::optional<platform::foundation::URL> takeMustMission(const char* areaId, bool mustSee,
                                                             const std::optional<std::string>& mustURL,
                                                             const std::function<void()>& markDone);

    std::int64_t sectionId_ = 0;
    bool isPageView_ = false;
    bool skipUpdateView_ = false;
    platform::graphics::Size viewSize_;
    float positionY_ = 0;
    float adViewHeight_ = 0;

    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::View> indicatorView_;
    std::shared_ptr<SPXProgressView> networkErrorView_;
    std::shared_ptr<platform::ui::View> endOfSaleView_;
    std::shared_ptr<platform::ui::Label> sponsorLabel_, availableTillLabel_, validForLabel_, fileSizeLabel_,
        downloadLabel_, descriptionLabel_, copyrightLabel_;
    std::shared_ptr<platform::ui::Button> sponsorHomepageButton_, downloadButton_;
    std::shared_ptr<platform::ui::ImageView> lineView_;
    std::shared_ptr<platform::ui::View> animationView_;
    std::shared_ptr<platform::ui::ImageView> advertisementView_;
    std::shared_ptr<platform::ui::Label> advertisementLabel_, installButtonLabel_;
    std::shared_ptr<platform::ui::Button> installButton_;
    std::vector<std::shared_ptr<TQURLImageButton>> sampleButtons_;
    std::vector<platform::foundation::ObserverToken> observers_;

private:
    std::weak_ptr<SPXPackDetailPageBase> weakBase();
};
