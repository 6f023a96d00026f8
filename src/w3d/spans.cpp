/*
 * Both span entry points take their arguments and return at once, drawing nothing.
 */
#include "w3d/spans.h"

void draw_depth_points(int32_t, const float*) {}
void draw_stencil_points(int32_t, const float*, const int32_t*) {}
