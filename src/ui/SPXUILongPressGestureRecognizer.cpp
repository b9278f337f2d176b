/*
 * Refuses every attempt to prevent the press, whichever recogniser makes it.
 */
#include "ui/SPXUILongPressGestureRecognizer.h"

bool SPXUILongPressGestureRecognizer::canBePreventedByGestureRecognizer(
    const platform::ui::GestureRecognizer& preventingGestureRecognizer) const {
    (void)preventingGestureRecognizer;
    return false;
}
