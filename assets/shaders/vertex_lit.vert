// Ordinary lit surfaces (the character, fences, crates, props): low-poly with a normal a face, so
// the light is worked out once a vertex, and the fragments only apply the texture.
#include "surface_inputs.glsl"
#include "lighting.glsl"
uniform vec4 _MainTex_ST;

out vec2 vUV;
out vec4 vColor;

void main() {
    vec4 world = OBJECT_TO_WORLD * vec4(aPosition, 1.0);
    vec4 albedo = OBJECT_COLOR * aColor;
    vColor = vec4(albedo.rgb * Lighting(world.xyz, normalize(NORMAL_MATRIX * aNormal)), albedo.a);
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = _ViewProjection * world;
}
