// KXUtilityContract: the one call of the older gallery's utility that the share page makes
// (switching the gallery's strings to the application's language), as a slot that KXUtility
// fills when it is built. An empty slot: the gallery keeps its strings.
#pragma once

#include <functional>
#include <string>

class KXUtilityContract {
public:
    // setGalleryBundleForLanguageCode:bundleName:
    using SetGalleryBundle = std::function<void(const std::string& languageCode, const std::string& bundleName)>;
    static SetGalleryBundle& setGalleryBundleForLanguageCode_bundleName() {
        static SetGalleryBundle slot;
        return slot;
    }
};
