#include "frames/SPXPostFrameEditTableViewController.h"

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "foundation/UIViewTTCategory.h"
#include "frames/SPXCamFrameModels.h"
#include "frames/SPXFrameSectionStateManager.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/graphics/Font.h"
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
#include "ui/SPXCustomAlertView.h"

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
    guide->setText(SPXLocalizedString("Frame Edit Guide"));
    header->addSubview(guide);
    tableView_->setTableHeaderView(header);
    tableView_->reloadData();
}

void SPXPostFrameEditTableViewController::setupBarButton() {
    std::weak_ptr<SPXPostFrameEditTableViewController> weak =
        std::static_pointer_cast<SPXPostFrameEditTableViewController>(shared_from_this());
    auto& item = *navigationItem();
    UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(item, weak, "tapCancelButton:",
                                                                     [weak](Control&, platform::ui::Event*) {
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
    title->setText(SPXLocalizedString("Frame Edit Title"));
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

bool SPXPostFrameEditTableViewController::isFrameListEdited() const {
    for (std::size_t i = 0; i < frameSectionList_.size() && i < editedSectionList_.size(); ++i)
        if (frameSectionList_[i]->sectionId != editedSectionList_[i]->sectionId) return true;
    return false;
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
    cancelAlert_ = SPXCustomAlertView::initWithStyle(2);
    cancelAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Frame List Alert Cancel Msg"), SPXLocalizedString("alert_no_cancel"), nullptr,
        SPXLocalizedString("alert_exit"),
        [weak] {
            if (auto editor = weak.lock()) editor->popEditor();
        },
        true);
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
