// The pipeline's own filter classes, by name, with the operations configurations may call.
#include "gpu/filters/RastelFilterCatalogue.h"

#include <algorithm>

#include "gpu/RastelAlphaBlendFilter.h"
#include "gpu/RastelBilateralFilter.h"
#include "gpu/RastelBuffer.h"
#include "gpu/RastelContrastFilter.h"
#include "gpu/RastelExposureFilter.h"
#include "gpu/RastelFilter.h"
#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelRGBFilter.h"
#include "gpu/RastelSaturationFilter.h"
#include "gpu/RastelSharpenFilter.h"
#include "gpu/RastelToonFilter.h"
#include "gpu/RastelVignetteFilter.h"
#include "gpu/filters/RastelAdaptiveThresholdFilter.h"
#include "gpu/filters/RastelAddBlendFilter.h"
#include "gpu/filters/RastelAverageColor.h"
#include "gpu/filters/RastelAverageLuminanceThresholdFilter.h"
#include "gpu/filters/RastelBoxBlurFilter.h"
#include "gpu/filters/RastelBrightnessFilter.h"
#include "gpu/filters/RastelBulgeDistortionFilter.h"
#include "gpu/filters/RastelCGAColorspaceFilter.h"
#include "gpu/filters/RastelCannyEdgeDetectionFilter.h"
#include "gpu/filters/RastelChromaKeyBlendFilter.h"
#include "gpu/filters/RastelChromaKeyFilter.h"
#include "gpu/filters/RastelClosingFilter.h"
#include "gpu/filters/RastelColorBlendFilter.h"
#include "gpu/filters/RastelColorBurnBlendFilter.h"
#include "gpu/filters/RastelColorDodgeBlendFilter.h"
#include "gpu/filters/RastelColorInvertFilter.h"
#include "gpu/filters/RastelColorPackingFilter.h"
#include "gpu/filters/RastelCrosshairGenerator.h"
#include "gpu/filters/RastelCrosshatchFilter.h"
#include "gpu/filters/RastelDarkenBlendFilter.h"
#include "gpu/filters/RastelDifferenceBlendFilter.h"
#include "gpu/filters/RastelDilationFilter.h"
#include "gpu/filters/RastelDirectionalNonMaximumSuppressionFilter.h"
#include "gpu/filters/RastelDirectionalSobelEdgeDetectionFilter.h"
#include "gpu/filters/RastelDissolveBlendFilter.h"
#include "gpu/filters/RastelDivideBlendFilter.h"
#include "gpu/filters/RastelDovrelleFilter.h"
#include "gpu/filters/RastelEmbossFilter.h"
#include "gpu/filters/RastelErosionFilter.h"
#include "gpu/filters/RastelExclusionBlendFilter.h"
#include "gpu/filters/RastelFASTCornerDetectionFilter.h"
#include "gpu/filters/RastelFalseColorFilter.h"
#include "gpu/filters/RastelGammaFilter.h"
#include "gpu/filters/RastelGaussianBlurPositionFilter.h"
#include "gpu/filters/RastelGlassSphereFilter.h"
#include "gpu/filters/RastelGrayscaleFilter.h"
#include "gpu/filters/RastelHalftoneFilter.h"
#include "gpu/filters/RastelHardLightBlendFilter.h"
#include "gpu/filters/RastelHarrisCornerDetectionFilter.h"
#include "gpu/filters/RastelHazeFilter.h"
#include "gpu/filters/RastelHighPassFilter.h"
#include "gpu/filters/RastelHighlightShadowFilter.h"
#include "gpu/filters/RastelHistogramFilter.h"
#include "gpu/filters/RastelHistogramGenerator.h"
#include "gpu/filters/RastelHoughTransformLineDetector.h"
#include "gpu/filters/RastelHueBlendFilter.h"
#include "gpu/filters/RastelHueFilter.h"
#include "gpu/filters/RastelJFAVoronoiFilter.h"
#include "gpu/filters/RastelKuwaharaFilter.h"
#include "gpu/filters/RastelKuwaharaRadius3Filter.h"
#include "gpu/filters/RastelLanczosResamplingFilter.h"
#include "gpu/filters/RastelLaplacianFilter.h"
#include "gpu/filters/RastelLightenBlendFilter.h"
#include "gpu/filters/RastelLineGenerator.h"
#include "gpu/filters/RastelLinearBurnBlendFilter.h"
#include "gpu/filters/RastelLocalBinaryPatternFilter.h"
#include "gpu/filters/RastelLowPassFilter.h"
#include "gpu/filters/RastelLuminanceThresholdFilter.h"
#include "gpu/filters/RastelLuminosity.h"
#include "gpu/filters/RastelLuminosityBlendFilter.h"
#include "gpu/filters/RastelMaskFilter.h"
#include "gpu/filters/RastelMedianFilter.h"
#include "gpu/filters/RastelMonochromeFilter.h"
#include "gpu/filters/RastelMosaicFilter.h"
#include "gpu/filters/RastelMotionBlurFilter.h"
#include "gpu/filters/RastelMotionDetector.h"
#include "gpu/filters/RastelMultiplyBlendFilter.h"
#include "gpu/filters/RastelNobleCornerDetectionFilter.h"
#include "gpu/filters/RastelNonMaximumSuppressionFilter.h"
#include "gpu/filters/RastelNormalBlendFilter.h"
#include "gpu/filters/RastelOpacityFilter.h"
#include "gpu/filters/RastelOpeningFilter.h"
#include "gpu/filters/RastelOverlayBlendFilter.h"
#include "gpu/filters/RastelParallelCoordinateLineTransformFilter.h"
#include "gpu/filters/RastelPerlinNoiseFilter.h"
#include "gpu/filters/RastelPinchDistortionFilter.h"
#include "gpu/filters/RastelPixellateFilter.h"
#include "gpu/filters/RastelPixellatePositionFilter.h"
#include "gpu/filters/RastelPoissonBlendFilter.h"
#include "gpu/filters/RastelPolarPixellateFilter.h"
#include "gpu/filters/RastelPolkaDotFilter.h"
#include "gpu/filters/RastelPosterizeFilter.h"
#include "gpu/filters/RastelPrewittEdgeDetectionFilter.h"
#include "gpu/filters/RastelQuelbinFilter.h"
#include "gpu/filters/RastelRGBClosingFilter.h"
#include "gpu/filters/RastelRGBDilationFilter.h"
#include "gpu/filters/RastelRGBErosionFilter.h"
#include "gpu/filters/RastelRGBOpeningFilter.h"
#include "gpu/filters/RastelSaturationBlendFilter.h"
#include "gpu/filters/RastelScreenBlendFilter.h"
#include "gpu/filters/RastelSepiaFilter.h"
#include "gpu/filters/RastelShiTomasiFeatureDetectionFilter.h"
#include "gpu/filters/RastelSingleComponentGaussianBlurFilter.h"
#include "gpu/filters/RastelSketchFilter.h"
#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"
#include "gpu/filters/RastelSoftEleganceFilter.h"
#include "gpu/filters/RastelSoftLightBlendFilter.h"
#include "gpu/filters/RastelSolidColorGenerator.h"
#include "gpu/filters/RastelSourceOverBlendFilter.h"
#include "gpu/filters/RastelSphereRefractionFilter.h"
#include "gpu/filters/RastelStretchDistortionFilter.h"
#include "gpu/filters/RastelSubtractBlendFilter.h"
#include "gpu/filters/RastelSwirlFilter.h"
#include "gpu/filters/RastelThresholdEdgeDetectionFilter.h"
#include "gpu/filters/RastelThresholdSketchFilter.h"
#include "gpu/filters/RastelThresholdedNonMaximumSuppressionFilter.h"
#include "gpu/filters/RastelTiltShiftFilter.h"
#include "gpu/filters/RastelTransformFilter.h"
#include "gpu/filters/RastelUnsharpMaskFilter.h"
#include "gpu/filters/RastelVoronoiConsumerFilter.h"
#include "gpu/filters/RastelWeakPixelInclusionFilter.h"
#include "gpu/filters/RastelWhiteBalanceFilter.h"
#include "gpu/filters/RastelXYDerivativeFilter.h"
#include "gpu/filters/RastelZoomBlurFilter.h"

namespace {

// Gives the make function for a class that RastelMake can build without arguments; constructor
// parameters then take their defaults, such as radius 1 for RastelDilationFilter. The lambda
// captures nothing, and each call builds a new filter, so two uses of one name in a configuration
// do not share settings.
template <class T>
std::function<std::shared_ptr<RastelOutput>()> maker() {
    // The cast to the common base shares ownership with the original pointer, so the filter is
    // still destroyed as a T. A class that does not derive from RastelOutput fails to compile
    // here.
    return [] { return std::static_pointer_cast<RastelOutput>(RastelMake<T>()); };
}

}  // namespace

// Runs from entryNamed() while the catalogue's mutex is held, so nothing here may call the
// catalogue's public methods. It stores functions and builds no filter. Each entry pairs a maker
// with a map from selector to operation, and each operation casts the RastelOutput it is given to
// the entry's class without a check. An operation must therefore be called on a filter of its own
// entry's class. The order of the lines does not matter, but a name assigned twice keeps the later
// entry.
void RastelFilterCatalogue::registerBuiltInFilters(std::map<std::string, RastelCatalogueEntry>& entries) {
    // Has a maker of its own because the filter is created through initWithHistogramType, and a
    // configuration always gets the RGB type. The factor arrives as a float and is raised to at
    // least 1 before the cast, since converting a negative float to unsigned is undefined. So 0
    // and -3 become 1, and 16.9 becomes 16. Keeping 1.0f as the first argument of std::max also
    // turns NaN into 1.
    entries["RastelHistogramFilter"] = {[] { return std::static_pointer_cast<RastelOutput>(RastelHistogramFilter::initWithHistogramType(RastelHistogramTypeRGB)); }, {{"setDownsamplingFactor:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHistogramFilter&>(filter).setDownsamplingFactor(static_cast<unsigned>(std::max(1.0f, argument.number))); }}}}};
    // An empty operation map means that a configuration can create the filter but has no selector
    // to call on it.
    entries["RastelFilter"] = {maker<RastelFilter>(), {}};
    // The usual form of a numeric operation: the kind tells the caller which argument to supply,
    // and the lambda reads argument.number without looking at argument.kind. An argument of
    // another kind with its number left at the default would arrive as exposure 0, so the kind has
    // to be compared before the call.
    entries["RastelExposureFilter"] = {maker<RastelExposureFilter>(), {{"setExposure:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelExposureFilter&>(filter).setExposure(argument.number); }}}}};
    // The number goes through unchanged, negative values included; any limit is up to the filter.
    entries["RastelContrastFilter"] = {maker<RastelContrastFilter>(), {{"setContrast:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelContrastFilter&>(filter).setContrast(argument.number); }}}}};
    // The colon is part of the key, so a search for "setSaturation" without it finds nothing.
    entries["RastelSaturationFilter"] = {maker<RastelSaturationFilter>(), {{"setSaturation:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSaturationFilter&>(filter).setSaturation(argument.number); }}}}};
    // When a line like this is copied for a new class, the maker, the name and the cast must all
    // change. A cast left at the old class still compiles, and calling it on the new filter is
    // undefined behaviour.
    entries["RastelSharpenFilter"] = {maker<RastelSharpenFilter>(), {{"setSharpness:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSharpenFilter&>(filter).setSharpness(argument.number); }}}}};
    // The two operations are independent: a configuration may call either, both or neither, and
    // what it leaves out keeps the filter's own default. Their order in this list means nothing,
    // since the map sorts by selector.
    entries["RastelGaussianBlurFilter"] = {maker<RastelGaussianBlurFilter>(), {{"setBlurRadiusInPixels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGaussianBlurFilter&>(filter).setBlurRadiusInPixels(argument.number); }}},
          {"setTexelSpacingMultiplier:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGaussianBlurFilter&>(filter).setTexelSpacingMultiplier(argument.number); }}}}};
    // The entry covers the numeric setting; connecting the pictures to blend is left to whoever
    // builds the chain.
    entries["RastelAlphaBlendFilter"] = {maker<RastelAlphaBlendFilter>(), {{"setMix:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelAlphaBlendFilter&>(filter).setMix(argument.number); }}}}};
    // One class may mix kinds: the centre reads argument.point and the other two read
    // argument.number. Start and end come in separate calls, and nothing here checks that start
    // lies before end.
    entries["RastelVignetteFilter"] = {maker<RastelVignetteFilter>(), {{"setVignetteCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelVignetteFilter&>(filter).setVignetteCenter(argument.point); }}},
          {"setVignetteStart:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelVignetteFilter&>(filter).setVignetteStart(argument.number); }}},
          {"setVignetteEnd:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelVignetteFilter&>(filter).setVignetteEnd(argument.number); }}}}};
    // The level count is handed over without the rounding or lower bound that
    // RastelPosterizeFilter's setColorLevels: applies further down.
    entries["RastelToonFilter"] = {maker<RastelToonFilter>(), {{"setThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelToonFilter&>(filter).setThreshold(argument.number); }}},
          {"setQuantizationLevels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelToonFilter&>(filter).setQuantizationLevels(argument.number); }}}}};
    // Each channel has its own selector, so a configuration that wants to dim blue alone calls
    // setBlue: and leaves the other two uncalled.
    entries["RastelRGBFilter"] = {maker<RastelRGBFilter>(), {{"setRed:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelRGBFilter&>(filter).setRed(argument.number); }}},
          {"setGreen:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelRGBFilter&>(filter).setGreen(argument.number); }}},
          {"setBlue:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelRGBFilter&>(filter).setBlue(argument.number); }}}}};
    // Nothing to tune from a configuration; the entry makes the class available by name.
    entries["RastelMaskFilter"] = {maker<RastelMaskFilter>(), {}};
    // The iteration count is whole and unsigned in the filter, so it is raised to at least 0 and
    // then loses its fraction: 3.9 gives 3, -2 and NaN give 0. The mix is passed on as it comes.
    entries["RastelPoissonBlendFilter"] = {maker<RastelPoissonBlendFilter>(), {{"setMix:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPoissonBlendFilter&>(filter).setMix(argument.number); }}},
          {"setNumIterations:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPoissonBlendFilter&>(filter).setNumIterations(static_cast<unsigned>(std::max(0.0f, argument.number))); }}}}};
    entries["RastelGrayscaleFilter"] = {maker<RastelGrayscaleFilter>(), {}};
    // The intensity is not limited to 0 to 1 here.
    entries["RastelSepiaFilter"] = {maker<RastelSepiaFilter>(), {{"setIntensity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSepiaFilter&>(filter).setIntensity(argument.number); }}}}};
    // There is no boolean argument kind, so both switches travel as floats: 0 is false and any
    // other value is true, including 0.2 and -1. A configuration turns a switch off with float(0).
    entries["RastelTransformFilter"] = {maker<RastelTransformFilter>(), {{"setIgnoreAspectRatio:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelTransformFilter&>(filter).setIgnoreAspectRatio(argument.number != 0); }}},
          {"setAnchorTopLeft:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelTransformFilter&>(filter).setAnchorTopLeft(argument.number != 0); }}}}};
    // A configuration cannot choose the colour through this entry. The argument kinds have none
    // for colours; one would have to come as an Array, a kind that no built-in operation uses.
    entries["RastelSolidColorGenerator"] = {maker<RastelSolidColorGenerator>(), {}};
    // A negative size becomes 0 and 2.7 becomes 2. Whether 0 is a useful size is for RastelBuffer
    // to decide, as this line does not exclude it.
    entries["RastelBuffer"] = {maker<RastelBuffer>(), {{"setBufferSize:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelBuffer&>(filter).setBufferSize(static_cast<unsigned>(std::max(0.0f, argument.number))); }}}}};
    // The radius is a constructor argument and the maker passes none, so a configuration gets
    // radius 1: three samples along each axis, a 3 x 3 square.
    entries["RastelDilationFilter"] = {maker<RastelDilationFilter>(), {}};
    // Also fixed at radius 1, and so the minimum over the same 3 x 3 square that the dilation
    // above takes the maximum of.
    entries["RastelErosionFilter"] = {maker<RastelErosionFilter>(), {}};
    // Built without arguments like the grey version, with no selector to change its reach.
    entries["RastelRGBDilationFilter"] = {maker<RastelRGBDilationFilter>(), {}};
    entries["RastelRGBErosionFilter"] = {maker<RastelRGBErosionFilter>(), {}};
    // The make function takes no arguments, so a constructor parameter can reach configurations
    // just by a setter listed as an operation or by a second name with its own maker. The same
    // holds for the three entries that follow.
    entries["RastelOpeningFilter"] = {maker<RastelOpeningFilter>(), {}};
    entries["RastelClosingFilter"] = {maker<RastelClosingFilter>(), {}};
    entries["RastelRGBOpeningFilter"] = {maker<RastelRGBOpeningFilter>(), {}};
    entries["RastelRGBClosingFilter"] = {maker<RastelRGBClosingFilter>(), {}};
    // This entry and the four after it have a maker and no operations, so a configuration uses
    // them as they are built.
    entries["RastelColorPackingFilter"] = {maker<RastelColorPackingFilter>(), {}};
    entries["RastelMedianFilter"] = {maker<RastelMedianFilter>(), {}};
    entries["RastelLaplacianFilter"] = {maker<RastelLaplacianFilter>(), {}};
    entries["RastelLocalBinaryPatternFilter"] = {maker<RastelLocalBinaryPatternFilter>(), {}};
    entries["RastelLanczosResamplingFilter"] = {maker<RastelLanczosResamplingFilter>(), {}};
    // The selector setEdgeStrength: occurs under several classes. Each has its own map and its own
    // lambda, because the cast has to name the class that the maker builds.
    entries["RastelSobelEdgeDetectionFilter"] = {maker<RastelSobelEdgeDetectionFilter>(), {{"setEdgeStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSobelEdgeDetectionFilter&>(filter).setEdgeStrength(argument.number); }}}}};
    // Same selector as for the Sobel filter, but with a cast to the Prewitt class; the two lambdas
    // are not interchangeable.
    entries["RastelPrewittEdgeDetectionFilter"] = {maker<RastelPrewittEdgeDetectionFilter>(), {{"setEdgeStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPrewittEdgeDetectionFilter&>(filter).setEdgeStrength(argument.number); }}}}};
    // Strength and threshold are separate calls, and both reach the filter without a range check.
    entries["RastelThresholdEdgeDetectionFilter"] = {maker<RastelThresholdEdgeDetectionFilter>(), {{"setEdgeStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelThresholdEdgeDetectionFilter&>(filter).setEdgeStrength(argument.number); }}},
          {"setThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelThresholdEdgeDetectionFilter&>(filter).setThreshold(argument.number); }}}}};
    // Takes the edge strength as the edge filters above do, again through a cast to its own class.
    entries["RastelXYDerivativeFilter"] = {maker<RastelXYDerivativeFilter>(), {{"setEdgeStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelXYDerivativeFilter&>(filter).setEdgeStrength(argument.number); }}}}};
    // Expects a grey input and writes magnitude and direction in the layout that the next entry's
    // shader decodes, so in a chain this filter comes directly before that one.
    entries["RastelDirectionalSobelEdgeDetectionFilter"] = {maker<RastelDirectionalSobelEdgeDetectionFilter>(), {}};
    // The filter blends between the two thresholds with smoothstep, which needs lower below upper.
    // They are set one at a time from 0.5 and 0.1: to reach 0.05 and 0.02, both calls must be made
    // before the next drawing, since 0.05 alone falls below the lower default. The texel steps are
    // left out of the operations, so they keep following the frame size.
    entries["RastelDirectionalNonMaximumSuppressionFilter"] = {maker<RastelDirectionalNonMaximumSuppressionFilter>(), {{"setUpperThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelDirectionalNonMaximumSuppressionFilter&>(filter).setUpperThreshold(argument.number); }}},
          {"setLowerThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelDirectionalNonMaximumSuppressionFilter&>(filter).setLowerThreshold(argument.number); }}}}};
    entries["RastelWeakPixelInclusionFilter"] = {maker<RastelWeakPixelInclusionFilter>(), {}};
    // The threshold selectors are spelled as in the directional suppression entry but reach this
    // class's own setters. A blur radius can be set here as well.
    entries["RastelCannyEdgeDetectionFilter"] = {maker<RastelCannyEdgeDetectionFilter>(), {{"setBlurRadiusInPixels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelCannyEdgeDetectionFilter&>(filter).setBlurRadiusInPixels(argument.number); }}},
          {"setUpperThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelCannyEdgeDetectionFilter&>(filter).setUpperThreshold(argument.number); }}},
          {"setLowerThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelCannyEdgeDetectionFilter&>(filter).setLowerThreshold(argument.number); }}}}};
    // The radius is passed on as a float; any rounding to whole pixels happens in the filter.
    entries["RastelBoxBlurFilter"] = {maker<RastelBoxBlurFilter>(), {{"setBlurRadiusInPixels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelBoxBlurFilter&>(filter).setBlurRadiusInPixels(argument.number); }}}}};
    // Shares its selector with the full-colour blur but has a separate entry, so a chain picks the
    // variant by class name.
    entries["RastelSingleComponentGaussianBlurFilter"] = {maker<RastelSingleComponentGaussianBlurFilter>(), {{"setBlurRadiusInPixels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSingleComponentGaussianBlurFilter&>(filter).setBlurRadiusInPixels(argument.number); }}}}};
    // The centre is a point and must be given as one: given as a float, it would leave
    // argument.point at its default and the filter would get that default as its centre.
    entries["RastelBulgeDistortionFilter"] = {maker<RastelBulgeDistortionFilter>(), {{"setCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelBulgeDistortionFilter&>(filter).setCenter(argument.point); }}},
          {"setRadius:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelBulgeDistortionFilter&>(filter).setRadius(argument.number); }}},
          {"setScale:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelBulgeDistortionFilter&>(filter).setScale(argument.number); }}}}};
    // Offers the same three selectors as the bulge, so a configuration can swap the two by
    // changing the class name alone.
    entries["RastelPinchDistortionFilter"] = {maker<RastelPinchDistortionFilter>(), {{"setCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPinchDistortionFilter&>(filter).setCenter(argument.point); }}},
          {"setRadius:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPinchDistortionFilter&>(filter).setRadius(argument.number); }}},
          {"setScale:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPinchDistortionFilter&>(filter).setScale(argument.number); }}}}};
    // The centre is the one setting offered; radius and scale selectors that work for the bulge
    // and the pinch are not found here.
    entries["RastelStretchDistortionFilter"] = {maker<RastelStretchDistortionFilter>(), {{"setCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelStretchDistortionFilter&>(filter).setCenter(argument.point); }}}}};
    // The angle goes through without any conversion of units, so the configuration must use the
    // unit that setAngle expects.
    entries["RastelSwirlFilter"] = {maker<RastelSwirlFilter>(), {{"setCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSwirlFilter&>(filter).setCenter(argument.point); }}},
          {"setRadius:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSwirlFilter&>(filter).setRadius(argument.number); }}},
          {"setAngle:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSwirlFilter&>(filter).setAngle(argument.number); }}}}};
    // Centre, radius and refractive index are set independently, and the index is passed on with
    // no lower limit.
    entries["RastelSphereRefractionFilter"] = {maker<RastelSphereRefractionFilter>(), {{"setCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSphereRefractionFilter&>(filter).setCenter(argument.point); }}},
          {"setRadius:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSphereRefractionFilter&>(filter).setRadius(argument.number); }}},
          {"setRefractiveIndex:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSphereRefractionFilter&>(filter).setRefractiveIndex(argument.number); }}}}};
    // Accepts the same three selectors as the sphere refraction entry, so settings can be carried
    // over from one to the other.
    entries["RastelGlassSphereFilter"] = {maker<RastelGlassSphereFilter>(), {{"setCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGlassSphereFilter&>(filter).setCenter(argument.point); }}},
          {"setRadius:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGlassSphereFilter&>(filter).setRadius(argument.number); }}},
          {"setRefractiveIndex:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGlassSphereFilter&>(filter).setRefractiveIndex(argument.number); }}}}};
    // This and the next entry offer no selectors; they are listed so that a chain can name them.
    entries["RastelAverageColor"] = {maker<RastelAverageColor>(), {}};
    entries["RastelLuminosity"] = {maker<RastelLuminosity>(), {}};
    // The setting is a multiplier and not the threshold itself, which is why the selector differs
    // from the setThreshold: of the fixed-threshold filters.
    entries["RastelAverageLuminanceThresholdFilter"] = {maker<RastelAverageLuminanceThresholdFilter>(), {{"setThresholdMultiplier:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelAverageLuminanceThresholdFilter&>(filter).setThresholdMultiplier(argument.number); }}}}};
    // Has no threshold selector: a configuration can change the blur radius and nothing else.
    entries["RastelAdaptiveThresholdFilter"] = {maker<RastelAdaptiveThresholdFilter>(), {{"setBlurRadiusInPixels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelAdaptiveThresholdFilter&>(filter).setBlurRadiusInPixels(argument.number); }}}}};
    entries["RastelHistogramGenerator"] = {maker<RastelHistogramGenerator>(), {}};
    // The selector differs from the setFilterStrength: of the next two entries, so the strength
    // cannot be set here under that shorter name.
    entries["RastelMotionDetector"] = {maker<RastelMotionDetector>(), {{"setLowPassFilterStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelMotionDetector&>(filter).setLowPassFilterStrength(argument.number); }}}}};
    // The strength is not checked here, so a value outside the filter's working range reaches it
    // as given.
    entries["RastelLowPassFilter"] = {maker<RastelLowPassFilter>(), {{"setFilterStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelLowPassFilter&>(filter).setFilterStrength(argument.number); }}}}};
    // Uses the low-pass filter's selector with a cast to its own class.
    entries["RastelHighPassFilter"] = {maker<RastelHighPassFilter>(), {{"setFilterStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHighPassFilter&>(filter).setFilterStrength(argument.number); }}}}};
    // As with the swirl, the angle is not converted between degrees and radians on the way.
    entries["RastelMotionBlurFilter"] = {maker<RastelMotionBlurFilter>(), {{"setBlurSize:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelMotionBlurFilter&>(filter).setBlurSize(argument.number); }}},
          {"setBlurAngle:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelMotionBlurFilter&>(filter).setBlurAngle(argument.number); }}}}};
    // The size is a number and the centre a point, so the two calls need different argument kinds.
    entries["RastelZoomBlurFilter"] = {maker<RastelZoomBlurFilter>(), {{"setBlurSize:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelZoomBlurFilter&>(filter).setBlurSize(argument.number); }}},
          {"setBlurCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelZoomBlurFilter&>(filter).setBlurCenter(argument.point); }}}}};
    // The focus band is described by two levels set in separate calls. Nothing here swaps or
    // compares them, so the configuration has to give top and bottom in the order the filter
    // expects.
    entries["RastelTiltShiftFilter"] = {maker<RastelTiltShiftFilter>(), {{"setBlurRadiusInPixels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelTiltShiftFilter&>(filter).setBlurRadiusInPixels(argument.number); }}},
          {"setTopFocusLevel:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelTiltShiftFilter&>(filter).setTopFocusLevel(argument.number); }}},
          {"setBottomFocusLevel:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelTiltShiftFilter&>(filter).setBottomFocusLevel(argument.number); }}},
          {"setFocusFallOffRate:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelTiltShiftFilter&>(filter).setFocusFallOffRate(argument.number); }}}}};
    // Radius and intensity are independent; changing one does not rescale the other here.
    entries["RastelUnsharpMaskFilter"] = {maker<RastelUnsharpMaskFilter>(), {{"setBlurRadiusInPixels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelUnsharpMaskFilter&>(filter).setBlurRadiusInPixels(argument.number); }}},
          {"setIntensity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelUnsharpMaskFilter&>(filter).setIntensity(argument.number); }}}}};
    // Offers no settings; a configuration gets this look as it is built.
    entries["RastelQuelbinFilter"] = {maker<RastelQuelbinFilter>(), {}};
    // The lookup image is read in the filter's init() and not at registration, so the name is
    // listed even when the image cannot be read. The look has no strength selector.
    entries["RastelDovrelleFilter"] = {maker<RastelDovrelleFilter>(), {}};
    entries["RastelSoftEleganceFilter"] = {maker<RastelSoftEleganceFilter>(), {}};
    // The width is the one setting offered; the lines to draw cannot be given through this entry.
    entries["RastelLineGenerator"] = {maker<RastelLineGenerator>(), {{"setLineWidth:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelLineGenerator&>(filter).setLineWidth(argument.number); }}}}};
    // The width has its own selector here, so the line generator's setLineWidth: is not found on
    // this class.
    entries["RastelCrosshairGenerator"] = {maker<RastelCrosshairGenerator>(), {{"setCrosshairWidth:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelCrosshairGenerator&>(filter).setCrosshairWidth(argument.number); }}}}};
    // Differs for a configuration from the next entry in having a threshold to set.
    entries["RastelThresholdedNonMaximumSuppressionFilter"] = {maker<RastelThresholdedNonMaximumSuppressionFilter>(), {{"setThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelThresholdedNonMaximumSuppressionFilter&>(filter).setThreshold(argument.number); }}}}};
    entries["RastelNonMaximumSuppressionFilter"] = {maker<RastelNonMaximumSuppressionFilter>(), {}};
    // The fullest of the three corner detector entries that follow one another here: blur radius,
    // sensitivity and threshold can all be set.
    entries["RastelHarrisCornerDetectionFilter"] = {maker<RastelHarrisCornerDetectionFilter>(), {{"setBlurRadiusInPixels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHarrisCornerDetectionFilter&>(filter).setBlurRadiusInPixels(argument.number); }}},
          {"setSensitivity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHarrisCornerDetectionFilter&>(filter).setSensitivity(argument.number); }}},
          {"setThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHarrisCornerDetectionFilter&>(filter).setThreshold(argument.number); }}}}};
    // Offers no setBlurRadiusInPixels:, unlike the Harris entry, so a configuration moved from
    // that class must drop the call.
    entries["RastelNobleCornerDetectionFilter"] = {maker<RastelNobleCornerDetectionFilter>(), {{"setSensitivity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelNobleCornerDetectionFilter&>(filter).setSensitivity(argument.number); }}},
          {"setThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelNobleCornerDetectionFilter&>(filter).setThreshold(argument.number); }}}}};
    // Same two selectors as the Noble entry, with casts to this class.
    entries["RastelShiTomasiFeatureDetectionFilter"] = {maker<RastelShiTomasiFeatureDetectionFilter>(), {{"setSensitivity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelShiTomasiFeatureDetectionFilter&>(filter).setSensitivity(argument.number); }}},
          {"setThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelShiTomasiFeatureDetectionFilter&>(filter).setThreshold(argument.number); }}}}};
    // The two thresholds are separate settings with separate selectors; a plain setThreshold: is
    // not known here.
    entries["RastelHoughTransformLineDetector"] = {maker<RastelHoughTransformLineDetector>(), {{"setLineDetectionThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHoughTransformLineDetector&>(filter).setLineDetectionThreshold(argument.number); }}},
          {"setEdgeThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHoughTransformLineDetector&>(filter).setEdgeThreshold(argument.number); }}}}};
    entries["RastelParallelCoordinateLineTransformFilter"] = {maker<RastelParallelCoordinateLineTransformFilter>(), {}};
    // Registered with the default variant 1. The name resolves although the group holds no
    // filters, so finding an entry does not mean that the class changes the picture.
    entries["RastelFASTCornerDetectionFilter"] = {maker<RastelFASTCornerDetectionFilter>(), {}};
    // The size is given as a fraction of the width and not in pixels, going by the selector; the
    // value is not checked here.
    entries["RastelPixellateFilter"] = {maker<RastelPixellateFilter>(), {{"setFractionalWidthOfAPixel:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPixellateFilter&>(filter).setFractionalWidthOfAPixel(argument.number); }}}}};
    // Adds dot scaling to the cell size that the pixellate entry takes, each through its own call.
    entries["RastelPolkaDotFilter"] = {maker<RastelPolkaDotFilter>(), {{"setFractionalWidthOfAPixel:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPolkaDotFilter&>(filter).setFractionalWidthOfAPixel(argument.number); }}},
          {"setDotScaling:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPolkaDotFilter&>(filter).setDotScaling(argument.number); }}}}};
    // Takes the cell size but not the dot scaling of the polka dot entry.
    entries["RastelHalftoneFilter"] = {maker<RastelHalftoneFilter>(), {{"setFractionalWidthOfAPixel:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHalftoneFilter&>(filter).setFractionalWidthOfAPixel(argument.number); }}}}};
    // Intensity 0 gives a kernel with just the centre weight 1, and 2 gives corner weights of -4
    // and 4. Negative values are accepted and reverse the direction of the relief.
    entries["RastelEmbossFilter"] = {maker<RastelEmbossFilter>(), {{"setIntensity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelEmbossFilter&>(filter).setIntensity(argument.number); }}}}};
    // Spacing and line width are set apart, and nothing here keeps the width below the spacing.
    entries["RastelCrosshatchFilter"] = {maker<RastelCrosshatchFilter>(), {{"setCrossHatchSpacing:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelCrosshatchFilter&>(filter).setCrossHatchSpacing(argument.number); }}},
          {"setLineWidth:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelCrosshatchFilter&>(filter).setLineWidth(argument.number); }}}}};
    // The radius is unsigned in the filter, so negative numbers become 0 and fractions are cut:
    // 3.9 gives 3.
    entries["RastelKuwaharaFilter"] = {maker<RastelKuwaharaFilter>(), {{"setRadius:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelKuwaharaFilter&>(filter).setRadius(static_cast<unsigned>(std::max(0.0f, argument.number))); }}}}};
    // Has no setRadius:, so a configuration that needs another radius must name
    // RastelKuwaharaFilter.
    entries["RastelKuwaharaRadius3Filter"] = {maker<RastelKuwaharaRadius3Filter>(), {}};
    // Passes the strength on unscaled, through a cast to the sketch class.
    entries["RastelSketchFilter"] = {maker<RastelSketchFilter>(), {{"setEdgeStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelSketchFilter&>(filter).setEdgeStrength(argument.number); }}}}};
    // Takes the sketch filter's strength and a threshold besides, under the selectors of the
    // threshold edge entry.
    entries["RastelThresholdSketchFilter"] = {maker<RastelThresholdSketchFilter>(), {{"setEdgeStrength:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelThresholdSketchFilter&>(filter).setEdgeStrength(argument.number); }}},
          {"setThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelThresholdSketchFilter&>(filter).setThreshold(argument.number); }}}}};
    // A configuration can move the centre but has no selector for the cell size here.
    entries["RastelPolarPixellateFilter"] = {maker<RastelPolarPixellateFilter>(), {{"setCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPolarPixellateFilter&>(filter).setCenter(argument.point); }}}}};
    // Combines a centre and radius with the cell size of the pixellate entry; each is a separate
    // call, so an omitted one keeps the filter's own value.
    entries["RastelPixellatePositionFilter"] = {maker<RastelPixellatePositionFilter>(), {{"setCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPixellatePositionFilter&>(filter).setCenter(argument.point); }}},
          {"setRadius:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPixellatePositionFilter&>(filter).setRadius(argument.number); }}},
          {"setFractionalWidthOfAPixel:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPixellatePositionFilter&>(filter).setFractionalWidthOfAPixel(argument.number); }}}}};
    // setTileSet: is the one built-in operation that takes a string and reads argument.text. The
    // tile count is handed over as a float without a cast here.
    entries["RastelMosaicFilter"] = {maker<RastelMosaicFilter>(), {{"setNumTiles:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelMosaicFilter&>(filter).setNumTiles(argument.number); }}},
          {"setTileSet:", {RastelCatalogueArgumentKind::String, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelMosaicFilter&>(filter).setTileSet(argument.text); }}}}};
    // This entry and the next have no operations, so settings beyond the defaults have to be made
    // in code on the created filter.
    entries["RastelJFAVoronoiFilter"] = {maker<RastelJFAVoronoiFilter>(), {}};
    entries["RastelVoronoiConsumerFilter"] = {maker<RastelVoronoiConsumerFilter>(), {}};
    // Blur size and blur radius are two different settings with similar names; mixing them up
    // gives no error, since both take a float.
    entries["RastelGaussianBlurPositionFilter"] = {maker<RastelGaussianBlurPositionFilter>(), {{"setBlurSize:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGaussianBlurPositionFilter&>(filter).setBlurSize(argument.number); }}},
          {"setBlurRadius:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGaussianBlurPositionFilter&>(filter).setBlurRadius(argument.number); }}},
          {"setBlurCenter:", {RastelCatalogueArgumentKind::Point, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGaussianBlurPositionFilter&>(filter).setBlurCenter(argument.point); }}}}};
    // The normalisation factor is the one operation listed, so a blur radius call that works for
    // the Gaussian entry is not found here.
    entries["RastelBilateralFilter"] = {maker<RastelBilateralFilter>(), {{"setDistanceNormalizationFactor:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelBilateralFilter&>(filter).setDistanceNormalizationFactor(argument.number); }}}}};
    // From here to the subtract blend are the blend classes. Apart from the dissolve blend they
    // have no operations, because their result depends on the two pictures alone as far as a
    // configuration can tell.
    entries["RastelAddBlendFilter"] = {maker<RastelAddBlendFilter>(), {}};
    entries["RastelColorBlendFilter"] = {maker<RastelColorBlendFilter>(), {}};
    entries["RastelColorBurnBlendFilter"] = {maker<RastelColorBurnBlendFilter>(), {}};
    entries["RastelColorDodgeBlendFilter"] = {maker<RastelColorDodgeBlendFilter>(), {}};
    entries["RastelDarkenBlendFilter"] = {maker<RastelDarkenBlendFilter>(), {}};
    entries["RastelDifferenceBlendFilter"] = {maker<RastelDifferenceBlendFilter>(), {}};
    // The exception among these blends: the mix starts at 0.5 and may be changed. 0 shows the base
    // and 1 the overlay.
    entries["RastelDissolveBlendFilter"] = {maker<RastelDissolveBlendFilter>(), {{"setMix:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelDissolveBlendFilter&>(filter).setMix(argument.number); }}}}};
    // Which picture is divided by which depends on the order of the inputs, so the chain must
    // connect the base first and the overlay second.
    entries["RastelDivideBlendFilter"] = {maker<RastelDivideBlendFilter>(), {}};
    // The colours come out the same if the two inputs are swapped, but the alpha is taken from the
    // first.
    entries["RastelExclusionBlendFilter"] = {maker<RastelExclusionBlendFilter>(), {}};
    entries["RastelHardLightBlendFilter"] = {maker<RastelHardLightBlendFilter>(), {}};
    entries["RastelHueBlendFilter"] = {maker<RastelHueBlendFilter>(), {}};
    entries["RastelLightenBlendFilter"] = {maker<RastelLightenBlendFilter>(), {}};
    entries["RastelLinearBurnBlendFilter"] = {maker<RastelLinearBurnBlendFilter>(), {}};
    entries["RastelLuminosityBlendFilter"] = {maker<RastelLuminosityBlendFilter>(), {}};
    entries["RastelMultiplyBlendFilter"] = {maker<RastelMultiplyBlendFilter>(), {}};
    entries["RastelNormalBlendFilter"] = {maker<RastelNormalBlendFilter>(), {}};
    entries["RastelOverlayBlendFilter"] = {maker<RastelOverlayBlendFilter>(), {}};
    entries["RastelSaturationBlendFilter"] = {maker<RastelSaturationBlendFilter>(), {}};
    entries["RastelScreenBlendFilter"] = {maker<RastelScreenBlendFilter>(), {}};
    entries["RastelSoftLightBlendFilter"] = {maker<RastelSoftLightBlendFilter>(), {}};
    entries["RastelSourceOverBlendFilter"] = {maker<RastelSourceOverBlendFilter>(), {}};
    entries["RastelSubtractBlendFilter"] = {maker<RastelSubtractBlendFilter>(), {}};
    // Sensitivity and smoothing can be set, but the entry has no selector for the key colour.
    entries["RastelChromaKeyBlendFilter"] = {maker<RastelChromaKeyBlendFilter>(), {{"setThresholdSensitivity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelChromaKeyBlendFilter&>(filter).setThresholdSensitivity(argument.number); }}},
          {"setSmoothing:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelChromaKeyBlendFilter&>(filter).setSmoothing(argument.number); }}}}};
    // No range is enforced here, and negative numbers are passed on too.
    entries["RastelBrightnessFilter"] = {maker<RastelBrightnessFilter>(), {{"setBrightness:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelBrightnessFilter&>(filter).setBrightness(argument.number); }}}}};
    // Zero and negative values are not filtered out on the way to the filter.
    entries["RastelGammaFilter"] = {maker<RastelGammaFilter>(), {{"setGamma:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelGammaFilter&>(filter).setGamma(argument.number); }}}}};
    // The number is not wrapped or converted here, so the unit is the one that setHue takes.
    entries["RastelHueFilter"] = {maker<RastelHueFilter>(), {{"setHue:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHueFilter&>(filter).setHue(argument.number); }}}}};
    // The value is not clamped to 0 to 1 before it reaches the filter.
    entries["RastelOpacityFilter"] = {maker<RastelOpacityFilter>(), {{"setOpacity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelOpacityFilter&>(filter).setOpacity(argument.number); }}}}};
    // The intensity can be set, but there is no selector for a colour.
    entries["RastelMonochromeFilter"] = {maker<RastelMonochromeFilter>(), {{"setIntensity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelMonochromeFilter&>(filter).setIntensity(argument.number); }}}}};
    // The colour setters take four-component vectors, which no built-in operation supplies, so a
    // configuration gets the default ramp from dark blue to red.
    entries["RastelFalseColorFilter"] = {maker<RastelFalseColorFilter>(), {}};
    // Distance and slope are separate numbers, and each may be left at the filter's own value.
    entries["RastelHazeFilter"] = {maker<RastelHazeFilter>(), {{"setDistance:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHazeFilter&>(filter).setDistance(argument.number); }}},
          {"setSlope:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHazeFilter&>(filter).setSlope(argument.number); }}}}};
    // Shadows and highlights are adjusted independently, so a call for one leaves the other
    // uncalled.
    entries["RastelHighlightShadowFilter"] = {maker<RastelHighlightShadowFilter>(), {{"setShadows:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHighlightShadowFilter&>(filter).setShadows(argument.number); }}},
          {"setHighlights:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelHighlightShadowFilter&>(filter).setHighlights(argument.number); }}}}};
    // Both settings are whole numbers, and the cast cuts towards zero: 5000.9 gives 5000 and -3.7
    // gives -3. There is no lower bound as for the unsigned settings, because int can hold a
    // negative tint.
    entries["RastelWhiteBalanceFilter"] = {maker<RastelWhiteBalanceFilter>(), {{"setTemperature:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelWhiteBalanceFilter&>(filter).setTemperature(static_cast<int>(argument.number)); }}},
          {"setTint:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelWhiteBalanceFilter&>(filter).setTint(static_cast<int>(argument.number)); }}}}};
    entries["RastelColorInvertFilter"] = {maker<RastelColorInvertFilter>(), {}};
    // The level count is unsigned, so -5 becomes 0 and 7.9 becomes 7. The bound is 0 and not 1,
    // unlike the histogram's factor.
    entries["RastelPosterizeFilter"] = {maker<RastelPosterizeFilter>(), {{"setColorLevels:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPosterizeFilter&>(filter).setColorLevels(static_cast<unsigned>(std::max(0.0f, argument.number))); }}}}};
    // Takes the same two selectors as the chroma key blend, so their settings can be exchanged,
    // while the casts keep the classes apart.
    entries["RastelChromaKeyFilter"] = {maker<RastelChromaKeyFilter>(), {{"setThresholdSensitivity:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelChromaKeyFilter&>(filter).setThresholdSensitivity(argument.number); }}},
          {"setSmoothing:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelChromaKeyFilter&>(filter).setSmoothing(argument.number); }}}}};
    entries["RastelCGAColorspaceFilter"] = {maker<RastelCGAColorspaceFilter>(), {}};
    // The threshold is fixed by the configuration, in contrast to the average luminance entry,
    // which takes a multiplier.
    entries["RastelLuminanceThresholdFilter"] = {maker<RastelLuminanceThresholdFilter>(), {{"setThreshold:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelLuminanceThresholdFilter&>(filter).setThreshold(argument.number); }}}}};
    // setScale: is also a selector of the bulge and pinch entries; being in separate maps, they do
    // not clash. A further built-in class needs its header included above and an entry in this
    // function, while a class from elsewhere goes through registerFilter().
    entries["RastelPerlinNoiseFilter"] = {maker<RastelPerlinNoiseFilter>(), {{"setScale:", {RastelCatalogueArgumentKind::Float, [](RastelOutput& filter, const RastelCatalogueArgument& argument) { static_cast<RastelPerlinNoiseFilter&>(filter).setScale(argument.number); }}}}};
}
