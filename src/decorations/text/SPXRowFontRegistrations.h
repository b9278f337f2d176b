// SPXRowFontRegistrations: the downloaded fonts a font list registered for the samples of its
// rows. A row's label draws its text when the screen is drawn, after the row was filled, so a
// font registered for a row stays registered until the list leaves the screen (releaseAll); a font
// registered before the row (the stamp's font, a fresh choice) is never the list's to give back.
// A chosen font is handed over: its registration then belongs to the choice. Released also when
// the record goes. Keyed by PostScript name. Main thread.
// Tests: tests/decorations/text/SPXPostTextTableViewControllerTest.cpp,
// tests/decorations/text/SPXPostTextManualTableViewTest.cpp
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

class SPXCamFont;

class SPXRowFontRegistrations {
public:
    SPXRowFontRegistrations() = default;
    SPXRowFontRegistrations(const SPXRowFontRegistrations&) = delete;
    SPXRowFontRegistrations& operator=(const SPXRowFontRegistrations&) = delete;
    ~SPXRowFontRegistrations() { releaseAll(); }

    // A catalogue font's file (the download tab, the deletion screen), registered unless it is.
    void registerFont(const std::shared_ptr<SPXCamFont>& font);
    // A history font's stored file by its URL, registered unless the font of that name is.
    void registerFontWithURL(const std::string& fontName, const std::string& url);
    // The chosen font is no longer the rows': YES when they had registered it.
    bool handOver(const std::string& fontName);
    // Unregisters what the rows registered and is still registered.
    void releaseAll();
    bool holds(const std::string& fontName) const { return entries_.count(fontName) > 0; }

private:
    struct Entry {
        std::shared_ptr<SPXCamFont> font;
        std::optional<std::string> url;
    };
    std::map<std::string, Entry> entries_;
};
