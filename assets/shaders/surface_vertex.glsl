// The vertex stage of ordinary surfaces: world position, world normal, textured uv, vertex colour,
// and the sun's light on the vertex (flat faces see the same on every pixel).
#include "surface_inputs.glsl"
#include "lighting.glsl"
uniform vec4 _MainTex_ST;

#ifdef INSTANCED
out vec4 vInstanceColor;
#endif
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vSunLight;

void main() {
    vec4 world = OBJECT_TO_WORLD * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vNormal = NORMAL_MATRIX * aNormal;
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    vColor = aColor;
    vSunLight = SunLight(normalize(vNormal));
#ifdef INSTANCED
    vInstanceColor = OBJECT_COLOR;
#endif
    gl_Position = _ViewProjection * world;
}
