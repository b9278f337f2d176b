// SPXGalleryErrorView: the black full-page placeholder a viewer page shows when its photo cannot
// be shown: the gallery's "error_icon" above the temporary-problem text, the two centred together
// 15 points apart, the text wrapped with at least 30 points on each side. Every error shows the
// same text, except a photo whose file cannot be decoded (photoCannotBeOpenedError), which says
// so: waiting would not help. The last error is kept. Nothing is laid out before a text was set.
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

    // A photo whose file is there but cannot be decoded (damaged, cut short).
    static platform::foundation::Error photoCannotBeOpenedError();
    // Keeps the error, sets its text, lays out and shows the view.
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
