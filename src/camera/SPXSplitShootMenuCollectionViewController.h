// SPXSplitShootMenuCollectionViewController: the horizontal strip of split-shoot layout buttons:
// one cell per layout of the section manager's table, its picture for the camera state's ratio,
// the camera state's layout selected; taps are asked of and reported to the menu delegate.
// Button widths by ratio: 65 (1:1), 52 (3:4), 42 (9:16), 0 otherwise; 105 high.
// Main thread only. Tests: tests/camera/SPXSplitShootControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace platform::ui

class SPXSplitShootMenuCollectionViewController;
class SPXSplitShootSectionManager;

// Implemented by SPXSplitShootController, which passes both calls on to its own delegate.
class SPXSplitShootMenuCollectionViewControllerDelegate {
public:
    virtual ~SPXSplitShootMenuCollectionViewControllerDelegate() = default;
    // Asked before a tap selects a button; false leaves the selection as it was.
    virtual bool splitShootMenuCollectionVC_shouldTapSplitShootIndex(SPXSplitShootMenuCollectionViewController& strip,
                                                                     std::int32_t index) = 0;
    // Also sent for a layout chosen by code, in which case the question above was not asked.
    virtual void splitShootMenuCollectionVC_didSelectSplitShootIndex(SPXSplitShootMenuCollectionViewController& strip,
                                                                     std::int32_t index) = 0;
};

// Must be owned by a shared_ptr before its view is loaded, because viewDidLoad registers the
// object through shared_from_this.
class SPXSplitShootMenuCollectionViewController : public platform::ui::ViewController,
                                                  public platform::ui::CollectionViewDataSource,
                                                  public platform::ui::CollectionViewDelegateFlowLayout {
public:
    // Registration and dequeuing must use the same identifier, or no cell can be made for a row.
    static constexpr const char* kReuseIdentifier = "kSplitShootMenuSectionViewCell";

    // The layout is kept until loadView builds the collection view with it; the caller sets its
    // direction, insets and spacing.
    explicit SPXSplitShootMenuCollectionViewController(std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout);

    // Not const, since the first call loads the view.
    const std::shared_ptr<platform::ui::CollectionView>& collectionView();
    std::shared_ptr<SPXSplitShootMenuCollectionViewControllerDelegate> menuDelegate() const { return menuDelegate_.lock(); }
    void setMenuDelegate(std::weak_ptr<SPXSplitShootMenuCollectionViewControllerDelegate> d) { menuDelegate_ = std::move(d); }
    std::shared_ptr<SPXSplitShootSectionManager> splitShootSectionManager() const { return sectionManager_.lock(); }
    // Set it before the strip is reloaded: the number of buttons comes from the manager, and
    // without one there are none.
    void setSplitShootSectionManager(std::weak_ptr<SPXSplitShootSectionManager> m) { sectionManager_ = std::move(m); }

    void loadView() override;
    void viewDidLoad() override;
    // Reads the current ratio on each call, so sizes already laid out stay as they are until a
    // reload.
    float getSplitShootButtonWidth() const;

    // ---- Data source and delegate ----
    std::optional<std::int64_t> numberOfSectionsInCollectionView(platform::ui::CollectionView& view) override;
    std::int64_t collectionView_numberOfItemsInSection(platform::ui::CollectionView& view, std::int64_t section) override;
    std::shared_ptr<platform::ui::CollectionViewCell> collectionView_cellForItemAtIndexPath(
        platform::ui::CollectionView& view, const platform::ui::IndexPath& indexPath) override;
    bool collectionView_shouldSelectItemAtIndexPath(platform::ui::CollectionView& view,
                                                    const platform::ui::IndexPath& indexPath) override;
    void collectionView_didSelectItemAtIndexPath(platform::ui::CollectionView& view, const platform::ui::IndexPath& indexPath) override;
    // Nothing to do here: the cell hides its mark in its own setSelected, and the menu delegate
    // hears only of the new choice.
    void collectionView_didDeselectItemAtIndexPath(platform::ui::CollectionView& view, const platform::ui::IndexPath& indexPath) override {}
    std::optional<platform::graphics::Size> collectionView_layout_sizeForItemAtIndexPath(
        platform::ui::CollectionView& view, platform::ui::CollectionViewLayout& layout,
        const platform::ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout_;
    // Null until loadView, which also makes it the controller's root view.
    std::shared_ptr<platform::ui::CollectionView> collectionView_;
    // Weak because SPXSplitShootController is the delegate and owns this object; a strong pointer
    // would keep both alive in a cycle.
    std::weak_ptr<SPXSplitShootMenuCollectionViewControllerDelegate> menuDelegate_;
    // Does not keep the manager alive, so its owner must hold it for as long as the menu is used.
    std::weak_ptr<SPXSplitShootSectionManager> sectionManager_;
};
