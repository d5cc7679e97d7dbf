#include "surface_vertex.glsl"
