// The material's colour: a uniform, or per copy when many copies are drawn at once (their materials
// may differ in nothing but this colour).
#ifdef INSTANCED
in vec4 vInstanceColor;
#define MATERIAL_COLOR vInstanceColor
#else
uniform vec4 _Color;
#define MATERIAL_COLOR _Color
#endif
