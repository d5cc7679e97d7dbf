// The country beyond the fields (woods, fences, farms, farmland): lit by its vertex colours and
// fading with distance from the camera into the haze the horizon meadow fades into, so the far
// scenery melts into the sky with the ground it stands on.
#include "camera.glsl"

uniform vec4 _FogColor;
uniform float _FogStart;
uniform float _FogEnd;

in vec3 vWorldPosition;
in vec3 vLit;
out vec4 fragColor;

void main() {
    float fog = smoothstep(_FogStart, _FogEnd, distance(vWorldPosition, _CameraPosition));
    fragColor = vec4(mix(vLit, _FogColor.rgb, fog), 1.0);
}
