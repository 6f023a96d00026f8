// Depth and stencil values written as points through the depth-only program.
#pragma once
#include <cstdint>

// points: count × (x, y, depth)
void draw_depth_points(int32_t count, const float* points);
// positions: count × (x, y); values: count stencil values
void draw_stencil_points(int32_t count, const float* positions, const int32_t* values);
