// The meadow round the chain of fields, out to the horizon: lit grass in broad mowing stripes along
// the chain, fading with distance from the camera into the haze colour the camera clears to, so the
// far ground melts into the sky instead of ending at an edge.
#include "lighting.glsl"

uniform vec4 _Color;
uniform vec4 _StripeColor;
uniform vec4 _FogColor;
uniform float _StripeWidth;
uniform float _FogStart;
uniform float _FogEnd;
#include "camera.glsl"

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;

void main() {
    float stripe = step(0.5, fract(vWorldPosition.z / max(_StripeWidth, 0.001) * 0.5));
    vec3 albedo = mix(_Color.rgb, _StripeColor.rgb, stripe);
    vec3 lit = albedo * Lighting(vWorldPosition, normalize(vNormal));
    float fog = smoothstep(_FogStart, _FogEnd, distance(vWorldPosition, _CameraPosition));
    fragColor = vec4(mix(lit, _FogColor.rgb, fog), 1.0);
}
