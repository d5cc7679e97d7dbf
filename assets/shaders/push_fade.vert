#include "blit_vertex.glsl"
