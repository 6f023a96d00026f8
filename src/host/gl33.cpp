#include "host/gl33.h"

Gl33EntryPoints gl33_entry_points;

bool load_gl33_entry_points() { return false; }
