#pragma once

// The looks' 256-entry tone curves by name ("<look key>.<channel><row suffix>", e.g.
// "blackcat.g2"), generated at build time from the looks' sample points. A missing curve reads
// as the identity (one logged line naming it).
const unsigned char* FilterFioroCurveNamed(const char* name);

// Replaces where curves come from (tests give their own tables); nullptr restores the built-in.
using FilterFioroCurveProvider = const unsigned char* (*)(const char* name);
void FilterFioroSetCurveProviderForTesting(FilterFioroCurveProvider provider);
