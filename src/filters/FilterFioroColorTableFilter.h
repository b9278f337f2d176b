// FilterFioroColorTableFilter: passes red, green and blue each through its own curve of a
// 768-byte table file (256 entries of R, G, B) under "FilterFioro.bundle/tbl/<name>.tbl": table
// index 14 "star", 24 "rose", 1024 "rose_second". The curves live in a 256 x 256 texture (texel
// x, y = T[x].R, T[y].G, T[x].B) read with linear filtering, so values between entries are
// interpolated. A missing, short or unknown table leaves every entry 0: the stage gives black
// with the input's alpha (one logged line).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gpu/RastelFilter.h"

class FilterFioroColorTableFilter : public RastelFilter {
public:
    // initWithFilterIndex:
    explicit FilterFioroColorTableFilter(int filterIndex);
    ~FilterFioroColorTableFilter() override;
    void init() override;

    static std::optional<std::string> getColorTableName(int index);
    // The table's 768 bytes; empty when missing or shorter.
    static std::vector<std::uint8_t> tableBytes(int index);
    // A table file's first 768 bytes (anything after them is ignored); empty when it is shorter.
    static std::vector<std::uint8_t> tableFromFileBytes(const std::vector<std::uint8_t>& file);
    // The 256 x 256 RGBA curve texture of a 768-byte table; all zero for any other size.
    static std::vector<std::uint8_t> curveTexels(const std::vector<std::uint8_t>& table);
    // reverseByteArrayData: the bytes in reverse order.
    static std::vector<std::uint8_t> reverseByteArrayData(const std::vector<std::uint8_t>& data);

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

private:
    void addColorTable(int index);

    int filterIndex_;
    GLint colorTableTextureUniform_ = -1;
    GLuint colorTableTexture_ = 0;
};
