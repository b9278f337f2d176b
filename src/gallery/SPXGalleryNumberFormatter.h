// SPXGalleryNumberFormatter: counts as the gallery shows them: decimal with the device locale's
// grouping separators, and capped at a number of digits ("999+" for 1000 and more with 3).
// Tests: tests/gallery/SPXGalleryStringsTest.cpp
#pragma once

#include <cstdint>
#include <string>

class SPXGalleryNumberFormatter {
public:
    SPXGalleryNumberFormatter() = delete;

    static std::string stringFromInteger(std::int64_t value);
    // 0 digits: no cap. The value is read as unsigned against the cap.
    static std::string stringFromInteger_maxCountOfDigits(std::int64_t value, unsigned digits);
};
