/*
 * Finds faces by running a cascade over an equalised grey copy of the picture, then searches each
 * face for two eyes and takes the roll from the line between them. The constructor loads the
 * classifiers and sets the loaded flags, which do not change afterwards; detectFaces uses the
 * classifiers under mutex_. The face cascade is required, while without the eye cascade faces are
 * still returned, only without a roll.
 */
#include "platform/capture/FaceDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"

#ifndef SNAPORA_FACE_CASCADE_PATH
#define SNAPORA_FACE_CASCADE_PATH ""
#endif
#ifndef SNAPORA_EYE_CASCADE_PATH
#define SNAPORA_EYE_CASCADE_PATH ""
#endif

namespace platform::capture {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Detection parameters: a face is at least 1/12 of the shorter side (and 24 pixels), confirmed by
// five overlapping windows, which keeps textured backgrounds from passing as faces.
constexpr double kScaleFactor = 1.1;
constexpr int kFaceNeighbours = 5;
// Fewer than for a face, as eyes are searched only inside a face already confirmed.
constexpr int kEyeNeighbours = 3;

// A variable that is set but empty counts as unset.
std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

bool load(cv::CascadeClassifier& classifier, const std::string& path, const char* what) {
    if (path.empty()) {
        foundation::log(std::string("FaceDetector: no ") + what + " cascade was found; faces are not detected");
        return false;
    }
    std::error_code ec;
    // The error_code form makes a file system error answer false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        foundation::log(std::string("FaceDetector: the ") + what + " cascade " + path + " could not be read");
        return false;
    }
    try {
        if (classifier.load(path)) return true;
    } catch (const cv::Exception& e) {
        foundation::log(std::string("FaceDetector: ") + e.what());
    }
    foundation::log(std::string("FaceDetector: the ") + what + " cascade " + path + " could not be read");
    return false;
}

// The picture in grey, equalised, as the cascades were trained on.
cv::Mat greyOf(const graphics::Bitmap& picture) {
    auto argb = picture.asARGB32();
    // The matrix wraps the bitmap's memory without copying, so argb must stay alive until cvtColor
    // has written grey, which owns its pixels. The row stride is passed because rows may be
    // padded.
    cv::Mat bgra(argb->height(), argb->width(), CV_8UC4, const_cast<std::uint8_t*>(argb->data()), argb->bytesPerRow());
    cv::Mat grey;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    cv::equalizeHist(grey, grey);
    return grey;
}

}  // namespace

struct FaceDetector::Impl {
    cv::CascadeClassifier faces;
    cv::CascadeClassifier eyes;
    bool facesLoaded = false;
    bool eyesLoaded = false;

    // The roll from the two largest eyes in the face's upper half, left eye first.
    std::optional<float> roll(const cv::Mat& grey, const cv::Rect& face) {
        if (!eyesLoaded) return std::nullopt;
        // Five eighths of the height: a face 200 high is searched down to 125. The box is clipped
        // to the picture below, since OpenCV throws on a region outside the matrix.
        const cv::Rect upper(face.x, face.y, face.width, face.height / 2 + face.height / 8);
        std::vector<cv::Rect> found;
        // A face 200 wide allows eyes of 20 to 100 pixels; one 24 wide allows 6 to 12. The boxes
        // found are relative to the cropped region, which does no harm as only differences between
        // them are used.
        const int minEye = std::max(6, face.width / 10);
        eyes.detectMultiScale(grey(upper & cv::Rect(0, 0, grey.cols, grey.rows)), found, kScaleFactor, kEyeNeighbours, 0,
                              cv::Size(minEye, minEye), cv::Size(face.width / 2, face.width / 2));
        if (found.size() < 2) return std::nullopt;
        std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
        cv::Rect a = found[0], b = found[1];
        if (b.x < a.x) std::swap(a, b);
        const double ax = a.x + a.width / 2.0, ay = a.y + a.height / 2.0;
        const double bx = b.x + b.width / 2.0, by = b.y + b.height / 2.0;
        if (bx - ax < face.width / 8.0) return std::nullopt;  // one eye found twice
        // Rows grow downwards, so a lower right eye gives a positive, clockwise angle. Eyes 80
        // apart with the right one 10 lower give about 7.1 degrees; 10 higher gives -7.1, returned
        // as 352.9.
        double degrees = std::atan2(by - ay, bx - ax) * 180.0 / kPi;
        if (degrees < 0) degrees += 360.0;
        return static_cast<float>(degrees);
    }
};

FaceDetector::FaceDetector(const std::string& faceCascadePath, const std::string& eyeCascadePath)
    : impl_(std::make_unique<Impl>()) {
    impl_->facesLoaded = load(impl_->faces, faceCascadePath, "frontal face");
    // Eyes are looked for only inside faces, so without the face cascade this load would serve
    // nothing.
    if (impl_->facesLoaded) impl_->eyesLoaded = load(impl_->eyes, eyeCascadePath, "eye");
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
FaceDetector::~FaceDetector() = default;

std::string FaceDetector::defaultFaceCascadePath() { return fromEnvironment("SNAPORA_FACE_CASCADE", SNAPORA_FACE_CASCADE_PATH); }

std::string FaceDetector::defaultEyeCascadePath() { return fromEnvironment("SNAPORA_EYE_CASCADE", SNAPORA_EYE_CASCADE_PATH); }

FaceDetector& FaceDetector::shared() {
    // Built on the first call, thread-safely; later changes to the environment variables have no
    // effect on it.
    static FaceDetector detector(defaultFaceCascadePath(), defaultEyeCascadePath());
    return detector;
}

bool FaceDetector::isAvailable() const { return impl_->facesLoaded; }

std::vector<DetectedFace> FaceDetector::detectFaces(const graphics::Bitmap& picture) {
    std::vector<DetectedFace> result;
    if (!impl_->facesLoaded || picture.width() < 24 || picture.height() < 24) return result;
    // Detection works on classifier objects shared by all callers, so the lock spans both the face
    // and the eye search.
    std::lock_guard lock(mutex_);
    try {
        const cv::Mat grey = greyOf(picture);
        // A 640 x 480 picture gives 480 / 12 = 40; a 200 x 160 one gives 13, raised to 24.
        const int minFace = std::max(24, std::min(grey.cols, grey.rows) / 12);
        std::vector<cv::Rect> found;
        impl_->faces.detectMultiScale(grey, found, kScaleFactor, kFaceNeighbours, 0, cv::Size(minFace, minFace));
        std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
        for (const auto& face : found) {
            result.push_back({graphics::Rect(static_cast<graphics::CGFloat>(face.x), static_cast<graphics::CGFloat>(face.y),
                                             static_cast<graphics::CGFloat>(face.width),
                                             static_cast<graphics::CGFloat>(face.height)),
                              impl_->roll(grey, face)});
        }
    } catch (const cv::Exception& e) {
        foundation::log(std::string("FaceDetector: detection failed: ") + e.what());
        // All or nothing: if the eye search throws on the third face, the first two are discarded
        // too.
        result.clear();
    }
    return result;
}

}  // namespace platform::capture
