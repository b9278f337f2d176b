// The friends list's search: the title bar turning into a search field and back, the filtering
// as the user types, and the "no result" text kept above the keyboard.
#include "foundation/SPXUtility.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/SearchBar.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoFriendsListViewController.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

constexpr double kSearchAnimationSeconds = 0.4;
constexpr const char* kSearchBlock = "searchBarAnimation";

std::shared_ptr<platform::graphics::Image> titleBarImage(const char* name) {
    auto image = SPXSkinManager::classicImageWithName(name);
    return image ? image->resizableImageWithCapInsets(EdgeInsets{0, 0.5f, 0, 0.5f}) : nullptr;
}

}  // namespace

void SPXVomoFriendsListViewController::tapSearchButton() {
    TapsyTracker::didClickWithAreaId_action(std::string("shr_vom"), std::string("searchbutton"));
    // The fold states are noted before the search starts, because typing unfolds the friends and
    // groups sections. tapCloseSearchButton and an emptied search text put these noted values
    // back.
    isPrevFriendsSectionFolded_ = isFriendsSectionFolded_;
    isPrevGroupSectionFolded_ = isGroupSectionFolded_;
    showSearchBar(true);
}

void SPXVomoFriendsListViewController::showSearchBar(bool) {
    searchBar_->becomeFirstResponder();
    // Touches stay blocked until the completion block runs. A second tap during the 0.4 seconds
    // would move the search bar by another 150 points.
    beginInputBlock(kSearchBlock);
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    View::animateWithDuration_animations_completion(
        kSearchAnimationSeconds,
        [weak] {
            auto screen = weak.lock();
            if (!screen) return;
            Rect frame = screen->searchBar_->frame();
            // The bar slides left by the same 150 points that hideSearchBar adds again: it is
            // built at x = 155, so it rests at 5 while searching and at 155 otherwise. The two
            // methods must run in turn, since both move it relative to its present place.
            frame.origin.x -= 150;
            screen->searchBar_->setFrame(frame);
            screen->searchBar_->setAlpha(1);
            screen->searchButton_->setAlpha(0);
            screen->tableHeaderTitleLabel_->setAlpha(0);
            screen->searchAndTitleView_->setImage(titleBarImage("share_vomo_search_bg"));
        },
        [weak](bool) {
            auto screen = weak.lock();
            if (!screen) return;
            // Search mode begins after the slide. Until then the table goes on showing its normal
            // sections, even though the field already has the focus.
            screen->isSearchMode_ = true;
            screen->searchButton_->setHidden(true);
            screen->closeSearchButton_->setHidden(false);
            screen->endInputBlock(kSearchBlock);
        });
}

void SPXVomoFriendsListViewController::hideSearchBar(bool) {
    // Cancel disappears before the animation starts, unlike in showSearchBar, where it appears at
    // the end.
    closeSearchButton_->setHidden(true);
    beginInputBlock(kSearchBlock);
    std::weak_ptr<SPXVomoFriendsListViewController> weak = selfPtr();
    View::animateWithDuration_animations_completion(
        kSearchAnimationSeconds,
        [weak] {
            auto screen = weak.lock();
            if (!screen) return;
            Rect frame = screen->searchBar_->frame();
            frame.origin.x += 150;
            screen->searchBar_->setFrame(frame);
            screen->searchBar_->setAlpha(0);
            screen->searchButton_->setAlpha(1);
            screen->tableHeaderTitleLabel_->setAlpha(1);
            screen->searchAndTitleView_->setImage(titleBarImage("share_vomo_top_bg"));
        },
        [weak](bool) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->isSearchMode_ = false;
            screen->searchButton_->setHidden(false);
            screen->closeSearchButton_->setHidden(true);
            screen->searchBar_->setText("");
            // searchText_ is cleared along with the field, because isSearchFilterdMode reads this
            // copy and not the field. The reload below then shows the normal sections again.
            screen->searchText_.clear();
            screen->endInputBlock(kSearchBlock);
            // Scrolls to the top as the inset defines it: the top inset is -0.5, so the offset
            // becomes 0.5.
            screen->tableView_->setContentOffset(Point(0, -screen->tableView_->contentInset().top));
            screen->tableView_->reloadData();
        });
}

void SPXVomoFriendsListViewController::tapCloseSearchButton() {
    // The folds go back first, so that the reload at the end of hideSearchBar draws the sections
    // as they were before the search.
    isFriendsSectionFolded_ = isPrevFriendsSectionFolded_;
    isGroupSectionFolded_ = isPrevGroupSectionFolded_;
    searchBar_->resignFirstResponder();
    hideSearchBar(true);
}

void SPXVomoFriendsListViewController::closeSearchBarIfSearchTextIsBlank() {
    // Without the focus there is nothing to close, so a tap on the list outside a search ends
    // here. With text in the field just the keyboard goes away and the filtered list stays; with
    // an empty field the search bar closes too.
    if (!searchBar_ || !searchBar_->isFirstResponder()) return;
    searchBar_->resignFirstResponder();
    if (searchBar_->text().empty()) hideSearchBar(true);
}

void SPXVomoFriendsListViewController::searchBar_textDidChange(const std::string& text) {
    // The text is stored and the searched lists are built before the reload, because the table's
    // answers are worked out from them. Groups and friends are filtered separately and become two
    // sections.
    searchText_ = text;
    if (listContainer_) {
        listContainer_->generateSearchedGroupListWithKeywork(text);
        listContainer_->generateSearchedFriendsListWithKeywork(text);
    }
    if (text.empty()) {
        isFriendsSectionFolded_ = isPrevFriendsSectionFolded_;
        isGroupSectionFolded_ = isPrevGroupSectionFolded_;
    } else {
        // While filtering, both sections are unfolded so that matches are not hidden behind a
        // folded header. The noted states are left alone and return as soon as the text is empty.
        isFriendsSectionFolded_ = false;
        isGroupSectionFolded_ = false;
    }
    tableView_->setContentOffset(Point(0, -tableView_->contentInset().top));
    tableView_->reloadData();
}

void SPXVomoFriendsListViewController::searchBarSearchButtonClicked() { closeSearchBarIfSearchTextIsBlank(); }

void SPXVomoFriendsListViewController::searchBar_textDidChange(platform::ui::SearchBar&, const std::string& text) {
    searchBar_textDidChange(text);
}

void SPXVomoFriendsListViewController::searchBarSearchButtonClicked(platform::ui::SearchBar&) { searchBarSearchButtonClicked(); }

void SPXVomoFriendsListViewController::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
    if (searchBar_ && searchBar_->isFirstResponder()) searchBar_->resignFirstResponder();
}

void SPXVomoFriendsListViewController::tapTableView() { closeSearchBarIfSearchTextIsBlank(); }

platform::graphics::CGFloat SPXVomoFriendsListViewController::emptyLabelY(CGFloat keyboardHeight) const {
    const CGFloat h = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height;
    // Centres the label in the part of the list above the keyboard; 187 is the photo area (143)
    // plus the title bar (44). For a screen 568 high, a status bar of 20, a keyboard of 216 and a
    // label of 17, this is (381 - 20 - 216 - 17) / 2 = 64.
    return ((h - 187) - statusBarHeight_ - keyboardHeight - emptyLabel_->frame().size.height) / 2;
}

void SPXVomoFriendsListViewController::layoutEmptyLabel(CGFloat keyboardHeight, bool animated) {
    if (!emptyLabel_) return;
    // The size must be fitted first, since both the x position and emptyLabelY use the label's
    // width and height.
    emptyLabel_->sizeToFit();
    const CGFloat w = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    Rect frame = emptyLabel_->frame();
    frame.origin = Point((w - frame.size.width) / 2, emptyLabelY(keyboardHeight));
    if (!animated) {
        emptyLabel_->setFrame(frame);
        return;
    }
    auto label = emptyLabel_;
    View::animateWithDuration_animations(0.3, [label, frame] { label->setFrame(frame); });
}

void SPXVomoFriendsListViewController::keyboardWillShow(const platform::foundation::Notification& notification) {
    const auto end = platform::ui::Keyboard::rectFromUserInfo(notification.userInfo, platform::ui::kUIKeyboardFrameEndUserInfoKey);
    // Without an end frame in the notification the standard keyboard height is used. The value is
    // kept, because getEmptyCellWithTableView lays the label out again whenever the empty row is
    // made.
    keyboardHeight_ = end ? end->size.height : platform::ui::Keyboard::kHeight;
    // The move is animated when the empty row is showing; otherwise the frame is just set.
    layoutEmptyLabel(keyboardHeight_, isEmpty());
}

void SPXVomoFriendsListViewController::keyboardWillHide(const platform::foundation::Notification&) {
    keyboardHeight_ = 0;
    layoutEmptyLabel(0, isEmpty());
}
