// A pusher's mark in the push map: around its centre the grass leans outwards, and along its motion
// (_Velocity, world units per frame) it is swept forwards. Red holds the lean along x, blue along z,
// 0.5 meaning none; the field camera looks straight down, so the quad's uv runs along x and z.
uniform vec4 _Velocity;

in vec2 vUV;
out vec4 fragColor;

const float SWEEP = 4.0;  // lean per unit of motion per frame

void main() {
    vec2 d = vUV * 2.0 - 1.0;
    float r = length(d);
    if (r > 1.0) discard;
    vec2 outwards = r > 1e-4 ? d / r : vec2(0.0);
    vec2 lean = clamp(outwards * (1.0 - r) + _Velocity.xz * SWEEP * (1.0 - r), -1.0, 1.0);
    fragColor = vec4(0.5 + 0.5 * lean.x, 0.5, 0.5 + 0.5 * lean.y, 1.0);
}
