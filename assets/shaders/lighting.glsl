// The sun with its ambient light, plus the few point and spot lights of effects.
#include "camera.glsl"

vec3 EffectLights(vec3 position, vec3 normal) {
    vec3 sum = vec3(0.0);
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

// Lambert: what light reaches a surface at `position` facing `normal` (unit length).
vec3 Lighting(vec3 position, vec3 normal) {
    return _AmbientColor + _LightColor * max(dot(normal, _LightDirection), 0.0) + EffectLights(position, normal);
}
