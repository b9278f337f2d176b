// RastelGlassSphereFilter: the sphere refraction with the picture turned the other way and lit: a
// rim light and a highlight, opaque inside the sphere.
#pragma once

#include "gpu/filters/RastelSphereRefractionFilter.h"

class RastelGlassSphereFilter : public RastelSphereRefractionFilter {
public:
    RastelGlassSphereFilter();
};
