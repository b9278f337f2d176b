#include "decorations/SPXPostStampEditTableViewController.h"

#include "decorations/SPXCamStampModels.h"
#include "decorations/SPXSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXCustomAlertView.h"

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

    const float w = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    auto header = std::make_shared<platform::ui::View>(Rect(0, 0, w, 45));
    SPXSkinManager::setCommonEditTableLineViewHeader(header);
    auto guide = std::make_shared<platform::ui::Label>(Rect(11, 16, w - 22, 13));
    guide->setBackgroundColor(Color::clear());
    guide->setFont(platform::graphics::Font::systemFontOfSize(13));
    guide->setTextColor(Color::rgbHex(0x5A5A5A));
    guide->setShadowColor(Color::whiteColor());
    guide->setShadowOffset({0, 1});
    guide->setNumberOfLines(1);
    guide->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    guide->setAdjustsFontSizeToFitWidth(true);
    guide->setText(SPXLocalizedString("Stamp Edit Guide"));
    header->addSubview(guide);
    tableView_->setTableHeaderView(header);
    tableView_->reloadData();
}

void SPXPostStampEditTableViewController::setupBarButton() {
    std::weak_ptr<SPXPostStampEditTableViewController> weak =
        std::static_pointer_cast<SPXPostStampEditTableViewController>(shared_from_this());
    auto& item = *navigationItem();
    UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(
        item, weak, "tapCancelButton:", [weak](Control&, platform::ui::Event*) {
            if (auto editor = weak.lock()) editor->tapCancelButton();
        });
    doneButton_ = UINavigationItemSPXAdditions::addRightDoneButtonWithTarget_action(
        item, weak, "tapDoneButton:", [weak](Control&, platform::ui::Event*) {
            if (auto editor = weak.lock()) editor->tapDoneButton();
        });
    doneButton_->setTag(kDoneButtonTag);
    doneButton_->setEnabled(false);

    auto titleButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    titleButton->setFrame(Rect(0, 0, 120, 32));
    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setNumberOfLines(1);
    title->setText(SPXLocalizedString("Stamp Edit Title"));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    titleButton->addSubview(title);
    titleButton->addTarget_action_forControlEvents(
        weak, "tapTitleButton:",
        [weak](Control&, platform::ui::Event*) {
            if (auto editor = weak.lock()) editor->tapTitleButton();
        },
        platform::ui::kControlEventTouchUpInside);
    item.setTitleView(titleButton);
}

bool SPXPostStampEditTableViewController::isStamListEdited() const {
    for (std::size_t i = 0; i < stampSectionList_.size() && i < editedSectionList_.size(); ++i)
        if (stampSectionList_[i]->sectionId != editedSectionList_[i]->sectionId) return true;
    return false;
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
    cancelAlert_ = SPXCustomAlertView::initWithStyle(2);
    cancelAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Stamp List Alert Cancel Msg"), SPXLocalizedString("alert_no_cancel"), nullptr,
        SPXLocalizedString("alert_exit"),
        [weak] {
            if (auto editor = weak.lock()) editor->popEditor();
        },
        true);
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
        auto name = std::make_shared<platform::ui::Label>(Rect(button->frame().maxX() + 13, 8, 200, 48));
        name->setTag(kNameTag);
        name->setBackgroundColor(Color::clear());
        name->setFont(platform::graphics::Font::systemFontOfSize(17));
        name->setTextColor(Color::rgbHex(0x333333));
        name->setShadowColor(Color::whiteColor());
        name->setShadowOffset({0, 1});
        name->setTextAlignment(platform::graphics::TextAlignment::Left);
        name->setNumberOfLines(1);
        name->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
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
    const auto size = static_cast<std::int64_t>(editedSectionList_.size());
    const std::int64_t a = from.row();
    const std::int64_t b = to.row();
    if (a < 0 || b < 0 || a >= size || b >= size) return;
    auto moved = editedSectionList_[static_cast<std::size_t>(a)];
    editedSectionList_.erase(editedSectionList_.begin() + a);
    editedSectionList_.insert(editedSectionList_.begin() + b, moved);
    checkDoneButtonEnabled();
    if (tableView_) tableView_->reloadData();
}
