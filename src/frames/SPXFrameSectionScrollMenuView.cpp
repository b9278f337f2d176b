/*
 * Lets the user choose a frame category by dragging a vertical drum of buttons or by tapping one.
 * Buttons are stored by tab number, while selection and scrolling work with positions, and
 * frameScrollMenuArray_ translates position to tab. During a drag the scroll callbacks only
 * repaint the buttons; when the drum comes to rest, selectedIndex_ is updated and the delegate
 * hears of a change. A rebuild has to run in order: resetMenu, the add calls, then
 * setDirectSelectButton, because each add call places its button below the previous one and
 * selection needs the finished list.
 */
#include "frames/SPXFrameSectionScrollMenuView.h"

#include <algorithm>

#include "frames/SPXFrameTableView.h"

#include <cmath>

#include "frames/SPXSkinManager+Frames.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<SPXFrameSectionScrollMenuView> SPXFrameSectionScrollMenuView::create(const Rect& frame, std::int32_t frameSectionType) {
    // setupBackground calls shared_from_this, which needs an owning shared_ptr, so it runs here
    // and not in the constructor. A view constructed directly has no drum, and the methods that
    // use backgroundScrollView_ would dereference null.
    auto view = std::make_shared<SPXFrameSectionScrollMenuView>(frame, frameSectionType);
    view->setupBackground(frame);
    return view;
}

SPXFrameSectionScrollMenuView::SPXFrameSectionScrollMenuView(const Rect& frame, std::int32_t frameSectionType)
    : View(frame), frameSectionType_(frameSectionType) {}

void SPXFrameSectionScrollMenuView::setupBackground(const Rect& frame) {
    const CGFloat w = frame.size.width, h = frame.size.height;
    xOffset_ = 5.5f;
    menuHeight_ = 0;
    backgroundImageView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0.5f, w, h - 0.5f));
    SPXSkinManager::setEditFrameFrameListScrollViewBackground(backgroundImageView_);
    addSubview(backgroundImageView_);
    auto line = std::make_shared<platform::ui::ImageView>(Rect(w - 0.5f, 0, 0.5f, h));
    SPXSkinManager::setEditFrameCategoryLineView(line);
    addSubview(line);
    // The drum is exactly one button high and centred, so a page is one button and the drum rests
    // with a single category in the middle.
    backgroundScrollView_ = std::make_shared<platform::ui::ScrollView>(Rect(0, (h - kButtonSide) / 2, w - 0.1f, kButtonSide));
    backgroundScrollView_->setDelegate(std::weak_ptr<platform::ui::ScrollViewDelegate>(
        std::static_pointer_cast<SPXFrameSectionScrollMenuView>(shared_from_this())));
    backgroundScrollView_->setContentSize({w, menuHeight_});
    backgroundScrollView_->setShowsHorizontalScrollIndicator(false);
    backgroundScrollView_->setShowsVerticalScrollIndicator(false);
    backgroundScrollView_->setPagingEnabled(true);
    // Without this the neighbours above and below the one-button window would be cut off and the
    // user would see only the selected button.
    backgroundScrollView_->setClipsToBounds(false);
    backgroundScrollView_->setBounces(true);
    backgroundScrollView_->setDecelerationRate(platform::ui::kScrollViewDecelerationRateFast);
    addSubview(backgroundScrollView_);
}

std::shared_ptr<platform::ui::Button> SPXFrameSectionScrollMenuView::buttonForTab(std::int32_t tab) const {
    // Slot 2 stays null, since none of the add methods uses tab 2, so callers have to check the
    // result even for a tab in range.
    return tab >= 0 && tab < 7 ? buttons_[tab] : nullptr;
}

void SPXFrameSectionScrollMenuView::resetMenu() {
    // No position equals -1, so the next setDirectSelectButton is not skipped as unchanged, even
    // when it asks for position 0 again.
    selectedIndex_ = -1;
    menuHeight_ = 0;
    frameScrollMenuArray_.clear();
    for (auto& button : buttons_) {
        if (button) button->removeFromSuperview();
        button.reset();
    }
    backgroundScrollView_->setContentSize({bounds().size.width, 0});
}

void SPXFrameSectionScrollMenuView::addMenu(std::int32_t tab, const char* imageName) {
    // The order of the add calls defines the positions: the button at position p sits at y = 42 *
    // p, the offset the scrolling methods compute. The tab indexes buttons_ directly and must be
    // within 0 to 6.
    frameScrollMenuArray_.push_back(tab);
    auto button = std::make_shared<platform::ui::Button>(Rect(xOffset_, menuHeight_, kButtonSide, kButtonSide));
    button->setExclusiveTouch(true);
    // The button belongs to this view, so a strong capture in its handler would form a cycle and
    // keep both alive.
    std::weak_ptr<SPXFrameSectionScrollMenuView> weak = std::static_pointer_cast<SPXFrameSectionScrollMenuView>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weak, "handleButton:", [weak, tab](platform::ui::Control&, platform::ui::Event*) {
            if (auto view = weak.lock()) view->handleButton(tab);
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setEditFrameCategoryButton_imageName(button, imageName);
    backgroundScrollView_->addSubview(button);
    buttons_[tab] = button;
    menuHeight_ += kButtonSide;
    backgroundScrollView_->setContentSize({bounds().size.width, menuHeight_});
}

void SPXFrameSectionScrollMenuView::addHistoryMenu() { addMenu(0, "frame_scroll_category_icon_history"); }
void SPXFrameSectionScrollMenuView::addShopMenu() { addMenu(1, "frame_scroll_category_icon_shop"); }
void SPXFrameSectionScrollMenuView::addSponsorMenu() { addMenu(3, "frame_scroll_category_icon_sponsor"); }
void SPXFrameSectionScrollMenuView::addSimpleMenu() { addMenu(4, "frame_scroll_category_icon_simple"); }
void SPXFrameSectionScrollMenuView::addPatternMenu() { addMenu(5, "frame_scroll_category_icon_pattern"); }
void SPXFrameSectionScrollMenuView::addShapeMenu() { addMenu(6, "frame_scroll_category_icon_shape"); }

void SPXFrameSectionScrollMenuView::showSelected(std::int32_t position) {
    // Position and tab differ as soon as a category is absent: with tabs 1, 3 and 4 added,
    // position 1 is tab 3. A position outside the list falls back to tab 0, and if that tab has no
    // button, none ends up selected or enabled.
    const std::int32_t tab = position >= 0 && position < static_cast<std::int32_t>(frameScrollMenuArray_.size())
                                 ? frameScrollMenuArray_[static_cast<std::size_t>(position)]
                                 : 0;
    for (const auto& button : buttons_)
        if (button) {
            // Disabling the unselected buttons is what makes hitTest_withEvent hand their touches
            // to the drum.
            button->setEnabled(false);
            button->setSelected(false);
        }
    if (auto button = buttonForTab(tab)) {
        button->setSelected(true);
        button->setEnabled(true);
    }
}

void SPXFrameSectionScrollMenuView::setSelectButtonUI_withScroll(std::int32_t position, bool scroll) {
    // Changes the look alone: selectedIndex_ stays as it is and the delegate is not told, so this
    // can run on every scroll step.
    showSelected(position);
    if (scroll) scrollDirectIndex(position);
}

void SPXFrameSectionScrollMenuView::setSelectButton_withScroll(std::int32_t position, bool scroll) {
    // The buttons are repainted before the equality check, because a drag that returns to its
    // starting category has repainted them on the way. In that case nothing is reported.
    showSelected(position);
    if (position == selectedIndex_) return;
    selectedIndex_ = position;
    auto delegate = delegate_.lock();
    // With scroll true the drum still has to move to the position; with false it is already there
    // after a drag, and the delegate gets the scroll report first. Both paths then report the
    // changed index.
    if (scroll) scrollDirectIndex(position);
    else if (delegate) delegate->didScrollSelectedFrameSectionScroll(*this);
    if (delegate) delegate->didChangedSelectedIndexFrameSectionScroll_index(*this, selectedIndex_);
}

void SPXFrameSectionScrollMenuView::setDirectSelectButton(std::int32_t position) {
    // Meant for placing the menu from code: it jumps without animation and makes no delegate call
    // itself. A repeated position is ignored, which is why resetMenu has to clear the index first.
    if (position == selectedIndex_) return;
    selectedIndex_ = position;
    showSelected(position);
    backgroundScrollView_->setContentOffset_animated({0, kButtonSide * position}, false);
}

void SPXFrameSectionScrollMenuView::scrollDirectIndex(std::int32_t position) {
    auto drum = backgroundScrollView_;
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.25, 0, platform::ui::kViewAnimationOptionCurveEaseOut,
        [drum, position] { drum->setContentOffset_animated({0, kButtonSide * position}, false); }, nullptr);
}

std::int32_t SPXFrameSectionScrollMenuView::calcSelectedIndex(CGFloat y) const {
    double value = y;
    // Adding half a button rounds to the nearest position: y = 20 becomes 41 and gives 0, y = 21
    // becomes 42 and gives 1, y = 63 becomes 84 and gives 2. Offsets whose whole part is a
    // multiple of 42 need no rounding.
    if (static_cast<long>(std::trunc(value)) % static_cast<long>(kButtonSide) != 0) value += kButtonSide / 2;
    long position = static_cast<long>(std::trunc(std::trunc(value) / kButtonSide));
    const long last = static_cast<long>(frameScrollMenuArray_.size()) - 1;
    // The upper limit comes first, then the lower one. An empty menu has last = -1, and the second
    // check turns that into 0. The lower check also covers a drum pulled above its top.
    if (position > last) position = last;
    if (position < 0) position = 0;
    return static_cast<std::int32_t>(position);
}

std::shared_ptr<platform::ui::View> SPXFrameSectionScrollMenuView::hitTest_withEvent(Point point, platform::ui::Event* event) {
    auto hit = View::hitTest_withEvent(point, event);
    if (!hit) return hit;
    auto button = std::dynamic_pointer_cast<platform::ui::Button>(hit);
    const bool enabledButton = button && button->isEnabled();
    // The neighbours are drawn outside the drum's one-button bounds, so a drag starting on them
    // would not reach it by itself. The enabled button keeps its own touch so that it can still be
    // tapped.
    if (!enabledButton && point.y > 15 && point.y < 90 && pointInside_withEvent(point, event)) return backgroundScrollView_;
    return hit;
}

void SPXFrameSectionScrollMenuView::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    // The selection is left alone while the drum moves; otherwise scrollViewDidEndDecelerating
    // would find the index already equal and report nothing.
    setSelectButtonUI_withScroll(calcSelectedIndex(scrollView.contentOffset().y), false);
}

void SPXFrameSectionScrollMenuView::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
    setSelectButton_withScroll(calcSelectedIndex(scrollView.contentOffset().y), false);
}

void SPXFrameSectionScrollMenuView::handleButton(std::int32_t tab) {
    auto button = buttonForTab(tab);
    // A tap on the button already selected skips the move and goes straight to the tap report. Any
    // other button is first selected and scrolled to, so the delegate hears of the index change
    // before the tap.
    if (button && !button->isSelected()) {
        const auto found = std::find(frameScrollMenuArray_.begin(), frameScrollMenuArray_.end(), tab);
        if (found != frameScrollMenuArray_.end())
            setSelectButton_withScroll(static_cast<std::int32_t>(found - frameScrollMenuArray_.begin()), true);
    }
    auto delegate = delegate_.lock();
    if (!delegate) return;
    switch (tab) {
        case 0: delegate->didTapFrameSectionScrollMenuHistoryButton(*this); break;
        case 1: delegate->didTapFrameSectionScrollMenuShopButton(*this); break;
        case 3: delegate->didTapFrameSectionScrollMenuSponsorButton(*this); break;
        case 4: delegate->didTapFrameSectionScrollMenuSimpleButton(*this); break;
        case 5: delegate->didTapFrameSectionScrollMenuPatternButton(*this); break;
        default: delegate->didTapFrameSectionScrollMenuShapeButton(*this); break;
    }
}

void SPXFrameSectionScrollMenuView::remakeMenuForFrameTableView(const SPXFrameTableView& strip) {
    resetMenu();
    // These calls run in ascending tab order, and each category the strip does not show moves the
    // later ones up by one position.
    if (strip.showFrameSectionList(SPXFrameTabIndexHistory)) addHistoryMenu();
    if (strip.showFrameSectionList(SPXFrameTabIndexShop)) addShopMenu();
    if (strip.showFrameSectionList(SPXFrameTabIndexSponsor)) addSponsorMenu();
    if (strip.showFrameSectionList(SPXFrameTabIndexSimple)) addSimpleMenu();
    if (strip.showFrameSectionList(SPXFrameTabIndexPattern)) addPatternMenu();
    if (strip.showFrameSectionList(SPXFrameTabIndexShape)) addShapeMenu();
    // The strip's value is used as a position in the new menu, not as a tab number, and a negative
    // one selects the first button.
    setDirectSelectButton(std::max(0, strip.showingFrameCategory()));
}
