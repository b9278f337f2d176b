#include "gallery/legacy/KXEndTopMenuBarView.h"

#include "gallery/SPXSkinManager+Gallery.h"

using platform::graphics::Rect;

std::shared_ptr<KXEndTopMenuBarView> KXEndTopMenuBarView::initWithFrame_delegate_multipleSelection(
    const Rect& frame, std::weak_ptr<KXEndTopMenuBarViewDelegate> delegate, bool multiple) {
    auto bar = std::make_shared<KXEndTopMenuBarView>(frame);
    bar->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    SPXSkinManager::setGalleryEndBottomMenuBackground(bar);
    bar->leftButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    bar->leftButton_->setFrame(Rect(0, 0, 44, 44));
    SPXSkinManager::setGalleryEndTopBack(bar->leftButton_);
    bar->leftButton_->addTarget_action_forControlEvents(
        bar, "didTapLeftButtonInMenuBar:",
        [delegate](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto receiver = delegate.lock()) receiver->didTapLeftButtonInMenuBar(static_cast<platform::ui::Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    bar->rightButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    bar->rightButton_->setFrame(Rect(frame.size.width - 44, 0, 44, 44));
    bar->rightButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    if (multiple) {
        SPXSkinManager::setGalleryEndTopCheckBox(bar->rightButton_);
    } else {
        SPXSkinManager::setGalleryEndTopClose(bar->rightButton_);
    }
    bar->rightButton_->addTarget_action_forControlEvents(
        bar, "didTapRightButtonInMenuBar:",
        [delegate](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto receiver = delegate.lock()) receiver->didTapRightButtonInMenuBar(static_cast<platform::ui::Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    bar->titleLabel_ = std::make_shared<platform::ui::Label>(Rect(54, 0, frame.size.width - 108, 44));
    bar->titleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    bar->titleLabel_->setBackgroundColor(platform::graphics::Color::clear());
    bar->titleLabel_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    SPXSkinManager::setGalleryEndTitle(bar->titleLabel_);
    bar->addSubview(bar->leftButton_);
    bar->addSubview(bar->titleLabel_);
    bar->addSubview(bar->rightButton_);
    return bar;
}

void KXEndTopMenuBarView::setTitle(const std::string& title) { titleLabel_->setText(title); }
