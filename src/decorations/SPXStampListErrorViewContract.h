// SPXStampListErrorViewContract: the catalogue's error panel (picture, message, refresh button) as
// the browser and the special-thanks page show it, its delegate, and its slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/SPXContractSlot.h"
#include "platform/ui/View.h"

// The panel's refresh button calls tapRefreshButton.
class SPXStampListErrorViewDelegate {
public:
    virtual ~SPXStampListErrorViewDelegate() = default;
    virtual void tapRefreshButton() = 0;
};

// SPXStampListErrorView: made with a frame and an object that becomes the refresh button's target
// (held weakly); `delegate` is set separately by owners that want it.
class SPXStampListErrorViewContract : public platform::ui::View {
public:
    explicit SPXStampListErrorViewContract(const platform::graphics::Rect& frame) : platform::ui::View(frame) {}
    std::string className() const override { return "SPXStampListErrorView"; }

    void setDelegate(std::weak_ptr<SPXStampListErrorViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXStampListErrorViewDelegate> delegate() const { return delegate_.lock(); }
    // 0 network error (with the refresh button); other values other messages.
    virtual void updateViewWithErrorType(std::int32_t errorType) = 0;

    using Maker = std::function<std::shared_ptr<SPXStampListErrorViewContract>(
        const platform::graphics::Rect& frame, const std::weak_ptr<SPXStampListErrorViewDelegate>& delegate)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXStampListErrorViewDelegate> delegate_;
};

// A panel from the slot, or nullptr with the "SPXStampListErrorView is not available yet" line.
inline std::shared_ptr<SPXStampListErrorViewContract> SPXMakeStampListErrorView(
    const platform::graphics::Rect& frame, const std::weak_ptr<SPXStampListErrorViewDelegate>& delegate) {
    auto& maker = SPXStampListErrorViewContract::maker();
    auto made = maker ? maker(frame, delegate) : nullptr;
    if (!made) SPXLogNotAvailable("SPXStampListErrorView");
    return made;
}
