// SPXLayerZPositionHelper: the small floating control that moves the selected canvas layer one
// step up or down in z-order, collapsed to a layer button or expanded to an UP/DOWN pill.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Object.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
class View;
}  // namespace platform::ui

class SPXImageEditContext;

// The canvas that answers the z-order questions and moves its selected layer (the sticker canvas
// or the collage free canvas).
class SPXLayerZPositionHelperProtocol {
public:
    virtual ~SPXLayerZPositionHelperProtocol() = default;
    virtual bool isSelectedLayerTop() = 0;
    virtual bool isSelectedLayerBottom() = 0;
    // direction: "UP" or "DOWN".
    virtual void sendSelectingLayerOfZPositionTo(const std::string& direction) = 0;
};

// The control sits 2 points from the left edge with its bottom 2 points above the 160-point edit
// menu, and grows upwards when expanded. It never refreshes itself after a step: the client calls
// refreshLayerZPositionButton when the canvas reports the finished change, which disables UP at
// the top and DOWN at the bottom. Holding UP or DOWN repeats the step every 0.3 s until the
// button is disabled or the finger lifts. Without a protocol object both questions answer NO and
// steps send nothing. Made with create(); main thread.
// Tests: tests/editor/SPXLayerZPositionHelperTest.cpp
class SPXLayerZPositionHelper : public platform::foundation::Object {
public:
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    static constexpr double kRepeatInterval = 0.3;

    // initWithImageEditContext:
    static std::shared_ptr<SPXLayerZPositionHelper> create(const std::shared_ptr<SPXImageEditContext>& context);
    SPXLayerZPositionHelper() = default;
    ~SPXLayerZPositionHelper() override;
    std::string className() const override { return "SPXLayerZPositionHelper"; }

    void setProtocol(const std::shared_ptr<SPXLayerZPositionHelperProtocol>& protocol) { protocol_ = protocol; }
    std::shared_ptr<SPXLayerZPositionHelperProtocol> protocol() const { return protocol_.lock(); }
    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }

    // Builds the control into the root view of the context's view controller (hidden).
    void setupButtons();
    void showLayerZPositionButton(bool show);
    void refreshLayerZPositionButton();
    void bringLayerZPositionButtonViewToFront();

    void tapLayerZPositionBaseButton();
    void tapLayerZPositionButton(const platform::ui::Button* sender);
    void longPressLayerZPositionButton(platform::ui::GestureRecognizer& recognizer);
    void handleLayerZPosition(const ButtonPtr& button);

    const std::shared_ptr<platform::ui::View>& layerZPositionButtonView() const { return containerView_; }
    const std::shared_ptr<platform::ui::ImageView>& baseButtonBackground() const { return baseBackground_; }
    const ButtonPtr& layerZPositionBaseButton() const { return baseButton_; }
    const ButtonPtr& layerZPositionBackground() const { return pillBackground_; }
    const ButtonPtr& layerZPositionUpButton() const { return upButton_; }
    const ButtonPtr& layerZPositionDownButton() const { return downButton_; }

private:
    void cancelRepeats();
    std::string repeatName(const platform::ui::Button* button) const;

    std::shared_ptr<platform::ui::View> containerView_;
    std::shared_ptr<platform::ui::ImageView> baseBackground_;
    ButtonPtr baseButton_;
    ButtonPtr pillBackground_;
    ButtonPtr upButton_;
    ButtonPtr downButton_;
    std::weak_ptr<SPXLayerZPositionHelperProtocol> protocol_;
    std::weak_ptr<SPXImageEditContext> editContext_;
};
