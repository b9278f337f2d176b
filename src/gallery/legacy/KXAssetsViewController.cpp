/*
 * Shows one album's photos or videos as rows of thumbnails, lets the user tick, open or play them,
 * and keeps the table, the badge of the bottom bar and an open photo viewer in step. loadAllAssets
 * asks the library for the album, and the answer comes back through
 * kxAssetsLibraryDidGetAssetSections, which stores the sections that the table and the viewer
 * read. Library change notices mark the screen dirty, and reloadGalleryData loads again when that
 * mark is set. A thumbnail's tag carries its section and index, so a tap is looked up in the
 * sections held at that moment. The scroll offset is saved on leaving and used up by the next
 * scrollToLastPosition.
 */
#include "gallery/legacy/KXAssetsViewController.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "gallery/legacy/KXSortOptionButton.h"
#include "gallery/legacy/KXViewUtil.h"
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/MoviePlayerViewController.h"

#include "platform/ui/Layer.h"
#include "platform/ui/Transition.h"

#include <algorithm>
#include <cmath>

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAlbumsViewController.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXAssetSections.h"
#include "gallery/legacy/KXAssetsCell.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXEndMenuBarView.h"
#include "gallery/legacy/KXEndTopMenuBarView.h"
#include "gallery/legacy/KXErrorView.h"
#include "gallery/legacy/KXPhotoScrollView.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXLogger.h"
#include "gallery/legacy/KXMoviePlayerViewController.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/photos/PhotoStore.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/foundation/StringFormat.h"
#include "platform/graphics/Font.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"

using platform::graphics::CGFloat;
using platform::graphics::Rect;

// Setup happens after make_shared rather than in a constructor, because the change observer needs
// a weak pointer to the screen and that exists once a shared_ptr owns it.
std::shared_ptr<KXAssetsViewController> KXAssetsViewController::initWithAssetGroup_assetsLibrary(
    std::shared_ptr<KXAssetGroup> group, const std::shared_ptr<KXAssetsLibrary>& library) {
    auto screen = std::make_shared<KXAssetsViewController>();
    KXLogger::log(KXLogger::kDebug, "assets initWithAssetGroup");
    screen->group_ = std::move(group);
    screen->library_ = library;
    if (library) screen->setPickerConfig(library->pickerConfig());
    // The qualified call runs the base setter directly, without virtual dispatch to an override.
    if (screen->group_) screen->ViewController::setTitle(screen->group_->name());
    // The observer's block holds the screen weakly: a registered observer does not keep a closed
    // screen alive, and a notice that comes after the screen is gone does nothing.
    std::weak_ptr<KXAssetsViewController> weak = screen;
    screen->changeToken_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::photos::kAssetsLibraryChangedNotification, library.get(),
        [weak](const platform::foundation::Notification&) {
            if (auto self = weak.lock()) self->updateLastPhotoThumbnail();
        },
        platform::dispatch::DispatchQueue::main());
    return screen;
}

// library_ is held weakly, so this can return null when neither source has a library. Callers test
// the result before use.
std::shared_ptr<KXAssetsLibrary> KXAssetsViewController::assetsLibraryForCell() const {
    if (auto library = assetsLibrary()) return library;
    return library_.lock();
}

// Without a config the limit is reported as 0.
double KXAssetsViewController::maxVideoDurationForCell() const {
    auto config = pickerConfig();
    return config ? config->maxVideoDuration() : 0;
}

// didAssetSelected sends the same two ids with its thumbnail taps, so the two places must change
// together.
std::optional<std::string> KXAssetsViewController::tapsyAreaId() const {
    return std::string(isImageSelection() ? "pli" : "vil");
}

// ---- Loading ----

void KXAssetsViewController::loadAllAssets() {
    auto library = assetsLibraryForCell();
    // Without an album or a library no request goes out, and so no answer comes to the delegate
    // method.
    if (!group_ || !library) return;
    KXLogger::log(KXLogger::kDebug, "self.isRequestingAssetsFullyLoaded = 0, self.isAssetsFullyLoaded = " +
                                        std::to_string(isAssetsFullyLoaded_));
    // This screen is the delegate: the result arrives in kxAssetsLibraryDidGetAssetSections. The
    // false asks for the full album, not a partial load.
    library->loadAllAssets_isPartiallyLoad_delegate(group_, false,
                                                    std::static_pointer_cast<KXAssetsViewController>(shared_from_this()));
}

// Receives the sections of a load or of a regrouping. The order matters: the sections are stored
// first, then the table is reloaded, then the viewer is brought up to date from them, and the
// scroll comes last because it needs the height of the new rows. A screen outside a navigation
// controller ignores the result.
void KXAssetsViewController::kxAssetsLibraryDidGetAssetSections(const std::shared_ptr<KXAssetSections>& sections) {
    if (!navigationController() || !sections) return;
    // A result that comes while a finger is on the thumbnails (a library change, the folder's
    // rescan) waits until it lifts: the reload hands the rows' cells out again, so the check box
    // under the finger would move away and the tick be lost at the lift.
    if (auto table = tableView(); table && table->isTracking()) {
        holdSectionsWhileTouched(sections);
        return;
    }
    // A positive total with no sections means the assets were counted but not yet arranged, so a
    // full load is asked for and the present rows stay until its answer comes.
    if (sections->totalAssetsCount() > 0 && sections->assetSectionArray().empty()) {
        loadAllAssets();
        return;
    }
    stopAnimatedLoadingIndicator();
    // Read before the new sections are stored: the reload fades for the first sections this screen
    // gets, and later results replace the rows without a fade.
    const bool hadSections = assetSections_ != nullptr;
    assetSections_ = sections;
    // The footer is set up before the refresh, since the refresh writes the footer's text.
    setupTableFooterView();
    refreshDataAnimated(!hadSections);
    if (auto viewer = photoViewController()) {
        // A viewer in preview status is moved onto a photo of this album; any other open viewer
        // just reloads.
        if (viewer->isPreviewStatus()) {
            if (!assetSections_->assetSectionArray().empty()) {
                // The photo remembered from the last viewing is preferred, and without one the
                // first photo of the first section is taken.
                std::optional<platform::foundation::URL> url = lastPhotoEndAssetURL_;
                if (!url) {
                    if (auto first = assetWithSection_row(0, 0)) url = first->URL();
                }
                if (url) showPhotoViewControllerForAssetURL(*url);
            } else if (auto navigation = navigationController()) {
                // The album turned out empty, so there is no photo to preview and the viewer is
                // taken off the stack.
                navigation->popViewControllerAnimated(false);
            }
        } else {
            viewer->reloadData();
        }
    }
    // The flag is cleared after the scroll, not before: scrollViewDidScroll reads it to tell this
    // jump from a scroll by the user.
    if (shouldScrollToBottom_) {
        scrollToLastPosition();
        shouldScrollToBottom_ = false;
    }
    // The remembered photo counts for one result. If it stayed, a later reload could take the
    // preview back to it.
    lastPhotoEndAssetURL_.reset();
}

// Keeps the newest result and one pending check. If three results come during one touch before the
// check runs, the first two are dropped and the third is delivered by the single timer.
void KXAssetsViewController::holdSectionsWhileTouched(const std::shared_ptr<KXAssetSections>& sections) {
    heldSections_ = sections;
    if (heldSectionsCheckScheduled_) return;
    heldSectionsCheckScheduled_ = true;
    std::weak_ptr<KXAssetsViewController> weakSelf = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kHeldSectionsCheckInterval, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Cleared before the result is delivered again, so that a finger still on the table can
        // schedule the next check.
        self->heldSectionsCheckScheduled_ = false;
        // Taken out of the field first, because the delivery below may put the same result back
        // into it.
        auto held = std::move(self->heldSections_);
        self->heldSections_.reset();
        // Held again when the finger is still down.
        if (held) self->kxAssetsLibraryDidGetAssetSections(held);
    });
}

// Redraws everything that depends on the sections or the selection: rows, footer, badge and the
// drawer of the bottom bar. The sections must already be stored when this runs.
void KXAssetsViewController::refreshDataAnimated(bool animated) {
    if (auto table = tableView()) {
        // The transition is put on the layer ahead of the reload, so that the change of rows falls
        // under it.
        if (animated) KXUtility::addReloadFadeToLayer(*table->layer(), 0.4, platform::ui::kTransitionFromBottom, true);
        table->reloadData();
    }
    updateTableFooterViewFrame();
    // The flag is the rows' fade; the badge always bounces with the change.
    if (auto bar = updateCheckedBadgeCountOfMenuBar(true))
        if (auto drawer = bar->instantViewController()) drawer->viewWillAppear(true);
}

// shouldScrollToBottom_ is still set while the screen jumps to its stored position, so that jump
// leaves the fade running. The address test leaves out scroll views other than the table.
void KXAssetsViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    // A scroll stops a running reload fade at once (not the scroll to the newest row).
    if (!shouldScrollToBottom_ && &scrollView == tableView().get()) scrollView.layer()->removeAnimationForKey(KXUtility::kReloadTransitionKey);
}

// Loads only when the screen is marked dirty, so a caller that wants a reload has to set the mark
// first. It is cleared before the load, and a second call without a new change returns early.
void KXAssetsViewController::reloadGalleryData() {
    KXBaseViewController::reloadGalleryData();
    if (!isDirty()) return;
    setIsDirty(false);
    loadAllAssets();
}

// Runs on a library change notice. Depending on the config it ignores the change, notes it for
// later or reloads at once.
void KXAssetsViewController::updateLastPhotoThumbnail() {
    KXLogger::log(KXLogger::kDebug, "assets updateLastPhotoThumbnail:");
    auto config = pickerConfig();
    if (!isViewLoaded() || (config && config->forceDisableUpdatingForAssetsChanged())) return;
    // With updates held off, the first notice marks this screen and an open viewer dirty without
    // touching the rows. A further notice that finds the mark still set reloads.
    if (config && config->disableUpdatingForALAssetsDidChangedNotification()) {
        if (!isDirty()) {
            setIsDirty(true);
            if (auto viewer = photoViewController()) viewer->setIsDirty(true);
        } else {
            reloadGalleryData();
        }
        return;
    }
    auto navigation = navigationController();
    // With fewer than two controllers on the navigation stack the change is passed over, and the
    // dirty mark is left as it was.
    if (!navigation || navigation->viewControllers().size() < 2) return;
    // reloadGalleryData returns early without this mark.
    setIsDirty(true);
    reloadGalleryData();
}

// Rebuilds the texts that were made in the former language: title, bar buttons, section names and
// footer. viewDidLoad also uses it to set them the first time.
void KXAssetsViewController::updateForCurrentLanuage() {
    if (group_) navigationItem()->setTitle(group_->name());
    setupLeftBarButtonItemAsBack(localizedStringForKey("gallery_albums"));
    setupRightBarButtonItemAsCancel();
    if (assetSections_) {
        const auto now = KXUtility::now();
        const std::string today = KXUtility::sectionLabelForDate(now);
        // Yesterday is taken as the moment 86400 seconds, or 24 hours, before now.
        const std::string yesterday = KXUtility::sectionLabelForDate(
            platform::foundation::Date::withTimeIntervalSinceReferenceDate(now.timeIntervalSinceReferenceDate() - 86400));
        for (auto& section : assetSections_->assetSectionArray()) {
            // The name is derived from the section's first asset, so an empty section has nothing
            // to derive it from, and front() on it would be undefined.
            if (section->assets().empty()) continue;
            // A name that already equals today's or yesterday's current label needs no rebuilding.
            // One in another language differs from both and is made again from the date below.
            if (section->sectionName() == today || section->sectionName() == yesterday) continue;
            if (auto date = section->assets().front()->savedDate()) section->setSectionName(KXUtility::sectionLabelForDate(*date));
        }
    }
    if (auto table = tableView()) table->reloadData();
    updateTableFooterViewFrame();
}

// Puts a new sort button in place of the title at each call. It needs a config with the sort
// option on and a title that is not empty; otherwise the title view stays as it is.
void KXAssetsViewController::setupSortOptionTitleView() {
    auto config = pickerConfig();
    if (!config || !config->usingSortOption() || title().empty()) return;
    // A starting frame: 73 points from the left and 86 clear on the right. In a 320-point view the
    // width is 320 - 159 = 161, ending at 234. fitNavigationButton may then change the width.
    auto button = std::make_shared<KXSortOptionButton>(Rect(73, 0, view()->bounds().size.width - 159, 44));
    button->setTitle_forState(title(), platform::ui::kControlStateNormal);
    button->setAdjustsImageWhenHighlighted(false);
    SPXSkinManager::setGalleryNavigationBarTitleButton(button);
    std::weak_ptr<KXAssetsViewController> weakSelf = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weakTarget(), "didTapShowSortOptionButton:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            // The cast is valid because this action is attached to the button made above and to no
            // other control.
            if (auto self = weakSelf.lock()) self->didTapShowSortOptionButton(static_cast<platform::ui::Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    navigationItem()->setTitleView(button);
    // The title may come after the screen appeared (the album's name once it is read).
    fitNavigationButton();
}

void KXAssetsViewController::willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to,
                                                                               double duration) {
    KXThumbnailsViewController::willAnimateRotationToInterfaceOrientation_duration(to, duration);
    // The title's font size depends on the orientation, so a turn needs a new fit. A title view
    // that is not a button is left alone.
    if (auto button = std::dynamic_pointer_cast<platform::ui::Button>(navigationItem()->titleView())) {
        button->setNeedsLayout();
        fitNavigationButton();
    }
}

// Opens or closes the sort menu. The button's selected state stands for an open menu, so both are
// changed together here. Nothing opens before there are sections to regroup.
void KXAssetsViewController::didTapShowSortOptionButton(platform::ui::Button& button) {
    if (!assetSections_) return;
    if (button.isSelected()) {
        if (auto menu = sortOptionView_.lock()) menu->removeFromSuperview();
        // With the weak pointer tested first, a menu that is still on the view is not built a
        // second time.
        sortOptionView_.reset();
    } else if (!sortOptionView_.lock()) {
        setupSortOptionView();
    }
    button.setSelected(!button.isSelected());
}

// Builds the two options, one above the other, in a menu centred at the top of the view. The tags
// 1 and 2 are what didTapSortOptionButton receives: 1 stands for no grouping, 2 for grouping by
// date.
void KXAssetsViewController::setupSortOptionView() {
    auto config = pickerConfig();
    std::weak_ptr<KXAssetsViewController> weakSelf = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
    auto make = [&](int tag, const char* key, platform::ui::EdgeInsets insets) {
        auto option = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        option->setTag(tag);
        option->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin |
                                    platform::ui::kViewAutoresizingFlexibleRightMargin);
        option->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(13));
        option->setTitle_forState(localizedStringForKey(key), platform::ui::kControlStateNormal);
        option->setContentEdgeInsets(insets);
        if (tag == 1) {
            SPXSkinManager::setGalleryNavigationBarOptionNoGroupByDate(option);
        } else {
            SPXSkinManager::setGalleryNavigationBarOptionGroupByDate(option);
        }
        option->sizeToFit();
        // Marks the option in force. With grouping on, tag 2 gives true == true and is selected,
        // while tag 1 gives false == true and is not. Without a config, grouping counts as off and
        // tag 1 is marked.
        option->setSelected((tag == 2) == (config && config->groupingByDate()));
        option->addTarget_action_forControlEvents(
            weakTarget(), "didTapSortOptionButton:",
            [weakSelf, tag](platform::ui::Control&, platform::ui::Event*) {
                // The tag is captured by value, because make's parameter is gone by the time of
                // the tap.
                if (auto self = weakSelf.lock()) self->didTapSortOptionButton(tag);
            },
            platform::ui::kControlEventTouchUpInside);
        return option;
    };
    auto none = make(1, "gallery_sort_by_none", {5, 14, 0, 14});
    auto byDate = make(2, "gallery_sort_by_added_date", {-5, 14, 0, 14});
    // Both options take the width of the wider one, so they line up as a single block.
    const float width = std::max(none->frame().size.width, byDate->frame().size.width);
    none->setFrame(Rect(0, 0, width, none->frame().size.height));
    byDate->setFrame(Rect(0, none->frame().size.height, width, byDate->frame().size.height));
    const float height = none->frame().size.height + byDate->frame().size.height;
    auto menu = std::make_shared<platform::ui::View>(Rect((view()->bounds().size.width - width) / 2, 0, width, height));
    menu->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin |
                              platform::ui::kViewAutoresizingFlexibleRightMargin);
    menu->addSubview(none);
    menu->addSubview(byDate);
    view()->addSubview(menu);
    // The view owns the menu and this pointer is weak, so removing the menu from the view is
    // enough to let it go.
    sortOptionView_ = menu;
}

// Closes an open menu through the same path as a tap, which keeps the button's selected state and
// the menu together. With the menu closed it does nothing, so it can be called at any time.
void KXAssetsViewController::cleanUpShowSortOptionButton() {
    auto button = std::dynamic_pointer_cast<platform::ui::Button>(navigationItem()->titleView());
    if (button && button->isSelected()) didTapShowSortOptionButton(*button);
}

// Fits the title between the left and right buttons. It needs both bar items to hold buttons and
// the title view to be the sort button; otherwise nothing changes.
void KXAssetsViewController::fitNavigationButton() {
    auto buttonOf = [](const std::shared_ptr<platform::ui::BarButtonItem>& item) {
        return item ? std::dynamic_pointer_cast<platform::ui::Button>(item->customView()) : nullptr;
    };
    auto left = buttonOf(navigationItem()->leftBarButtonItem());
    auto right = buttonOf(navigationItem()->rightBarButtonItem());
    auto titleButton = std::dynamic_pointer_cast<KXSortOptionButton>(navigationItem()->titleView());
    if (!left || !right || !titleButton) return;
    // The title starts again from the full size for the orientation, not from the size an earlier
    // fit left, so it can grow back after a turn to a wider view.
    float titleSize = KXViewUtil::navigatinoBarLabelFontSizeForOrientation();
    auto barFont = SPXSkinManager::getGalleryNavigationBarButtonFont();
    float barSize = barFont ? static_cast<float>(barFont->pointSize()) : 15;
    SPXSkinManager::setGalleryNavigationBarTitleButton(titleButton);
    titleButton->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(titleSize));
    const std::string text = title();
    // The title has the bar between the two buttons, each kept 30 points clear; the title and the
    // buttons' texts take turns to shrink until it fits.
    auto room = [&] {
        // The frames are read anew at each call, so shrinking the buttons makes more room. For a
        // 320-point view with buttons 60 and 50 wide, the room is 320 - 90 - 80 = 150.
        return view()->bounds().size.width - (right->frame().size.width + 30) - (left->frame().size.width + 30);
    };
    auto titleWidth = [&] {
        return static_cast<float>(
            NSStringSPXAdditions::compatibleSizeWithFont(text, platform::graphics::Font::boldSystemFontOfSize(titleSize)).width);
    };
    // Even steps take 1 point off the title, odd steps half a point off both buttons. From 18 and
    // 15, two steps give 17 and 14.5. The 20 steps cap the loss at 10 points for the title and 5
    // for the buttons, so a very long title still ends the loop.
    for (int step = 0; step < 20 && titleWidth() > room(); ++step) {
        if (step % 2 == 0) {
            titleSize -= 1;
            titleButton->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(titleSize));
            titleButton->sizeToFit();
        } else {
            barSize -= 0.5f;
            for (const auto& button : {left, right}) {
                const auto font = button->titleLabel()->font();
                button->titleLabel()->setFont(font ? font->fontWithSize(barSize) : platform::graphics::Font::systemFontOfSize(barSize));
                button->sizeToFit();
            }
        }
    }
    // The button takes the width of its title, the 3-point gap and the arrow at the font chosen,
    // larger or smaller than before a turn.
    const auto arrow = titleButton->currentImage();
    Rect frame = titleButton->frame();
    // The width of 10000 lets the title measure itself without being cut. A text 80.3 points wide
    // with a 12-point arrow gives 81 + 12 + 3 = 96; rounding up keeps the text from falling a
    // fraction short.
    frame.size.width = std::ceil(titleButton->titleLabel()->sizeThatFits({10000, 44}).width) +
                       (arrow ? arrow->size().width + 3 : 0);
    titleButton->setFrame(frame);
}

// Regroups the assets already in memory instead of reading the album again. The library answers
// through kxAssetsLibraryDidGetAssetSections, as it does for a load.
void KXAssetsViewController::didTapSortOptionButton(int tag) {
    auto config = pickerConfig();
    auto library = assetsLibraryForCell();
    if (!assetSections_ || !config || !library) return;
    const bool grouping = tag != 1;
    // Tapping the option already in force ends here: no regrouping, nothing saved, and the menu
    // stays open.
    if (grouping == config->groupingByDate()) return;
    config->setGroupingByDate(grouping);
    // The sections are joined in their present order, so the library gets one flat list.
    KXAssetsLibrary::Assets all;
    for (const auto& section : assetSections_->assetSectionArray())
        all.insert(all.end(), section->assets().begin(), section->assets().end());
    // Set before the library is called, since the delegate method reads it when the new sections
    // arrive. The old offset would mean little once the headers change.
    shouldScrollToBottom_ = true;
    // The total is the album's own count when there is an album, otherwise the number of assets
    // gathered above.
    library->makeAssetSectionsWithAssets_totalAssetsCount_andNotifyToDelegate(
        all, group_ ? group_->assetsCount() : static_cast<std::int32_t>(all.size()),
        std::static_pointer_cast<KXAssetsViewController>(shared_from_this()));
    config->saveSortOption();
    cleanUpShowSortOptionButton();
}

// ---- Scroll memory ----

void KXAssetsViewController::updateScrollPosition() {
    auto config = pickerConfig();
    const bool camera = config && config->isCameraGallery();
    // While a jump to the stored position is still due, the table's offset is not yet the one to
    // remember, and saving it would overwrite the stored value. The camera gallery saves even
    // then.
    if (shouldScrollToBottom_ && !camera) return;
    auto table = tableView();
    if (!table || !group_) return;
    const float p = table->contentOffset().y;
    // The camera gallery has one shared position, kept by the albums screen and not tied to an
    // album id.
    if (camera) {
        KXAlbumsViewController::lastScrollPosition() = p;
        return;
    }
    // The saved photos album is recorded as no URL, other albums by their own URL.
    KXImagePickerController::lastGroupURL() =
        group_->alAssetsGroupType() == platform::photos::kAssetsGroupSavedPhotos ? std::nullopt : group_->URL();
    KXConfig::setLastScrollPosition_groupPersistentID(p, group_->persistentID());
}

// Restores the stored offset and then uses it up: the store goes back to -1, so the next call
// without a save in between goes to the bottom.
void KXAssetsViewController::scrollToLastPosition() {
    auto config = pickerConfig();
    const bool camera = config && config->isCameraGallery();
    auto table = tableView();
    if (!table || !group_) return;
    const float stored = camera ? KXAlbumsViewController::lastScrollPosition() : KXConfig::lastScrollPosition(group_->persistentID());
    // -1 marks that nothing is stored. It is exact in a float and is written as the same constant,
    // so comparing with == works.
    if (stored == -1.0f) {
        scrollToBottomPosition();
        return;
    }
    // Keeps the offset within the present content. A stored 900 with content 1200 high in a
    // 500-high table becomes 700. Content of 300 in that table gives -200, which is raised to 0.
    const float y = std::max(0.0f, std::min(stored, table->contentSize().height - table->frame().size.height));
    table->setContentOffset_animated({0, y}, false);
    if (camera) {
        KXAlbumsViewController::lastScrollPosition() = -1.0f;
    } else {
        KXConfig::setLastScrollPosition_groupPersistentID(-1.0f, group_->persistentID());
        KXImagePickerController::lastGroupURL().reset();
    }
}

void KXAssetsViewController::scrollToBottomPosition() {
    auto table = tableView();
    if (!table) return;
    // The layout is brought up to date first, so that the content height below counts rows from a
    // reload just made.
    table->layoutIfNeeded();
    const float visible = table->frame().size.height;
    // Content shorter than the table would give a negative offset; 0 keeps it at the top.
    const float y = std::max(0.0f, table->contentSize().height - visible);
    table->setContentOffset_animated({0, y}, false);
}

// ---- Screen life ----

void KXAssetsViewController::viewDidLoad() {
    KXThumbnailsViewController::viewDidLoad();
    isAssetsFullyLoaded_ = true;
    updateForCurrentLanuage();
    SPXSkinManager::setGalleryCommonBackground(view());
    auto library = assetsLibraryForCell();
    auto config = pickerConfig();
    // The bottom bar exists for multiple selection or when there is a stamp history. In other
    // cases bottomMenuBarView_ is not set here, so the code that uses the bar tests it first.
    if (isMultipleSelection() || hasStampHistory()) {
        // The bar is placed as if the navigation bar's 44 points were already taken off the view.
        // In a 480-point view its top is at 480 - 50 - 44 = 386. repositionMenuBar sets it against
        // the table later.
        const float navigationHeight = navigationController() ? 44 : 0;
        const auto bounds = view()->bounds();
        // The config may name another class to be used in place of KXMenuBarView, and the result
        // is tested for null before use.
        auto bar = KXMenuBarView::make(config ? config->lastClassWithOriginalClassName("KXMenuBarView") : "KXMenuBarView",
                                       Rect(0, bounds.size.height - 50 - navigationHeight, bounds.size.width, 50),
                                       std::static_pointer_cast<KXBaseViewController>(shared_from_this()));
        if (bar) {
            if (isMultipleSelection()) {
                bar->setTapsyAreaId(std::string(isImageSelection() ? "pli_sel" : "vic"));
            } else if (auto table = tableView()) {
                auto frame = table->frame();
                frame.size.height -= 50;
                table->setFrame(frame);
            }
            view()->addSubview(bar);
            bottomMenuBarView_ = bar;
        }
    }
    // Started before the load, because the arrival of the sections is what stops it.
    startAnimatedLoadingIndicator(library && library->getCountOfSelectedAssets() > 0);
    loadAllAssets();
}

// Copies the library's count of selected assets to the badge and hands the bar back, so the caller
// can go on to its drawer. Without a bar it returns null; without a library the badge keeps its
// old number.
std::shared_ptr<KXMenuBarView> KXAssetsViewController::updateCheckedBadgeCountOfMenuBar(bool animated) {
    auto bar = bottomMenuBarView();
    auto library = assetsLibraryForCell();
    if (bar && library) bar->setCheckedBadgeCount_tableView_animated(library->getCountOfSelectedAssets(), tableView().get(), animated);
    return bar;
}

// Sets the bar directly under the table's lower edge, so the table's frame must be final by then.
void KXAssetsViewController::repositionMenuBar() {
    auto bar = bottomMenuBarView();
    auto table = tableView();
    if (!bar || !table) return;
    auto frame = bar->frame();
    frame.origin.y = table->frame().origin.y + table->frame().size.height;
    bar->setFrame(frame);
}

// Brings the screen up to date each time it comes into view: title button, badge, place of the
// bottom bar, and a reload if changes were noted while it was covered.
void KXAssetsViewController::viewWillAppear(bool animated) {
    KXThumbnailsViewController::viewWillAppear(animated);
    setupSortOptionTitleView();
    fitNavigationButton();
    if (isMultipleSelection())
        if (auto bar = updateCheckedBadgeCountOfMenuBar(false))
            if (auto drawer = bar->instantViewController()) drawer->viewWillAppear(true);
    if (isMultipleSelection() || hasStampHistory()) {
        std::weak_ptr<KXAssetsViewController> weakBar = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
        // The zero delay queues the move behind the work now running on the main queue, so the bar
        // is placed by the table's frame after this appearance.
        platform::dispatch::DispatchQueue::main()->after(0, [weakBar] {
            if (auto self = weakBar.lock()) self->repositionMenuBar();
        });
    }
    if (isDirty()) {
        std::weak_ptr<KXAssetsViewController> weakSelf = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
        // The reload waits 0.3 seconds. The dirty mark is tested again inside reloadGalleryData,
        // so if another reload has cleared it meanwhile, this one does nothing.
        platform::dispatch::DispatchQueue::main()->after(0.3, [weakSelf] {
            if (auto self = weakSelf.lock()) self->reloadGalleryData();
        });
    }
}

void KXAssetsViewController::viewWillDisappear(bool animated) {
    KXThumbnailsViewController::viewWillDisappear(animated);
    // Covers ways of leaving other than cancel and back, such as a viewer pushed on top.
    updateScrollPosition();
}

void KXAssetsViewController::cancel() {
    // Saved before the base class closes the picker, while the table still has its offset.
    updateScrollPosition();
    if (auto config = pickerConfig()) {
        config->setCurrentState(1);
        // The photo last shown is forgotten: no URL, and -1 as the index for none.
        config->setCurrentAssetURL(std::nullopt);
        config->setCurrentIndex(-1);
    }
    KXBaseViewController::cancel();
}

void KXAssetsViewController::back() {
    updateScrollPosition();
    // Holds the screen for the rest of the method. The base call may drop the last other owner,
    // and the delegate still gets a reference to this object afterwards.
    auto self = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
    KXBaseViewController::back();
    if (auto delegate = delegate_.lock()) delegate->assetsViewControllerDidTapBack(*self);
}

// ---- Taps ----

std::shared_ptr<KXAsset> KXAssetsViewController::assetForTag(std::int64_t tag) const {
    if (!assetSections_) return nullptr;
    // A tag is section * kTagSection + index, so 2 * kTagSection + 5 divides into section 2 with
    // remainder 5. This holds as long as a section has no more than kTagSection assets.
    auto section = assetSections_->assetSection(tag / KXAssetsCell::kTagSection);
    const auto index = tag % KXAssetsCell::kTagSection;
    // A tag from before a change may point past the present sections; it gives null, and the
    // callers stop there.
    if (!section || index >= static_cast<std::int64_t>(section->assets().size())) return nullptr;
    return section->assets()[static_cast<std::size_t>(index)];
}

// A video thumbnail plays its movie. A photo thumbnail opens the viewer, or picks the photo at
// once when the viewer declines.
void KXAssetsViewController::didAssetSelected(platform::ui::Button& button) {
    const std::int64_t section = button.tag() / KXAssetsCell::kTagSection, index = button.tag() % KXAssetsCell::kTagSection;
    auto asset = assetForTag(button.tag());
    if (!asset) return;
    if (!isImageSelection()) {
        didClickWithAreaId_action(std::string("vil"), std::string("viltmb"));
        playVideo(asset);
        return;
    }
    didClickWithAreaId_action(std::string("pli"), std::string("phototmb"));
    // False means no viewer was shown, and the tap then counts as choosing the photo.
    if (showPhotoViewControllerWithSection_row_animated(section, index, true)) return;
    auto library = assetsLibraryForCell();
    if (!library || !canSelectAsset(*asset)) return;
    library->toggleAssetSelection(asset);
    library->didFinishPicking(imagePickerController().get());
}

void KXAssetsViewController::playVideo(const std::shared_ptr<KXAsset>& asset) {
    auto original = asset ? asset->originalAsset() : nullptr;
    // Nothing is presented for an asset without its original, since the file path comes from that
    // record.
    if (!original) return;
    const std::string path = platform::photos::PhotoStore::shared()->fileOfAsset(original->record()).string();
    // Several picks: the platform's plain movie screen only plays the movie (picks are ticked on
    // the thumbnails). One pick: the picker's own player, whose select button picks it.
    if (isMultipleSelection()) {
        auto screen = platform::ui::MoviePlayerViewController::initWithContentURL(path);
        // The navigation controller presents the movie when there is one, otherwise this screen
        // does. The cast gives both arms of the choice the same type.
        auto navigation = navigationController();
        platform::ui::presentMoviePlayerViewControllerAnimated(navigation ? static_cast<platform::ui::ViewController&>(*navigation)
                                                                          : *this,
                                                               screen);
        return;
    }
    auto player = KXMoviePlayerViewController::initWithContentURL_asset_delegate(
        path, asset, std::static_pointer_cast<KXBaseViewController>(shared_from_this()));
    if (auto navigation = navigationController()) {
        navigation->presentViewController_animated_completion(player, true, nullptr);
    } else {
        presentViewController_animated_completion(player, true, nullptr);
    }
}

// Ticks or unticks one thumbnail. The box has no asset of its own: it sits on the thumbnail
// button, whose tag names the asset.
void KXAssetsViewController::didAssetCheckBoxSelected(platform::ui::Button& checkButton) {
    auto thumbnail = checkButton.superview();
    if (!thumbnail) return;
    auto asset = assetForTag(thumbnail->tag());
    auto library = assetsLibraryForCell();
    if (!asset || !library) return;
    // Read before the toggle below, to tell a new pick from the removal of one.
    const bool wasSelected = checkButton.isSelected();
    // A video that fails the play time test is reported to the picker, and its tick stays as it
    // was.
    if (!isImageSelection() && !asset->isValidPlayTime()) {
        library->didSelectOverPlayTimeVideo(imagePickerController().get());
        return;
    }
    // canSelectAsset is asked for a new photo pick. Removing a tick skips the test, so a photo can
    // be unticked whatever it would answer.
    if (!wasSelected && isImageSelection() && !canSelectAsset(*asset)) return;
    // A refused toggle is reported as the limit being reached. Returning here keeps the box and
    // the badge at their former state.
    if (!library->toggleAssetSelection(asset)) {
        library->didReachMaxLimit(imagePickerController().get());
        return;
    }
    // From here on the asset's own state after the toggle is used, so the box, the badge and the
    // reported action all describe the new state.
    KXViewUtil::animateCheckBox(std::static_pointer_cast<platform::ui::Button>(checkButton.shared_from_this()),
                                asset->selected());
    updateCheckedBadgeCountOfMenuBar(true);
    const bool photo = isImageSelection();
    didClickWithAreaId_action(std::string(photo ? "pli" : "vic"),
                              std::string(asset->selected() ? (photo ? "photocheck" : "vidclipcheck")
                                                            : (photo ? "photouncheck" : "vidclipuncheck")));
}

// Clears the tick on every asset held in the sections, then redraws. The badge is refreshed from
// the library's count, not from these flags.
void KXAssetsViewController::resetSelectedAssets() {
    if (assetSections_)
        for (auto& section : assetSections_->assetSectionArray())
            for (auto& asset : section->assets()) asset->setSelected(false);
    refreshDataAnimated(false);
}

// The viewer may be pushed or presented, depending on the config's style, so both places are
// searched, the top of the stack first. Null means no viewer is open.
std::shared_ptr<KXPhotoViewController> KXAssetsViewController::photoViewController() const {
    auto navigation = navigationController();
    if (!navigation) return nullptr;
    if (auto pushed = std::dynamic_pointer_cast<KXPhotoViewController>(navigation->topViewController())) return pushed;
    return std::dynamic_pointer_cast<KXPhotoViewController>(navigation->presentedViewController());
}

// Plays the deletion in the open viewer and takes the photo out of the sections. The page shrinks
// and fades for 0.3 seconds, the data changes while it is invisible, and the page fades in for
// 0.4. Touches are ignored meanwhile, and library updates are enabled 3 seconds after the end.
void KXAssetsViewController::removeAsset(const std::shared_ptr<KXAsset>& asset) {
    auto viewer = photoViewController();
    auto config = pickerConfig();
    std::weak_ptr<KXConfig> weakConfig = config;
    // Updates come back once the screens show the deletion (the delayed call the viewer cancels
    // when another deletion starts).
    auto enableUpdatesLater = [weakConfig] {
        auto config = weakConfig.lock();
        if (!config) return;
        // Filed under the config and this name, which is what a cancel has to match.
        platform::dispatch::RunLoop::main().performAfterDelay(
            config.get(), "enableUpdatingForALAssetsDidChangedNotification",
            [weakConfig] {
                if (auto config = weakConfig.lock()) config->enableUpdatingForALAssetsDidChangedNotification();
            },
            3.0);
    };
    if (!viewer || !asset) {
        // With nothing to animate, updates must still come back; otherwise the config would go on
        // holding off library changes.
        enableUpdatesLater();
        return;
    }
    auto page = viewer->pageForIndex(viewer->currentIndex());
    // Touches come back when the page has faded back in, or after 5 seconds whatever happens.
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    // Both the end of the fade and the 5-second timer call endIgnoring. The shared flag lets the
    // first one through, so that one begin is matched by exactly one end.
    auto touchesBack = std::make_shared<bool>(false);
    auto endIgnoring = [touchesBack] {
        if (*touchesBack) return;
        *touchesBack = true;
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    };
    platform::dispatch::RunLoop::main().performAfterDelay(touchesBack.get(), "endIgnoring", endIgnoring, 5.0);
    std::weak_ptr<KXAssetsViewController> weakSelf = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
    std::weak_ptr<KXPhotoViewController> weakViewer = viewer;
    auto fadeOut = [page] {
        if (!page) return;
        page->setAlpha(0);
        page->setTransform(platform::graphics::AffineTransform::makeScale(0.1f, 0.1f));
    };
    auto afterFadeOut = [weakSelf, weakViewer, page, asset, enableUpdatesLater, endIgnoring](bool) {
        // The full size is restored while the page is still transparent, so the fade in shows it
        // at normal size.
        if (page) page->setTransform(platform::graphics::AffineTransform::identity());
        auto self = weakSelf.lock();
        auto viewer = weakViewer.lock();
        if (self && viewer) {
            std::int64_t section = 0, row = 0;
            // The viewer counts photos in one run; this turns its index into the section and row
            // that the sections use. If it has no answer, the data stays untouched.
            if (viewer->getSection_row_forIndex(section, row, viewer->currentIndex())) {
                self->assetSections_->removeAsset_section_row(asset, section, row);
                // The album's count is lowered by one and never below 0.
                if (self->group_ && self->group_->assetsCount() > 0)
                    self->group_->setAssetsCount(self->group_->assetsCount() - 1);
                // The thumbnails lose the photo at once: the library's change notice is held off.
                if (auto table = self->tableView()) table->reloadData();
                self->updateTableFooterViewFrame();
                // A negative section or row names no photo, and the viewer's position is then left
                // alone.
                if (section >= 0 && row >= 0) viewer->setSection_assetIndex(section, row);
                viewer->reloadData();
            }
        }
        auto fadeIn = [page] {
            if (page) page->setAlpha(1);
        };
        // Runs even when the screen or the viewer has gone meanwhile, because touches and updates
        // have to come back in any case.
        platform::ui::View::animateWithDuration_animations_completion(0.4, fadeIn, [enableUpdatesLater, endIgnoring](bool) {
            endIgnoring();
            enableUpdatesLater();
        });
    };
    platform::ui::View::animateWithDuration_animations_completion(0.3, fadeOut, afterFadeOut);
}

// Picks an asset chosen outside the thumbnails. If its thumbnail is on screen, the pick goes
// through the check box, with its tests, animation and report; otherwise the library is toggled
// directly.
void KXAssetsViewController::didAssetButtonSelectedWithAsset(const std::shared_ptr<KXAsset>& asset) {
    if (!asset) return;
    const auto url = asset->URL();
    if (auto table = tableView(); table && url) {
        for (const auto& cell : table->visibleCells()) {
            auto row = std::dynamic_pointer_cast<KXAssetsCell>(cell);
            if (!row) continue;
            for (const auto& button : row->imageButtons()) {
                if (button->isHidden()) continue;
                auto shown = assetForTag(button->tag());
                // Compared by URL rather than by pointer, so a different object for the same photo
                // also matches.
                if (!shown || shown->URL() != url) continue;
                auto check = std::dynamic_pointer_cast<platform::ui::Button>(button->viewWithTag(KXAssetsCell::kCheckButtonTag));
                if (!check) continue;
                // The box is cleared first so that didAssetCheckBoxSelected sees a new pick and
                // applies the photo test.
                check->setSelected(false);
                didAssetCheckBoxSelected(*check);
                return;
            }
        }
    }
    // No visible thumbnail matched, so there is no box to animate and the badge alone shows the
    // change.
    if (auto library = assetsLibrary()) library->toggleAssetSelection(asset);
    updateCheckedBadgeCountOfMenuBar(true);
}

// Returns true when a viewer is open at the end, and false when the tap should be handled as a
// pick.
bool KXAssetsViewController::showPhotoViewControllerWithSection_row_animated(std::int64_t section, std::int64_t row,
                                                                             bool animated) {
    // A viewer already open counts as success, so a quick second tap does not put another on top.
    if (photoViewController()) return true;
    auto config = pickerConfig();
    const int style = config ? config->imageEndPresentStyle() : 0;
    // Style 3 means no viewer. Further down, style 0 presents it over the screen and other styles
    // push it.
    if (style == 3) return false;
    if (config && config->usingEdit()) return false;
    auto self = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
    // The sort menu is closed before the viewer covers it, so it is not found open on return.
    cleanUpShowSortOptionButton();
    auto viewer = KXPhotoViewController::initWithSection_row_photoDataSource(section, row, self);
    if (group_) viewer->setAlAssetsGroupType(group_->alAssetsGroupType());
    auto navigation = navigationController();
    if (!navigation) return false;
    if (style == 0) {
        viewer->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
        navigation->presentViewController_animated_completion(viewer, animated, nullptr);
    } else {
        navigation->pushViewController_animated(viewer, animated);
    }
    return true;
}

// Opens the viewer at the named photo, or moves one already open there, and brings the thumbnails
// to the same place. An empty URL means the newest photo, and a photo not found leads to an error
// page.
void KXAssetsViewController::showPhotoViewControllerForAssetURL(const platform::foundation::URL& url) {
    if (!assetSections_ || assetSections_->sectionCount() == 0) return;
    std::int64_t section = KXAssetSections::kNotFound, index = KXAssetSections::kNotFound;
    if (!url.absoluteString().empty()) {
        assetSections_->findAssetSection_assetIndex_withAssetURL(section, index, url);
    } else {
        // No photo named: the newest, the last of the last section.
        section = static_cast<std::int64_t>(assetSections_->sectionCount()) - 1;
        // An empty last section would give -1, which is raised to 0.
        index = std::max<std::int64_t>(0, numberOfAssetsAtSection(section) - 1);
    }
    const bool found = section != KXAssetSections::kNotFound && index != KXAssetSections::kNotFound;
    auto self = std::static_pointer_cast<KXAssetsViewController>(shared_from_this());
    auto viewer = photoViewController();
    if (!viewer) {
        // A viewer is made even for a missing photo, at the first position, so that there is a
        // page to carry the error.
        viewer = KXPhotoViewController::initWithSection_row_photoDataSource(found ? section : 0, found ? index : 0, self);
        if (auto navigation = navigationController()) navigation->pushViewController_animated(viewer, false);
    }
    // The bars and pages are used straight away below, so the viewer's view has to be loaded by
    // now.
    viewer->viewForceLoad();
    if (!found) {
        // The photo is gone: the viewer says so on its page, with nothing to pick or inspect.
        if (auto top = viewer->topMenuBarView()) top->setTitle("");
        if (auto bar = viewer->bottomMenuBarView()) {
            if (bar->infoButton()) bar->infoButton()->setEnabled(false);
            if (bar->selectButton()) bar->selectButton()->setEnabled(false);
        }
        if (auto page = viewer->pageForIndex(viewer->currentIndex()))
            page->showError_delegate(platform::foundation::Error(kKXErrorDomain, -1), {});
    } else {
        std::weak_ptr<KXAssetsViewController> weakSelf = self;
        // Turns the photo's index into its table row: index 10 with 4 thumbnails to a row is row
        // 2.
        const std::int64_t row = index / KXAssetsCell::imageCountPerCell(tableViewOrientation());
        platform::dispatch::DispatchQueue::main()->async([weakSelf, section, row] {
            auto me = weakSelf.lock();
            auto table = me ? me->tableView() : nullptr;
            // The sections may have changed before this block runs, so both numbers are checked
            // against the table again; scrolling to a missing row would be an error.
            if (table && section < table->numberOfSections() && row < table->numberOfRowsInSection(section))
                table->scrollToRowAtIndexPath_atScrollPosition_animated(platform::ui::IndexPath::indexPathForRow_inSection(row, section),
                                                                        platform::ui::TableViewScrollPosition::Top, false);
        });
        if (viewer->isPreviewStatus()) {
            // The viewer takes its photos from this screen before the position is set, because
            // section and index refer to these sections.
            viewer->setPhotoDataSource(self);
            // Now over an album, the viewer can delete (where the photo framework allows it).
            if (auto bar = viewer->bottomMenuBarView(); bar && KXUtility::isIOS8EqualOrOver() && !isMultipleSelection())
                bar->addTrashButton();
        }
        viewer->setSection_assetIndex(section, index);
        viewer->reloadData();
    }
    viewer->setAlAssetsGroupType(platform::photos::kAssetsGroupSavedPhotos);
    // The row scroll queued above runs after this one, so a photo that was found decides the final
    // place of the table.
    scrollToLastPosition();
    if (auto table = tableView()) lastScrollPosition_ = table->contentOffset().y;
}

// ---- Data source ----

std::int64_t KXAssetsViewController::numberOfAssetSections() {
    return assetSections_ ? static_cast<std::int64_t>(assetSections_->sectionCount()) : 0;
}

std::int64_t KXAssetsViewController::numberOfAssetsAtSection(std::int64_t section) { return numberOfThumbnailsInSection(section); }

// Gives null for a section or row out of range, so callers can ask for (0, 0) without first
// checking that the album has photos.
std::shared_ptr<KXAsset> KXAssetsViewController::assetWithSection_row(std::int64_t section, std::int64_t row) {
    auto s = assetSections_ ? assetSections_->assetSection(section) : nullptr;
    if (!s || row < 0 || row >= static_cast<std::int64_t>(s->assets().size())) return nullptr;
    return s->assets()[static_cast<std::size_t>(row)];
}

std::int64_t KXAssetsViewController::numberOfAssets() { return assetSections_ ? assetSections_->totalAssetsCount() : 0; }

// ---- Table ----

std::optional<std::int64_t> KXAssetsViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
    return assetSections_ ? static_cast<std::int64_t>(assetSections_->sectionCount()) : 0;
}

std::int64_t KXAssetsViewController::numberOfThumbnailsInSection(std::int64_t section) const {
    auto s = assetSections_ ? assetSections_->assetSection(section) : nullptr;
    return s ? static_cast<std::int64_t>(s->assets().size()) : 0;
}

std::int64_t KXAssetsViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) {
    const std::int64_t k = KXAssetsCell::imageCountPerCell(tableViewOrientation());
    // Rounds up so that a part row counts: 9 photos at 4 to a row give (9 + 3) / 4 = 3 rows, 8
    // give 2, and 0 give 0.
    return (numberOfThumbnailsInSection(section) + k - 1) / k;
}

std::shared_ptr<platform::ui::TableViewCell> KXAssetsViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KXAssetsCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        auto config = pickerConfig();
        // Selection mode, media type and edit mode are fixed when the cell is made. Reused cells
        // keep them, and what changes between rows is set below.
        cell = std::make_shared<KXAssetsCell>(bundleName(), isMultipleSelection(), isImageSelection(),
                                              config && config->usingEdit(), kCellIdentifier);
    }
    auto section = assetSections_ ? assetSections_->assetSection(indexPath.section()) : nullptr;
    static const std::vector<std::shared_ptr<KXAsset>> kNone;
    // The cell gets the section's whole list with its own row number, and an empty list if the
    // section is gone.
    cell->setItems_section_row_orientation_delegate(section ? section->assets() : kNone, indexPath.section(),
                                                    indexPath.row(), tableViewOrientation(),
                                                    std::static_pointer_cast<KXAssetsViewController>(shared_from_this()));
    return cell;
}

std::optional<CGFloat> KXAssetsViewController::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) {
    return KXAssetsCell::heightOfCell();
}

std::optional<CGFloat> KXAssetsViewController::tableView_heightForHeaderInSection(platform::ui::TableView&, std::int64_t) {
    // tableView_viewForHeaderInSection picks its height by the same test; the two must agree, or
    // the labels would sit wrongly in the header.
    return assetSections_ && assetSections_->groupingByDate() ? kHeaderHeight : 4;
}

// Builds the header of a date group: the day, a smaller weekday beside it and the number of items
// at the right. Without grouping, or for an unknown section, it is an empty strip.
std::shared_ptr<platform::ui::View> KXAssetsViewController::tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                            std::int64_t section) {
    const bool grouped = assetSections_ && assetSections_->groupingByDate();
    const float height = grouped ? kHeaderHeight : 4;
    auto header = std::make_shared<platform::ui::View>(Rect(0, 0, tableView.frame().size.width, height));
    auto s = assetSections_ ? assetSections_->assetSection(section) : nullptr;
    if (!grouped || !s) return header;
    header->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    SPXSkinManager::setAssetsListSectionBackground(header);
    const auto color = SPXSkinManager::getAssetsListSectionTitleColor().value_or(platform::graphics::Color::black());
    const std::string& name = s->sectionName();
    const auto slash = name.find('/');
    // A name such as "2014.05.01/Thu" splits at the slash into the day and the weekday. Without a
    // slash, find gives npos and substr returns the whole name as the day.
    const std::string day = name.substr(0, slash);
    auto dayFont = platform::graphics::Font::systemFontOfSize(17);
    auto smallFont = platform::graphics::Font::systemFontOfSize(11);
    float baseline = 0;
    float x = 10;
    if (!name.empty()) {
        auto label = std::make_shared<platform::ui::Label>(Rect(10, 0, 100, 0));
        label->setFont(dayFont);
        label->setTextColor(color);
        label->setBackgroundColor(platform::graphics::Color::clear());
        label->setText(day);
        label->sizeToFit();
        const float lineHeight = label->frame().size.height;
        label->setFrame(Rect(10, height - 4 - lineHeight, label->frame().size.width, lineHeight));
        header->addSubview(label);
        // The day label ends 4 points above the bottom, and its negative descender leads up to the
        // baseline. A height of 28 and a descender of -4 give 28 - 4 - 4 = 20.
        baseline = height - 4 + dayFont->descender();
        x = 10 + label->frame().size.width + 5;
        if (slash != std::string::npos) {
            auto weekday = std::make_shared<platform::ui::Label>(Rect(x, 0, 100, 0));
            weekday->setFont(smallFont);
            weekday->setTextColor(color);
            weekday->setBackgroundColor(platform::graphics::Color::clear());
            weekday->setText(name.substr(slash + 1));
            weekday->sizeToFit();
            const float h = weekday->frame().size.height;
            // Sets the small text on the day's baseline. With the baseline at 20, a label height
            // of 13 and a descender of -3, the top is 20 - (13 - 3) = 10.
            weekday->setFrame(Rect(x, baseline - (h + smallFont->descender()), weekday->frame().size.width, h));
            header->addSubview(weekday);
        }
    }
    const auto count = static_cast<std::int32_t>(s->assets().size());
    const std::string format =
        pluralsStringForKey_number(isImageSelection() ? "gallery_photo_header_count_p" : "gallery_video_header_count_p", count);
    auto counter = std::make_shared<platform::ui::Label>(Rect(0, 0, 100, 0));
    counter->setFont(smallFont);
    counter->setTextColor(color);
    counter->setBackgroundColor(platform::graphics::Color::clear());
    counter->setTextAlignment(platform::graphics::TextAlignment::Right);
    // The number is passed as text, so the localized format has to take a string and not an
    // integer.
    counter->setText(platform::foundation::stringWithFormat(format.c_str(), KXUtility::stringFromNumber(count).c_str()));
    counter->sizeToFit();
    const float h = counter->frame().size.height;
    // A fixed box of 100 points, ending 10 from the right edge: x is 210 in a 320-point header.
    // The right-aligned text and the flexible left margin keep it at that edge when the width
    // changes.
    counter->setFrame(Rect(header->frame().size.width - 10 - 100, baseline - (h + smallFont->descender()), 100, h));
    counter->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    header->addSubview(counter);
    return header;
}

// The base class sets the frame and this adds the text, so it has to run after every change to the
// number of assets.
void KXAssetsViewController::updateTableFooterViewFrame() {
    KXThumbnailsViewController::updateTableFooterViewFrame();
    auto label = footerLabel();
    if (!label) return;
    // Sections that have not arrived are treated like an empty album.
    if (assetSections_ && assetSections_->totalAssetsCount() != 0) {
        const auto total = assetSections_->totalAssetsCount();
        const std::string format =
            pluralsStringForKey_number(isImageSelection() ? "gallery_photo_count_p" : "gallery_video_count_p", total);
        // An empty format gives an empty label, and no formatting is attempted.
        label->setText(format.empty() ? std::string()
                                      : platform::foundation::stringWithFormat(format.c_str(),
                                                                               KXUtility::stringFromNumber(total).c_str()));
    } else {
        label->setText(localizedStringForKey(isImageSelection() ? "gallery_no_photos" : "gallery_no_videos"));
    }
}
