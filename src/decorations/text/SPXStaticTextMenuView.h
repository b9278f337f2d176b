// SPXStaticTextMenuView: the photo editor's text menu: it presents the text input screen and the
// font picker, renders text stamps, records them in the text history, creates text layers on the
// sticker canvas (start scale: (size / 30) x (0.6 / extended font scale), reduced so the image
// never exceeds the displayed photo), replaces a layer when its font changes (position,
// transform, handling state and colours kept; one undo step), and deletes layers one at a time
// or all at once (the fifth Delete in a row offers clearing all when more than one layer is left).
// A text layer's attributes hold everything needed to render it again.
// Main thread only; every reference is weak.
// Tests: tests/decorations/text/SPXStaticTextControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "decorations/text/SPXPostTextTableViewController.h"
#include "decorations/text/SPXTextInputViewController.h"
#include "decorations/text/SPXTextMenuView.h"
#include "platform/foundation/Object.h"

namespace platform::ui {
class GestureRecognizer;
class ViewController;
}  // namespace platform::ui
class SPXImageEditContext;
class SPXStickerCanvas;
class SPXStickerManager;
class SPXTextStampMaker;

class SPXStaticTextMenuViewDelegate {
public:
    virtual ~SPXStaticTextMenuViewDelegate() = default;
    // Opens the colour panel, or closes it when open; sender nullptr: a call from code.
    virtual void handleColorButton(platform::ui::Button* sender) = 0;
    virtual void handleUndoButton() = 0;
};

class SPXStaticTextMenuView : public SPXTextMenuView,
                              public SPXTextInputViewControllerDelegate,
                              public SPXPostTextTableViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;

    static std::shared_ptr<SPXStaticTextMenuView> create(const platform::graphics::Rect& frame,
                                                         const std::shared_ptr<SPXImageEditContext>& context);
    SPXStaticTextMenuView(const platform::graphics::Rect& frame, const std::shared_ptr<SPXImageEditContext>& context);
    ~SPXStaticTextMenuView() override;
    void init() override;
    std::string className() const override { return "SPXStaticTextMenuView"; }

    void setTextMenuDelegate(std::weak_ptr<SPXStaticTextMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void animateButtonForNewMark(bool show);
    // Enables or disables Text, Font, Undo and Delete on the next turn of the main queue.
    void handleColorButtonStatus(bool enabled);

    // ---- Buttons ----
    void textMenuViewDidTapText();
    void textMenuViewDidTapColor(platform::ui::Button* sender);
    void textMenuViewDidTapColorWrap();
    void textMenuViewDidTapFont();
    void textMenuViewDidTapFontWrap();
    void textMenuViewDidTapUndo();
    void textMenuViewDidTapTrash();
    void textMenuViewDidTapTrashLongPress(platform::ui::GestureRecognizer& recognizer);

    // ---- Results ----
    void textInputViewControllerDidFinish_fontId_fontURL(const std::shared_ptr<SPXTextStampMaker>& maker,
                                                         std::int64_t fontId,
                                                         const std::optional<std::string>& fontURL) override;
    void textInputViewControllerDidFinishWithHistory(std::int64_t stampId) override;
    void postTextTableViewController_fontId_fontURL(const std::string& fontName, std::int64_t fontId,
                                                    const std::optional<std::string>& fontURL) override;

    // The start scale of a new text layer.
    static float getScaleWithImage_withTextView(const ImagePtr& image, const SPXTextStampMaker& maker);
    // Creates the text layer for a rendered stamp.
    void finishDelegateProcess_textView_fontURL_historyIndex(const ImagePtr& image, const SPXTextStampMaker& maker,
                                                             const std::optional<std::string>& fontURL,
                                                             std::int64_t historyIndex);
    // The screen presented last (input screen or font picker), for tests.
    const std::shared_ptr<platform::ui::ViewController>& presentedScreen() const { return presented_; }

private:
    std::shared_ptr<SPXStickerCanvas> canvas() const;
    std::shared_ptr<SPXStickerManager> manager() const;
    std::shared_ptr<platform::ui::ViewController> editorScreen() const;
    void present(const std::shared_ptr<platform::ui::ViewController>& root, bool resetZoom);
    void dismissPresented();
    void showClearAllPrompt(bool fromTap);
    void showTooltip(std::int32_t mode, const ButtonPtr& button);
    void enterStickerEditing();

    std::weak_ptr<SPXImageEditContext> editContext_;
    std::weak_ptr<SPXStaticTextMenuViewDelegate> delegate_;
    std::shared_ptr<platform::ui::ViewController> presented_;
};
