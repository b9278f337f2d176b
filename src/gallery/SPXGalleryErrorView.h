// SPXGalleryErrorView: the black full-page placeholder a viewer page shows when its photo cannot
// be shown: the gallery's "error_icon" above the temporary-problem text, the two centred together
// 15 points apart, the text wrapped with at least 30 points on each side. Every error shows the
// same text; the last one is kept. Nothing is laid out before a text was set.
// Main thread.
// Tests: tests/gallery/SPXGalleryPhotoViewerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class SPXGalleryErrorView : public platform::ui::View {
public:
    static std::shared_ptr<SPXGalleryErrorView> create();
    SPXGalleryErrorView();
    std::string className() const override { return "SPXGalleryErrorView"; }

    // Keeps the error, sets the temporary-problem text, lays out and shows the view.
    void showError(const platform::foundation::Error& error);
    void layoutSubviews() override;

    const std::shared_ptr<platform::ui::ImageView>& errorIconImageView() const { return errorIconImageView_; }
    const std::shared_ptr<platform::ui::Label>& descriptionLabel() const { return descriptionLabel_; }
    const std::optional<platform::foundation::Error>& error() const { return error_; }

private:
    void build();

    std::shared_ptr<platform::ui::ImageView> errorIconImageView_;
    std::shared_ptr<platform::ui::Label> descriptionLabel_;
    std::optional<platform::foundation::Error> error_;
};
