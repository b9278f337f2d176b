/*
 * Supplies the frame-specific parts of a reorderable pack list: its texts, its thumbnails and what
 * Done stores; the base template provides the edited list and the closing of the editor.
 * dressThumbnail gives a button its gradient layer and showThumbnail only recolours it through
 * setGradient, so a button has to be dressed before it can show a pack's colours. Done passes the
 * edited order to the shared section state manager, and only then to the delegate.
 */
#include "frames/SPXPostFrameEditTableViewController.h"

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIViewTTCategory.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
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
constexpr const char* kFrameImageScope = "TQURLImage/Frame";
// Far below the default z of 0, so the gradient stays behind the button's other layers although it
// is added as a sublayer later.
constexpr float kGradientZ = -100;

// Finds the gradient by type among the button's sublayers, so a button used again for another pack
// is recoloured instead of gaining a second layer. A button without a gradient is left as it is.
void setGradient(platform::ui::Button& button, const SPXCamFrameV4& frame) {
    for (const auto& sublayer : button.layer()->sublayers())
        if (auto gradient = std::dynamic_pointer_cast<platform::ui::GradientLayer>(sublayer))
            gradient->setColors({UIColorSPXAdditions::colorWithRGB(frame.backgroundColor),
                                 UIColorSPXAdditions::colorWithRGB(frame.endBackgroundColor)});
}
}  // namespace

std::shared_ptr<SPXPostFrameEditTableViewController> SPXPostFrameEditTableViewController::create() {
    return std::make_shared<SPXPostFrameEditTableViewController>();
}

SPXPostFrameEditTableViewController::~SPXPostFrameEditTableViewController() { delegate_.reset(); }

std::shared_ptr<SPXCamFrameV4> SPXPostFrameEditTableViewController::thumbnailFrameOfSection(const SPXCamFrameSection& section) {
    // Only a missing representative list falls back to frameList; one that exists but is empty
    // gives null, even when frameList has frames.
    const auto& list = section.representativeFrameList ? section.representativeFrameList : section.frameList;
    if (!list || list->empty()) return nullptr;
    return list->front();
}

std::string SPXPostFrameEditTableViewController::guideText() const { return SPXLocalizedString("Frame Edit Guide"); }
std::string SPXPostFrameEditTableViewController::titleText() const { return SPXLocalizedString("Frame Edit Title"); }
std::string SPXPostFrameEditTableViewController::cancelMessage() const {
    return SPXLocalizedString("Frame List Alert Cancel Msg");
}

void SPXPostFrameEditTableViewController::updateSectionListToSetionState(const SectionList& list) {
    auto states = SPXFrameSectionStateManager::sharedObject();
    std::int32_t row = 0;
    for (const auto& pack : list) {
        if (!pack) continue;
        auto state = states->sectionStateInfo(pack->sectionId);
        // The row advances only for packs that are not null, so the places have no gaps: A, null,
        // B gives A row 0 and B row 1.
        state->sectionRow = row++;
        states->setSectionStateInfo(state);
    }
}

void SPXPostFrameEditTableViewController::tapDoneButton() {
    // The states are updated and saved before the delegate is called, so a delegate that rereads
    // them already finds the new order. Popping comes last, while the editor passed to the
    // delegate is still in place.
    updateSectionListToSetionState(editedSectionList());
    SPXFrameSectionStateManager::sharedObject()->saveFrameSectionState();
    if (auto target = delegate_.lock()) target->postFrameEditVieControllerDidTapDoneButton_withEditList(*this, editedSectionList());
    popEditor();
}

void SPXPostFrameEditTableViewController::tapTitleButton() {
    if (tableView_) tableView_->setContentOffset_animated({0, 0}, true);
}

void SPXPostFrameEditTableViewController::dressThumbnail(TQURLImageButton& button) {
    auto gradient = platform::ui::GradientLayer::layer();
    gradient->setFrame(Rect(0, 0, 35.81f, 48));
    gradient->setZPosition(kGradientZ);
    button.layer()->addSublayer(gradient);
}

void SPXPostFrameEditTableViewController::showThumbnail(TQURLImageButton& button, const SPXCamFrameSection& pack) {
    const auto frame = thumbnailFrameOfSection(pack);
    // Set on both paths, so a button hidden for an empty pack comes back when it is used for a
    // pack with a frame.
    button.setHidden(!frame);
    if (!frame) return;
    setGradient(button, *frame);
    auto image = TQURLImage::imageWithURL_retry_completion_scope(frame->combineVerticalSmallURL(), 0, nullptr,
                                                                 std::string(kFrameImageScope));
    if (image && image->image()) {
        button.layer()->setOpacity(1);
        button.setImage_forState(image->image(), platform::ui::kControlStateNormal);
        UIViewTTCategory::applyShadow(&button);
    } else {
        button.setURLImage_placeholderImage(image, nullptr);
    }
}
