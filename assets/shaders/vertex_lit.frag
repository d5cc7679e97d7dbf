// The fragments only apply the texture: the light came with the vertex colour.
uniform sampler2D _MainTex;

in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;

void main() { fragColor = texture(_MainTex, vUV) * vColor; }
