// A separable Gaussian blur: pass 0 blurs along x, pass 1 along y. _Radius spreads the taps, in texels.
uniform sampler2D _MainTex;
uniform vec4 _MainTex_PixelSize;
uniform int _Pass;
uniform float _Radius;

in vec2 vUV;
out vec4 fragColor;

const float WEIGHTS[5] = float[5](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);

void main() {
    vec2 axis = _Pass == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    vec2 stride = axis * _MainTex_PixelSize.xy * max(_Radius, 0.0);
    vec4 sum = texture(_MainTex, vUV) * WEIGHTS[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(_MainTex, vUV + stride * float(i)) * WEIGHTS[i];
        sum += texture(_MainTex, vUV - stride * float(i)) * WEIGHTS[i];
    }
    fragColor = sum;
}
