// The soft shadow on the ground under standing grass: _MainTex is the field's blurred grass texture,
// whose alpha says how much grass stands around each point.
uniform sampler2D _MainTex;
uniform vec4 _Color;

in vec2 vUV;
out vec4 fragColor;

void main() { fragColor = vec4(_Color.rgb, _Color.a * texture(_MainTex, vUV).a); }
