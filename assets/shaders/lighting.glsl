// The sun with its ambient light, plus the few point and spot lights of effects.
#ifndef LIGHTING
#define LIGHTING
#include "camera.glsl"

// Lambert under the sun: what reaches a surface facing `normal` (unit length). It does not depend on
// the position, so a vertex stage can work it out once for a whole flat face.
vec3 SunLight(vec3 normal) { return _AmbientColor + _LightColor * max(dot(normal, _LightDirection), 0.0); }

// The effect lights at `position` on a surface facing along `normal` (any length). Most frames have
// none lit, and the renderer draws whatever no lit light reaches with NO_EFFECT_LIGHTS defined: then
// no pixel pays for them (a software rasteriser runs the whole loop even when _LightCount is 0).
#ifdef NO_EFFECT_LIGHTS
vec3 EffectLights(vec3 position, vec3 normal) { return vec3(0.0); }
#else
vec3 EffectLights(vec3 position, vec3 normal) {
    vec3 sum = vec3(0.0);
    if (_LightCount == 0) return sum;
    normal = normalize(normal);
    for (int i = 0; i < 4; ++i) {
        if (i >= _LightCount) break;
        vec3 toLight = _LightPosition[i].xyz - position;
        float dist = length(toLight);
        vec3 l = toLight / max(dist, 1e-4);
        float fade = clamp(1.0 - dist / _LightPosition[i].w, 0.0, 1.0);
        float cone = 1.0;
        if (_LightSpot[i].w > -1.5) {
            float edge = _LightSpot[i].w;
            cone = smoothstep(edge, mix(edge, 1.0, 0.25), dot(-l, _LightSpot[i].xyz));
        }
        sum += _LightColors[i].rgb * max(dot(normal, l), 0.0) * fade * fade * cone;
    }
    return sum;
}
#endif

// All the light that reaches a surface at `position` facing `normal` (unit length).
vec3 Lighting(vec3 position, vec3 normal) { return SunLight(normal) + EffectLights(position, normal); }
#endif
