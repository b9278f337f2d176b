// SPXHomeDesignBaseMenuView and SPXSkinSettingMenuView: the home design screen's panel base (a
// title bar with a back button over a table) and its first menu (the skin row and the background
// row, and the back button that is the screen's only exit).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class TableView;
}  // namespace platform::ui
class SPXSkinSettingMenuView;

// Told of the first menu's taps (all required).
class SPXSkinSettingMenuViewDelegate {
public:
    virtual ~SPXSkinSettingMenuViewDelegate() = default;
    virtual void skinSettingMenuView_didTapBackButton(SPXSkinSettingMenuView& menu) = 0;
    virtual void skinSettingMenuView_didTapSkinSelectButton(SPXSkinSettingMenuView& menu) = 0;
    virtual void skinSettingMenuView_didTapHomeBackgroundButton(SPXSkinSettingMenuView& menu) = 0;
};

// The panel base: title bar (skin colour 31, back button, title "skin_setting", 0.5-point
// separator) and a table below it. Call initWithFrame after making it. Main thread only.
class SPXHomeDesignBaseMenuView : public platform::ui::View {
public:
    using platform::ui::View::View;
    std::string className() const override { return "SPXHomeDesignBaseMenuView"; }

    void initWithFrame(const platform::graphics::Rect& frame);
    virtual void handleBackButton() {}

    const std::shared_ptr<platform::ui::Label>& menuTitleLabel() const { return menuTitleLabel_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::Button>& backButton() const { return backButton_; }

protected:
    std::shared_ptr<platform::ui::Label> menuTitleLabel_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> backButton_;
    platform::graphics::Size screenSize_;
};

// The first menu. Tests: tests/home/SPXSkinSettingViewControllerTest.cpp
class SPXSkinSettingMenuView : public SPXHomeDesignBaseMenuView {
public:
    using SPXHomeDesignBaseMenuView::SPXHomeDesignBaseMenuView;
    std::string className() const override { return "SPXSkinSettingMenuView"; }

    void setDelegate(std::weak_ptr<SPXSkinSettingMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void initView();
    void setSkinSelectSubImagesWithSkinType(std::uint32_t skinType);
    void setHomeBackgroundSettingButtonSubImage(const std::shared_ptr<platform::graphics::Image>& image);
    void setHomeBackgroundSettingButtonSubImageWithPhoto(const std::shared_ptr<platform::graphics::Image>& image);
    void handleBackButton() override;
    void handleSkinSelectButton();
    void handleHomeBackgroundButton();

    const std::shared_ptr<platform::ui::Button>& skinSelectButton() const { return skinSelectButton_; }
    const std::shared_ptr<platform::ui::Button>& homeBackgroundSettingButton() const { return homeBackgroundSettingButton_; }
    const std::shared_ptr<platform::ui::ImageView>& skinSelectImageView(int index) const { return skinImages_[index]; }
    const std::shared_ptr<platform::ui::ImageView>& homeBackgroundSettingSubImageView() const { return subImageView_; }

private:
    std::shared_ptr<platform::ui::Button> buttonWithFrame_backgroundImageName(const platform::graphics::Rect& frame,
                                                                              const char* name);
    void addButtonLabelToButton_text(const std::shared_ptr<platform::ui::Button>& button, const char* key);

    std::weak_ptr<SPXSkinSettingMenuViewDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> skinSelectButton_, homeBackgroundSettingButton_;
    std::shared_ptr<platform::ui::ImageView> skinImages_[4];
    std::shared_ptr<platform::ui::ImageView> subImageView_;
};
