// SPXPostFrameEditTableViewController: the frame pack order editor of a frame list tab. One
// 66-point row per pack (its first representative frame, or its first frame, over the pack's
// colours, and its name), always reordering; packs can only be moved. Done is enabled only while
// the order differs from the opening one; it writes each pack's place into its state's
// sectionRow (0 at the top), saves the pack states once, tells the delegate and pops. Back pops
// at once when nothing moved, otherwise after a confirmation, and stores nothing.
// Main thread only; delegate held weakly.
// Tests: tests/frames/SPXFrameListTabsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "ui/SPXPackOrderEditor.h"

#include "catalogue/SPXCamFrameModels.h"

class SPXPostFrameEditTableViewController;

class SPXPostFrameEditTableViewControllerDelegate {
public:
    virtual ~SPXPostFrameEditTableViewControllerDelegate() = default;
    // The new order, already stored in the pack states.
    virtual void postFrameEditVieControllerDidTapDoneButton_withEditList(
        SPXPostFrameEditTableViewController& editor, const std::vector<std::shared_ptr<SPXCamFrameSection>>& list) = 0;
};

class SPXPostFrameEditTableViewController : public SPXPackOrderEditor<SPXBaseViewController, SPXCamFrameSection> {
public:
    static constexpr const char* kCellIdentifier = "__kPostFrameEditCellID__";

    // initWithStyle: (plain).
    static std::shared_ptr<SPXPostFrameEditTableViewController> create();
    ~SPXPostFrameEditTableViewController() override;
    std::string className() const override { return "SPXPostFrameEditTableViewController"; }

    void setDelegate(std::weak_ptr<SPXPostFrameEditTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setFrameSectionList(const SectionList& list) { setSectionList(list); }
    const SectionList& frameSectionList() const { return openedSectionList(); }
    // The frame a pack's row shows: its first representative frame when it has that list, else its
    // first frame; nil when that list is empty.
    static std::shared_ptr<SPXCamFrameV4> thumbnailFrameOfSection(const SPXCamFrameSection& section);

    void tapDoneButton() override;
    void tapTitleButton() override;
    bool isFrameListEdited() const { return isOrderEdited(); }
    // Each pack's index in the list becomes its state's sectionRow (the file is not saved here).
    static void updateSectionListToSetionState(const SectionList& list);

private:
    const char* cellIdentifier() const override { return kCellIdentifier; }
    std::string guideText() const override;
    std::string titleText() const override;
    std::string cancelMessage() const override;
    float thumbnailWidth() const override { return 35.81f; }
    bool shadowsLoadedThumbnail() const override { return true; }
    // The pack's colours, as a gradient under the thumbnail.
    void dressThumbnail(TQURLImageButton& button) override;
    void showThumbnail(TQURLImageButton& button, const SPXCamFrameSection& pack) override;

    std::weak_ptr<SPXPostFrameEditTableViewControllerDelegate> delegate_;
};
