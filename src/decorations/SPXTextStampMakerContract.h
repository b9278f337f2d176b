// SPXTextStampMaker's class-wide sizes: the source photo's pixel size and the displayed photo
// size, which scale text stamps, and the default stroke colour the sticker canvas gives new items.
// The editor's hub sets the sizes; the text area reads them.
#pragma once

#include <mutex>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

struct SPXTextStampMakerContract {
    using Size = platform::graphics::Size;
    static void setSourceImageSize(Size size) {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().source = size;
    }
    static void setDisplayImageSize(Size size) {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().display = size;
    }
    static Size sourceImageSize() {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().source;
    }
    // White 0xFFFFFE, fully transparent.
    static platform::graphics::Color defaultTextStrokeColor() { return platform::graphics::Color::rgbHex(0xFFFFFE, 0); }
    static Size displayImageSize() {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().display;
    }

private:
    struct State {
        std::mutex mutex;
        Size source{};
        Size display{};
    };
    static State& state() {
        static State instance;
        return instance;
    }
};
