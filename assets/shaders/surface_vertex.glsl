// The vertex stage of ordinary surfaces: world position, world normal, textured uv, vertex colour.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;

#ifdef INSTANCED
// Drawn many at once: each copy brings its own transforms.
layout(location = 4) in mat4 aObjectToWorld;
layout(location = 8) in mat3 aNormalMatrix;
layout(location = 11) in vec4 aInstanceColor;
out vec4 vInstanceColor;
#define OBJECT_TO_WORLD aObjectToWorld
#define NORMAL_MATRIX aNormalMatrix
#else
uniform mat4 _ObjectToWorld;
uniform mat3 _NormalMatrix;
#define OBJECT_TO_WORLD _ObjectToWorld
#define NORMAL_MATRIX _NormalMatrix
#endif
#include "camera.glsl"
uniform vec4 _MainTex_ST;

out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;

void main() {
    vec4 world = OBJECT_TO_WORLD * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vNormal = NORMAL_MATRIX * aNormal;
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    vColor = aColor;
#ifdef INSTANCED
    vInstanceColor = aInstanceColor;
#endif
    gl_Position = _ViewProjection * world;
}
