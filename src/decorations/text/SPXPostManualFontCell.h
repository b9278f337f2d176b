// SPXPostManualFontCell: the row of a catalogue font that is not downloaded. The font is not on
// the device, so its name shows as a preview image from the server, with a new mark and a
// download button that hands the font and the section's language to the delegate.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class SPXCamFont;
class TQURLImageButton;
namespace platform::ui {
class Button;
class ImageView;
class View;
}  // namespace platform::ui

class SPXPostManualFontCellDelegate {
public:
    virtual ~SPXPostManualFontCellDelegate() = default;
    virtual void handleDownloadButton_LanguageCode(const std::shared_ptr<SPXCamFont>& font, const std::string& languageCode) = 0;
};

// The preview is the shared image of the font's name ("TQURLImage/Font"): shown at once when it
// is cached, else faded in over half a second once loaded. The new mark shows while the font's
// new mark is pending; the download button is disabled while the font
// downloads, and a tap on it hides the new mark. Main thread.
// Tests: tests/decorations/text/SPXFontRowsTest.cpp
class SPXPostManualFontCell : public platform::ui::TableViewCell {
public:
    static constexpr float kRowHeight = 65;

    // initWithStyle:reuseIdentifier: (the views are built once the cell is made).
    static std::shared_ptr<SPXPostManualFontCell> initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle style,
                                                                   std::string reuseIdentifier);
    SPXPostManualFontCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    ~SPXPostManualFontCell() override;
    std::string className() const override { return "SPXPostManualFontCell"; }

    void setDelegate(std::weak_ptr<SPXPostManualFontCellDelegate> delegate) { delegate_ = std::move(delegate); }
    // Fills the row; a nil font changes nothing.
    void updateCellWithStampList_language(const std::shared_ptr<SPXCamFont>& font, const std::string& languageCode);
    // The new mark of a font not downloaded is pending from its new-mark date to the end of that
    // day plus 14 days, until the date was recorded as seen.
    static bool isNewMarkPending(const SPXCamFont& font);
    void showLastLine();
    void removeLastLine();
    void handleDownloadButton();
    void setHighlighted_animated(bool highlighted, bool animated) override;

    const std::shared_ptr<SPXCamFont>& camFont() const { return camFont_; }
    const std::string& languageCode() const { return languageCode_; }
    const std::shared_ptr<platform::ui::View>& highlightView() const { return highlightView_; }
    const std::shared_ptr<platform::ui::ImageView>& fontNewMark() const { return fontNewMark_; }
    const std::shared_ptr<TQURLImageButton>& fontNameView() const { return fontNameView_; }
    const std::shared_ptr<platform::ui::Button>& downloadButton() const { return downloadButton_; }
    const std::shared_ptr<platform::ui::ImageView>& lineView() const { return lineView_; }
    const std::shared_ptr<platform::ui::ImageView>& firstLineView() const { return firstLineView_; }
    const std::shared_ptr<platform::ui::ImageView>& fadeImageView() const { return fadeImageView_; }
    const std::shared_ptr<platform::ui::Button>& coverButton() const { return coverButton_; }

private:
    void buildViews();
    std::weak_ptr<SPXPostManualFontCellDelegate> delegate_;
    std::shared_ptr<SPXCamFont> camFont_;
    std::string languageCode_;
    std::shared_ptr<platform::ui::View> highlightView_;
    std::shared_ptr<platform::ui::ImageView> firstLineView_, fontNewMark_, lineView_, fadeImageView_;
    std::shared_ptr<TQURLImageButton> fontNameView_;
    std::shared_ptr<platform::ui::Button> downloadButton_, coverButton_;
};
