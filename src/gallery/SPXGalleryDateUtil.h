// SPXGalleryDateUtil: the gallery's date texts: moment headers ("MM. dd" this year, "yyyy. MM.
// dd" before it, in the gallery's locale), the day of the month, and the photo information's
// "yyyy/MM/dd HH:mm:ss" (always en_US_POSIX), also from an EXIF original-date text.
// The start of the current year is taken once, when first used. Thread-safe.
// Tests: tests/gallery/SPXGalleryStringsTest.cpp
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"

class SPXGalleryDateUtil {
public:
    SPXGalleryDateUtil() = delete;

    // The text of the formatter dateFormatterWithDate: chooses.
    static std::string stringWithMomentDate(platform::foundation::Date date);
    // "yyyy. MM. dd" or "MM. dd".
    static std::string dateFormatWithDate(platform::foundation::Date date);
    static int dayFromDate(platform::foundation::Date date);
    static std::string stringWithPhotoInfoDate(platform::foundation::Date date);
    static std::optional<std::string> stringWithExifDateTimeOriginal(std::string_view exif);
    static void changeLocale(const platform::foundation::Locale& locale);
    static platform::foundation::Locale locale();
    static void resetForTesting();
};
