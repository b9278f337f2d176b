// RastelMosaicFilter: replaces each cell (displayTileSize, (0.025, 0.025)) of the image by a tile
// of a tile set (tiles inputTileSize (0.125, 0.125) of the set, numTiles 64) chosen by the cell's
// darkness, tinted by the cell's colour while colorOn. The tile set is the first input: set it
// (setTileSet) before connecting the image. A tile set that cannot be read is logged and the
// filter then waits for it in vain.
#pragma once

#include <string>

#include "gpu/RastelTwoInputFilter.h"

class RastelPicture;

class RastelMosaicFilter : public RastelTwoInputFilter {
public:
    RastelMosaicFilter();
    void init() override;
    // Each component limited to 0-1 before it is kept and sent.
    CGSize inputTileSize() const { return inputTileSize_; }
    void setInputTileSize(CGSize newValue);
    CGSize displayTileSize() const { return displayTileSize_; }
    void setDisplayTileSize(CGSize newValue);
    float numTiles() const { return numTiles_; }
    void setNumTiles(float newValue);
    bool colorOn() const { return colorOn_; }
    void setColorOn(bool newValue);
    void setTileSet(const std::string& tileSet);

private:
    GLint inputTileSizeUniform = -1, displayTileSizeUniform = -1, numTilesUniform = -1, colorOnUniform = -1;
    CGSize inputTileSize_{0.125f, 0.125f}, displayTileSize_{0.025f, 0.025f};
    float numTiles_ = 64.0f;
    bool colorOn_ = true;
    std::shared_ptr<RastelPicture> pic;
};
