// What every draw of one camera pass shares: the camera, the sun and the effect lights. The renderer
// fills this block once per camera pass (std140, the same layout on OpenGL 3.3 and OpenGL ES 3.0), so
// none of it is sent again draw by draw. Included once per stage, however many pieces ask for it.
#ifndef CAMERA_BLOCK
#define CAMERA_BLOCK
layout(std140) uniform CameraBlock {
    mat4 _ViewProjection;
    vec3 _CameraPosition;
    float _Time;               // game seconds
    vec3 _LightDirection;      // towards the sun
    int _LightCount;
    vec3 _LightColor;
    vec3 _AmbientColor;
    vec4 _LightPosition[4];    // xyz, range
    vec4 _LightColors[4];      // rgb x intensity
    vec4 _LightSpot[4];        // direction, cosine of the half cone (-2: a point light)
};
#endif
