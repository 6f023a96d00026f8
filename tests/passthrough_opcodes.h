// Pass-through opcodes for building test buffers: the library's numbering.
// The table test checks that numbering against the published list.
#pragma once
#include "common/protocol.h"

namespace op = pass_through_op;
