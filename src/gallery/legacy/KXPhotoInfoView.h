// KXPhotoInfoView: the older picker's information panel: a full-screen panel with a top bar
// (title and close button, 20 points below the top, under the status bar) over a scroll view of
// boxed rows (title left, value right). The first row is 45 points high at y 0, each later one
// 44 high at 44 x (rows so far) + 1; the row container grows to the last row's bottom. The close
// button sends didSelectedInfoViewCloseButton to the viewer, which slides the panel away.
// Main thread; the viewer is held weakly.
// Tests: tests/gallery/legacy/KXInfoPanelTest.cpp, KXScreensTest.cpp
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class KXPhotoViewController;

class KXPhotoInfoView : public platform::ui::View {
public:
    static constexpr float kTopBarOffset = 20;

    KXPhotoInfoView(const platform::graphics::Rect& frame, std::weak_ptr<KXPhotoViewController> delegate);
    std::string className() const override { return "KXPhotoInfoView"; }
    // initWithFrame:delegate:, after construction (the panel must be owned).
    void initPanel();

    // Appends a row; the first is themed as the top box, later ones as middle boxes.
    void addRowWithTitleText_detailText(const std::string& title, const std::string& detail);
    std::size_t rowCount() const { return rows_.size(); }
    float nextRowYPosition() const { return rows_.empty() ? 0 : 44.0f * static_cast<float>(rows_.size()) + 1; }
    float nextRowHeight() const { return rows_.empty() ? 45 : 44; }
    // The bundle the panel's texts and images come from.
    virtual std::string bundleName() const { return "VomoGallery_VOMOSkin.bundle"; }

    void layoutSubviews() override;

    struct Row {
        std::shared_ptr<platform::ui::ImageView> box;
        std::shared_ptr<platform::ui::Label> title, value;
    };
    const std::vector<Row>& rows() const { return rows_; }
    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::ui::View>& infoBgImageView() const { return infoBgImageView_; }
    const std::shared_ptr<platform::ui::View>& navibarView() const { return navibarView_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    std::shared_ptr<KXPhotoViewController> delegate() const { return mDelegate_.lock(); }

protected:
    // Whether the viewer runs with the messenger skin bundle (the close button then stands on
    // the right).
    bool isVomoConfigLoaded() const;
    void addBackgroundImage();
    void addTopBar();

    std::weak_ptr<KXPhotoViewController> mDelegate_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::View> infoBgImageView_;
    std::shared_ptr<platform::ui::View> navibarView_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::vector<Row> rows_;
};
