/*
 * Gives the font tables their bare look at construction and lays out section headers on request.
 * The header layout works from the table's own bounds and adds its label and icon to the view
 * passed in; colours come from the skin, and the caller finds the icon again by its tag.
 */
#include "decorations/text/SPXPostTableView.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

SPXPostTableView::SPXPostTableView(const Rect& frame, platform::ui::TableViewStyle style)
    : platform::ui::TableView(frame, style) {
    setupView();
}

void SPXPostTableView::setupView() {
    setBackgroundView(nullptr);
    setBackgroundColor(Color::clear());
    setSeparatorColor(Color::clear());
    setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
}

// Each call adds a new label and icon, so pass a header that has none yet.
void SPXPostTableView::setupSectionTitle_inSection_title(const std::shared_ptr<platform::ui::View>& header,
                                                         std::int64_t section, const std::string& title) {
    (void)section;
    if (!header) return;
    const float width = bounds().size.width;
    auto font = UIFontSPXAdditions::boldTextFontOfSize(12);
    const Size size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize_lineBreakMode(
        title, font, Size(width - 84, 33), platform::graphics::LineBreakMode::TruncatingTail);
    // At a width of 320 a title measured 100 x 15 gets x 110 and y about 9; the icon below it gets
    // x 155 and spans y 24 to 30.
    auto label = std::make_shared<platform::ui::Label>(Rect((width - size.width) / 2, (33.03f - size.height) / 2, size.width, size.height));
    label->setFont(font);
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setNumberOfLines(1);
    label->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    label->setText(title);
    SPXSkinManager::setCommonSectionHeaderLabel(label);
    header->addSubview(label);
    auto icon = std::make_shared<platform::ui::ImageView>(Rect((width - 10) / 2, 24, 10, 6));
    icon->setTag(kFoldIconTag);
    header->addSubview(icon);
}
