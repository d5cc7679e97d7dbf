// The meadow is one flat, upward-facing quad: the sun lights every point of it alike, so its two
// stripe colours are lit here, once a vertex, and the fragments only pick a stripe and fade it into
// the haze. The effect lights are left out: they are short-range and stand on the fields.
layout(location = 0) in vec3 aPosition;

uniform mat4 _ObjectToWorld;
#include "camera.glsl"
uniform vec4 _Color;
uniform vec4 _StripeColor;

out vec3 vWorldPosition;
flat out vec3 vLit;
flat out vec3 vLitStripe;

void main() {
    vec4 world = _ObjectToWorld * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vec3 light = _AmbientColor + _LightColor * max(_LightDirection.y, 0.0);
    vLit = _Color.rgb * light;
    vLitStripe = _StripeColor.rgb * light;
    gl_Position = _ViewProjection * world;
}
