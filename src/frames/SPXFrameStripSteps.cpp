/*
 * Steps shared by the frame tools for driving a frame strip. They keep no state of their own: the
 * selection and showing category live in the strip, the expiry flag in the shared section states,
 * and the list's opening in the caller's state object. Work that differs between tools comes in as
 * callbacks, run at a fixed point inside a step because the lines after them read what the lines
 * before them changed.
 */
#include "frames/SPXFrameStripSteps.h"

#include <string>

#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/SPXLocalizedString.h"
#include "frames/SPXFrameSectionScrollMenuView.h"
#include "frames/SPXFrameTableView.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"

namespace SPXFrameStripSteps {

void confirmExpiredPack(std::int64_t sectionId, SPXFrameTableView* strip, const std::function<void()>& removeFrame,
                        const std::function<void()>& remakeSwitcher) {
    SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("Frame section is expired"), true);
    SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(sectionId)->isExpiredConfirmed = true;
    SPXPostDecoList::sharedObject()->removeExpiredFrameSection();
    if (strip) {
        // Category -1 marks that no frame is selected; selectRow and saveHistoryFrame read these
        // fields, so they are cleared before the catalogue change reaches the strip.
        strip->setSelectedFrameCategory(-1);
        strip->setSelectedIndexPathOnScreen(std::nullopt);
        // 7 is not a tab number, so the saved offset of every tab is cleared; 0 to 6 would clear
        // just one.
        strip->resetCategoryOffsets(7);
    }
    removeFrame();
    if (!strip) return;
    // The category array must be rebuilt before the switcher reads it, since a tab that lost its
    // last usable pack drops out and later positions shift.
    strip->remakeFrameCategoryArray();
    remakeSwitcher();
    // The showing category's packs are rebuilt and the strip goes back to its start.
    strip->setTableUpdate(strip->getFrameTabIndexWithCategoryIndex(strip->showingFrameCategory()));
    // The update flag set above makes this reload refill the showing tab's pack list.
    strip->reloadData();
    strip->reloadCheckMark();
    strip->moveToSavedCategoryOffset(false);
}

bool takeCategoryTap(std::int32_t tab, std::int32_t section, std::int64_t sectionId, SPXFrameTableState& state) {
    if (section == -3) TapsyTracker::didClickWithAreaId_action_documentId("cmr_frm", "add", std::to_string(tab));
    if (tab >= 0 && tab <= 6) {
        // An empty history's explanation opens nothing.
        if (section == -2) return false;
        if (auto opening = SPXFrameTableView::tableStateForCategoryButton(tab, section, sectionId)) state = *opening;
    }
    // A tab outside 0 to 6, or a tap with no opening of its own, leaves `state` as it was and
    // still answers true.
    return true;
}

SPXFrameTableState stateForTabIcon(std::int32_t tab, const char* action) {
    TapsyTracker::didClickWithAreaId_action("cmr_frl", action);
    return SPXFrameTableView::freshTableState(tab);
}

void forgetSelection(SPXFrameTableView& strip) {
    strip.setSelectedFrameName(std::nullopt);
    strip.setSelectedFrameCategory(-1);
    strip.setSelectedFrameSection(0);
    // Index -1 also uncovers the select mark on the no-frame header.
    strip.setSelectedFrameIndex(-1);
    strip.setSelectedIndexPathOnScreen(std::nullopt);
}

void followStripScroll(SPXFrameSectionScrollMenuView* switcher, SPXFrameTableView& strip, std::int32_t position) {
    if (switcher) {
        switcher->setSelectedIndex(position);
        switcher->setSelectButtonUI_withScroll(position, true);
    }
    // Set even without a switcher, because the strip's reloads and saved offsets work from this
    // position.
    strip.setShowingFrameCategory(position);
}

void changeStripCategory(SPXFrameTableView& strip, std::int32_t position, bool init,
                         const std::function<void()>& remakeSwitcher) {
    // The reload comes first: it may rebuild the categories and repoint the positions from which
    // the index path below is made.
    strip.reloadData();
    if (!init) {
        strip.reloadCheckMark();
        strip.selectRowAtIndexPath_animated_scrollPosition(
            strip.getIndexPathWithCategory_section_row(strip.showingFrameCategory(), strip.selectedFrameSection(), strip.selectedFrameIndex()),
            false, platform::ui::TableViewScrollPosition::None);
        remakeSwitcher();
        return;
    }
    // The strip opens where the switcher points.
    remakeSwitcher();
    strip.moveToScrollForCategory_animated(position, false);
}

std::shared_ptr<platform::graphics::Image> imageInLook(const SPXFrameEffectManager::Values& look, SPXImageManualHelper& helper,
                                                       const std::shared_ptr<platform::graphics::Image>& image) {
    // The casts cut toward zero, so a stored 12.7 would go in as 12.
    return helper.applyBrightness_hue_saturation_image(static_cast<std::int32_t>(look[SPXFrameEffectManager::kBrightness]),
                                                       static_cast<std::int32_t>(look[SPXFrameEffectManager::kHue]),
                                                       static_cast<std::int32_t>(look[SPXFrameEffectManager::kSaturation]), image);
}

}  // namespace SPXFrameStripSteps
