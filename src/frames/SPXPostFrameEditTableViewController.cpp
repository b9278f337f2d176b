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
constexpr float kGradientZ = -100;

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

void SPXPostFrameEditTableViewController::setFrameSectionList(const SectionList& list) {
    frameSectionList_ = list;
    editedSectionList_ = list;
    if (tableView_) tableView_->reloadData();
}

std::shared_ptr<SPXCamFrameV4> SPXPostFrameEditTableViewController::thumbnailFrameOfSection(const SPXCamFrameSection& section) {
    const auto& list = section.representativeFrameList ? section.representativeFrameList : section.frameList;
    if (!list || list->empty()) return nullptr;
    return list->front();
}

void SPXPostFrameEditTableViewController::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>(SPXUtility::screenBoundsFixedToPortraitOrientation(),
                                                           platform::ui::TableViewStyle::Plain);
    setView(tableView_);
}

void SPXPostFrameEditTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<SPXPostFrameEditTableViewController>(shared_from_this());
    setupBarButton();
    tableView_->setEditing(true);
    SPXSkinManager::setCommonTableViewBackground(tableView_);
    tableView_->setSeparatorColor(Color::clear());
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));

    tableView_->setTableHeaderView(SPXPackOrderEditing::guideHeader(SPXLocalizedString("Frame Edit Guide")));
    tableView_->reloadData();
}

void SPXPostFrameEditTableViewController::setupBarButton() {
    std::weak_ptr<SPXPostFrameEditTableViewController> weak =
        std::static_pointer_cast<SPXPostFrameEditTableViewController>(shared_from_this());
    doneButton_ = SPXPackOrderEditing::addBarButtons(
        *navigationItem(), weak, SPXLocalizedString("Frame Edit Title"), kDoneButtonTag,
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

bool SPXPostFrameEditTableViewController::isFrameListEdited() const {
    return SPXPackOrderEditing::orderDiffers(frameSectionList_, editedSectionList_);
}

void SPXPostFrameEditTableViewController::checkDoneButtonEnabled() {
    if (doneButton_) doneButton_->setEnabled(isFrameListEdited());
}

void SPXPostFrameEditTableViewController::updateSectionListToSetionState(const SectionList& list) {
    auto states = SPXFrameSectionStateManager::sharedObject();
    std::int32_t row = 0;
    for (const auto& pack : list) {
        if (!pack) continue;
        auto state = states->sectionStateInfo(pack->sectionId);
        state->sectionRow = row++;
        states->setSectionStateInfo(state);
    }
}

void SPXPostFrameEditTableViewController::tapDoneButton() {
    updateSectionListToSetionState(editedSectionList_);
    SPXFrameSectionStateManager::sharedObject()->saveFrameSectionState();
    if (auto target = delegate_.lock()) target->postFrameEditVieControllerDidTapDoneButton_withEditList(*this, editedSectionList_);
    popEditor();
}

void SPXPostFrameEditTableViewController::tapCancelButton() {
    if (!isFrameListEdited()) {
        popEditor();
        return;
    }
    std::weak_ptr<SPXPostFrameEditTableViewController> weak =
        std::static_pointer_cast<SPXPostFrameEditTableViewController>(shared_from_this());
    cancelAlert_ = SPXPackOrderEditing::confirmLeaving(SPXLocalizedString("Frame List Alert Cancel Msg"), [weak] {
        if (auto editor = weak.lock()) editor->popEditor();
    });
}

void SPXPostFrameEditTableViewController::tapTitleButton() {
    if (tableView_) tableView_->setContentOffset_animated({0, 0}, true);
}

void SPXPostFrameEditTableViewController::popEditor() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Table ----

std::int64_t SPXPostFrameEditTableViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return static_cast<std::int64_t>(frameSectionList_.size());
}

std::optional<platform::graphics::CGFloat> SPXPostFrameEditTableViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath&) {
    return kRowHeight;
}

std::optional<platform::ui::TableViewCellEditingStyle>
SPXPostFrameEditTableViewController::tableView_editingStyleForRowAtIndexPath(platform::ui::TableView&, const IndexPath&) {
    return platform::ui::TableViewCellEditingStyle::None;
}

std::optional<bool> SPXPostFrameEditTableViewController::tableView_canMoveRowAtIndexPath(platform::ui::TableView&,
                                                                                        const IndexPath&) {
    return true;
}

bool SPXPostFrameEditTableViewController::respondsToSelector(std::string_view selector) const {
    return selector == "tableView:moveRowAtIndexPath:toIndexPath:";
}

std::shared_ptr<platform::ui::TableViewCell> SPXPostFrameEditTableViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(Color::clear());
        auto button = std::make_shared<TQURLImageButton>(Rect(16, 8, 35.81f, 48));
        button->setTag(kThumbnailTag);
        button->setUserInteractionEnabled(false);
        button->setAdjustsImageWhenHighlighted(false);
        button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        // A newly loaded thumbnail fades in, then gets its shadow.
        button->setUpdateCallback([](TQURLImageButton& target, const TQURLImageButton::ImagePtr&) {
            target.layer()->setOpacity(0);
            std::weak_ptr<platform::foundation::Object> weak = target.weak_from_this();
            platform::ui::View::animateWithDuration_delay_options_animations_completion(
                0.5, 0, 0,
                [weak] {
                    if (auto view = std::static_pointer_cast<platform::ui::View>(weak.lock())) view->layer()->setOpacity(1);
                },
                [weak](bool) {
                    auto view = std::static_pointer_cast<platform::ui::View>(weak.lock());
                    if (!view) return;
                    view->layer()->setOpacity(1);
                    UIViewTTCategory::applyShadow(view.get());
                });
            return true;
        });
        auto gradient = platform::ui::GradientLayer::layer();
        gradient->setFrame(Rect(0, 0, 35.81f, 48));
        gradient->setZPosition(kGradientZ);
        button->layer()->addSublayer(gradient);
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
        const auto frame = thumbnailFrameOfSection(*pack);
        button->setHidden(!frame);
        if (frame) {
            setGradient(*button, *frame);
            auto image = TQURLImage::imageWithURL_retry_completion_scope(frame->combineVerticalSmallURL(), 0, nullptr,
                                                                         std::string(kFrameImageScope));
            if (image && image->image()) {
                button->layer()->setOpacity(1);
                button->setImage_forState(image->image(), platform::ui::kControlStateNormal);
                UIViewTTCategory::applyShadow(button.get());
            } else {
                button->setURLImage_placeholderImage(image, nullptr);
            }
        }
    }
    if (name) name->setText(pack->name.value_or(""));
    return cell;
}

void SPXPostFrameEditTableViewController::tableView_moveRowAtIndexPath_toIndexPath(platform::ui::TableView&,
                                                                                  const IndexPath& from,
                                                                                  const IndexPath& to) {
    if (!SPXPackOrderEditing::moveEntry(editedSectionList_, from.row(), to.row())) return;
    checkDoneButtonEnabled();
    if (tableView_) tableView_->reloadData();
}
