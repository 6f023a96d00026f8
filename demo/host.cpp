/*
 * Helpers every demo scene calls: run copies a finished command buffer word by word into the
 * command area of emulated memory and calls the library's execute on it; place_host_floats and
 * make_bitmap allocate emulated memory; save_bitmap decodes a read-back bitmap into a PNG file;
 * now_seconds reads the performance counter.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo.h"
#include "image.h"

namespace demo {

uint32_t run(Host& host, uint32_t context, const th::CommandWriter& buffer) {
  if (buffer.length() > host.command_capacity) {
    std::fprintf(stderr, "demo: a command buffer of %u bytes does not fit the command area\n",
                 buffer.length());
    std::exit(2);
  }
  const std::vector<uint32_t>& words = buffer.data();
  // put_u32 writes each word in emulated byte order, as the library expects to read it.
  for (size_t i = 0; i < words.size(); ++i) th::guest().put_u32(host.command_area + uint32_t(4 * i), words[i]);
  return host.lib.execute(context, host.command_area, buffer.length());
}

uint32_t place_host_floats(std::initializer_list<float> values) {
  uint32_t a = th::guest().alloc(uint32_t(values.size() * 4));
  // A plain memcpy, not put_u32, so the floats stay in host order for GL to read through the
  // pointer.
  std::memcpy(th::guest().host(a), values.begin(), values.size() * 4);
  return a;
}

namespace {

// Formats 2 and 3 take three bytes, 6 to 9 four, any other two: format 4 at width 640 gives 1280
// bytes per row.
int bytes_per_pixel(uint32_t format) {
  if (format == 2 || format == 3) return 3;
  if (format >= 6 && format <= 9) return 4;
  return 2;
}

}  // namespace

Bitmap make_bitmap(int width, int height, uint32_t format) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = format;
  b.bytes_per_row = uint32_t(width * bytes_per_pixel(format));
  uint32_t size = b.bytes_per_row * uint32_t(height);
  b.base = th::guest().alloc(size);
  std::memset(th::guest().host(b.base), 0xA5, size);
  b.target = th::guest().place_words({b.base, b.bytes_per_row, format, uint32_t(width), uint32_t(height), 0, 0,
                                      uint32_t(width), uint32_t(height)});
  return b;
}

Image save_bitmap(const Bitmap& bitmap, const std::string& name, SceneReport& report) {
  Image image = decode_bitmap(bitmap.base, bitmap.bytes_per_row, bitmap.format, bitmap.width, bitmap.height);
  if (write_png(name, image))
    report.files.push_back(name);
  else if (report.failure.empty())
    report.failure = "could not write " + name;
  return image;
}

double now_seconds() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  // Counter ticks divided by ticks per second.
  return double(t.QuadPart) / double(f.QuadPart);
}

}  // namespace demo
