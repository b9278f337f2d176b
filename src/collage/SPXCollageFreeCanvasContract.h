// SPXCollageFreeCanvasContract: what the edit record knows of the free collage canvas. The canvas
// itself is a sticker canvas (the collage editor installs the same object as the record's sticker
// canvas), so this is an interface beside that view, not a second view class.
#pragma once

class SPXCollageFreeCanvasContract {
public:
    virtual ~SPXCollageFreeCanvasContract() = default;
    // Free-collage mode: taps select photos and open their menus; off, the sticker handling runs.
    virtual void setIsCollageMode(bool collageMode) = 0;
    virtual bool isCollageMode() const = 0;
    // Takes every photo off the canvas; decorations stay.
    virtual void clearCollageCanvas() = 0;
};
