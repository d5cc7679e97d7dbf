// What the vertex stage of an ordinary surface reads: position, normal, uv and vertex colour, and the
// object's transforms and colour, from uniforms or, drawn many at once, per copy.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;

#ifdef INSTANCED
layout(location = 4) in mat4 aObjectToWorld;
layout(location = 8) in mat3 aNormalMatrix;
layout(location = 11) in vec4 aInstanceColor;
#define OBJECT_TO_WORLD aObjectToWorld
#define NORMAL_MATRIX aNormalMatrix
#define OBJECT_COLOR aInstanceColor
#else
uniform mat4 _ObjectToWorld;
uniform mat3 _NormalMatrix;
uniform vec4 _Color;
#define OBJECT_TO_WORLD _ObjectToWorld
#define NORMAL_MATRIX _NormalMatrix
#define OBJECT_COLOR _Color
#endif
#include "camera.glsl"
