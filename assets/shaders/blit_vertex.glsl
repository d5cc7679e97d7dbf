// The vertex stage of copies through a material: the renderer draws one triangle over the target.
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;

uniform mat4 _ObjectToWorld;
#include "camera.glsl"
uniform vec4 _MainTex_ST;

out vec2 vUV;

void main() {
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = _ViewProjection * (_ObjectToWorld * vec4(aPosition, 1.0));
}
