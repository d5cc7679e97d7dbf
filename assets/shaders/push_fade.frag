// Fades the push map back to rest (grey) by _FadeSpeed every frame, so pushers' marks die away.
uniform sampler2D _MainTex;
uniform float _FadeSpeed;

in vec2 vUV;
out vec4 fragColor;

void main() {
    vec4 c = texture(_MainTex, vUV);
    vec4 rest = vec4(0.5, 0.5, 0.5, 1.0);
    fragColor = c + clamp(rest - c, -_FadeSpeed, _FadeSpeed);
}
