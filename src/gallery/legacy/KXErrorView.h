// KXErrorView: the black panel a page of the older picker's viewer shows in place of a photo
// that cannot be shown: an icon, a message chosen by the kind of error (network, expired, safe
// filter, no data, any other) and, for the first and third kinds, a button (retry to the
// delegate; show the data by opening the URL of the error's user info). A photo gone from the
// library is "any other" (domain "KXErrorDomain", code -1); a photo whose file cannot be decoded
// (photoCannotBeOpenedError) says so in the gallery's words, as the newer viewer does. Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

inline constexpr const char* kKXErrorDomain = "KXErrorDomain";

class KXErrorViewDelegate {
public:
    virtual ~KXErrorViewDelegate() = default;
    virtual void buttonInErrorViewTappedAtIndex(std::uint32_t index) = 0;
};

class KXErrorView : public platform::ui::View {
public:
    static std::shared_ptr<KXErrorView> initWithBundleName(std::string bundleName);
    explicit KXErrorView(std::string bundleName);
    std::string className() const override { return "KXErrorView"; }

    void setError_atIndex_delegate(platform::foundation::Error error, std::uint32_t index,
                                   std::weak_ptr<KXErrorViewDelegate> delegate);
    void updateForCurrentLanuage();
    void buttonTapped();
    void layoutSubviews() override;

    bool isNetworkError() const;
    bool isExpiredError() const;
    bool isSafeFilterError() const;
    bool isNoDataError() const;
    bool isCannotBeOpenedError() const;
    static platform::foundation::Error photoCannotBeOpenedError();

    const std::shared_ptr<platform::ui::ImageView>& errorIconImageView() const { return errorIconImageView_; }
    const std::shared_ptr<platform::ui::Label>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<platform::ui::Button>& button() const { return button_; }
    const std::optional<platform::foundation::Error>& error() const { return error_; }
    std::uint32_t index() const { return index_; }

private:
    void build();

    std::string bundleName_;
    std::shared_ptr<platform::ui::ImageView> errorIconImageView_;
    std::shared_ptr<platform::ui::Label> descriptionLabel_;
    std::shared_ptr<platform::ui::Button> button_;
    std::optional<platform::foundation::Error> error_;
    std::uint32_t index_ = 0;
    std::weak_ptr<KXErrorViewDelegate> delegate_;
};
