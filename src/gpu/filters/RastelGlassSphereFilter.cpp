/*
 * Shows the picture through a lit glass ball. Only the shader is defined here; the constructor
 * hands it to the sphere refraction base class, and the uniforms it declares have no setters of
 * their own in this class.
 */
#include "gpu/filters/RastelGlassSphereFilter.h"

namespace {

// At the ball's centre the ray goes straight through, so the sample comes from the picture's
// middle (0.5, 0.5). The rim light is 2.5 * (1 - d^0.25), with d the normal's tilt towards the
// viewer: 0 at the centre, where d is 1, and 2.5 at the edge, where d is 0, which drives the edge
// to white. The power of 15 keeps the highlight to a small spot.
const char* const kGlassSphereFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp vec2 center;
uniform highp float radius;
uniform highp float aspectRatio;
uniform highp float refractiveIndex;
const highp vec3 lightPosition = vec3(-0.5, 0.5, 1.0);
const highp vec3 ambientLightPosition = vec3(0.0, 0.0, 1.0);

void main()
{
    highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, (textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp float distanceFromCenter = distance(center, textureCoordinateToUse);
    lowp float checkForPresenceWithinSphere = step(distanceFromCenter, radius);
    distanceFromCenter = distanceFromCenter / radius;
    highp float normalizedDepth = radius * sqrt(1.0 - distanceFromCenter * distanceFromCenter);
    highp vec3 sphereNormal = normalize(vec3(textureCoordinateToUse - center, normalizedDepth));
    highp vec3 refractedVector = 2.0 * refract(vec3(0.0, 0.0, -1.0), sphereNormal, refractiveIndex);
    refractedVector.xy = -refractedVector.xy;
    highp vec3 finalSphereColor = texture2D(inputImageTexture, (refractedVector.xy + 1.0) * 0.5).rgb;
    highp float lightingIntensity = 2.5 * (1.0 - pow(clamp(dot(ambientLightPosition, sphereNormal), 0.0, 1.0), 0.25));
    finalSphereColor += lightingIntensity;
    lightingIntensity = clamp(dot(normalize(lightPosition), sphereNormal), 0.0, 1.0);
    lightingIntensity = pow(lightingIntensity, 15.0);
    finalSphereColor += vec3(0.8, 0.8, 0.8) * lightingIntensity;
    gl_FragColor = vec4(finalSphereColor, 1.0) * checkForPresenceWithinSphere;
}
)";

}  // namespace

RastelGlassSphereFilter::RastelGlassSphereFilter() : RastelSphereRefractionFilter(kGlassSphereFragmentShaderString) {}
