/*
 * Converts between images and raw pixel buffers by handing the pixel work to FilterFioroUtils,
 * with the shorter calls filling in the alpha flag. The one step done here is premultiplying the
 * buffer before an image is built from it.
 */
#include "filters/SPXFilterHelper.h"

#include "filters/FilterFioroUtils.h"

SPXFilterHelper::Bytes SPXFilterHelper::bitmapFromImage(const std::shared_ptr<Image>& image) {
    return bitmapFromImage_alphaPremultiply(image, true);
}

SPXFilterHelper::Bytes SPXFilterHelper::bitmapFromImage_alphaPremultiply(const std::shared_ptr<Image>& image,
                                                                        bool alphaPremultiply) {
    return FilterFioroUtils::bitmapFromImage_alphaPremultiply(image, alphaPremultiply);
}

std::shared_ptr<SPXFilterHelper::Image> SPXFilterHelper::imageWithBits_size_scale(Bytes& bits,
                                                                                 platform::graphics::Size size,
                                                                                 float scale) {
    return imageWithBits_size_scale_alphaPremultiply(bits, size, scale, true);
}

std::shared_ptr<SPXFilterHelper::Image> SPXFilterHelper::imageWithBits_size_scale_alphaPremultiply(
    Bytes& bits, platform::graphics::Size size, float scale, bool alphaPremultiply) {
    // The buffer is multiplied here, so the call below passes false. Passing the flag on would
    // darken the colours twice: 200 at alpha 128 becomes 100 here and would become 50 there.
    if (alphaPremultiply) FilterFioroUtils::premultiply(bits);
    return FilterFioroUtils::imageWithBits_size_scale_alphaPremultiply(bits, size, scale, false);
}

std::shared_ptr<SPXFilterHelper::Image> SPXFilterHelper::imageWithBitsForBHS_size_scale(Bytes bits,
                                                                                       platform::graphics::Size size,
                                                                                       float scale) {
    // bits is this function's own copy, so the in-place premultiply does not reach the caller's
    // buffer.
    return imageWithBits_size_scale_alphaPremultiply(bits, size, scale, true);
}
