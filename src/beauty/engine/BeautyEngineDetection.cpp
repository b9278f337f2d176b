// Face detection: a face found with a cascade classifier on a grey copy of at most 400 pixels,
// its eyes and mouth searched in parts of it (with passes on copies turned by +-30 degrees when
// the upright pass finds nothing), and the eye, mouth and chin rectangles derived from them.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "beauty/engine/BeautyEngineState.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The working set behind the detection entry points. BeautyEngineFindFace fills the images and
// result lists, and the eye and mouth entries read those lists later without searching again, so
// they describe the last searched picture until the next search or release.
struct Detector {
    std::unique_ptr<cv::CascadeClassifier> face;
    std::unique_ptr<cv::CascadeClassifier> leftEye;
    std::unique_ptr<cv::CascadeClassifier> rightEye;
    std::unique_ptr<cv::CascadeClassifier> mouth;
    // The storages and result sequences: present while the detector is loaded.
    bool storages = false;
    // Full-size copy with 3 bytes a pixel, read as blue, green, red. It is empty until a search is
    // given a source, and the entries answer 9 while it is.
    std::optional<cv::Mat> colour;
    cv::Mat grey;
    cv::Mat reduced;
    // Rectangles here and in the three lists below are in pixels of the reduced image. Multiply by
    // the reduction scale to get pixels of the photo.
    std::vector<cv::Rect> faces;
    std::vector<cv::Rect> leftEyeResults;
    std::vector<cv::Rect> rightEyeResults;
    std::vector<cv::Rect> mouthResults;
};

// One instance for the whole process, built on first use. It takes no lock itself and relies on
// the engine lock around the entry points.
Detector& detector() {
    static Detector d;
    return d;
}

// Returns null for a missing file, a failed load or an empty cascade, so callers test only the
// pointer. The error_code overload and the catch turn file system and OpenCV errors into that
// null.
std::unique_ptr<cv::CascadeClassifier> loadCascade(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    auto cascade = std::make_unique<cv::CascadeClassifier>();
    try {
        if (!cascade->load(path) || cascade->empty()) return nullptr;
    } catch (const cv::Exception&) {
        return nullptr;
    }
    return cascade;
}

std::string cascadePath(const std::string& directory, const char* name) { return BeautyEngineCascadePath(directory, name); }

double reductionScale(int width, int height) { return BeautyEngineReductionScale(width, height); }

// Needs d.colour to be set. A 1600 x 1200 photo has s = 4 and gives a 400 x 300 reduced image,
// with its histogram equalised in place. The old results are cleared here, so a search that fails
// leaves no hits from an earlier picture.
void prepareDetectImages(Detector& d, double s) {
    const cv::Mat& colour = *d.colour;
    cv::cvtColor(colour, d.grey, cv::COLOR_BGR2GRAY);
    const cv::Size size(static_cast<int>(std::lrint(colour.cols / s)), static_cast<int>(std::lrint(colour.rows / s)));
    cv::resize(d.grey, d.reduced, size, 0, 0, cv::INTER_LINEAR);
    cv::equalizeHist(d.reduced, d.reduced);
    d.faces.clear();
    d.leftEyeResults.clear();
    d.rightEyeResults.clear();
    d.mouthResults.clear();
}

std::vector<cv::Rect> detectFaces(Detector& d, const cv::Mat& image) {
    std::vector<cv::Rect> found;
    // Scale steps of 5 percent, at least 2 neighbouring hits, and no face under 40 x 40 reduced
    // pixels; the empty last size sets no upper limit.
    d.face->detectMultiScale(image, found, 1.05, 2, 0, cv::Size(40, 40), cv::Size());
    // Largest face first by its longer side, because findFeatures tries candidates from the front.
    // The stable sort keeps the cascade's order for equal sizes.
    std::stable_sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) {
        return std::max(a.width, a.height) > std::max(b.width, b.height);
    });
    return found;
}

// One feature search: the region scaled to a height of 100, its last hit mapped back.
void searchFeature(const cv::Mat& image, cv::CascadeClassifier* cascade, double rx, double ry, double rw, double rh,
                   double minW, double minH, std::vector<cv::Rect>& results) {
    if (!cascade) return;
    // The region is rounded and then cut to the image, since image(region) below throws when the
    // rectangle reaches outside.
    const cv::Rect region = cv::Rect(static_cast<int>(std::lrint(rx)), static_cast<int>(std::lrint(ry)),
                                     static_cast<int>(std::lrint(rw)), static_cast<int>(std::lrint(rh))) &
                            cv::Rect(0, 0, image.cols, image.rows);
    if (region.width <= 0 || region.height <= 0) return;
    // Scale to a height of 100: a region 50 high gives g = 2, and the minimum size is multiplied
    // by g as well so that it keeps its meaning.
    const double g = 100.0 / region.height;
    const cv::Size scaled(static_cast<int>(std::lrint(g * region.width)), static_cast<int>(std::lrint(g * region.height)));
    if (scaled.width <= 0 || scaled.height <= 0) return;
    cv::Mat part;
    cv::resize(image(region), part, scaled, 0, 0, cv::INTER_LINEAR);
    std::vector<cv::Rect> hits;
    cascade->detectMultiScale(part, hits, 1.15, 3, 0,
                              cv::Size(static_cast<int>(std::lrint(g * minW)), static_cast<int>(std::lrint(g * minH))),
                              cv::Size());
    // Each hit replaces the one before, so the list ends with at most one rectangle; with no hits
    // it stays as it was. With g = 2 and region.x = 40, a hit at x = 30 maps back to 30 / 2 + 40 =
    // 55.
    for (const cv::Rect& hit : hits) {
        results.clear();
        results.push_back(cv::Rect(static_cast<int>(std::lrint(hit.x / g + region.x)),
                                   static_cast<int>(std::lrint(hit.y / g + region.y)),
                                   static_cast<int>(std::lrint(hit.width / g)),
                                   static_cast<int>(std::lrint(hit.height / g))));
    }
}

// Keeps the first face with at least one feature hit; faces without any are dropped.
void findFeatures(Detector& d, const cv::Mat& image, std::vector<cv::Rect>& faces) {
    // On return the front face is the one the three lists belong to, and faces behind it have not
    // been tried. If no face has a feature, both the faces and the lists end up empty.
    while (!faces.empty()) {
        const cv::Rect f = faces.front();
        const double x = f.x, y = f.y, w = f.width, h = f.height;
        d.leftEyeResults.clear();
        d.rightEyeResults.clear();
        d.mouthResults.clear();
        // The left eye cascade searches the right-hand 70 percent of the face and the right eye
        // cascade the left-hand 70 percent, so the windows share the middle. This is why left eye
        // results later go into the slot for the eye on the image's right.
        searchFeature(image, d.leftEye.get(), x + 0.3 * w, y + 0.15 * h, 0.7 * w, 0.5 * h, 0.125 * w, 0.125 * h,
                      d.leftEyeResults);
        searchFeature(image, d.rightEye.get(), x, y + 0.15 * h, 0.7 * w, 0.5 * h, 0.125 * w, 0.125 * h,
                      d.rightEyeResults);
        searchFeature(image, d.mouth.get(), x + 0.2 * w, y + 0.7 * h, 0.6 * w, 0.3 * h, 0.2 * w, h / 6.0,
                      d.mouthResults);
        if (!d.leftEyeResults.empty() || !d.rightEyeResults.empty() || !d.mouthResults.empty()) return;
        faces.erase(faces.begin());
    }
}

// Scales a reduced face to the photo and widens it by 10 percent at each side and 20 percent above
// and below, cut to the last pixel. Face {100, 50, 100, 100} with s = 2 in an 800 x 600 photo
// gives edges 200 to 400 and 100 to 300, then {180, 60, 240, 280}.
void expandFaceRect(const cv::Rect& f, int W, int H, double s, _tagCOEFFECTRect* out) {
    const int left = static_cast<int>(f.x * s), top = static_cast<int>(f.y * s);
    const int right = static_cast<int>((f.x + f.width) * s), bottom = static_cast<int>((f.y + f.height) * s);
    const int dx = static_cast<int>(0.1 * (right - left)), dy = static_cast<int>(0.2 * (bottom - top));
    const int x = left - dx > 0 ? left - dx : 0;
    const int y = top - dy > 0 ? top - dy : 0;
    const int rightEdge = std::min(W - 1, right + dx), bottomEdge = std::min(H - 1, bottom + dy);
    *out = {x, y, rightEdge - x, bottomEdge - y};
}

// c and n are the cosine and sine of the angle, and the third column keeps the point (cx, cy)
// fixed. The two signs with the same arguments are inverses of each other, which lets one undo the
// other. mapByCentre reads the elements as float, so the type must stay CV_32F.
cv::Mat rotationMatrix(float c, float n, float cx, float cy, bool positive) {
    cv::Mat m(2, 3, CV_32F);
    if (positive) {
        m.at<float>(0, 0) = c, m.at<float>(0, 1) = n, m.at<float>(0, 2) = (1 - c) * cx - n * cy;
        m.at<float>(1, 0) = -n, m.at<float>(1, 1) = c, m.at<float>(1, 2) = n * cx + (1 - c) * cy;
    } else {
        m.at<float>(0, 0) = c, m.at<float>(0, 1) = -n, m.at<float>(0, 2) = (1 - c) * cx + n * cy;
        m.at<float>(1, 0) = n, m.at<float>(1, 1) = c, m.at<float>(1, 2) = (1 - c) * cy - n * cx;
    }
    return m;
}

// Maps a rectangle by its centre; width and height stay.
cv::Rect mapByCentre(const cv::Rect& r, const cv::Mat& m) {
    const float cx = r.x + r.width / 2.0f, cy = r.y + r.height / 2.0f;
    const float x = m.at<float>(0, 0) * cx + m.at<float>(0, 1) * cy + m.at<float>(0, 2);
    const float y = m.at<float>(1, 0) * cx + m.at<float>(1, 1) * cy + m.at<float>(1, 2);
    return {static_cast<int>(std::lrint(x - r.width / 2.0f)), static_cast<int>(std::lrint(y - r.height / 2.0f)), r.width,
            r.height};
}

// Compares the bounding box of both rectangles with 0.75 of their summed areas. Two 100 x 100
// squares shifted by 40 give 14000 < 15000 and count as overlapping; shifted by 50 they give 15000
// and do not.
bool overlapsFace(const std::vector<cv::Rect>& faces, const cv::Rect& r) {
    for (const cv::Rect& f : faces) {
        const cv::Rect box = f | r;
        if (static_cast<double>(box.area()) < 0.75 * (f.area() + r.area())) return true;
    }
    return false;
}

// Searches a copy turned by rotate and maps the hits upright with back, which must be the inverse
// of rotate. A true result means d.faces has gained the upright face; its features are already in
// the lists.
bool rotatedPass(Detector& d, const cv::Mat& rotate, const cv::Mat& back) {
    cv::Mat turned;
    cv::warpAffine(d.reduced, turned, rotate, d.reduced.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    // Features are searched on the turned copy, before any mapping, because the face rectangles in
    // found are in its coordinates.
    std::vector<cv::Rect> found = detectFaces(d, turned);
    findFeatures(d, turned, found);
    // Features found on the turned copy are reported upright.
    for (auto* results : {&d.leftEyeResults, &d.rightEyeResults, &d.mouthResults})
        for (cv::Rect& r : *results) r = mapByCentre(r, back);
    for (const cv::Rect& candidate : found) {
        const cv::Rect upright = mapByCentre(candidate, back);
        if (overlapsFace(d.faces, upright)) continue;
        d.faces.push_back(upright);
        if (!d.faces.empty()) return true;
    }
    return false;
}

int checkLoaded(const Detector& d) {
    // A null face cascade gives 5 both before loading and after the detector's work was released.
    // Code 8 covers a load that got the face cascade but failed on another one.
    if (!d.face) return 5;
    if (!d.storages) return 8;
    return 0;
}

_tagCOEFFECTRect eyeRule(const cv::Rect& r, double s) { return BeautyEngineEyeRule({r.x, r.y, r.width, r.height}, s); }

// Widens the mouth by about 10 percent on each side. The right and bottom margins are taken from
// the already widened box: x = 100, width 50 and s = 2 give edges 200 and 300, L = 190, then R =
// 300 + 0.1 * 110 = 311, so the width is 121.
_tagCOEFFECTRect mouthRule(const cv::Rect& r, double s, int W, int H) {
    const int left = static_cast<int>(r.x * s), right = static_cast<int>((r.x + r.width) * s);
    const int top = static_cast<int>(r.y * s), bottom = static_cast<int>((r.y + r.height) * s);
    const double l = left - 0.1 * (right - left);
    const int L = l > 0 ? static_cast<int>(l) : 0;
    const double t = top - 0.1 * (bottom - top);
    const int T = t > 0 ? static_cast<int>(t) : 0;
    const double R = std::min<double>(W, right + 0.1 * (right - L));
    const double B = std::min<double>(H, bottom + 0.1 * (bottom - T));
    return {L, T, static_cast<int>(R) - L, static_cast<int>(B) - T};
}

// The limit is applied before the cast, so a huge value cannot overflow the int. The result may
// equal bound, one past the last pixel.
int clampCoordinate(double v, int bound) {
    if (!(v >= 0)) return 0;  // below 0 or not a number
    return static_cast<int>(std::min<double>(v, bound));
}

// Copies the pixels row by row and drops any row padding. The copy is needed because
// BeautyEngineDetect passes a local buffer that is gone when it returns, while later calls still
// read d.colour.
void createColourImage(Detector& d, const std::uint8_t* source, int width, int height, int bytesPerRow) {
    d.colour = cv::Mat(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        std::copy_n(source + std::size_t(y) * bytesPerRow, std::size_t(width) * 3, d.colour->ptr<std::uint8_t>(y));
}

}  // namespace

// Scales an eye hit to the photo and cuts off its upper 40 percent; the bottom edge stays. {50,
// 40, 40, 40} with s = 2 spans 80 to 160 in height, so the top moves to 112 and the result is
// {100, 112, 80, 48}.
_tagCOEFFECTRect BeautyEngineEyeRule(const _tagCOEFFECTRect& r, double s) {
    const int left = static_cast<int>(r.x * s), right = static_cast<int>((r.x + r.width) * s);
    const int top = static_cast<int>(r.y * s), bottom = static_cast<int>((r.y + r.height) * s);
    const int newTop = static_cast<int>(std::min<double>(bottom, top + 0.4 * (bottom - top)));
    return {left, newTop, right - left, bottom - newTop};
}

// Photo pixels per reduced pixel, which brings the longer side to 400: 1600 gives 4. Images of 400
// or less keep 1 and are not enlarged. Searching and mapping back must use the same value.
double BeautyEngineReductionScale(int width, int height) {
    const int longer = std::max(width, height);
    return longer > 400 ? longer * 0.0025 : 1.0;
}

std::string BeautyEngineCascadePath(const std::string& directory, const char* name) {
    // A closing slash or backslash is tested first, and the name is then simply appended.
    // Otherwise a directory that starts with a space is ignored and the bare name is used; the
    // rest are joined as paths.
    if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) return directory + name;
    if (!directory.empty() && directory.front() == ' ') return name;
    return (std::filesystem::path(directory) / name).string();
}

int BeautyEngineLoadDetector(const char* directory) {
    // The old detector and geometry go first, so after a failed load the earlier ones are not
    // available either.
    BeautyEngineReleaseDetector();
    Detector& d = detector();
    const std::string dir = directory ? directory : "";
    d.face = loadCascade(cascadePath(dir, "snapora_face_v1"));
    d.leftEye = loadCascade(cascadePath(dir, "snapora_lefteye_v1"));
    d.rightEye = loadCascade(cascadePath(dir, "snapora_righteye_v1"));
    d.mouth = loadCascade(cascadePath(dir, "snapora_mouth_v1"));
    // The four loads have all been tried by now, and the order of these tests decides which code
    // is reported when several are missing. Cascades that did load stay in place, but storages
    // stays false and keeps the searches from running.
    if (!d.leftEye || !d.rightEye) return 3;
    if (!d.face) return 5;
    if (!d.mouth) return 6;
    d.storages = true;
    BeautyEngineMakeGeometry();
    return 0;
}

// Drops the cascades along with images and results but leaves the geometry alone. A later search
// answers 5 until BeautyEngineLoadDetector runs again.
void BeautyEngineReleaseDetectorWork() {
    Detector& d = detector();
    d.faces.clear();
    d.leftEyeResults.clear();
    d.rightEyeResults.clear();
    d.mouthResults.clear();
    d.face.reset();
    d.leftEye.reset();
    d.rightEye.reset();
    d.mouth.reset();
    d.colour.reset();
    d.grey.release();
    d.reduced.release();
    d.storages = false;
}

void BeautyEngineReleaseDetector() {
    BeautyEngineReleaseDetectorWork();
    BeautyEngineDropGeometry();
}

int BeautyEngineDetect(const std::uint8_t* pixels, int width, int height, int bytesPerRow, int format) {
    if (!pixels || bytesPerRow < width * 3 || width <= 0 || height <= 0) return 1;
    std::vector<std::uint8_t> packed(std::size_t(bytesPerRow) * height);
    // Both sides use the source's row length, so each packed row holds 3 x width bytes followed by
    // unused space.
    BeautyEnginePackPixels(packed.data(), pixels, width, height, bytesPerRow, bytesPerRow, format);
    BeautyEngineState& state = BeautyEngineGlobalState();
    if (!state.hasGeometry) return 18;
    // Slots not reached below stay zero. Code 15 leaves only the face filled, 16 adds the eye on
    // the image's right, and 14 has both eyes but no mouth or chin.
    state.geometry = {};
    _tagCOEFFECTRect* g = state.geometry.rects;
    // A local copy, because the search overwrites the capacity it is given with the number of
    // bytes written.
    std::int32_t capacity = state.capacity;
    const int found = BeautyEngineFindFace(nullptr, packed.data(), width, height, 0, bytesPerRow, 0, 0, 0, 0, 0, 0,
                                           &capacity, g, nullptr, nullptr);
    if (found != 0) {
        // Without a face the whole image stands in as the face rectangle, and the code still tells
        // the caller that the search failed.
        g[0] = {0, 0, width, height};
        return found;
    }
    Detector& d = detector();
    const double s = reductionScale(width, height);
    if (d.leftEyeResults.empty()) return 15;
    g[BeautyEngineSlotRightEye] = eyeRule(d.leftEyeResults.front(), s);
    if (d.rightEyeResults.empty()) return 16;
    g[BeautyEngineSlotLeftEye] = eyeRule(d.rightEyeResults.front(), s);
    if (d.mouthResults.empty()) return 14;
    g[BeautyEngineSlotMouth] = mouthRule(d.mouthResults.front(), s, width, height);

    BeautyEngineDeriveChin(g, width, height);
    return 0;
}

// Needs the face, both eyes and the mouth filled in beforehand. It writes the chin and, for tilted
// eyes, also moves the mouth.
void BeautyEngineDeriveChin(_tagCOEFFECTRect* g, int width, int height) {
    const _tagCOEFFECTRect e1 = g[BeautyEngineSlotRightEye], e2 = g[BeautyEngineSlotLeftEye];
    _tagCOEFFECTRect& mouth = g[BeautyEngineSlotMouth];
    _tagCOEFFECTRect& chin = g[BeautyEngineSlotChin];
    // Centres a chin as wide as the mouth between the inner edges of the eyes. With e1.x = 300, e2
    // from 180 to 240 and a mouth width of 100, x = (300 + 240 - 100) / 2 = 220.
    chin.x = clampCoordinate(((e1.x + e2.x + e2.width) - mouth.width) * 0.5, width);
    chin.y = clampCoordinate(mouth.y + 0.9 * mouth.height, height);
    // Eyes tilted by more than 5 degrees: mouth and chin placed from the eyes' midpoint.
    const double a = std::atan2(double(e1.y - e2.y), double(e1.x - e2.x)) * 180 / kPi;
    if (a < -5 || a > 5) {
        const double faceHeight = g[0].height;
        // The midpoint is taken between the top-left corners of the eyes, not their centres.
        const int ex = static_cast<int>((e1.x + e2.x) * 0.5), ey = static_cast<int>((e1.y + e2.y) * 0.5);
        // y grows downward, so adding about 90 degrees to the eye line points down the face; the
        // extra 10 and 5 degrees shift the corner left. With a = 10 and a face height of 400, the
        // mouth lands about 41 left of and 113 below the midpoint, the chin about 52 left and 193
        // below.
        const double m = (a + 100) * kPi / 180, c = (a + 95) * kPi / 180;
        mouth.x = clampCoordinate(ex + 0.3 * faceHeight * std::cos(m), width);
        mouth.y = clampCoordinate(ey + 0.3 * faceHeight * std::sin(m), height);
        chin.x = clampCoordinate(ex + 0.5 * faceHeight * std::cos(c), width);
        chin.y = clampCoordinate(ey + 0.5 * faceHeight * std::sin(c), height);
    }
    chin.width = mouth.width;
    chin.height = static_cast<int>(mouth.height * 0.5);
}

// With a source it stores a new colour copy; with a null source it searches the stored one again.
// Capacity counts bytes, 16 for one rectangle, and with less room the search still runs and
// returns 0 but writes no rectangle.
int BeautyEngineFindFace(std::uint8_t*, const std::uint8_t* source, int width, int height, int, int sourceBytesPerRow,
                         int, int, int, int, int, int, std::int32_t* capacity, _tagCOEFFECTRect* output,
                         std::int32_t*, _Touch*) {
    Detector& d = detector();
    if (const int code = checkLoaded(d)) return code;
    if (!source && !d.colour) return 9;
    if (source) {
        if (width <= 0 || height <= 0 || sourceBytesPerRow < width * 3) return 11;
        createColourImage(d, source, width, height, sourceBytesPerRow);
    }
    const double s = reductionScale(d.colour->cols, d.colour->rows);
    prepareDetectImages(d, s);
    d.faces = detectFaces(d, d.reduced);
    findFeatures(d, d.reduced, d.faces);
    if (d.faces.empty()) {
        const cv::Mat& r = d.reduced;
        const float cx = r.cols * 0.5f, cy = r.rows * 0.5f;
        // Cosine and sine of 30 degrees, turning about the centre of the reduced image. Each
        // matrix serves as the way back for the other.
        const cv::Mat plus = rotationMatrix(0.8660254f, 0.5f, cx, cy, true);
        const cv::Mat minus = rotationMatrix(0.8660254f, 0.5f, cx, cy, false);
        // The second turn is tried only when the first finds nothing. After a failure of both, the
        // colour copy stays but the result lists are empty.
        if (!rotatedPass(d, plus, minus) && !rotatedPass(d, minus, plus)) return 12;
    }
    if (capacity && *capacity >= 16 && output) {
        *capacity = 16;
        expandFaceRect(d.faces.front(), d.colour->cols, d.colour->rows, s, output);
    }
    return 0;
}

// Reports the first missing part of the detector, in the same order as loading does. Given a
// source it also runs a face search on it; the destination must then be non-null, though nothing
// is written to it.
int BeautyEngineCheckDetector(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int dbpr,
                              int sbpr, int, int, int, int, int, int, std::int32_t*, _tagCOEFFECTRect*, std::int32_t*,
                              _Touch*) {
    Detector& d = detector();
    if (!d.leftEye || !d.rightEye) return 3;
    if (!d.face) return 5;
    if (!d.mouth) return 6;
    if (!d.storages) return 8;
    if (source) {
        if (!destination) return 10;
        std::int32_t scratchCapacity = 16;
        _tagCOEFFECTRect scratch{};
        if (const int code = BeautyEngineFindFace(nullptr, source, width, height, dbpr, sbpr, 0, 0, 0, 0, 0, 0,
                                                  &scratchCapacity, &scratch, nullptr, nullptr))
            return code;
    }
    if (!d.colour) return 9;
    return 0;
}

namespace {

// The shared start of the eye and mouth entries: a face search on a given source.
int searchGivenSource(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int dbpr, int sbpr) {
    // No source means the results of the last search are used as they are, and the callers then
    // check for a colour copy themselves.
    if (!source) return 0;
    if (!destination) return 10;
    std::int32_t scratchCapacity = 16;
    _tagCOEFFECTRect scratch{};
    return BeautyEngineFindFace(nullptr, source, width, height, dbpr, sbpr, 0, 0, 0, 0, 0, 0, &scratchCapacity, &scratch,
                                nullptr, nullptr);
}

// Writes rows packed at 3 x width, so the destination needs room for 3 x width x height bytes of
// the stored image.
void copyColourOut(const Detector& d, std::uint8_t* destination) {
    if (!destination || !d.colour) return;
    for (int y = 0; y < d.colour->rows; ++y)
        std::copy_n(d.colour->ptr<std::uint8_t>(y), std::size_t(d.colour->cols) * 3,
                    destination + std::size_t(y) * d.colour->cols * 3);
}

}  // namespace

int BeautyEngineFindEyes(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int dbpr,
                         int sbpr, int, int, int, int, int, int, std::int32_t* capacity, _tagCOEFFECTRect* output,
                         std::int32_t*, _Touch*) {
    Detector& d = detector();
    if (!d.leftEye || !d.rightEye) return 3;
    if (!d.face) return 5;
    if (!d.storages) return 8;
    if (const int code = searchGivenSource(destination, source, width, height, dbpr, sbpr)) return code;
    if (!d.colour) return 9;
    const double s = reductionScale(d.colour->cols, d.colour->rows);
    // The room the caller gave, before this entry reports what it wrote.
    const std::int32_t room = capacity ? *capacity : 0;
    if (d.leftEyeResults.empty()) return 15;
    // With room for 32 bytes both eyes are written and the capacity ends at 32; with 16 to 31 only
    // the first is, and the call still returns 0. If the second eye is missing, the first has
    // already been written when 16 is returned.
    if (room >= 16 && output) {
        *capacity = 16;
        output[0] = eyeRule(d.leftEyeResults.front(), s);
    }
    if (d.rightEyeResults.empty()) return 16;
    if (room >= 32 && output) {
        *capacity = 32;
        output[1] = eyeRule(d.rightEyeResults.front(), s);
    }
    copyColourOut(d, destination);
    return 0;
}

// Works like BeautyEngineFindEyes but needs only the face and mouth cascades and writes a single
// rectangle. The stored picture is copied out only after a mouth was found.
int BeautyEngineFindMouth(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int dbpr,
                          int sbpr, int, int, int, int, int, int, std::int32_t* capacity, _tagCOEFFECTRect* output,
                          std::int32_t*, _Touch*) {
    Detector& d = detector();
    if (!d.face) return 5;
    if (!d.mouth) return 6;
    if (!d.storages) return 8;
    if (const int code = searchGivenSource(destination, source, width, height, dbpr, sbpr)) return code;
    if (!d.colour) return 9;
    if (d.mouthResults.empty()) return 14;
    if (capacity && *capacity >= 16 && output) {
        *capacity = 16;
        output[0] = mouthRule(d.mouthResults.front(), reductionScale(d.colour->cols, d.colour->rows), d.colour->cols,
                              d.colour->rows);
    }
    copyColourOut(d, destination);
    return 0;
}
