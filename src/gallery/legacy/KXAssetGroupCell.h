// KXAssetGroupCell: one row of the older picker's album list: the album's poster, name and
// count (a blank while it has never been counted), and, while several photos may be picked, a
// badge with the number picked from that album (42 points wide, 51 from 10 on).
// Main thread.
// Tests: tests/gallery/legacy/KXThumbnailsTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class KXAssetGroup;
class KXAssetsLibrary;

class KXAssetGroupCell : public platform::ui::TableViewCell {
public:
    static constexpr float kHeightOfCell = 56;
    static float heightOfCell() { return kHeightOfCell; }

    KXAssetGroupCell(const std::string& bundleName, const std::string& reuseIdentifier);
    std::string className() const override { return "KXAssetGroupCell"; }

    void setAssetGroup_library(const std::shared_ptr<KXAssetGroup>& group, const std::shared_ptr<KXAssetsLibrary>& library);
    void setHighlighted_animated(bool highlighted, bool animated) override;
    // The poster at the left edge, a row high; title and count 10 points right of it; the
    // accessory at the right edge.
    void layoutSubviews() override;

    float checkedPhotosImageHeight() const { return isVomoConfigLoaded_ ? 24 : 19; }
    float checkedPhotosTopMargin() const { return isVomoConfigLoaded_ ? 17 : 19; }
    float gapInFrontOfBullet() const { return isVomoConfigLoaded_ ? 8 : 10; }
    const std::shared_ptr<platform::ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& checkedPhotosImageView() const { return checkedPhotosImageView_; }

private:
    bool isVomoConfigLoaded_ = false;
    std::shared_ptr<platform::ui::Label> countLabel_;
    std::shared_ptr<platform::ui::ImageView> checkedPhotosImageView_;
    std::shared_ptr<platform::ui::ImageView> bulletImageView_;
    std::shared_ptr<platform::ui::ImageView> tickImageView_;
};
