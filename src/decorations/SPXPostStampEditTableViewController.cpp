#include "decorations/SPXPostStampEditTableViewController.h"

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXSectionStateManager.h"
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

void SPXPostStampEditTableViewController::setStampSectionList(const SectionList& list) {
    stampSectionList_ = list;
    editedSectionList_ = list;
    if (tableView_) tableView_->reloadData();
}

void SPXPostStampEditTableViewController::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>(SPXUtility::screenBoundsFixedToPortraitOrientation(),
                                                           platform::ui::TableViewStyle::Plain);
    setView(tableView_);
}

void SPXPostStampEditTableViewController::viewDidLoad() {
    platform::ui::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<SPXPostStampEditTableViewController>(shared_from_this());
    setupBarButton();
    tableView_->setEditing(true);
    SPXSkinManager::setCommonTableViewBackground(tableView_);
    tableView_->setSeparatorColor(Color::clear());
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));

    tableView_->setTableHeaderView(SPXPackOrderEditing::guideHeader(SPXLocalizedString("Stamp Edit Guide")));
    tableView_->reloadData();
}

void SPXPostStampEditTableViewController::setupBarButton() {
    std::weak_ptr<SPXPostStampEditTableViewController> weak =
        std::static_pointer_cast<SPXPostStampEditTableViewController>(shared_from_this());
    doneButton_ = SPXPackOrderEditing::addBarButtons(
        *navigationItem(), weak, SPXLocalizedString("Stamp Edit Title"), kDoneButtonTag,
        [weak] {
            if (auto editor = weak.lock()) editor->tapCancelButton();
        },
        [weak] {
            if (auto editor = weak.lock()) editor->tapDoneButton();
        },
        [weak] {
            if (auto editor = weak.lock()) editor->tapTitleButton();
        });
}

bool SPXPostStampEditTableViewController::isStamListEdited() const {
    return SPXPackOrderEditing::orderDiffers(stampSectionList_, editedSectionList_);
}

void SPXPostStampEditTableViewController::checkDoneButtonEnabled() {
    if (doneButton_) doneButton_->setEnabled(isStamListEdited());
}

void SPXPostStampEditTableViewController::updateSectionListToSetionState(const SectionList& list) {
    auto states = SPXSectionStateManager::sharedObject();
    for (std::size_t i = 0; i < list.size(); ++i) states->sectionStateInfo(list[i]->sectionId)->sectionRow = static_cast<int>(i);
}

void SPXPostStampEditTableViewController::tapDoneButton() {
    updateSectionListToSetionState(editedSectionList_);
    SPXSectionStateManager::sharedObject()->saveStampSectionState();
    if (auto d = delegate()) d->postStampEditVieControllerDidTapDoneButton_withEditList(this, editedSectionList_);
    popEditor();
}

void SPXPostStampEditTableViewController::tapCancelButton() {
    if (!isStamListEdited()) {
        popEditor();
        return;
    }
    std::weak_ptr<SPXPostStampEditTableViewController> weak =
        std::static_pointer_cast<SPXPostStampEditTableViewController>(shared_from_this());
    cancelAlert_ = SPXPackOrderEditing::confirmLeaving(SPXLocalizedString("Stamp List Alert Cancel Msg"), [weak] {
        if (auto editor = weak.lock()) editor->popEditor();
    });
}

void SPXPostStampEditTableViewController::tapTitleButton() {
    if (tableView_) tableView_->setContentOffset_animated({0, -tableView_->contentInset().top}, true);
}

void SPXPostStampEditTableViewController::popEditor() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Table ----

std::int64_t SPXPostStampEditTableViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return static_cast<std::int64_t>(stampSectionList_.size());
}

std::optional<platform::graphics::CGFloat> SPXPostStampEditTableViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath&) {
    return kRowHeight;
}

std::optional<platform::ui::TableViewCellEditingStyle>
SPXPostStampEditTableViewController::tableView_editingStyleForRowAtIndexPath(platform::ui::TableView&, const IndexPath&) {
    return platform::ui::TableViewCellEditingStyle::None;
}

std::optional<bool> SPXPostStampEditTableViewController::tableView_canMoveRowAtIndexPath(platform::ui::TableView&,
                                                                                        const IndexPath&) {
    return true;
}

bool SPXPostStampEditTableViewController::respondsToSelector(std::string_view selector) const {
    return selector == "tableView:moveRowAtIndexPath:toIndexPath:";
}

std::shared_ptr<platform::ui::TableViewCell> SPXPostStampEditTableViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(Color::clear());
        auto button = std::make_shared<TQURLImageButton>(Rect(16, 8, 48, 48));
        button->setTag(kThumbnailTag);
        button->setUserInteractionEnabled(false);
        button->setAdjustsImageWhenHighlighted(false);
        button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        // A newly loaded thumbnail fades in.
        button->setUpdateCallback([](TQURLImageButton& target, const TQURLImageButton::ImagePtr&) {
            target.layer()->setOpacity(0);
            std::weak_ptr<platform::foundation::Object> weak = target.weak_from_this();
            platform::ui::View::animateWithDuration_delay_options_animations_completion(
                0.5, 0, 0,
                [weak] {
                    if (auto view = std::static_pointer_cast<platform::ui::View>(weak.lock())) view->layer()->setOpacity(1);
                },
                nullptr);
            return true;
        });
        cell->contentView()->addSubview(button);
        auto name = SPXPackOrderEditing::nameLabel(button->frame().maxX() + 13, kNameTag);
        cell->contentView()->addSubview(name);
        SPXSkinManager::setCommonEditTableLineViewCell(cell);
    }
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= editedSectionList_.size()) return cell;
    const auto& pack = editedSectionList_[row];
    auto button = std::dynamic_pointer_cast<TQURLImageButton>(cell->contentView()->viewWithTag(kThumbnailTag));
    auto name = std::dynamic_pointer_cast<platform::ui::Label>(cell->contentView()->viewWithTag(kNameTag));
    if (button) {
        const auto stamp = shownStamp(*pack);
        button->setBackgroundImage_forState(
            stamp ? UIImageSPXAdditions::colorImage(Color::rgbHex(stamp->backgroundColor)) : nullptr,
            platform::ui::kControlStateNormal);
        auto image = stamp ? TQURLImage::imageWithURL_retry_completion_scope(stamp->thumbnailURL(), 0, nullptr,
                                                                             std::string(kStampImageScope))
                           : nullptr;
        if (image && image->image()) {
            button->layer()->setOpacity(1);
            button->setImage_forState(image->image(), platform::ui::kControlStateNormal);
        } else {
            button->setURLImage_placeholderImage(image, nullptr);
        }
    }
    if (name) name->setText(pack->name.value_or(""));
    return cell;
}

void SPXPostStampEditTableViewController::tableView_moveRowAtIndexPath_toIndexPath(platform::ui::TableView&,
                                                                                  const IndexPath& from,
                                                                                  const IndexPath& to) {
    if (!SPXPackOrderEditing::moveEntry(editedSectionList_, from.row(), to.row())) return;
    checkDoneButtonEnabled();
    if (tableView_) tableView_->reloadData();
}
