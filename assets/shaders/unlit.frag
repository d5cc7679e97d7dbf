uniform sampler2D _MainTex;
uniform vec4 _Color;

in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;

void main() { fragColor = texture(_MainTex, vUV) * _Color * vColor; }
