// The ground under a field: its colour texture mapped onto the grass grid, or one flat colour for a
// flat-coloured field (then _GrassColor is opaque).
#include "lighting.glsl"

uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _GrassColor;

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUV;
in vec3 vSunLight;
out vec4 fragColor;

void main() {
    vec3 base = _GrassColor.a > 0.0 ? _GrassColor.rgb : (texture(_MainTex, vUV) * _Color).rgb;
    fragColor = vec4(base * (vSunLight + EffectLights(vWorldPosition, vNormal)), 1.0);
}
