#include "lighting.glsl"

#include "material_color.glsl"

uniform sampler2D _MainTex;

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;

void main() {
    vec4 albedo = texture(_MainTex, vUV) * MATERIAL_COLOR * vColor;
    fragColor = vec4(albedo.rgb * Lighting(vWorldPosition, normalize(vNormal)), albedo.a);
}
