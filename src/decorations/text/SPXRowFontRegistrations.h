// SPXRowFontRegistrations: the downloaded fonts a font list registered for the samples of its
// rows. A row's label draws its text when the screen is drawn, after the row was filled, so a
// font registered for a row stays registered until the list leaves the screen (releaseAll); a font
// registered before the row (the stamp's font, a fresh choice) is never the list's to give back.
// Lists share what their rows registered: a list whose rows meet a font another list's rows
// registered (the deletion screen pushed over the picker, the picker's rows filled again under
// it) holds it too, and the font goes when the last list holding it gives it back. A chosen font
// is handed over: its registration then belongs to the choice and no list gives it back. Released
// also when the record goes. Keyed by PostScript name. Main thread.
// Tests: tests/decorations/text/SPXPostTextTableViewControllerTest.cpp,
// tests/decorations/text/SPXPostTextManualTableViewTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <set>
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
    // Holds the font when some list's rows do already; YES when this list holds it now.
    bool join(const std::string& fontName);
    // The first holder of a font this list registered.
    void hold(const std::string& fontName, std::shared_ptr<SPXCamFont> font, std::optional<std::string> url);
    std::set<std::string> entries_;
};
