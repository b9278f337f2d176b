/*
 * Turns counts into text through ICU. The capped variant only decides whether the value reaches
 * its limit and leaves the digits to the plain one, so both group them alike.
 */
#include "gallery/SPXGalleryNumberFormatter.h"

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

#include "platform/foundation/Locale.h"

std::string SPXGalleryNumberFormatter::stringFromInteger(std::int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    UErrorCode tagStatus = U_ZERO_ERROR;
    const icu::Locale locale =
        icu::Locale::forLanguageTag(platform::foundation::Locale::currentLocale().localeIdentifier(), tagStatus);
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(locale, status));
    // Without a formatter for the locale the count still appears, as plain ungrouped digits.
    if (U_FAILURE(status) || !formatter) return std::to_string(value);
    formatter->setGroupingUsed(true);
    icu::UnicodeString text;
    formatter->format(static_cast<int64_t>(value), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string SPXGalleryNumberFormatter::stringFromInteger_maxCountOfDigits(std::int64_t value, unsigned digits) {
    if (digits == 0) return stringFromInteger(value);
    const auto limit = static_cast<std::uint64_t>(std::pow(10.0f, static_cast<float>(digits)));
    // With 3 digits the limit is 1000: 999 shows as it is, while 1000 shows as 999 and a plus.
    if (static_cast<std::uint64_t>(value) >= limit)
        return stringFromInteger(static_cast<std::int64_t>(limit - 1)) + "+";
    return stringFromInteger(value);
}
