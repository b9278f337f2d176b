#pragma once

#include <string>

#include "platform/ui/LongPressGestureRecognizer.h"

// SPXUILongPressGestureRecognizer: a long press that no other recogniser can prevent (the in-app
// browser's long press still fires over the page's own recognisers). Everything else is the
// platform's long press. Main thread only. Tests: tests/ui/widgets/SPXSmallWidgetsTest.cpp
class SPXUILongPressGestureRecognizer : public platform::ui::LongPressGestureRecognizer {
public:
    using platform::ui::LongPressGestureRecognizer::LongPressGestureRecognizer;
    std::string className() const override { return "SPXUILongPressGestureRecognizer"; }

    // Always NO.
    bool canBePreventedByGestureRecognizer(const platform::ui::GestureRecognizer& preventingGestureRecognizer) const override;
};
