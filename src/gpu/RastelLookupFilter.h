// RastelLookupFilter: recolours the first input through a lookup image on the second input. The
// lookup image is 512 x 512: 8 x 8 tiles of 64 x 64, tile n (row n / 8, column n % 8) for blue
// level n of 63, red along the tile's x axis and green along its y axis. Blue between two levels
// mixes the two tiles; alpha stays the first input's. The second input's own texture
// coordinates are not used.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelLookupFilter : public RastelTwoInputFilter {
public:
    RastelLookupFilter();

protected:
    // The picture is read once, at the pixel drawn; only the lookup image is read in between.
    bool samplesInputTexelCentres(GLuint programIndex) override { return programIndex == 0; }
};
