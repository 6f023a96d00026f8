#include "offscreen/offscreen.h"

int64_t read_back_start_ticks = 0;
int64_t picture_write_ticks = 0;

bool load_framebuffer_entry_points() { return false; }
bool create_or_resize_offscreen_target(OffscreenTarget&, int32_t, int32_t, AddressResolver) { return false; }
void destroy_offscreen_target(OffscreenTarget&) {}
void start_read_back(OffscreenTarget&, const ReadBackTarget&, AddressResolver) {}
void complete_read_back(OffscreenTarget&, AddressResolver, bool) {}
