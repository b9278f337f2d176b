// SPXDecorationListSlots: fills at start the slots of the decoration lists' shared pieces, so
// their callers in other areas reach the real classes.
#pragma once

namespace SPXDecorationListSlots {

void fillStartupSlots();

}  // namespace SPXDecorationListSlots
