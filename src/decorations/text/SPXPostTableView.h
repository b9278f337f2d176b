// SPXPostTableView: the table of the font lists (the download tab derives from it, the font
// deletion screen uses it as it is): clear background and separators, no separator lines, and
// the section header layout shared by the font lists (a centred title and the fold icon below it).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"

// Main thread. Tests: tests/decorations/text/SPXFontRowsTest.cpp
class SPXPostTableView : public platform::ui::TableView {
public:
    static constexpr std::int64_t kFoldIconTag = 99;

    // initWithFrame: and initWithFrame:style:, both running setupView.
    explicit SPXPostTableView(const platform::graphics::Rect& frame,
                              platform::ui::TableViewStyle style = platform::ui::TableViewStyle::Plain);
    std::string className() const override { return "SPXPostTableView"; }

    // Lays out a section header: the title in bold 12 within (width - 84) x 33, tail-truncated,
    // centred at the top, and the 10 x 6 fold icon (tag 99; the caller sets its image) below it.
    void setupSectionTitle_inSection_title(const std::shared_ptr<platform::ui::View>& header, std::int64_t section,
                                           const std::string& title);

private:
    void setupView();
};
