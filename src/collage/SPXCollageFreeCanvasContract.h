// SPXCollageFreeCanvas: the free collage canvas; the collage editor also uses it as the edit
// record's sticker canvas.
#pragma once

#include <string>

#include "decorations/SPXStickerCanvasContract.h"

class SPXCollageFreeCanvasContract : public SPXStickerCanvasContract {
public:
    using SPXStickerCanvasContract::SPXStickerCanvasContract;
    std::string className() const override { return "SPXCollageFreeCanvas"; }
};
