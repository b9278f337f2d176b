// SPXGalleryLocaleManager: switches the gallery's strings to a language.
#pragma once

#include <memory>
#include <string>

class SPXGalleryLocaleManagerContract {
public:
    virtual ~SPXGalleryLocaleManagerContract() = default;
    virtual void changeLanguageCode(const std::string& languageCode) = 0;

    // Returns the slot by reference, so callers can install or replace the shared implementation;
    // it is null until one is assigned.
    static std::shared_ptr<SPXGalleryLocaleManagerContract>& instance() {
        static std::shared_ptr<SPXGalleryLocaleManagerContract> slot;
        return slot;
    }
};
