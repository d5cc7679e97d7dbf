// The vertex stage of ordinary surfaces: world position, world normal, textured uv, vertex colour.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;

uniform mat4 _ObjectToWorld;
uniform mat4 _ViewProjection;
uniform mat3 _NormalMatrix;
uniform vec4 _MainTex_ST;

out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;

void main() {
    vec4 world = _ObjectToWorld * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vNormal = _NormalMatrix * aNormal;
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    vColor = aColor;
    gl_Position = _ViewProjection * world;
}
