#pragma once

#include <optional>

#include "platform/foundation/Date.h"

// NSDateStampDownload: the item store's date helper that the new-mark rule calls.
namespace NSDateStampDownload {

// 23:59:59 of the date's own day (year, month and day kept) in the Gregorian calendar and the
// device's time zone; the distant past for a missing date. Keeps no state and cannot fail.
platform::foundation::Date calculateTomorrowMidnight(std::optional<platform::foundation::Date> date);

}  // namespace NSDateStampDownload
