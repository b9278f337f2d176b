/*
 * Runs the strip of layout thumbnails: a table turned a quarter, with the free layout in section 0
 * and the grid layouts in foldable sections after it. setupView must come first, since it makes
 * the table and the scaled property manager that the cell code uses unchecked. Counts and sizes
 * come from the collage's property manager, which is held weakly, so the table is empty without
 * it. A tap on a thumbnail is only reported, to the tracker and then to the thumbnail delegate.
 * The fold dictionary decides how many rows a section has, so it must change before a reload.
 */
#include "collage/SPXCollageLayoutController.h"

#include <algorithm>
#include <cmath>

#include "collage/SPXCollageLayoutThumbnailCell.h"
#include "collage/SPXSkinManager+Collage.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageGridModelLayout.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXHorizontalTableView.h"

void SPXCollageLayoutController::setupView(const std::shared_ptr<platform::ui::View>& container) {
    // The thumbnails get a property manager of their own, because the scaled-down borders written
    // to it for each cell would otherwise alter the collage itself.
    thumbnailPropertyManager_ = std::make_shared<SPXCollagePropertyManager>();
    const float width = platform::ui::Screen::mainScreen()->bounds().size.width;
    layoutMenuView_ = std::make_shared<platform::ui::View>(platform::graphics::Rect{0, 0, width, 107});
    layoutMenuView_->setHidden(true);
    // Without a container the views are still built, but they hang in no window.
    if (container) {
        container->addSubview(layoutMenuView_);
        container->sendSubviewToBack(layoutMenuView_);
    }
    tableView_ = std::make_shared<SPXHorizontalTableView>(platform::graphics::Rect{});
    tableView_->setFrame({0, 0, SPXUtility::screenBoundsFixedToPortraitOrientation().size.width, 107});
    const auto self = std::static_pointer_cast<SPXCollageLayoutController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
    tableView_->setBackgroundColor(platform::graphics::Color::clear());
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    layoutMenuView_->addSubview(tableView_);

    gotoFrontButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    gotoFrontButton_->setTag(kGotoFrontButtonTag);
    gotoFrontButton_->setFrame({1, 2, 28, 28});
    SPXSkinManager::setCollageEditLayoutSectionHeaderGotoFront(gotoFrontButton_);
    // The controller owns the button and the button keeps this closure, so a strong capture would
    // keep both alive for good.
    std::weak_ptr<SPXCollageLayoutController> weak = self;
    gotoFrontButton_->addTarget_action_forControlEvents(
        self, "gotoFrontLayout:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto controller = weak.lock()) controller->gotoFrontLayout();
        },
        platform::ui::kControlEventTouchUpInside);
    gotoFrontButton_->setHidden(true);
    layoutMenuView_->addSubview(gotoFrontButton_);
}

// ---- The free layout's thumbnail ----

void SPXCollageLayoutController::startFreeAnimation() {
    // Picks three tilts that fan the cards out: the second leans against the first, the third
    // leans with it. Draws of 7, 4 and 12 give 7, -4 and 12. The first is 0 to 14, and when it is
    // 0 its sign zeroes the other two as well, so the loop draws again until the first is not 0.
    const auto sign = [](std::int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    std::int32_t t1 = 0, t2 = 0, t3 = 0;
    do {
        t1 = static_cast<std::int32_t>(platform::foundation::arc4random() % 15);
        t2 = -static_cast<std::int32_t>(platform::foundation::arc4random() % 15) * sign(t1);
        t3 = static_cast<std::int32_t>(platform::foundation::arc4random() % 15) * sign(t1);
    } while (t1 == 0 && t2 == 0 && t3 == 0);
    // The tilts are stored before the table is asked for its cell, so a free cell configured later
    // gets the same ones.
    freeThumbnailPhotoAngles_ = {static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
    if (!tableView_) return;
    auto cell = std::dynamic_pointer_cast<SPXCollageLayoutThumbnailCell>(tableView_->cellForRowAtIndexPath({0, 0}));
    // The free cell may be scrolled out of view; then just the stored tilts change and nothing is
    // animated.
    if (!cell) return;
    cell->setFreeThumbnailPhoto1Angle(freeThumbnailPhotoAngles_[0]);
    cell->setFreeThumbnailPhoto2Angle(freeThumbnailPhotoAngles_[1]);
    cell->setFreeThumbnailPhoto3Angle(freeThumbnailPhotoAngles_[2]);
    // The cards are drawn at their new tilts, then fly in to them.
    cell->changeLayoutPreDefineSetAtIndex({0, 0});
    cell->startFreeAnimation();
}

// ---- Go-to-front button ----

float SPXCollageLayoutController::offsetAlong() const {
    // The table is turned a quarter: its rows run along its own y axis.
    return tableView_ ? tableView_->contentOffset().y : 0;
}

// The request stays set even if the strip is still within the first row, so scrollViewDidScroll
// can reveal the button once the strip has moved past it.
void SPXCollageLayoutController::showGotoFrontButton() {
    isRequireShowGotoFront_ = true;
    showGotoFrontButton(true);
}

void SPXCollageLayoutController::hideGotoFrontButton() {
    isRequireShowGotoFront_ = false;
    showGotoFrontButton(false);
}

// Hiding is unconditional, while showing needs both a pending request and an offset beyond the
// free layout's row. If either is missing the button stays as it is. With thumbnails 60 wide that
// row is 77 long, so an offset of 77 is not enough and 78 is.
void SPXCollageLayoutController::showGotoFrontButton(bool show) {
    if (!gotoFrontButton_) return;
    if (!show) {
        gotoFrontButton_->setHidden(true);
        return;
    }
    if (offsetAlong() > rowLength({0, 0}) && isRequireShowGotoFront_) gotoFrontButton_->setHidden(false);
}

void SPXCollageLayoutController::gotoFrontLayout() {
    if (tableView_)
        tableView_->scrollToRowAtIndexPath_atScrollPosition_animated({0, 0}, platform::ui::TableViewScrollPosition::Middle,
                                                                     true);
}

// Coming back into the first row also withdraws the request, so scrolling away again does not
// bring the button back until showGotoFrontButton is called anew.
void SPXCollageLayoutController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    (void)scrollView;
    if (offsetAlong() > rowLength({0, 0}) && isRequireShowGotoFront_) {
        if (gotoFrontButton_) gotoFrontButton_->setHidden(false);
    } else {
        hideGotoFrontButton();
    }
}

void SPXCollageLayoutController::scrollViewWillEndDragging_withVelocity_targetContentOffset(
    platform::ui::ScrollView& scrollView, platform::graphics::Point velocity, platform::graphics::Point* targetContentOffset) {
    (void)scrollView, (void)targetContentOffset;
    // The turned table scrolls along its own y axis, and a negative velocity heads for the front.
    // A flick at -0.3 asks for the button, one at 0.2 away from the front hides it, and speeds
    // from -0.25 to 0.15 change nothing.
    if (velocity.y < -0.25f)
        showGotoFrontButton();
    else if (velocity.y > 0.15f)
        hideGotoFrontButton();
}

void SPXCollageLayoutController::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
    (void)scrollView;
    // Each stop takes a new token, and a timer acts only if its token is still the latest. With
    // stops at 0 and 1.5, the timer due at 2 finds a newer token and does nothing, and the one due
    // at 3.5 hides the button.
    const std::uint64_t token = ++delayedHideToken_;
    std::weak_ptr<SPXCollageLayoutController> weak =
        std::static_pointer_cast<SPXCollageLayoutController>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(2.0, [weak, token] {
        const auto self = weak.lock();
        if (self && self->delayedHideToken_ == token) self->hideGotoFrontButton();
    });
}

// Brings the editor to the collage's current mode, then redraws the strip and marks the current
// layout again without moving to it. Without a collage the rows are still reloaded, but no mode is
// set and no row selected.
void SPXCollageLayoutController::handleEditMenuChanged() {
    const auto collage = collageDelegate();
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr; editor && collage)
        editor->setEditMode(collage->collageImageEditMode());
    reloadAllRows();
    if (collage) scrollToCurrentDefineSet_isScroll(collage->currLayoutIndex(), false);
}

// Acts only while the collage reports mode 14: the editor is then put in mode 13, and the
// collage's own mode is not touched here.
void SPXCollageLayoutController::handleEditMenuPreprocessing() {
    const auto collage = collageDelegate();
    const auto context = editContext();
    if (collage && collage->collageImageEditMode() == 14)
        if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(13);
}

void SPXCollageLayoutController::reloadAllRows() {
    if (tableView_) tableView_->reloadData();
}

// Reloads while keeping the strip visually in place, for when the row lengths change with the
// thumbnail size. It notes one visible row and its distance from the leading edge, reloads, and
// then sets the offset that restores this distance.
void SPXCollageLayoutController::reloadAllRowsWithNoScroll() {
    if (!tableView_) return;
    // The anchor: the first visible row whose leading edge (plus 6) is not left of the offset.
    const float offset = tableView_->contentOffset().y;
    std::optional<platform::ui::IndexPath> anchor;
    float distance = 0;
    for (const auto& path : tableView_->indexPathsForVisibleRows()) {
        const float leading = tableView_->rectForRowAtIndexPath(path).origin.y;
        // The 6 points of slack let a row that is barely cut off still be the anchor. At offset
        // 100 a row starting at 95 qualifies with distance -5; if it starts at 120 after the
        // reload, the offset becomes 125 and the same 5 points are cut off.
        if (leading + 6 >= offset) {
            anchor = path;
            distance = leading - offset;
            break;
        }
    }
    tableView_->reloadData();
    std::weak_ptr<SPXCollageLayoutController> weak =
        std::static_pointer_cast<SPXCollageLayoutController>(shared_from_this());
    // Deferred to a later turn of the main queue, so the new row positions are read after the
    // reload. The controller or its table may be gone by then, hence the weak capture and the
    // check.
    platform::dispatch::DispatchQueue::main()->async([weak, anchor, distance] {
        const auto self = weak.lock();
        if (!self || !self->tableView_) return;
        const auto& table = self->tableView_;
        // The section may have been folded before this block runs, and a folded section has no row
        // to measure.
        if (anchor && !self->isSectionFolded(anchor->section())) {
            // The row lengths changed: the anchor keeps its distance from the leading edge,
            // unless that would scroll past the end.
            const float end = std::max(0.0f, table->contentSize().height - table->frame().size.width);
            // The visible length of the turned table is its frame's width, so that is what gets
            // subtracted from the content height. Content of 900 in a frame 375 wide ends at 525,
            // and a wanted offset of 600 is cut to that.
            const float along = std::min(table->rectForRowAtIndexPath(*anchor).origin.y - distance, end);
            table->setContentOffset({table->contentOffset().x, along});
        }
        if (const auto manager = self->propertyManager_.lock())
            self->scrollToCurrentDefineSet_isScroll(manager->currLayoutIndex(), false);
    });
}

// With isScroll the layout is brought into view: its section is unfolded if need be and the row
// centred. Without it the row is only marked, and a folded section stays folded.
void SPXCollageLayoutController::scrollToCurrentDefineSet_isScroll(const platform::ui::IndexPath& indexPath,
                                                                    bool isScroll) {
    if (isScroll && isSectionFolded(indexPath.section())) unfoldSection(indexPath.section());
    // A layout in a folded section is not shown as selected.
    if (isSectionFolded(indexPath.section())) return;
    std::weak_ptr<SPXHorizontalTableView> weak = tableView_;
    // The selection is queued rather than made at once, so it lands after a reload the caller has
    // just started. The path is captured by value because the caller's reference may no longer be
    // valid.
    platform::dispatch::DispatchQueue::main()->async([weak, indexPath, isScroll] {
        if (auto table = weak.lock())
            table->selectRowAtIndexPath_animated_scrollPosition(
                indexPath, false, isScroll ? platform::ui::TableViewScrollPosition::Middle : platform::ui::TableViewScrollPosition::None);
    });
}

// Length of a row along the strip, also the threshold for the go-to-front button. For thumbnails
// 60 wide, which is also the fallback without a property manager, the free layout takes 77, the
// first row of a grid section 75 and its other rows 69.
float SPXCollageLayoutController::rowLength(const platform::ui::IndexPath& indexPath) const {
    const auto manager = propertyManager_.lock();
    const float w = manager ? manager->sizeOfThumbnail().width : 60;
    if (indexPath.section() == 0) return w + 17;
    return indexPath.row() == 0 ? w + 15 : w + 9;
}

std::optional<std::int64_t> SPXCollageLayoutController::numberOfSectionsInTableView(platform::ui::TableView& tableView) {
    (void)tableView;
    const auto manager = propertyManager_.lock();
    const auto factory = manager ? manager->gridFactory() : nullptr;
    return factory ? factory->numberOfSections() : 0;
}

std::int64_t SPXCollageLayoutController::tableView_numberOfRowsInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) {
    (void)tableView;
    // Folding works through this count alone: the section itself remains, so its header stays
    // there to be tapped open again.
    if (isSectionFolded(section)) return 0;
    const auto manager = propertyManager_.lock();
    const auto factory = manager ? manager->gridFactory() : nullptr;
    return factory ? factory->numberOfLayoutInSection(section) : 0;
}

std::optional<platform::graphics::CGFloat> SPXCollageLayoutController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) {
    (void)tableView;
    return rowLength(indexPath);
}

std::optional<platform::graphics::CGFloat> SPXCollageLayoutController::tableView_heightForHeaderInSection(
    platform::ui::TableView& tableView, std::int64_t section) {
    (void)tableView;
    // The free layout has no header, so there is nothing to tap and it cannot be folded. The 28
    // must match the height of the view built in tableView_viewForHeaderInSection.
    return section == 0 ? 0.0f : 28.0f;
}

std::shared_ptr<platform::ui::View> SPXCollageLayoutController::tableView_viewForHeaderInSection(
    platform::ui::TableView& tableView, std::int64_t section) {
    (void)tableView;
    if (section == 0) return nullptr;
    // The header's count, upright on screen (the strip is turned a quarter).
    auto header = std::make_shared<platform::ui::View>(platform::graphics::Rect{0, 0, 107, 28});
    header->setTag(374746 + section);
    // The header's plate with a hairline at each end.
    auto plate = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{0, 0, 106.5f, 28});
    SPXSkinManager::setCollageEditLayoutSectionHeaderBackground(plate);
    for (float along : {0.0f, 28.0f}) {
        auto line = std::make_shared<platform::ui::View>(platform::graphics::Rect{0, along, 106.5f, 0.5f});
        line->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
        plate->addSubview(line);
    }
    header->addSubview(plate);
    auto label = std::make_shared<platform::ui::Label>(platform::graphics::Rect{0, 0, 107, 17});
    // This is the middle of the 107 by 28 header. A view turns about its centre, so the rotation
    // below leaves the label in place.
    label->setCenter({53.5f, 14});
    const auto manager = propertyManager_.lock();
    const auto factory = manager ? manager->gridFactory() : nullptr;
    // The section's first layout speaks for the whole section, so the layouts grouped in it must
    // share one frame count. Without a layout the header shows 0.
    const auto layout = factory ? factory->layoutModelAtIndexPath({section, 0}) : nullptr;
    label->setText(std::to_string(layout ? layout->frameCount() : 0));
    label->setTextAlignment(platform::ui::TextAlignment::Center);
    label->setBackgroundColor(platform::graphics::Color::clear());
    SPXSkinManager::setCollageEditLayoutSectionHeaderTitle(label);
    label->setTransform(platform::graphics::AffineTransform::makeRotation(static_cast<float>(M_PI / 2)));
    header->addSubview(label);
    // The fold arrow, upright on screen beside the count: down while folded, up while open.
    auto arrow = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{46.5f, 16, 14, 14});
    arrow->setTag(kSectionArrowTag);
    // The arrow is set when the header is built, so a fold change shows up only once the section
    // is reloaded.
    updateSectionViewArrow_section(arrow, section);
    header->addSubview(arrow);
    std::weak_ptr<SPXCollageLayoutController> weak =
        std::static_pointer_cast<SPXCollageLayoutController>(shared_from_this());
    header->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
        shared_from_this(), "handleSectionTapGesture:", [weak, section](platform::ui::GestureRecognizer& recognizer) {
            // A recogniser may report several states for one gesture; acting on the end alone
            // makes one tap toggle the fold once.
            if (recognizer.state() != platform::ui::GestureRecognizerState::Ended) return;
            if (auto self = weak.lock()) self->handleSectionTap(section);
        }));
    return header;
}

// ---- Folding ----

std::string SPXCollageLayoutController::sectionKeyWithSection(std::int64_t section) {
    return "section-" + std::to_string(section);
}

// A section that was never tapped has no entry and counts as open, which is why clearing the
// dictionary opens them all.
bool SPXCollageLayoutController::isSectionFolded(std::int64_t section) const {
    const auto found = sectionFoldDictionary_.find(sectionKeyWithSection(section));
    return found != sectionFoldDictionary_.end() && found->second;
}

void SPXCollageLayoutController::handleSectionTap(std::int64_t section) {
    if (section == 0 || !tableView_) return;
    const bool folded = !isSectionFolded(section);
    // Stored before the reload, because the table asks for the row count during it and must get
    // the new answer.
    sectionFoldDictionary_[sectionKeyWithSection(section)] = folded;
    // The header's place and the offset are both taken before the reload, so the choice below
    // rests on what the user saw when tapping.
    const float header = tableView_->rectForHeaderInSection(section).origin.y;
    const float offset = tableView_->contentOffset().y;
    tableView_->reloadSections_withRowAnimation({section}, platform::ui::TableViewRowAnimation::Fade);
    // If the section starts before the visible part, the strip goes back to its header: a header
    // at 200 with the offset at 350 scrolls to 200. A section just opened beyond the middle of the
    // screen has its first row centred instead, so that its layouts come into view. On a screen
    // 400 wide with the offset at 100, that means a header beyond 300.
    if (header < offset) {
        tableView_->setContentOffset_animated({tableView_->contentOffset().x, header}, true);
    } else if (!folded && header > offset + platform::ui::Screen::mainScreen()->bounds().size.width / 2) {
        std::weak_ptr<SPXHorizontalTableView> weak = tableView_;
        platform::dispatch::DispatchQueue::main()->async([weak, section] {
            if (auto table = weak.lock())
                table->scrollToRowAtIndexPath_atScrollPosition_animated({section, 0},
                                                                        platform::ui::TableViewScrollPosition::Middle, true);
        });
    }
    // The selection follows the collage again after the reload.
    if (const auto collage = collageDelegate()) scrollToCurrentDefineSet_isScroll(collage->currLayoutIndex(), false);
}

void SPXCollageLayoutController::updateSectionViewArrow_section(const std::shared_ptr<platform::ui::ImageView>& arrow,
                                                                std::int64_t section) const {
    if (isSectionFolded(section))
        SPXSkinManager::setCollageEditLayoutSectionHeaderArrowSelect(arrow);
    else
        SPXSkinManager::setCollageEditLayoutSectionHeaderArrow(arrow);
}

// The flag goes first and the reload second, so the rows exist again by the time
// scrollToCurrentDefineSet_isScroll selects one of them.
void SPXCollageLayoutController::unfoldSection(std::int64_t section) {
    sectionFoldDictionary_[sectionKeyWithSection(section)] = false;
    if (tableView_) tableView_->reloadSections_withRowAnimation({section}, platform::ui::TableViewRowAnimation::Fade);
}

// Opens all sections and centres the current layout. The dictionary is cleared before the reload
// so that the rows of folded sections are counted again.
void SPXCollageLayoutController::resetTable() {
    sectionFoldDictionary_.clear();
    reloadAllRows();
    if (const auto collage = collageDelegate()) scrollToCurrentDefineSet_isScroll(collage->currLayoutIndex(), true);
}

// A row in a folded section is not on show, so there is nothing to redraw; otherwise the whole
// table is reloaded, not just the one row.
void SPXCollageLayoutController::reloadRowAtIndex(const platform::ui::IndexPath& indexPath) {
    if (!isSectionFolded(indexPath.section())) reloadAllRows();
}

// All cells share one thumbnail property manager, brought up to date from the collage each time a
// cell is configured. If the collage's manager is gone, the values of the last update remain in
// use.
std::shared_ptr<platform::ui::TableViewCell> SPXCollageLayoutController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SPXCollageLayoutThumbnailCell>(
        tableView.dequeueReusableCellWithIdentifier(SPXCollageLayoutThumbnailCell::kIdentifier));
    if (!cell) cell = std::make_shared<SPXCollageLayoutThumbnailCell>();
    const auto manager = propertyManager_.lock();
    if (manager) {
        // Thumbnails are about a fifth of the canvas: borders of 2 to 7 points.
        thumbnailPropertyManager_->setLayoutRatio(manager->layoutRatio());
        thumbnailPropertyManager_->setGridFactory(manager->gridFactory());
        // Scaled by a fifth, held between 2 and 7, then rounded up: a border of 3 gives 2, one of
        // 12 gives 3 and one of 50 gives 7. The lower bound keeps the grid lines visible even when
        // the collage has none.
        thumbnailPropertyManager_->setGridBorderWidth(std::ceil(std::min(std::max(2.0f, manager->gridBorderWidth() / 5), 7.0f)));
        // No lower bound here, so a collage without an outer frame gets a thumbnail without one,
        // while a frame of 4 still shows as 1.
        thumbnailPropertyManager_->setGridOutsideBorderWidth(std::ceil(manager->gridOutsideBorderWidth() / 5));
        thumbnailPropertyManager_->setGridRoundness(manager->gridRoundness() / 5);
        // Like the grid border but capped at 5, so a free border of 40 gives 5 and not 8.
        thumbnailPropertyManager_->setFreeBorderWidth(std::ceil(std::min(std::max(2.0f, manager->freeBorderWidth() / 5), 5.0f)));
        thumbnailPropertyManager_->setFreeRoundness(manager->freeRoundness() / 5);
    }
    cell->setPropertyManager(thumbnailPropertyManager_);
    // Only the free layout has tilted cards. The tilts go in before
    // changeLayoutPreDefineSetAtIndex, which draws the cards with them.
    if (indexPath.section() == 0) {
        cell->setFreeThumbnailPhoto1Angle(freeThumbnailPhotoAngles_[0]);
        cell->setFreeThumbnailPhoto2Angle(freeThumbnailPhotoAngles_[1]);
        cell->setFreeThumbnailPhoto3Angle(freeThumbnailPhotoAngles_[2]);
    }
    cell->changeLayoutPreDefineSetAtIndex(indexPath);
    return cell;
}

void SPXCollageLayoutController::tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                                                   const platform::ui::IndexPath& indexPath) {
    // The tracker's identifier is 0-0 for the free layout; grid layouts have 1 added to both
    // section and row, so section 2, row 3 is logged as 3-4. The delegate below still gets the
    // unshifted path.
    const std::string document = indexPath.section() == 0
                                     ? std::to_string(indexPath.section()) + "-" + std::to_string(indexPath.row())
                                     : std::to_string(indexPath.section() + 1) + "-" + std::to_string(indexPath.row() + 1);
    TapsyTracker::didClickWithAreaId_action_documentId("clg_lmu", "select", document);
    if (auto delegate = thumbnailTableViewDelegate_.lock()) delegate->layoutThumbnailTableView_didSelectRowAt(tableView, indexPath);
}
