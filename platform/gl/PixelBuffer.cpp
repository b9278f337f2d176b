/*
 * Creates and manages frame buffers whose pixels come from one of three places: a pooled block, a
 * private memory mapping or the caller's own bytes. Each factory checks its input, works out the
 * planes and passes them to the shared constructor with whatever keeps the memory alive, either a
 * storage object or a release callback. The accessors then read the plane table without caring
 * where the bytes came from. A mutex guards the lock count and the attachments, but not the
 * pixels.
 */
#include "platform/gl/PixelBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"

namespace platform::gl {

namespace {

// Rows of buffers made here start on 64-byte boundaries, as the phone's buffers do; callers that
// assume packed rows are caught by tests.
constexpr std::size_t kRowAlignment = 64;

// Rounds up to a multiple of 64: a 100-pixel BGRA row needs 400 bytes and gets 448, while 1920
// stays 1920.
std::size_t alignedRow(std::size_t bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

// An enum class value can be cast from any integer, so a format has to be tested before planes are
// laid out for it.
bool knownFormat(PixelFormat format) {
    return format == PixelFormat::BGRA32 || format == PixelFormat::YCbCr420BiPlanarVideoRange ||
           format == PixelFormat::YCbCr420BiPlanarFullRange;
}

bool acceptableSize(int width, int height, const char* what) {
    if (graphics::Bitmap::isAcceptableSize(width, height)) return true;
    foundation::log(std::string("PixelBuffer: refusing ") + what + " of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels");
    return false;
}

}  // namespace

// Public so that make_shared can reach it, with the private Token type keeping creation to the
// factories. The plane addresses were taken before storage is moved in, so moving a PixelMemory
// must leave its block in place.
PixelBuffer::PixelBuffer(Token, int width, int height, PixelFormat format, std::vector<Plane> planes,
                         graphics::PixelMemory storage, ReleaseCallback release)
    : width_(width),
      height_(height),
      format_(format),
      planes_(std::move(planes)),
      storage_(std::move(storage)),
      release_(std::move(release)) {}

PixelBuffer::~PixelBuffer() {
    // Runs before the members are destroyed. The callback is empty for pooled buffers, whose block
    // goes with storage_.
    if (release_) release_();
}

namespace {

// Tells makeBuffer whether the new block must be zeroed or will be filled by the caller straight
// away.
enum class Clearing { Zeros, Untouched };

}  // namespace

// Lays out the planes, allocates one block for them and fills in their addresses. The object
// itself is made by the callback, because this free function has no access to the private Token
// type.
static std::shared_ptr<PixelBuffer> makeBuffer(int width, int height, PixelFormat format, Clearing clearing,
                                               const std::function<std::shared_ptr<PixelBuffer>(
                                                   std::vector<PixelBuffer::Plane>, graphics::PixelMemory)>& make) {
    std::vector<PixelBuffer::Plane> planes;
    if (format == PixelFormat::BGRA32) {
        planes.push_back({nullptr, alignedRow(static_cast<std::size_t>(width) * 4), width, height});
    } else {
        // Rounding up gives odd edges a chroma sample: a 5 x 3 picture has 3 x 2 chroma pairs.
        // Plain halving would leave the last column and row without colour.
        const int chromaWidth = (width + 1) / 2;
        const int chromaHeight = (height + 1) / 2;
        planes.push_back({nullptr, alignedRow(static_cast<std::size_t>(width)), width, height});
        // Two bytes per sample, since Cb and Cr are interleaved.
        planes.push_back({nullptr, alignedRow(static_cast<std::size_t>(chromaWidth) * 2), chromaWidth, chromaHeight});
    }
    // Padding counts too. A 1920 x 1080 bi-planar buffer takes 1920 * 1080 + 1920 * 540 = 3110400
    // bytes.
    std::size_t total = 0;
    for (const auto& plane : planes) total += plane.bytesPerRow * static_cast<std::size_t>(plane.height);
    graphics::PixelMemory storage = graphics::PixelMemory::allocate(total);
    if (!storage) {
        foundation::log("PixelBuffer: no memory for a buffer of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels");
        return nullptr;
    }
    // A pooled block can still hold an earlier buffer's bytes, so zeros have to be written
    // explicitly.
    if (clearing == Clearing::Zeros) std::memset(storage.data(), 0, total);
    // The planes lie back to back in the order they were pushed, luma first. This walk must use
    // the same sizes as the total above, or the last plane would run past the block.
    std::size_t offset = 0;
    for (auto& plane : planes) {
        plane.base = storage.data() + offset;
        offset += plane.bytesPerRow * static_cast<std::size_t>(plane.height);
    }
    return make(std::move(planes), std::move(storage));
}

std::shared_ptr<PixelBuffer> PixelBuffer::create(int width, int height, PixelFormat format) {
    if (!knownFormat(format)) {
        foundation::log("PixelBuffer: unknown pixel format " + std::to_string(static_cast<std::uint32_t>(format)));
        return nullptr;
    }
    if (!acceptableSize(width, height, "a buffer")) return nullptr;
    // Capturing by reference is fine here because makeBuffer calls the lambda before it returns.
    return makeBuffer(width, height, format, Clearing::Zeros, [&](std::vector<Plane> planes, graphics::PixelMemory storage) {
        return std::make_shared<PixelBuffer>(Token{}, width, height, format, std::move(planes), std::move(storage), nullptr);
    });
}

std::shared_ptr<PixelBuffer> PixelBuffer::createForRendering(int width, int height) {
    if (!acceptableSize(width, height, "a buffer")) return nullptr;
    // A render target's bytes are touched only if someone reads it back, so they get a mapping of
    // their own: its pages cost nothing until written. Taken from the heap instead, where freed
    // memory is kept for reuse, the untouched block would sit on resident pages that other
    // buffers then have to find elsewhere (about 70 MB more at the peak of a 12-megapixel still).
    const std::size_t bytesPerRow = alignedRow(static_cast<std::size_t>(width) * 4);
    const std::size_t length = bytesPerRow * static_cast<std::size_t>(height);
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer.
    if (mapped == MAP_FAILED) {
        foundation::log("PixelBuffer: no memory for a buffer of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels");
        return nullptr;
    }
    auto* bytes = static_cast<std::uint8_t*>(mapped);
    std::vector<Plane> planes{{bytes, bytesPerRow, width, height}};
    // The storage stays empty and the release callback owns the mapping. It captures the length
    // because munmap needs it along with the address.
    return std::make_shared<PixelBuffer>(Token{}, width, height, PixelFormat::BGRA32, std::move(planes),
                                         graphics::PixelMemory{}, [bytes, length] { munmap(bytes, length); });
}

std::shared_ptr<PixelBuffer> PixelBuffer::createWithBytes(int width, int height, PixelFormat format,
                                                          std::uint8_t* baseAddress, std::size_t bytesPerRow,
                                                          ReleaseCallback release) {
    if (format != PixelFormat::BGRA32) {
        foundation::log("PixelBuffer: buffers over caller bytes must be BGRA");
        return nullptr;
    }
    if (!acceptableSize(width, height, "caller bytes")) return nullptr;
    // The size check comes first, so width is known to be positive when it is cast to an unsigned
    // type. Longer rows are accepted: a width of 10 needs at least 40 bytes per row.
    if (!baseAddress || bytesPerRow < static_cast<std::size_t>(width) * 4) {
        foundation::log("PixelBuffer: caller bytes missing or rows shorter than 4 x width");
        return nullptr;
    }
    std::vector<Plane> planes{{baseAddress, bytesPerRow, width, height}};
    // The callback is handed over only at this point, so a refused call never runs it and the
    // caller still owns the bytes. After success they must stay valid until release runs.
    return std::make_shared<PixelBuffer>(Token{}, width, height, format, std::move(planes), graphics::PixelMemory{},
                                         std::move(release));
}

std::shared_ptr<PixelBuffer> PixelBuffer::createWithBitmap(const graphics::Bitmap& bitmap) {
    auto argb = bitmap.asARGB32();
    if (!argb) return nullptr;
    // Every row is copied over, so only the rows' padding is cleared.
    const int width = argb->width(), height = argb->height();
    if (!acceptableSize(width, height, "a buffer")) return nullptr;
    auto buffer = makeBuffer(width, height, PixelFormat::BGRA32, Clearing::Untouched,
                             [&](std::vector<Plane> planes, graphics::PixelMemory storage) {
                                 return std::make_shared<PixelBuffer>(Token{}, width, height, PixelFormat::BGRA32,
                                                                      std::move(planes), std::move(storage), nullptr);
                             });
    if (!buffer) return nullptr;
    const std::size_t rowBytes = static_cast<std::size_t>(argb->width()) * 4;
    for (int y = 0; y < argb->height(); ++y) {
        // Source and destination may have different strides, so rows are copied one by one, each
        // side stepping by its own.
        std::uint8_t* row = buffer->baseAddress() + y * buffer->bytesPerRow();
        std::memcpy(row, argb->data() + y * argb->bytesPerRow(), rowBytes);
        // At width 100 this clears the 48 bytes after the 400 copied, which would otherwise keep
        // whatever the block held before.
        if (buffer->bytesPerRow() > rowBytes) std::memset(row + rowBytes, 0, buffer->bytesPerRow() - rowBytes);
    }
    return buffer;
}

std::uint8_t* PixelBuffer::baseAddressOfPlane(std::size_t plane) const {
    return plane < planes_.size() ? planes_[plane].base : nullptr;
}

std::size_t PixelBuffer::bytesPerRowOfPlane(std::size_t plane) const {
    return plane < planes_.size() ? planes_[plane].bytesPerRow : 0;
}

int PixelBuffer::widthOfPlane(std::size_t plane) const { return plane < planes_.size() ? planes_[plane].width : 0; }

int PixelBuffer::heightOfPlane(std::size_t plane) const {
    return plane < planes_.size() ? planes_[plane].height : 0;
}

// Includes row padding, so a 100 x 10 BGRA buffer made by create answers 4480 rather than 4000.
// Over caller bytes the caller's stride counts.
std::size_t PixelBuffer::dataSize() const {
    std::size_t total = 0;
    for (const auto& plane : planes_) total += plane.bytesPerRow * static_cast<std::size_t>(plane.height);
    return total;
}

// Only counts: the flags are ignored and the mutex is released on return, so holding a
// base-address lock does not keep other threads out.
CVReturn PixelBuffer::lockBaseAddress(std::uint32_t) {
    std::lock_guard lock(mutex_);
    ++lockCount_;
    return kCVReturnSuccess;
}

CVReturn PixelBuffer::unlockBaseAddress(std::uint32_t) {
    std::lock_guard lock(mutex_);
    // Refusing here keeps the count from going negative, so a stray unlock cannot cancel a later
    // lock.
    if (lockCount_ == 0) {
        foundation::log("PixelBuffer: unlockBaseAddress without a matching lock");
        return kCVReturnError;
    }
    --lockCount_;
    return kCVReturnSuccess;
}

int PixelBuffer::lockCount() const {
    std::lock_guard lock(mutex_);
    return lockCount_;
}

void PixelBuffer::setAttachment(std::string_view key, foundation::Value value, AttachmentMode mode) {
    std::lock_guard lock(mutex_);
    // Setting an existing key replaces both its value and its mode.
    attachments_.insert_or_assign(std::string(key), Attachment{std::move(value), mode});
}

std::optional<std::pair<foundation::Value, AttachmentMode>> PixelBuffer::attachment(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = attachments_.find(key);
    if (it == attachments_.end()) return std::nullopt;
    // Returns a copy made under the mutex, so the result does not depend on the map entry
    // surviving.
    return std::make_pair(it->second.value, it->second.mode);
}

void PixelBuffer::removeAttachment(std::string_view key) {
    std::lock_guard lock(mutex_);
    // Looks up first and erases by iterator: the map's transparent comparator lets find take a
    // string_view, while erase by such a key needs C++23.
    if (auto it = attachments_.find(key); it != attachments_.end()) attachments_.erase(it);
}

void PixelBuffer::removeAllAttachments() {
    std::lock_guard lock(mutex_);
    attachments_.clear();
}

foundation::Dictionary PixelBuffer::attachments(AttachmentMode mode) const {
    std::lock_guard lock(mutex_);
    foundation::Dictionary result;
    for (const auto& [key, entry] : attachments_) {
        if (entry.mode == mode) result.emplace(key, entry.value);
    }
    return result;
}

void PixelBuffer::propagateAttachmentsFrom(const PixelBuffer& source) {
    if (&source == this) return;
    // Takes and releases the source's mutex before this buffer's is locked. The two are never held
    // together, so two threads propagating in opposite directions cannot deadlock.
    const auto propagated = source.attachments(AttachmentMode::ShouldPropagate);
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : propagated) {
        // Overwrites entries with the same key and leaves the rest alone. The mode is kept as
        // propagating, so the attachment can travel on from this buffer too.
        attachments_.insert_or_assign(key, Attachment{value, AttachmentMode::ShouldPropagate});
    }
}

std::shared_ptr<graphics::Bitmap> PixelBuffer::bitmapCopy() const {
    if (format_ != PixelFormat::BGRA32) return nullptr;
    // Passes the stride along so that row padding is not read as pixels.
    return graphics::Bitmap::createWithPixels(width_, height_, graphics::Bitmap::Format::ARGB32, baseAddress(),
                                              bytesPerRow());
}

}  // namespace platform::gl
