// SPXSplitShootLayoutTable: the thirteen split-shoot layouts as plain constant data, read by the
// section manager and by the artwork tool that draws the layout menu's pictures from it.
// Sections are (x1, y1, x2, y2) fractions of the portrait frame; fill orders list, per start
// orientation 1-4, the section each shot fills. 0.3333 and 0.6667 are stored as such.
#pragma once

struct SPXSplitShootLayoutRow {
    int count;
    double sections[9][4];
    int orders[4][9];
};

inline constexpr double kSPXThird = 0.3333;
inline constexpr double kSPXTwoThirds = 0.6667;

inline constexpr SPXSplitShootLayoutRow kSPXSplitShootLayouts[13] = {
    {1, {{0, 0, 1, 1}}, {{0}, {0}, {0}, {0}}},
    {2, {{0, 0, 0.5, 1}, {0.5, 0, 1, 1}}, {{0, 1}, {1, 0}, {1, 0}, {0, 1}}},
    {2, {{0, 0, 1, 0.5}, {0, 0.5, 1, 1}}, {{0, 1}, {1, 0}, {0, 1}, {1, 0}}},
    {3, {{0, 0, kSPXThird, 1}, {kSPXThird, 0, kSPXTwoThirds, 1}, {kSPXTwoThirds, 0, 1, 1}},
     {{0, 1, 2}, {2, 1, 0}, {2, 1, 0}, {0, 1, 2}}},
    {3, {{0, 0, 1, kSPXThird}, {0, kSPXThird, 1, kSPXTwoThirds}, {0, kSPXTwoThirds, 1, 1}},
     {{0, 1, 2}, {2, 1, 0}, {0, 1, 2}, {2, 1, 0}}},
    {3, {{0, 0, 0.5, 0.6}, {0.5, 0, 1, 0.6}, {0, 0.6, 1, 1}}, {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}}},
    {3, {{0, 0, 0.5, 1}, {0.5, 0, 1, 0.5}, {0.5, 0.5, 1, 1}}, {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}, {0, 2, 1}}},
    {4, {{0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}, {0, 0.5, 0.5, 1}, {0.5, 0.5, 1, 1}},
     {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}}},
    {4, {{0, 0, 0.25, 1}, {0.25, 0, 0.5, 1}, {0.5, 0, 0.75, 1}, {0.75, 0, 1, 1}},
     {{0, 1, 2, 3}, {3, 2, 1, 0}, {3, 2, 1, 0}, {0, 1, 2, 3}}},
    {4, {{0, 0, 1, 0.25}, {0, 0.25, 1, 0.5}, {0, 0.5, 1, 0.75}, {0, 0.75, 1, 1}},
     {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 1, 2, 3}, {3, 2, 1, 0}}},
    {6,
     {{0, 0, kSPXThird, 0.5}, {kSPXThird, 0, kSPXTwoThirds, 0.5}, {kSPXTwoThirds, 0, 1, 0.5}, {0, 0.5, kSPXThird, 1},
      {kSPXThird, 0.5, kSPXTwoThirds, 1}, {kSPXTwoThirds, 0.5, 1, 1}},
     {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 5, 1, 4, 0, 3}, {3, 0, 4, 1, 5, 2}}},
    {6,
     {{0, 0, 0.5, kSPXThird}, {0.5, 0, 1, kSPXThird}, {0, kSPXThird, 0.5, kSPXTwoThirds}, {0.5, kSPXThird, 1, kSPXTwoThirds},
      {0, kSPXTwoThirds, 0.5, 1}, {0.5, kSPXTwoThirds, 1, 1}},
     {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {1, 3, 5, 0, 2, 4}, {4, 2, 0, 5, 3, 1}}},
    {9,
     {{0, 0, kSPXThird, kSPXThird}, {kSPXThird, 0, kSPXTwoThirds, kSPXThird}, {kSPXTwoThirds, 0, 1, kSPXThird},
      {0, kSPXThird, kSPXThird, kSPXTwoThirds}, {kSPXThird, kSPXThird, kSPXTwoThirds, kSPXTwoThirds},
      {kSPXTwoThirds, kSPXThird, 1, kSPXTwoThirds}, {0, kSPXTwoThirds, kSPXThird, 1},
      {kSPXThird, kSPXTwoThirds, kSPXTwoThirds, 1}, {kSPXTwoThirds, kSPXTwoThirds, 1, 1}},
     {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {2, 5, 8, 1, 4, 7, 0, 3, 6}, {6, 3, 0, 7, 4, 1, 8, 5, 2}}},
};
