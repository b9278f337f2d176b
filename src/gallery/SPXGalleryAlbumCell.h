// SPXGalleryAlbumCell: one row of the albums screen: the album's 69-point thumbnail ("fl_list_zero"
// when it has none), its name, its photo count (none for the camera roll), a badge with the number
// of photos picked from it, the skin's bullet as its accessory, the skin's highlight colour while
// touched, and a separator under the camera-roll row only. The name shrinks to fit, to 0.8.
// MQCheckCountView: the pill badge of that number; hidden at 0.
// Tests: tests/gallery/SPXGalleryScreensTest.cpp
#pragma once

#include <memory>

#include "gallery/SPXAssetCollection.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MQCheckCountView : public platform::ui::ImageView {
public:
    static constexpr float kHeight = 20;
    static std::shared_ptr<MQCheckCountView> create(const platform::graphics::Rect& frame);
    explicit MQCheckCountView(const platform::graphics::Rect& frame)
        : ImageView(platform::graphics::Rect(frame.origin.x, frame.origin.y, frame.size.width, kHeight)) {}
    void updateWithCheckCount(unsigned long count);
    const std::shared_ptr<platform::ui::Label>& countLabel() const { return countLabel_; }

private:
    std::shared_ptr<platform::ui::Label> countLabel_;
};

class SPXGalleryAlbumCell : public platform::ui::TableViewCell {
public:
    static constexpr float kRowHeight = 86;
    static std::shared_ptr<SPXGalleryAlbumCell> create(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    SPXGalleryAlbumCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
        : TableViewCell(style, std::move(reuseIdentifier)) {}
    void commonInit();

    void updateWithAssetCollection(const std::shared_ptr<SPXAssetCollection>& collection);
    void layoutSubviews() override;
    // The skin's highlight colour behind the row while touched, clear otherwise.
    void setHighlighted_animated(bool highlighted, bool animated) override;

    const std::shared_ptr<platform::ui::ImageView>& albumImageView() const { return albumImageView_; }
    const std::shared_ptr<platform::ui::Label>& albumTitleLabel() const { return albumTitleLabel_; }
    const std::shared_ptr<platform::ui::Label>& assetsCountLabel() const { return assetsCountLabel_; }
    const std::shared_ptr<MQCheckCountView>& checkCountView() const { return checkCountView_; }
    const std::shared_ptr<platform::ui::View>& lineView() const { return lineView_; }
    // The skin's disclosure bullet, the row's accessory view.
    const std::shared_ptr<platform::ui::ImageView>& bulletImageview() const { return bulletImageView_; }

private:
    std::shared_ptr<platform::ui::ImageView> albumImageView_;
    std::shared_ptr<platform::ui::Label> albumTitleLabel_;
    std::shared_ptr<platform::ui::Label> assetsCountLabel_;
    std::shared_ptr<MQCheckCountView> checkCountView_;
    std::shared_ptr<platform::ui::View> lineView_;
    std::shared_ptr<platform::ui::ImageView> bulletImageView_;
};
