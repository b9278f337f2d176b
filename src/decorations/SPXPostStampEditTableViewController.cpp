/*
 * Supplies the stamp-specific parts of the shared pack order editor: its texts, its row thumbnails
 * and what Done does. The base class holds the edited order, and tapDoneButton turns that order
 * into row numbers in the shared section states, saves them, informs the delegate and closes the
 * screen. Row thumbnails come from one chosen stamp per pack.
 */
#include "decorations/SPXPostStampEditTableViewController.h"

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXPostStampCell.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPackOrderEditing.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Control;
using platform::ui::IndexPath;

namespace {

constexpr const char* kStampImageScope = "TQURLImage/Stamp";

// The stamp a pack shows: the first of its representative stamps, else of its stamps.
std::shared_ptr<SPXCamStampV2> shownStamp(const SPXCamStampSection& pack) {
    // An empty representative list counts the same as a missing one, and so does an empty stamp
    // list. A pack with neither gives nullptr, which showThumbnail handles.
    if (pack.representativeStampList && !pack.representativeStampList->empty())
        return pack.representativeStampList->front();
    if (pack.stampList && !pack.stampList->empty()) return pack.stampList->front();
    return nullptr;
}

}  // namespace

std::shared_ptr<SPXPostStampEditTableViewController> SPXPostStampEditTableViewController::create() {
    return std::make_shared<SPXPostStampEditTableViewController>();
}

SPXPostStampEditTableViewController::~SPXPostStampEditTableViewController() { setDelegate({}); }

std::string SPXPostStampEditTableViewController::guideText() const { return SPXLocalizedString("Stamp Edit Guide"); }
std::string SPXPostStampEditTableViewController::titleText() const { return SPXLocalizedString("Stamp Edit Title"); }
std::string SPXPostStampEditTableViewController::cancelMessage() const {
    return SPXLocalizedString("Stamp List Alert Cancel Msg");
}

void SPXPostStampEditTableViewController::updateSectionListToSetionState(const SectionList& list) {
    auto states = SPXSectionStateManager::sharedObject();
    // The position in the list becomes the row number: packs 30, 10, 20 in that order get rows 0,
    // 1, 2. This changes only the records in memory; tapDoneButton does the saving. Entries must
    // not be null.
    for (std::size_t i = 0; i < list.size(); ++i) states->sectionStateInfo(list[i]->sectionId)->sectionRow = static_cast<int>(i);
}

void SPXPostStampEditTableViewController::tapDoneButton() {
    // The order matters: rows are written before the save so that the new order is what gets
    // stored, and the delegate is told afterwards so that it can read the updated states. If the
    // delegate is gone, the order is still saved and the editor still closes.
    updateSectionListToSetionState(editedSectionList());
    SPXSectionStateManager::sharedObject()->saveStampSectionState();
    if (auto d = delegate()) d->postStampEditVieControllerDidTapDoneButton_withEditList(this, editedSectionList());
    popEditor();
}

void SPXPostStampEditTableViewController::tapTitleButton() {
    // The top of the content rests at minus the top inset: with an inset of 64 the target is -64,
    // while 0 would leave the first 64 points scrolled under the inset.
    if (tableView_) tableView_->setContentOffset_animated({0, -tableView_->contentInset().top}, true);
}

void SPXPostStampEditTableViewController::showThumbnail(TQURLImageButton& button, const SPXCamStampSection& pack) {
    const auto stamp = shownStamp(pack);
    // The pack's background colour behind the thumbnail; none for a white-backed pack.
    button.setBackgroundImage_forState(stamp ? SPXStampBackgroundColorImage(*stamp) : nullptr, platform::ui::kControlStateNormal);
    auto image = stamp ? TQURLImage::imageWithURL_retry_completion_scope(stamp->thumbnailURL(), 0, nullptr,
                                                                         std::string(kStampImageScope))
                       : nullptr;
    if (image && image->image()) {
        button.layer()->setOpacity(1);
        button.setImage_forState(image->image(), platform::ui::kControlStateNormal);
    } else {
        // Also reached with a null image when the pack has no stamp, so the button is given no
        // image to wait for.
        button.setURLImage_placeholderImage(image, nullptr);
    }
}
