/*
 * Turns a font's URL into its stored file and registers or unregisters that file with the text
 * system, recording the outcome in the font's state where one is involved. The loading path tries
 * the known PostScript name first and falls back to the name inside the file, since a font can
 * only be looked up by its right name. Registering and unregistering report problems as an
 * optional description, where nullopt means success, and the public methods log it.
 */
#include "catalogue/SPXFontManager.h"

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontStateManager.h"
#include "net/SPXDiskData.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"

using platform::graphics::Font;

namespace {

constexpr float kProbeSize = 22;

std::string describe(const std::optional<SPXFontManager::URL>& url) { return url ? url->absoluteString() : "(null)"; }

// Registers a font file for this process; the failure's description, or nullopt on success.
std::optional<std::string> registerFile(const std::string& path) {
    // Checked first only to give the log a more exact reason; a registration refused by the text
    // system cannot tell "no font" from "already registered".
    if (!platform::foundation::FileManager::defaultManager().fileExistsAtPath(path)) return "the file does not exist";
    if (!Font::registerFontFile(path)) return "the file holds no font or is registered already";
    return std::nullopt;
}

std::optional<std::string> unregisterFile(const std::string& path) {
    if (!Font::unregisterFontFile(path)) return "the file is not registered";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SPXFontManager::filePathForFontURL(const std::optional<URL>& url) {
    if (!url) return std::nullopt;
    return SPXDiskData::sharedDiskData()->pathForRemoteURL_scope(url, std::string("fonts"));
}

bool SPXFontManager::loadFont(const FontPtr& font) {
    if (!font) return false;
    bool registered = false;
    auto state = SPXFontStateManager::sharedObject()->fontState(font->fontId);
    const std::string path = filePathForFontURL(font->fontURL()).value_or(std::string());
    // The catalogue's name only fills a gap; a name already in the state, perhaps read from the
    // file earlier, is kept.
    if (font->fontPostscriptName && !state->fontPostscriptName()) {
        state->setFontPostscriptName(font->fontPostscriptName);
        SPXFontStateManager::sharedObject()->saveFontState();
    }
    // Skipped when a font of that name can already be made, which leaves the result false, so the
    // caller knows that the registration is not its own to undo.
    if (state->fontPostscriptName() && !checkFontRegisted(state->fontPostscriptName())) {
        registered = loadFontFromCamFont_fontState_filePath(font, state, path);
    }
    // Example: the catalogue says "Foo" but the file holds "Foo-Bold". The step above registers
    // the file, "Foo" still finds nothing, the name is corrected to "Foo-Bold", and the check
    // below succeeds without a second registration; the result stays true from the first one.
    if (!checkFontRegisted(state->fontPostscriptName())) {
        // The name was missing or wrong: read it from the file itself.
        auto name = getFontPostscriptName_filePath(font, path);
        state->setFontPostscriptName(name);
        // Saving before the registration below loses nothing, because isRegistered is not part of
        // the saved entry.
        SPXFontStateManager::sharedObject()->saveFontState();
        font->fontPostscriptName = name;
        // The file may have been registered above under the wrong name: registered once is enough.
        if (checkFontRegisted(name)) state->setIsRegistered(true);
        else registered = loadFontFromCamFont_fontState_filePath(font, state, path) || registered;
    }
    return registered;
}

bool SPXFontManager::loadFontFromCamFont_fontState_filePath(const FontPtr& font, const StatePtr& state,
                                                            const std::string& path) {
    if (auto failure = registerFile(path)) {
        platform::foundation::log("Failed to load font from camFont: " + (font ? font->fileName.value_or("(null)") : "(null)") +
                                  ", " + *failure);
        return false;
    }
    // Set only after success, and the state is optional, so a file can be registered without one.
    if (state) state->setIsRegistered(true);
    return true;
}

bool SPXFontManager::loadFontWithURL(const std::optional<URL>& url) {
    auto path = filePathForFontURL(url);
    std::optional<std::string> failure = path ? registerFile(*path) : std::optional<std::string>("no file for the URL");
    if (failure) platform::foundation::log("Failed to load font from URL: " + describe(url) + ", " + *failure);
    return !failure;
}

void SPXFontManager::unregistFont(const FontPtr& font) {
    if (!font) return;
    unregistFont_fontState(font, SPXFontStateManager::sharedObject()->fontState(font->fontId));
}

void SPXFontManager::unregistFont_fontState(const FontPtr& font, const StatePtr& state) {
    if (!font) return;
    auto path = filePathForFontURL(font->fontURL());
    std::optional<std::string> failure = path ? unregisterFile(*path) : std::optional<std::string>("no file for the URL");
    // On failure the method returns before touching the state, so isRegistered keeps its former
    // value.
    if (failure) {
        platform::foundation::log("Failed to unregist font by camFont:" + font->fileName.value_or("(null)") + ", " + *failure);
        return;
    }
    if (state) state->setIsRegistered(false);
}

void SPXFontManager::unregistFontWithURL(const std::optional<URL>& url) {
    auto path = filePathForFontURL(url);
    std::optional<std::string> failure = path ? unregisterFile(*path) : std::optional<std::string>("no file for the URL");
    if (failure) platform::foundation::log("Failed to unregist font by URL:" + describe(url) + ", " + *failure);
}

std::optional<std::string> SPXFontManager::getFontPostscriptName(const FontPtr& font) {
    if (!font) return std::nullopt;
    auto path = filePathForFontURL(font->fontURL());
    return path ? getFontPostscriptName_filePath(font, *path) : std::nullopt;
}

std::optional<std::string> SPXFontManager::getFontPostscriptName_filePath(const FontPtr&, const std::string& path) {
    if (path.empty()) return std::nullopt;
    return Font::postScriptNameOfFontFile(path);
}

// Reads only the state, not the file, so loadFont has to have run, or a name been saved earlier,
// for the font's own name to come back. A null font gets the system font's name too.
std::string SPXFontManager::getFontPostscriptNameFromFontState(const FontPtr& font) {
    if (font) {
        auto state = SPXFontStateManager::sharedObject()->fontState(font->fontId);
        if (state->fontPostscriptName()) return *state->fontPostscriptName();
    }
    return Font::systemFontOfSize(kProbeSize)->fontName();
}

// Asks the text system and not the state's isRegistered, so files registered through
// loadFontWithURL, which touches no state, count as well.
bool SPXFontManager::checkFontRegisted(const std::optional<std::string>& name) {
    if (!name) return false;
    return Font::fontWithName(*name, kProbeSize) != nullptr;
}
