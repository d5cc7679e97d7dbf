#include "material_color.glsl"

uniform sampler2D _MainTex;

in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;

void main() { fragColor = texture(_MainTex, vUV) * MATERIAL_COLOR * vColor; }
