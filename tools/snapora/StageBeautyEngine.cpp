// Tour stage "beauty-engine": the portrait through the beauty bridge as the beauty screens call
// it. Detection boxed on a copy; the first retouch (whitening chosen by the dominant colour's
// luma, smoothing 40); the face shapes on top (cheek and chin 80, eyes 70, head 40); touches on
// that base (a slim stroke, taken back again, two blemish dabs, a dark-circle stroke under each
// eye) committed as base image 1 and read back; tone 0.05 with saturation and contrast 1.1; and
// the coffee photo, which has no face. Figures: the detection code and rectangles, the chosen
// whitening, the mean change inside and outside the face per step, the first and the cached
// apply time, whether coffee.png had a face.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "beauty/engine/BeautyEngine.h"
#include "editkit/SPXOperationModel.h"
#include "foundation/SPXUtility+TempImage.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::graphics::Image;
using ImagePtr = std::shared_ptr<Image>;

namespace {

// Pixel data as the comparisons below index it: rows packed with no padding, four bytes per pixel,
// blue first, then green, red and alpha. Pixel (x, y) therefore starts at byte (y * width + x) *
// 4. The default value is an empty 0 by 0 picture.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// A null image gives the empty picture instead of failing, so callers can compare the result
// without a check of their own. Image size is in points, so it is multiplied by the scale to get
// the pixel counts that match the bitmap's rows.
Pixels pixelsOf(const ImagePtr& image) {
    Pixels p;
    if (!image) return p;
    p.bytes = SPXFilterHelper::bitmapFromImage_alphaPremultiply(image, false);
    p.width = static_cast<int>(image->size().width * image->scale());
    p.height = static_cast<int>(image->size().height * image->scale());
    return p;
}

// Builds the image at scale 1, where points equal pixels. The alpha flag is false here as it is in
// pixelsOf, so bytes that go out and come back are treated the same way both times.
ImagePtr imageOf(Pixels p) {
    return SPXFilterHelper::imageWithBits_size_scale_alphaPremultiply(
        p.bytes, {static_cast<float>(p.width), static_cast<float>(p.height)}, 1, false);
}

// Draws a two-pixel outline that thickens inwards. With x = 10 and width = 20 the upright edges
// fill columns 10 and 11 on the left, 30 and 29 on the right. The colour arguments come in byte
// order: blue, green, red.
void drawBox(Pixels& p, const _tagCOEFFECTRect& r, std::uint8_t b, std::uint8_t g, std::uint8_t red) {
    auto put = [&](int x, int y) {
        // Rectangles may reach past the picture, since the far edges are drawn at x + width and y
        // + height; points outside are dropped here rather than written beyond the buffer.
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
        std::uint8_t* q = &p.bytes[(std::size_t(y) * p.width + x) * 4];
        q[0] = b, q[1] = g, q[2] = red, q[3] = 255;
    };
    for (int t = 0; t < 2; ++t) {
        for (int x = r.x; x <= r.x + r.width; ++x) put(x, r.y + t), put(x, r.y + r.height - t);
        for (int y = r.y; y <= r.y + r.height; ++y) put(r.x + t, y), put(r.x + r.width - t, y);
    }
}

// Mean absolute change of the colour bytes inside and outside the face rectangle.
std::pair<double, double> meanChange(const Pixels& a, const Pixels& b, const _tagCOEFFECTRect& face) {
    double in = 0, out = 0;
    long nIn = 0, nOut = 0;
    // Pictures with different byte counts cannot be compared pixel by pixel. A real mean is never
    // negative, so -1 marks this case in the figures.
    if (a.bytes.size() != b.bytes.size()) return {-1, -1};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = (std::size_t(y) * a.width + x) * 4;
            // The bytes are promoted to int before the subtraction, so a darker second pixel gives
            // a negative number and not a wrapped one. Alpha is left out; channel differences of
            // 3, 6 and 0 count as 9 / 3 = 3 for the pixel.
            const double d = std::abs(a.bytes[i] - b.bytes[i]) + std::abs(a.bytes[i + 1] - b.bytes[i + 1]) +
                             std::abs(a.bytes[i + 2] - b.bytes[i + 2]);
            // The right and bottom edges are excluded, so a rectangle of width 20 covers exactly
            // 20 columns and an all-zero rectangle puts every pixel outside.
            const bool inside = x >= face.x && x < face.x + face.width && y >= face.y && y < face.y + face.height;
            (inside ? in : out) += d / 3;
            (inside ? nIn : nOut) += 1;
        }
    // A region without pixels reports 0 instead of dividing by zero.
    return {nIn ? in / nIn : 0, nOut ? out / nOut : 0};
}

Dictionary rectFigure(const _tagCOEFFECTRect& r) {
    return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

std::shared_ptr<TouchParams> touch(int x, int y, int radius, int power, int index) {
    auto t = std::make_shared<TouchParams>();
    t->setX(x), t->setY(y), t->setRadius(radius), t->setPower(power), t->setIndex(index);
    return t;
}

// One render through the bridge's queue, waited for on the main loop.
ImagePtr renderAndWait(SPXImageBeautyHelper& helper, const std::shared_ptr<SPXOperationModel>& model, bool touchCached,
                       double* milliseconds = nullptr) {
    ImagePtr result;
    // Kept apart from the result so that a render which delivers a null image still ends the wait;
    // callers then see the null.
    bool done = false;
    const auto started = std::chrono::steady_clock::now();
    // The callback writes to this function's locals by reference, so the function must not return
    // before the callback has run.
    helper.applyFilterForOpertion_touchCached_completionBlock(model, touchCached, [&](ImagePtr image, int) {
        result = image;
        done = true;
    });
    waitFor([&] { return done; });
    // The time spans the whole round trip, including queueing and the wait on the main loop, not
    // just the filter work.
    if (milliseconds)
        *milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace

// One helper and one model are carried through the whole stage, and each step adds to what the
// earlier ones set, so the order of the steps matters. A failed step returns false at once, with
// the figures gathered so far left in the report.
bool stageBeautyEngine(const fs::path& outDir, StageReport& report) {
    const ImagePtr portrait = Image::imageWithContentsOfFile(tourResourcePath("portrait-astronaut.png"));
    const ImagePtr coffee = Image::imageWithContentsOfFile(tourResourcePath("coffee.png"));
    if (!portrait || !coffee) {
        report.message = "tour/portrait-astronaut.png or tour/coffee.png could not be loaded";
        return false;
    }
    auto helper = std::make_shared<SPXImageBeautyHelper>(platform::graphics::Size{320, 408});
    // The four cascades the engine loads, as extension-less files of the resources' harr_files.
    {
        const fs::path directory = helper->cascadeDirectory();
        platform::foundation::Array present;
        std::string missing;
        for (const char* name : {"snapora_face_v1", "snapora_lefteye_v1", "snapora_righteye_v1", "snapora_mouth_v1"}) {
            // The error_code overloads keep an absent folder or file from throwing; it ends up in
            // the list of missing names instead. An empty file counts as missing too.
            std::error_code error;
            if (fs::is_regular_file(directory / name, error) && fs::file_size(directory / name, error) > 0)
                present.push_back(std::string(name));
            else
                missing += std::string(missing.empty() ? "" : ", ") + name;
        }
        // Stored before the check below, so a failed run still shows which cascades were found and
        // where they were looked for.
        report.figures["cascades"] = present;
        report.figures["cascadeDirectory"] = directory.string();
        if (!missing.empty()) {
            report.message = "the cascades folder " + directory.string() + " lacks " + missing;
            return false;
        }
    }
    // The untouched portrait is the baseline for every later step, so the reported changes are
    // cumulative and not relative to the step before.
    const Pixels original = pixelsOf(portrait);
    if (helper->setImage(portrait) != 0) {
        report.message = "the bridge refused the portrait";
        return false;
    }
    helper->setFitImageSize({320, 320});

    // Detection, boxed on a copy.
    const bool found = helper->faceRecognize();
    report.figures["detectCode"] = helper->lastRecognitionCode();
    _tagCOEFFECTRect face{}, rightEye{}, leftEye{}, chin{}, mouth{};
    // All five arguments have the same type, so the compiler would accept them in the wrong order:
    // face, right eye, left eye, chin, mouth.
    BeautyEngineFacePosition(&face, &rightEye, &leftEye, &chin, &mouth);
    report.figures["rectangles"] = Dictionary{{"face", rectFigure(face)},   {"rightEye", rectFigure(rightEye)},
                                              {"leftEye", rectFigure(leftEye)}, {"chin", rectFigure(chin)},
                                              {"mouth", rectFigure(mouth)}};
    Pixels boxed = original;
    // In blue, green, red order the boxes come out as face green, right eye blue, left eye
    // magenta, mouth red and chin yellow. Later boxes cover earlier ones where they cross.
    drawBox(boxed, face, 0, 255, 0);
    drawBox(boxed, rightEye, 255, 0, 0);
    drawBox(boxed, leftEye, 255, 0, 255);
    drawBox(boxed, mouth, 0, 0, 255);
    drawBox(boxed, chin, 0, 255, 255);
    if (!writeScreenshot(imageOf(boxed), outDir, "beauty-engine-detect.png", report)) return false;
    // Checked only after the screenshot is written, so a failed detection still leaves a picture
    // with whatever rectangles were reported.
    if (!found) {
        report.message = "no face found in the portrait (code " + std::to_string(helper->lastRecognitionCode()) + ")";
        return false;
    }

    Dictionary inFace, outside;
    // The face rectangle found in the portrait is applied to each render, so a render must keep
    // the portrait's pixel size; another byte count records -1 for both regions.
    auto step = [&](const std::string& name, const ImagePtr& image) {
        const auto [in, out] = meanChange(original, pixelsOf(image), face);
        inFace[name] = in;
        outside[name] = out;
    };

    // The first retouch: whitening by the dominant colour's luma, smoothing 40.
    const double luma = UIColorSPXAdditions::brightness(UIImageSPXAdditions::mostColor(portrait));
    // The darker the dominant colour, the stronger the whitening: a luma of 0.7 gives 10, 0.5
    // gives 20 and 0.29 gives 30.
    const int whitening = luma >= 0.7 ? 10 : (luma >= 0.3 ? 20 : 30);
    report.figures["autoWhitening"] = whitening;
    auto model = std::make_shared<SPXOperationModel>();
    model->setLeftLevel_rightLevel_forOperationType(0, whitening, SPXBeautyOperationTypeWhitening);
    model->setLeftLevel_rightLevel_forOperationType(0, 40, SPXBeautyOperationTypeSmoothing);
    double firstMs = 0, cachedMs = 0;
    const ImagePtr skin = renderAndWait(*helper, model, false, &firstMs);
    // Repeats the call with the model unchanged, so the two times can be compared. This second
    // image is only checked for null.
    const ImagePtr again = renderAndWait(*helper, model, false, &cachedMs);
    report.figures["applyMsFirst"] = firstMs;
    report.figures["applyMsCached"] = cachedMs;
    if (!skin || !again || !writeScreenshot(skin, outDir, "beauty-engine-skin.png", report)) return false;
    step("skin", skin);

    // Face shapes on top.
    model->setLeftLevel_rightLevel_forOperationType(80, 80, SPXBeautyOperationTypeFace);
    model->setLeftLevel_rightLevel_forOperationType(80, 80, SPXBeautyOperationTypeChin);
    model->setLeftLevel_rightLevel_forOperationType(70, 70, SPXBeautyOperationTypeEyes);
    model->setLeftLevel_rightLevel_forOperationType(40, 40, SPXBeautyOperationTypeHead);
    const ImagePtr shaped = renderAndWait(*helper, model, false);
    if (!shaped || !writeScreenshot(shaped, outDir, "beauty-engine-shape.png", report)) return false;
    step("shape", shaped);

    // Touches on that base: a slim stroke and its step back, two blemish dabs, a dark-circle
    // stroke under each eye.
    const int cheekY = face.y + face.height * 2 / 3;
    auto slim = std::make_shared<SPXOperationModel::TouchList>(SPXOperationModel::TouchList{
        touch(face.x + face.width / 8, cheekY, face.width / 6, 60, 0),
        touch(face.x + face.width / 8 + 12, cheekY, face.width / 6, 60, 0)});
    model->touchSlim_withType(slim, 1);
    if (!renderAndWait(*helper, model, true)) return false;
    model->touchSlim_withType(nullptr, 0);
    const ImagePtr back = renderAndWait(*helper, model, false);
    // Compares every byte with the render made before the stroke. A null render yields empty bytes
    // and so false. The result is only reported and does not fail the stage.
    report.figures["slimTakenBackExactly"] = pixelsOf(back).bytes == pixelsOf(shaped).bytes;
    model->touchSlim_withType(std::make_shared<SPXOperationModel::TouchList>(SPXOperationModel::TouchList{
                                  touch(face.x + face.width / 4, cheekY, 10, 80, 0),
                                  touch(face.x + face.width * 3 / 4, cheekY, 10, 80, 1)}),
                              5);
    if (!renderAndWait(*helper, model, true)) return false;
    auto circles = std::make_shared<SPXOperationModel::TouchList>();
    for (const auto* eye : {&leftEye, &rightEye}) {
        // The pointer comparison tells the eyes apart, so each stroke carries its own index, 0 for
        // the left eye and 1 for the right, although both go into one list.
        const int index = eye == &leftEye ? 0 : 1;
        // Five points at quarter steps, half an eye height below the eye's box. An eye at x = 100
        // with width 40 gets 100, 110, 120, 130 and 140. The radius is at least 4, so a very small
        // eye still gets a usable stroke.
        for (int k = 0; k <= 4; ++k)
            circles->push_back(touch(eye->x + eye->width * k / 4, eye->y + eye->height + eye->height / 2,
                                     std::max(4, eye->height / 2), 80, index));
    }
    model->touchSlim_withType(circles, 2);
    const ImagePtr touched = renderAndWait(*helper, model, true);
    if (!touched || !writeScreenshot(touched, outDir, "beauty-engine-touch.png", report)) return false;
    step("touch", touched);

    // Committed as base image 1, read back.
    ImagePtr saved;
    helper->saveBeautyAppliedImage_completionBlock(1, [&](ImagePtr image) { saved = image; });
    // The save reports through its callback, so the stored image is read back only after that has
    // delivered.
    waitFor([&] { return saved != nullptr; });
    const ImagePtr base1 = SPXUtility::getBeautyTempImageWithIndex(1);
    report.figures["base1ReadBack"] = base1 != nullptr;
    if (!base1 || !writeImageJpeg(*base1, outDir, "beauty-engine-base1.jpg", report)) {
        // Fills in a reason only if the JPEG writer has not already left a more exact one.
        if (report.message.empty()) report.message = "base image 1 was not written or could not be read back";
        return false;
    }

    // Tone, saturation and contrast on the last render.
    ImagePtr toned;
    bool toneDone = false;
    helper->applyToneFilter_saturation_contrast_completionBlock(0.05f, 1.1f, 1.1f, [&](ImagePtr image) {
        toned = image;
        toneDone = true;
    });
    waitFor([&] { return toneDone; });
    if (!toned || !writeScreenshot(toned, outDir, "beauty-engine-tone.png", report)) return false;
    step("tone", toned);
    report.figures["meanChangeInFace"] = inFace;
    report.figures["meanChangeOutside"] = outside;

    // A photo without a face.
    helper->setImage(coffee);
    const bool coffeeFound = helper->faceRecognize();
    report.figures["coffeeDetected"] = coffeeFound;
    report.figures["coffeeCode"] = helper->lastRecognitionCode();
    (void)helper->waitUntilAllOperationsAreFinished();
    // Comes after base image 1 has been read back, and before the verdict so that it runs whether
    // or not a face was found in the coffee photo.
    SPXUtility::moveTempBeautyImageToTrash();
    // Here a detected face is the failure; the code and the outcome are already in the figures by
    // then.
    if (coffeeFound) {
        report.message = "a face was found in coffee.png";
        return false;
    }
    return true;
}

}  // namespace snapora::tour
