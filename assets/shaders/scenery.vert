// The country beyond the fields: ordinary surfaces, drawn many at once.
#include "surface_vertex.glsl"
