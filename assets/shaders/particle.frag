// Clippings and dust: unlit, the particle's colour (start colour, shape colour and fade over life,
// all in the vertex colour) times the sprite, blended over the scene.
uniform sampler2D _MainTex;

in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;

void main() {
    vec4 color = texture(_MainTex, vUV) * vColor;
    if (color.a < 0.01) discard;
    fragColor = color;
}
