// The country beyond the fields is low-poly with a normal a face: light is worked out once a vertex
// (the same on every pixel of a face), and only the haze is left to the fragments.
#include "surface_inputs.glsl"
#include "lighting.glsl"

out vec3 vWorldPosition;
out vec3 vLit;

void main() {
    vec4 world = OBJECT_TO_WORLD * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vLit = (OBJECT_COLOR * aColor).rgb * Lighting(world.xyz, normalize(NORMAL_MATRIX * aNormal));
    gl_Position = _ViewProjection * world;
}
