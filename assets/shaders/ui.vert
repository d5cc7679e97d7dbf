// Screen-space quads: positions in pixels, projected by the renderer's pixel-space matrix.
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;

#include "camera.glsl"

out vec2 vUV;
out vec4 vColor;

void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = _ViewProjection * vec4(aPosition.xy, 0.0, 1.0);
}
