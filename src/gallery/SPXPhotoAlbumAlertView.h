// SPXPhotoAlbumAlertView: the full-screen guide the router lays over its screen while the photo
// library may not be read: logo, album picture, title and two texts, the phrase between "<" and
// ">" of the second highlighted (markers never shown). Opened by the messenger (with "vomo://"
// installed) it shows a close mark; while the app has a callback URL a touch anywhere returns to
// the calling app.
// Main thread.
// Tests: tests/gallery/SPXPhotoAlbumAlertViewTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class SPXPhotoAlbumAlertView : public platform::ui::View {
public:
    // initWithFrame: (the guide is built once the view is owned).
    static std::shared_ptr<SPXPhotoAlbumAlertView> create(const platform::graphics::Rect& frame);

    explicit SPXPhotoAlbumAlertView(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXPhotoAlbumAlertView"; }

    // Shows the close button only when the messenger opened the app and can be returned to.
    virtual void checkCloseImageVisibility();
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

    // The text without markers and the highlighted range (UTF-16 units), when there is one.
    struct Highlight {
        std::string text;
        std::optional<std::pair<std::size_t, std::size_t>> range;  // location, length
    };
    static Highlight highlightedText(const std::string& marked);

    const std::shared_ptr<platform::ui::ImageView>& closeImageView() const { return closeImageView_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::Label>& secondBodyLabel() const { return body2Label_; }

private:
    void build();

    std::shared_ptr<platform::ui::ImageView> closeImageView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> body1Label_;
    std::shared_ptr<platform::ui::Label> body2Label_;
};
