#include "decorations/text/SPXRowFontRegistrations.h"

#include "catalogue/SPXFontManager.h"
#include "platform/foundation/URL.h"

void SPXRowFontRegistrations::registerFont(const std::shared_ptr<SPXCamFont>& font) {
    if (!font) return;
    // loadFont answers whether it registered the file itself; it may correct the font's name.
    if (SPXFontManager::loadFont(font)) entries_[SPXFontManager::getFontPostscriptNameFromFontState(font)] = Entry{font, {}};
}

void SPXRowFontRegistrations::registerFontWithURL(const std::string& fontName, const std::string& url) {
    if (SPXFontManager::checkFontRegisted(fontName)) return;
    if (SPXFontManager::loadFontWithURL(platform::foundation::URL::URLWithString(url)))
        entries_[fontName] = Entry{nullptr, url};
}

bool SPXRowFontRegistrations::handOver(const std::string& fontName) { return entries_.erase(fontName) > 0; }

void SPXRowFontRegistrations::releaseAll() {
    auto entries = std::move(entries_);
    entries_.clear();
    for (const auto& [fontName, entry] : entries) {
        // Gone already (a deleted font, a choice given back): nothing is the rows' any more.
        if (!SPXFontManager::checkFontRegisted(fontName)) continue;
        if (entry.font)
            SPXFontManager::unregistFont(entry.font);
        else if (entry.url)
            SPXFontManager::unregistFontWithURL(platform::foundation::URL::URLWithString(*entry.url));
    }
}
