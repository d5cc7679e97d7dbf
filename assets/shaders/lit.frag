#include "lighting.glsl"

uniform sampler2D _MainTex;
uniform vec4 _Color;

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;

void main() {
    vec4 albedo = texture(_MainTex, vUV) * _Color * vColor;
    fragColor = vec4(albedo.rgb * Lighting(vWorldPosition, normalize(vNormal)), albedo.a);
}
