// The grass of a field: one mesh of blades, every blade coloured by its own texel of the field's
// grass texture (_MainTex: rgb the blade colour, alpha 1 standing, 0 cut). Cut blades collapse out of
// view, so mowing shows at once without touching the mesh. Blade tips lean away from the push sphere
// (_PushPos: xyz, radius) and along the directions drawn into the push map (_PushMap, grey = at
// rest); the blurred grass texture (_ShadowMap) darkens blade bases where the grass stands dense.
// Far from the camera a blade takes the reduced mesh's shape, one face over its right, back and tip
// vertices: between _ReducedFrom and _ReducedAt units its left vertex slides onto the right one, and
// the face they shared, left with no area, costs the rasterizer nothing. A blade is a few pixels wide
// there, and the face kept covers about as much of the screen. Telling the left vertex needs the
// blade's base, which is its uv times _FieldLength (0, or no band: every blade keeps both faces).
#include "lighting.glsl"

layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;

uniform mat4 _ObjectToWorld;
#include "camera.glsl"
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _MainTex_PixelSize;
uniform sampler2D _PushMap;
uniform sampler2D _ShadowMap;
uniform vec4 _ShadowMap_ST;
uniform vec4 _PushPos;
uniform vec4 _Color;
uniform float _FieldLength;
uniform float _ReducedFrom;
uniform float _ReducedAt;

out vec4 vColor;

const float LEAN = 0.8;    // how far a fully pushed tip moves sideways, per unit of blade height
const float DROOP = 0.45;  // how far it sinks

void main() {
    vec2 uv = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    // The uv is the blade's randomised base; the nearest texel centre is the blade's own cell.
    vec2 size = _MainTex_PixelSize.zw;
    vec2 cell = (floor(uv * size + 0.5) + 0.5) / size;
    vec4 blade = textureLod(_MainTex, cell, 0.0);
    if (blade.a <= 0.0) {
        // All of a blade's vertices land outside the clip volume: the blade is not drawn.
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        vColor = vec4(0.0);
        return;
    }

    float height = max(aPosition.y, 0.0);
    float tip = step(0.001, height);  // base vertices sit on y = 0
    vec4 world = _ObjectToWorld * vec4(aPosition, 1.0);
    vec2 fromBase = aPosition.xz - aUV * _FieldLength;
    bool left = tip == 0.0 && fromBase.x < 0.0 && abs(fromBase.y) < 0.01;
    if (_FieldLength > 0.0 && _ReducedAt > _ReducedFrom && left) {
        float reduced = smoothstep(_ReducedFrom, _ReducedAt, distance(world.xyz, _CameraPosition));
        world = _ObjectToWorld * vec4(aPosition.x - 2.0 * fromBase.x * reduced, aPosition.yz, 1.0);
    }
    if (tip > 0.0) {
        vec2 away = world.xz - _PushPos.xz;
        float dist = length(away);
        float sphere = _PushPos.w > 0.0 ? clamp(1.0 - dist / _PushPos.w, 0.0, 1.0) : 0.0;
        vec2 push = (dist > 1e-4 ? away / dist : vec2(0.0)) * sphere;
        push += (textureLod(_PushMap, uv, 0.0).rb - 0.5) * 2.0;
        float amount = min(length(push), 1.0);
        push = amount > 0.0 ? normalize(push) * amount : vec2(0.0);
        world.xz += push * height * LEAN;
        world.y -= amount * height * DROOP;
    }

    float dense = textureLod(_ShadowMap, uv * _ShadowMap_ST.xy + _ShadowMap_ST.zw, 0.0).a;
    float shade = mix(mix(1.0, 0.45, dense), 1.0, tip);
    vec3 color = blade.rgb * aColor.rgb * _Color.rgb * shade * Lighting(world.xyz, vec3(0.0, 1.0, 0.0));
    vColor = vec4(color, 1.0);
    gl_Position = _ViewProjection * world;
}
