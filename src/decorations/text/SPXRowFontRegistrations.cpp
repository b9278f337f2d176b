#include "decorations/text/SPXRowFontRegistrations.h"

#include <map>

#include "catalogue/SPXFontManager.h"
#include "platform/foundation/URL.h"

namespace {

// A font some list's rows registered: how many lists' rows draw in it, and how to give it back.
struct Held {
    int holders = 0;
    std::shared_ptr<SPXCamFont> font;
    std::optional<std::string> url;
};

// Every list's row registrations, by PostScript name (main thread only). Never destroyed: a list
// may give its fonts back while the process ends.
std::map<std::string, Held>& rowHeldFonts() {
    static auto* held = new std::map<std::string, Held>;
    return *held;
}

}  // namespace

bool SPXRowFontRegistrations::join(const std::string& fontName) {
    auto found = rowHeldFonts().find(fontName);
    if (found == rowHeldFonts().end()) return false;
    if (entries_.insert(fontName).second) ++found->second.holders;
    // Taken out of the text system meanwhile (by a caller that owned it): registered again for
    // the rows that still draw in it.
    if (!SPXFontManager::checkFontRegisted(fontName)) {
        if (found->second.font)
            SPXFontManager::loadFont(found->second.font);
        else if (found->second.url)
            SPXFontManager::loadFontWithURL(platform::foundation::URL::URLWithString(*found->second.url));
    }
    return true;
}

void SPXRowFontRegistrations::hold(const std::string& fontName, std::shared_ptr<SPXCamFont> font,
                                   std::optional<std::string> url) {
    rowHeldFonts()[fontName] = Held{1, std::move(font), std::move(url)};
    entries_.insert(fontName);
}

void SPXRowFontRegistrations::registerFont(const std::shared_ptr<SPXCamFont>& font) {
    if (!font) return;
    // Another list's rows may draw in it already (the list under a pushed screen): this list's rows
    // share that registration, so that neither list takes the font from the other.
    if (join(SPXFontManager::getFontPostscriptNameFromFontState(font))) return;
    // loadFont answers whether it registered the file itself; it may correct the font's name.
    if (SPXFontManager::loadFont(font)) {
        const std::string name = SPXFontManager::getFontPostscriptNameFromFontState(font);
        if (!join(name)) hold(name, font, std::nullopt);
    }
}

void SPXRowFontRegistrations::registerFontWithURL(const std::string& fontName, const std::string& url) {
    if (join(fontName)) return;
    if (SPXFontManager::checkFontRegisted(fontName)) return;
    if (SPXFontManager::loadFontWithURL(platform::foundation::URL::URLWithString(url))) hold(fontName, nullptr, url);
}

bool SPXRowFontRegistrations::handOver(const std::string& fontName) {
    if (!entries_.erase(fontName)) return false;
    // The registration is the choice's now: no list's rows give it back.
    rowHeldFonts().erase(fontName);
    return true;
}

void SPXRowFontRegistrations::releaseAll() {
    auto entries = std::move(entries_);
    entries_.clear();
    for (const auto& fontName : entries) {
        auto found = rowHeldFonts().find(fontName);
        // Handed over to a choice: not the rows' any more.
        if (found == rowHeldFonts().end()) continue;
        if (--found->second.holders > 0) continue;
        const Held held = std::move(found->second);
        rowHeldFonts().erase(found);
        // Gone already (a deleted font): nothing to give back.
        if (!SPXFontManager::checkFontRegisted(fontName)) continue;
        if (held.font)
            SPXFontManager::unregistFont(held.font);
        else if (held.url)
            SPXFontManager::unregistFontWithURL(platform::foundation::URL::URLWithString(*held.url));
    }
}
