// SPXPackOrderEditor: the screen that the stamp and frame pack order editors share. It is a plain
// table of the tab's packs, always reordering (packs can only be moved), one 66-point row a pack
// (a thumbnail button and the pack's name) under the guide header, and the bar of
// SPXPackOrderEditing. Done is enabled only while the edited order differs from the opened one;
// Back pops at once when nothing moved, otherwise after a confirmation. Each editor keeps its own
// class, screen base, texts, thumbnail and what Done stores and tells.
// Main thread only. Tests: tests/decorations/SPXPostStampEditTableViewControllerTest.cpp,
// tests/frames/SPXFrameListTabsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SPXUtility.h"
#include "foundation/UIViewTTCategory.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPackOrderEditing.h"

// Screen: the editor's screen base; Section: the pack record (it has sectionId and name).
template <class Screen, class Section>
class SPXPackOrderEditor : public Screen, public platform::ui::TableViewDataSource, public platform::ui::TableViewDelegate {
public:
    using SectionList = std::vector<std::shared_ptr<Section>>;
    static constexpr std::int64_t kDoneButtonTag = 77;
    static constexpr std::int64_t kThumbnailTag = 33;
    static constexpr std::int64_t kNameTag = 44;
    static constexpr float kRowHeight = 66;

    const SectionList& editedSectionList() const { return editedSectionList_; }

    void loadView() override {
        tableView_ = std::make_shared<platform::ui::TableView>(SPXUtility::screenBoundsFixedToPortraitOrientation(),
                                                               platform::ui::TableViewStyle::Plain);
        this->setView(tableView_);
    }

    void viewDidLoad() override {
        Screen::viewDidLoad();
        auto self = std::static_pointer_cast<SPXPackOrderEditor>(this->shared_from_this());
        setupBarButton();
        tableView_->setEditing(true);
        SPXSkinManager::setCommonTableViewBackground(tableView_);
        tableView_->setSeparatorColor(platform::graphics::Color::clear());
        tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
        tableView_->setRowHeight(kRowHeight);
        tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
        tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
        tableView_->setTableHeaderView(SPXPackOrderEditing::guideHeader(guideText()));
        tableView_->reloadData();
    }

    void setupBarButton() {
        std::weak_ptr<SPXPackOrderEditor> weak = std::static_pointer_cast<SPXPackOrderEditor>(this->shared_from_this());
        doneButton_ = SPXPackOrderEditing::addBarButtons(
            *this->navigationItem(), weak, titleText(), kDoneButtonTag,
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

    void tapCancelButton() {
        if (!isOrderEdited()) {
            popEditor();
            return;
        }
        std::weak_ptr<SPXPackOrderEditor> weak = std::static_pointer_cast<SPXPackOrderEditor>(this->shared_from_this());
        cancelAlert_ = SPXPackOrderEditing::confirmLeaving(cancelMessage(), [weak] {
            if (auto editor = weak.lock()) editor->popEditor();
        });
    }
    // Stores the edited order, tells the editor's delegate and pops.
    virtual void tapDoneButton() = 0;
    // Scrolls the list to its top.
    virtual void tapTitleButton() = 0;

    void checkDoneButtonEnabled() {
        if (doneButton_) doneButton_->setEnabled(isOrderEdited());
    }

    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<SPXCustomAlertView>& cancelAlert() const { return cancelAlert_; }

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) override {
        return static_cast<std::int64_t>(openedSectionList_.size());
    }
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& table,
                                                                                 const platform::ui::IndexPath& indexPath) override {
        auto cell = table.dequeueReusableCellWithIdentifier(cellIdentifier());
        if (!cell) {
            cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, cellIdentifier());
            cell->setBackgroundColor(platform::graphics::Color::clear());
            auto button = std::make_shared<TQURLImageButton>(platform::graphics::Rect(16, 8, thumbnailWidth(), 48));
            button->setTag(kThumbnailTag);
            button->setUserInteractionEnabled(false);
            button->setAdjustsImageWhenHighlighted(false);
            button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
            fadeInLoadedThumbnails(*button, shadowsLoadedThumbnail());
            dressThumbnail(*button);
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
        if (button) showThumbnail(*button, *pack);
        if (name) name->setText(pack->name.value_or(""));
        return cell;
    }
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) override {
        return kRowHeight;
    }
    std::optional<platform::ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(
        platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return platform::ui::TableViewCellEditingStyle::None;
    }
    std::optional<bool> tableView_canMoveRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return true;
    }
    void tableView_moveRowAtIndexPath_toIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& from,
                                                  const platform::ui::IndexPath& to) override {
        if (!SPXPackOrderEditing::moveEntry(editedSectionList_, from.row(), to.row())) return;
        checkDoneButtonEnabled();
        if (tableView_) tableView_->reloadData();
    }
    bool respondsToSelector(std::string_view selector) const override {
        return selector == "tableView:moveRowAtIndexPath:toIndexPath:";
    }

protected:
    // The packs as opened, and the order being edited (both start as the given list).
    void setSectionList(const SectionList& list) {
        openedSectionList_ = list;
        editedSectionList_ = list;
        if (tableView_) tableView_->reloadData();
    }
    const SectionList& openedSectionList() const { return openedSectionList_; }
    bool isOrderEdited() const { return SPXPackOrderEditing::orderDiffers(openedSectionList_, editedSectionList_); }
    void popEditor() {
        if (auto navigation = this->navigationController()) navigation->popViewControllerAnimated(true);
    }

    virtual const char* cellIdentifier() const = 0;
    virtual std::string guideText() const = 0;
    virtual std::string titleText() const = 0;
    // The confirmation's message when Back would drop a changed order.
    virtual std::string cancelMessage() const = 0;
    virtual float thumbnailWidth() const = 0;
    // Whether a freshly loaded thumbnail gets its shadow once it has faded in.
    virtual bool shadowsLoadedThumbnail() const = 0;
    // What a new row's thumbnail button gets beyond the shared set-up.
    virtual void dressThumbnail(TQURLImageButton&) {}
    // Shows the pack's thumbnail in its row's button.
    virtual void showThumbnail(TQURLImageButton& button, const Section& pack) = 0;

    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::shared_ptr<SPXCustomAlertView> cancelAlert_;

private:
    // A newly loaded thumbnail fades in (then, with shadow, gets its shadow).
    static void fadeInLoadedThumbnails(TQURLImageButton& button, bool shadow) {
        button.setUpdateCallback([shadow](TQURLImageButton& target, const TQURLImageButton::ImagePtr&) {
            target.layer()->setOpacity(0);
            std::weak_ptr<platform::foundation::Object> weak = target.weak_from_this();
            platform::ui::View::Completion done;
            if (shadow)
                done = [weak](bool) {
                    auto view = std::static_pointer_cast<platform::ui::View>(weak.lock());
                    if (!view) return;
                    view->layer()->setOpacity(1);
                    UIViewTTCategory::applyShadow(view.get());
                };
            platform::ui::View::animateWithDuration_delay_options_animations_completion(
                0.5, 0, 0,
                [weak] {
                    if (auto view = std::static_pointer_cast<platform::ui::View>(weak.lock())) view->layer()->setOpacity(1);
                },
                done);
            return true;
        });
    }

    SectionList openedSectionList_;
    SectionList editedSectionList_;
};
