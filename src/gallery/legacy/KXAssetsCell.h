// KXAssetsCell: one row of the older picker's thumbnail table: up to twenty square thumbnail
// buttons of one section, each tagged section x 100000 + the item's index in its section (tag
// 7008 its duration label for movies, 7009 its editing strip, 7010 its check button, 7011 the
// words saying a photo cannot be opened, the gallery grid's own, judged as the grid does). The class
// operations give the grid: 4 columns and 80-point rows on a 320-point phone, 5 columns with
// 16-point gaps from 500 points on.
// Main thread.
// Tests: tests/gallery/legacy/KXThumbnailsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"

class KXAsset;
class KXAssetsLibrary;

// The screen (or instant view) whose thumbnails a row shows.
class KXAssetsCellDelegate {
public:
    virtual ~KXAssetsCellDelegate() = default;
    virtual void didAssetSelected(platform::ui::Button& button) = 0;
    virtual void didAssetCheckBoxSelected(platform::ui::Button& checkButton) = 0;
    virtual std::shared_ptr<KXAssetsLibrary> assetsLibraryForCell() const = 0;
    virtual double maxVideoDurationForCell() const { return 0; }
};

class KXAssetsCell : public platform::ui::TableViewCell {
public:
    static constexpr int kButtonCount = 20;
    static constexpr std::int64_t kTagSection = 100000;
    static constexpr int kDurationLabelTag = 7008;
    static constexpr int kEditingStripTag = 7009;
    static constexpr int kCheckButtonTag = 7010;
    // The words over a photo without a thumbnail whose picture cannot be decoded, as the
    // gallery's grid shows them.
    static constexpr int kCannotOpenLabelTag = 7011;

    static int imageCountPerCell(platform::ui::InterfaceOrientation orientation);
    static int imageCountPerCell() { return imageCountPerCell(platform::ui::InterfaceOrientation::Portrait); }
    static float thumbnailGap();
    static float heightOfCell(platform::ui::InterfaceOrientation orientation);
    static float heightOfCell() { return heightOfCell(platform::ui::InterfaceOrientation::Portrait); }
    // "%i:%02i " below an hour, "%i:%02i:%02i " from an hour on, after truncating to seconds.
    static std::string durationText(double seconds);

    KXAssetsCell(std::string bundleName, bool isMultipleSelection, bool isImageSelection, bool usingEdit,
                 std::string reuseIdentifier);
    std::string className() const override { return "KXAssetsCell"; }

    void setItems_section_row_orientation_delegate(const std::vector<std::shared_ptr<KXAsset>>& items, std::int64_t section,
                                                   std::int64_t row, platform::ui::InterfaceOrientation orientation,
                                                   const std::shared_ptr<KXAssetsCellDelegate>& delegate);

    const std::vector<std::shared_ptr<platform::ui::Button>>& imageButtons() const { return imageButtons_; }
    bool isMultipleSelection() const { return isMultipleSelection_; }
    bool isImageSelection() const { return isImageSelection_; }
    bool usingEdit() const { return usingEdit_; }
    const std::string& bundleName() const { return bundleName_; }

private:
    void addCheckButton(const std::shared_ptr<platform::ui::Button>& button);
    static void showCannotOpen(platform::ui::Button& button, bool show);
    void addDurationStrip(const std::shared_ptr<platform::ui::Button>& button);
    void addEditingStrip(const std::shared_ptr<platform::ui::Button>& button);

    std::vector<std::shared_ptr<platform::ui::Button>> imageButtons_;
    bool isMultipleSelection_;
    bool isImageSelection_;
    bool usingEdit_;
    std::string bundleName_;
    std::weak_ptr<KXAssetsCellDelegate> delegate_;
};
