// SPXPostStampEditTableViewController: the pack order editor. One 66-point row per pack of the
// tab (its first thumbnail and its name), always reordering; packs can only be moved. Done is
// enabled only while the order differs from the one the screen opened with; it writes each pack's
// row number into its state record (sectionRow, 0 for the top), saves the pack states, tells the
// delegate and pops. Back pops at once when nothing moved, otherwise after a confirmation; it
// saves nothing. Main thread only. Tests: tests/decorations/SPXPostStampEditTableViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/SPXCamStampModels.h"
#include "platform/ui/ViewController.h"
#include "ui/SPXPackOrderEditor.h"

class SPXPostStampEditTableViewController;

// Told on Done, after the new order was written to the pack states and saved (spelled so).
class SPXPostStampEditTableViewControllerDelegate {
public:
    virtual ~SPXPostStampEditTableViewControllerDelegate() = default;
    virtual void postStampEditVieControllerDidTapDoneButton_withEditList(
        SPXPostStampEditTableViewController* editor,
        const std::vector<std::shared_ptr<SPXCamStampSection>>& editList) = 0;
};

// The picker makes it (plain table style), sets itself as delegate, gives it the current
// category list's packs and pushes it; the editor pops itself on Done or Back.
class SPXPostStampEditTableViewController
    : public SPXPackOrderEditor<platform::ui::ViewController, SPXCamStampSection> {
public:
    static constexpr const char* kCellIdentifier = "__kPostStampEditCellID__";

    std::string className() const override { return "SPXPostStampEditTableViewController"; }

    // initWithStyle: (plain).
    static std::shared_ptr<SPXPostStampEditTableViewController> create();
    ~SPXPostStampEditTableViewController() override;

    std::shared_ptr<SPXPostStampEditTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXPostStampEditTableViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void setStampSectionList(const SectionList& list) { setSectionList(list); }
    const SectionList& stampSectionList() const { return openedSectionList(); }

    void tapDoneButton() override;
    void tapTitleButton() override;
    bool isStamListEdited() const { return isOrderEdited(); }
    void updateSectionListToSetionState(const SectionList& list);

private:
    const char* cellIdentifier() const override { return kCellIdentifier; }
    std::string guideText() const override;
    std::string titleText() const override;
    std::string cancelMessage() const override;
    float thumbnailWidth() const override { return 48; }
    bool shadowsLoadedThumbnail() const override { return false; }
    void showThumbnail(TQURLImageButton& button, const SPXCamStampSection& pack) override;

    std::weak_ptr<SPXPostStampEditTableViewControllerDelegate> delegate_;
};
