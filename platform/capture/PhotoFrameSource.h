// platform::capture::PhotoFrameSource: a camera that looks at a photo, or at the photos of a
// folder one after the other.
// A file is used as it is; a folder gives its ".jpg", ".jpeg" and ".png" files (any case),
// sorted by name, each shown for secondsPerPhoto seconds of the session's time, then the first
// again. Each photo is decoded with ImageSource, turned upright by its EXIF orientation, scaled to
// cover the frame and cropped to its centre (as a camera's preset crops its sensor).
// Faces: each photo is searched once with FaceDetector (on first need); facesAt reports them
//   through the same centre crop as the frames, normalised to the frame.
// Bad input: prepare() answers an error (and the session reports a runtime error) for a missing
//   file or folder, a folder without photos, or a file that is no readable JPEG or PNG; in a
//   folder, unreadable photos are skipped with one log line each as long as one readable photo
//   remains. A photo that fails to decode later is dropped the same way.
// Thread safety: any thread; state is locked. Tests: tests/platform/capture/FrameSourceTest.cpp
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/capture/FrameSource.h"

namespace platform::capture {

class PhotoFrameSource : public FrameSource {
public:
    explicit PhotoFrameSource(std::filesystem::path path, double secondsPerPhoto = 2.0);

    const std::filesystem::path& path() const { return path_; }
    // The readable photos found by the last prepare(), in showing order.
    std::vector<std::filesystem::path> photos() const;

    std::optional<foundation::Error> prepare() override;
    std::shared_ptr<const graphics::Bitmap> renderScene(double sceneTime, int width, int height) override;
    // The faces of the photo shown at that time, as the frames last drawn crop them (the whole
    // photo before the first frame); nullopt when faces cannot be detected (no cascade).
    std::optional<std::vector<FaceRecord>> facesAt(double sceneTime) const override;

private:
    struct Photo {
        std::filesystem::path path;
        double aspect = 1;  // upright width / height
    };
    std::optional<Photo> inspect(const std::filesystem::path& file) const;
    std::shared_ptr<const graphics::Bitmap> draw(const Photo& photo, int width, int height) const;
    std::optional<std::vector<FaceRecord>> photoFaces(const std::filesystem::path& file) const;

    std::filesystem::path path_;
    double secondsPerPhoto_;
    mutable std::mutex mutex_;
    std::vector<Photo> photos_;
    bool prepared_ = false;
    // The last frame drawn, by photo index and size.
    std::tuple<std::size_t, int, int> lastKey_{static_cast<std::size_t>(-1), 0, 0};
    std::shared_ptr<const graphics::Bitmap> lastFrame_;
    // The faces found in each photo (detected once per photo, on first need).
    mutable std::map<std::filesystem::path, std::vector<FaceRecord>> faces_;
};

}  // namespace platform::capture
