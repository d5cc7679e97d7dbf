// The ground under a field: its colour texture mapped onto the grass grid, or one flat colour for a
// flat-coloured field (then _GrassColor is opaque), darkened where the grass stands dense by the
// field's blurred grass texture (_ShadowMap, its alpha times _ShadowTint's: how much of the tint
// shows). Without a shadow map the tint is clear and nothing darkens.
#include "lighting.glsl"

uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _GrassColor;
uniform sampler2D _ShadowMap;
uniform vec4 _ShadowMap_ST;
uniform vec4 _ShadowTint;

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUV;
in vec3 vSunLight;
out vec4 fragColor;

void main() {
    vec3 base = _GrassColor.a > 0.0 ? _GrassColor.rgb : (texture(_MainTex, vUV) * _Color).rgb;
    vec3 lit = base * (vSunLight + EffectLights(vWorldPosition, vNormal));
    float shadow = _ShadowTint.a * texture(_ShadowMap, vUV * _ShadowMap_ST.xy + _ShadowMap_ST.zw).a;
    fragColor = vec4(mix(lit, _ShadowTint.rgb, shadow), 1.0);
}
