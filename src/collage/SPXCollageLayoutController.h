// SPXCollageLayoutController: the collage's layout list (segment 0): a strip 107 points high of
// layout thumbnails running left to right, the free layout first, then the grid layouts in
// sections by photo count (a header with the count before each; a tap on it folds or unfolds
// the section, a state kept in memory for the controller's life). Tapping a thumbnail hands the
// layout to the collage mode controller. A small go-to-front button at the strip's top-left
// corner appears after a flick back toward the start while the free layout is out of sight and
// scrolls it back into the middle; it hides on a forward flick, when the free layout comes back
// into sight and 2 seconds after the strip comes to rest. Main thread.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "collage/SPXCollageBaseController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {
class Button;
class ImageView;
}
class SPXCollagePropertyManager;
class SPXHorizontalTableView;

class SPXCollageLayoutThumbnailTableViewDelegate {
public:
    virtual ~SPXCollageLayoutThumbnailTableViewDelegate() = default;
    virtual void layoutThumbnailTableView_didSelectRowAt(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& indexPath) = 0;
};

class SPXCollageLayoutController : public SPXCollageBaseController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
public:
    static constexpr std::int64_t kSectionArrowTag = 224746;
    static constexpr std::int64_t kGotoFrontButtonTag = 581355;
    using SPXCollageBaseController::SPXCollageBaseController;
    std::string className() const override { return "SPXCollageLayoutController"; }

    void setupView(const std::shared_ptr<platform::ui::View>& container);
    void handleEditMenuChanged();
    void handleEditMenuPreprocessing();
    // Shows the layout as selected (scrolled to the middle with isScroll).
    void scrollToCurrentDefineSet_isScroll(const platform::ui::IndexPath& indexPath, bool isScroll);
    void reloadAllRows();
    // Reloads every row (their lengths follow the ratio) keeping the strip's visible part in place.
    void reloadAllRowsWithNoScroll();
    // Reloads the table when the layout's section is unfolded.
    void reloadRowAtIndex(const platform::ui::IndexPath& indexPath);

    // ---- Folding ----
    static std::string sectionKeyWithSection(std::int64_t section);
    bool isSectionFolded(std::int64_t section) const;
    // A tap on a section's header: folded <-> unfolded (a section never tapped is unfolded).
    void handleSectionTap(std::int64_t section);
    void unfoldSection(std::int64_t section);
    void updateSectionViewArrow_section(const std::shared_ptr<platform::ui::ImageView>& arrow, std::int64_t section) const;
    // Every section unfolded, the current layout selected and scrolled to.
    void resetTable();

    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    void setThumbnailTableViewDelegate(const std::shared_ptr<SPXCollageLayoutThumbnailTableViewDelegate>& delegate) {
        thumbnailTableViewDelegate_ = delegate;
    }
    const std::shared_ptr<platform::ui::View>& layoutMenuView() const { return layoutMenuView_; }
    const std::shared_ptr<SPXHorizontalTableView>& tableView() const { return tableView_; }
    // Row lengths along the strip: w + 17 for the free layout, w + 15 for a section's first row,
    // w + 9 for the others (w the thumbnail width); headers 28 (none before the free layout).
    float rowLength(const platform::ui::IndexPath& indexPath) const;

    // ---- The free layout's thumbnail ----
    // New tilts for its three cards: the first 1 to 14 degrees one way, the second 0 to 14 the
    // other way, the third 0 to 14 the first's way; its loaded cell takes them and flies in.
    void startFreeAnimation();
    const std::array<float, 3>& freeThumbnailPhotoAngles() const { return freeThumbnailPhotoAngles_; }

    // ---- Go-to-front button ----
    const std::shared_ptr<platform::ui::Button>& gotoFrontButton() const { return gotoFrontButton_; }
    bool isRequireShowGotoFront() const { return isRequireShowGotoFront_; }
    void showGotoFrontButton();
    void hideGotoFrontButton();
    // NO hides the button; YES shows it only while the free layout is scrolled out of sight and
    // a backward flick asked for it.
    void showGotoFrontButton(bool show);
    // Scrolls the free layout to the strip's middle, animated.
    void gotoFrontLayout();
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewWillEndDragging_withVelocity_targetContentOffset(platform::ui::ScrollView& scrollView,
                                                                    platform::graphics::Point velocity,
                                                                    platform::graphics::Point* targetContentOffset) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                                const platform::ui::IndexPath& indexPath) override;
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                                 const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& tableView,
                                                                                  std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<platform::ui::View> layoutMenuView_;
    std::shared_ptr<SPXHorizontalTableView> tableView_;
    std::shared_ptr<SPXCollagePropertyManager> thumbnailPropertyManager_;
    std::weak_ptr<SPXCollagePropertyManager> propertyManager_;
    std::weak_ptr<SPXCollageLayoutThumbnailTableViewDelegate> thumbnailTableViewDelegate_;
    std::map<std::string, bool> sectionFoldDictionary_;
    std::shared_ptr<platform::ui::Button> gotoFrontButton_;
    std::array<float, 3> freeThumbnailPhotoAngles_{0, 0, 0};
    bool isRequireShowGotoFront_ = false;
    // The number of the latest delayed hide; an older one finds it changed and does nothing.
    std::uint64_t delayedHideToken_ = 0;
    // The content offset along the strip.
    float offsetAlong() const;
};
