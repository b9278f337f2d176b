// platform::ui::Button: stands in for the phone's button (UIButton), custom type.
// Reproduced:
// - per-state title, title colour, title shadow colour, image and background image for any state
//   bit set (normal 0, highlighted 1, disabled 2, selected 4, selected|highlighted 5, ...); the
//   current value is the one set for the exact current state, else the one for normal, as on the
//   phone (so a selected button that is pressed shows its normal look unless state 5 has its own);
// - titleLabel (15-point system font, middle truncation; its text, colour and shadow colour follow
//   the state) and imageView, made on first use and kept below views the caller adds;
// - layout: the background image fills backgroundRectForBounds; the image and the title sit side
//   by side (image first) in the content rectangle (bounds less contentEdgeInsets), placed by the
//   content alignments, each then moved by its own edge insets (imageEdgeInsets, titleEdgeInsets);
//   the four rectangle methods are virtual, as on the phone;
// - adjustsImageWhenHighlighted / adjustsImageWhenDisabled (both on by default): while pressed
//   (or disabled) an image that was not set for that state is drawn darkened (or faded);
// - showsTouchWhenHighlighted: a soft white glow over the centre while pressed;
// - sizeThatFits: the image and the title side by side plus the content insets, at least the
//   background image's size;
// - a one-tap recogniser of a view above the button does not take the tap from the button.
// Left out: the system button types' own drawing (every button the system makes is custom;
//   buttonWithType answers a plain button of any type), attributed titles, tint colours.
// Main thread only. Tests: tests/platform/ui/ButtonTest.cpp
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform::ui {

class ImageView;
class Label;

using graphics::Image;

// The phone's button types (UIButtonType).
enum class ButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    Button();
    explicit Button(const Rect& frame);
    ~Button() override;

    ButtonType buttonType() const { return type_; }

    // ---- Values per state ----
    void setTitle_forState(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor_forState(std::optional<Color> color, unsigned state);
    std::optional<Color> titleColorForState(unsigned state) const;
    void setTitleShadowColor_forState(std::optional<Color> color, unsigned state);
    std::optional<Color> titleShadowColorForState(unsigned state) const;
    void setImage_forState(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage_forState(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::optional<Color> currentTitleColor() const { return titleColorForState(state()); }
    std::optional<Color> currentTitleShadowColor() const { return titleShadowColorForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // ---- Parts ----
    const std::shared_ptr<Label>& titleLabel();
    const std::shared_ptr<ImageView>& imageView();

    // ---- Geometry ----
    EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);
    virtual Rect backgroundRectForBounds(const Rect& bounds) const;
    virtual Rect contentRectForBounds(const Rect& bounds) const;
    virtual Rect titleRectForContentRect(const Rect& contentRect) const;
    virtual Rect imageRectForContentRect(const Rect& contentRect) const;

    // ---- Look while pressed or disabled ----
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts);
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool shows);
    // Whether the glow shows now.
    bool isShowingTouchGlow() const;

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

protected:
    void stateDidChange() override;
    bool recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const override;

private:
    struct StateValues {
        std::optional<std::string> title;
        std::optional<Color> titleColor;
        std::optional<Color> titleShadowColor;
        std::shared_ptr<Image> image;
        std::shared_ptr<Image> backgroundImage;
    };
    enum class Adjustment { None, Darkened, Faded };

    template <class Field>
    Field valueForState(unsigned state, Field StateValues::* field) const;
    template <class Field>
    bool hasOwnValue(unsigned state, Field StateValues::* field) const;
    Adjustment adjustmentFor(std::shared_ptr<Image> StateValues::* field) const;
    std::shared_ptr<Image> adjustedImage(const std::shared_ptr<Image>& image, Adjustment adjustment) const;
    Size titleSizeFor(CGFloat width) const;
    void placeSubview(const std::shared_ptr<View>& view, std::size_t index);
    void refreshContent();

    ButtonType type_ = ButtonType::Custom;
    std::map<unsigned, StateValues> values_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<ImageView> backgroundView_;
    std::shared_ptr<ImageView> glowView_;
    EdgeInsets contentEdgeInsets_;
    EdgeInsets titleEdgeInsets_;
    EdgeInsets imageEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    bool showsTouchWhenHighlighted_ = false;

    struct AdjustedCache {
        std::weak_ptr<Image> source;
        Adjustment adjustment = Adjustment::None;
        std::shared_ptr<Image> result;
    };
    mutable std::vector<AdjustedCache> adjustedCache_;
};

}  // namespace platform::ui
