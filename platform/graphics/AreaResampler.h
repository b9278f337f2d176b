// platform::graphics::AreaResampler: shrinks a picture of four bytes per pixel (BGRA) by area
// averaging, one source row at a time, writing each target row as soon as the source rows it
// covers have arrived. Made for a decoder that hands out rows from the top: a capped decode
// resamples beside the decoder instead of after it.
// The average is OpenCV's INTER_AREA (the same cells and weights: a target pixel is the mean of
// the source area it covers, partly covered pixels weighted by their share) computed in fixed
// point, separably: each source row is shrunk in width into a 16-bit row, and the rows of a
// target row are mixed. Results agree with cv::resize(INTER_AREA) to one level (only where the
// exact mean lies within a tenth of a level of a rounding boundary), and cost a tenth of its
// general path for a ratio that is not a whole number (x86-64: SSE2, AVX2 where the processor has
// it; elsewhere plain loops with the same results).
// Limits: the target is never larger than the source on either side; at most 65535 pixels a side.
// Tests: tests/platform/graphics/ImageFileTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::graphics {

class AreaResampler {
public:
    // False when the sizes cannot be resampled (empty, or a target larger than the source).
    static bool canResample(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

    // target: targetHeight rows of targetStride bytes, written as rows complete.
    AreaResampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, std::uint8_t* target,
                  std::size_t targetStride);

    // The next source row from the top (sourceWidth * 4 bytes). Rows past the last are ignored.
    void addRow(const std::uint8_t* row);

    int rowsTaken() const { return rowsTaken_; }
    int rowsWritten() const { return rowsWritten_; }

private:
    // The source rows under each target row with their weights, 1 << 14 in all.
    struct Taps {
        std::vector<int> first;    // per target index: first tap in index/weight
        std::vector<int> count;    // per target index: number of taps
        std::vector<int> index;    // source index of each tap
        std::vector<std::int16_t> weight;
        int widest = 0;
    };
    static Taps makeTaps(int sourceSize, int targetSize);
    // The columns' taps as runs of four neighbouring source pixels (a target pixel's taps are
    // always neighbours): the run's first pixel and its weights laid out for pairwise sums,
    // w0 w1 w0 w1 w0 w1 w0 w1 w2 w3 w2 w3 w2 w3 w2 w3 (zero where the run passes the taps).
    struct Runs {
        std::vector<int> first;  // per target column: its first run
        std::vector<int> count;  // per target column: its number of runs
        std::vector<int> start;  // per run: its first source pixel
        std::vector<std::int16_t> weights;  // per run: 16 weights
    };

    void shrinkRow(const std::uint8_t* row, std::int16_t* out) const;
    void mixRows(int targetRow);

    int sourceWidth_, sourceHeight_, targetWidth_, targetHeight_;
    std::uint8_t* target_;
    std::size_t targetStride_;
    Runs columns_;
    bool oneRunEach_ = false;  // every column's taps within four pixels (a shrink up to 3 x)
    Taps rows_;
    // The width-shrunk rows still needed, by source row modulo ringRows_.
    int ringRows_ = 0;
    std::vector<std::int16_t> ring_;
    std::vector<const std::int16_t*> mixSources_;
    std::vector<std::int16_t> mixWeights_;
    int rowsTaken_ = 0;
    int rowsWritten_ = 0;
};

}  // namespace platform::graphics
