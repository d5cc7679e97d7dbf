// The meadow round the chain of fields, out to the horizon: lit grass in broad mowing stripes along
// the chain, fading with distance from the camera into the haze colour the camera clears to, so the
// far ground melts into the sky instead of ending at an edge. Its material draws after the rest of
// the opaque scene, so the depth test spares every pixel a field or an object already covers.
#include "camera.glsl"
uniform vec4 _FogColor;
uniform float _StripeWidth;
uniform float _FogStart;
uniform float _FogEnd;

in vec3 vWorldPosition;
flat in vec3 vLit;
flat in vec3 vLitStripe;
out vec4 fragColor;

void main() {
    float stripe = step(0.5, fract(vWorldPosition.z / max(_StripeWidth, 0.001) * 0.5));
    float fog = smoothstep(_FogStart, _FogEnd, distance(vWorldPosition, _CameraPosition));
    fragColor = vec4(mix(mix(vLit, vLitStripe, stripe), _FogColor.rgb, fog), 1.0);
}
