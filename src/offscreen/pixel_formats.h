// The bitmap pixel formats of the read-back (codes 2 to 13) and the row
// converters that write them. Pure functions on host memory: no GL, no
// emulated addresses, so they are tested and benchmarked on their own.
#pragma once
#include <cstddef>
#include <cstdint>

// Converts `pixels` source pixels (4 bytes each: blue, green, red, alpha) into
// the bitmap bytes of one pixel format, written one after the other from `out`.
// Exactly pixels × bytes-per-pixel bytes are written; nothing past them.
typedef void (*RowConverter)(const uint8_t* bgra, uint8_t* out, size_t pixels);

constexpr uint32_t kFirstPixelFormat = 2;
constexpr uint32_t kLastPixelFormat = 13;
constexpr uint32_t kPixelFormatCount = kLastPixelFormat - kFirstPixelFormat + 1;

// Bytes one pixel takes in the bitmap: 2, 3 or 4; 0 for a code that is not a
// read-back format (0, 1, 14 and above).
uint32_t pixel_format_bytes_per_pixel(uint32_t code);

// The per-pixel rule itself, one pixel at a time: the reference that every
// vector kernel must match byte for byte. Does nothing for a non-format code.
void convert_pixel(uint32_t code, const uint8_t* bgra, uint8_t* out);

// Instruction-set levels of the kernels. Each level falls back to the level
// below it for formats it has no kernel of its own for.
enum class KernelLevel { scalar, sse2, ssse3, avx2 };

// Whether this processor (and the OS) can run a level. scalar and sse2 always.
bool kernel_level_supported(KernelLevel level);

// The converter for a code at a given level (null for a non-format code, or
// for a level the processor cannot run). For tests and the benchmark.
RowConverter row_converter_at(uint32_t code, KernelLevel level);

// The fastest converter this processor runs, chosen once per process; null for
// a non-format code.
RowConverter row_converter(uint32_t code);
