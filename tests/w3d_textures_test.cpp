// The W3D texture commands: the eleven formats as they sample, palettes,
// sub-images with row lengths, texture parameters, and images that emulated
// memory does not fully back.
#include <string>
#include <vector>

#include "gl_call_count.h"
#include "import_patch.h"
#include "unanswered_queries.h"
#include "w3d/processor_textures.h"
#include "w3d_processor_fixture.h"

namespace {

using W3dTextures = W3dProcessorTest;
using rt::Rgba;

int gl_tex_int(GLenum pname) {
  GLint v = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
  return v;
}

int gl_int(GLenum pname) {
  GLint v = -1;
  glGetIntegerv(pname, &v);
  return v;
}

// Level 0 of the texture bound to GL_TEXTURE_2D as 0xAARRGGBB values.
std::vector<uint32_t> texels_of(uint32_t name, int count) {
  glBindTexture(GL_TEXTURE_2D, name);
  std::vector<uint32_t> out(size_t(count) + 64, 0xDEADBEEF);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_SWAP_BYTES, 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
  out.resize(size_t(count));
  return out;
}

// Watches the sub-image uploads for the combination some drivers corrupt
// their heap with: swapped bytes in rows that overlap.
struct OverlapWatch {
  static inline int swapped_overlapping_uploads = 0;
  static inline decltype(&glTexSubImage2D) real = nullptr;
  static void APIENTRY upload(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                              GLenum format, GLenum type, const void* pixels) {
    GLint row_length = gl_int(GL_UNPACK_ROW_LENGTH);
    if (gl_int(GL_UNPACK_SWAP_BYTES) && row_length > 0 && row_length < width) ++swapped_overlapping_uploads;
    real(target, level, x, y, width, height, format, type, pixels);
  }
};

// Counts the image definitions with and without texels.
struct ImageWatch {
  static inline int with_texels = 0, without_texels = 0;
  static inline decltype(&glTexImage2D) real = nullptr;
  static void APIENTRY define(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                              GLint border, GLenum format, GLenum type, const void* pixels) {
    ++(pixels ? with_texels : without_texels);
    real(target, level, internal_format, width, height, border, format, type, pixels);
  }
};

}  // namespace

// Each format drawn with nearest filtering and the replace environment: the
// pixel is the texel as the format defines it.
TEST_F(W3dTextures, ElevenFormatsSampleAsTheirTexels) {
  struct Case {
    const char* what;
    uint32_t format;
    std::vector<uint8_t> texel;  // as it lies in emulated memory
    bool palette;
    Rgba want;
  };
  const Case cases[] = {
      {"index through entry 5", 1, {5}, true, {0x11, 0x22, 0x33, 0x80}},
      {"index without palette", 1, {5}, false, {0, 0, 0, 0}},
      {"A1 R5 G5 B5", 2, {0x7C, 0x1F}, false, {255, 0, 255, 0}},
      {"R5 G6 B5", 3, {0x07, 0xFF}, false, {0, 255, 255, 255}},
      {"R G B bytes", 4, {10, 20, 30}, false, {10, 20, 30, 255}},
      {"A4 R4 G4 B4", 5, {0x8F, 0x03}, false, {255, 0, 0x33, 0x88}},
      {"AARRGGBB", 6, {0x80, 0x11, 0x22, 0x33}, false, {0x11, 0x22, 0x33, 0x80}},
      {"alpha", 7, {0x40}, false, {0, 0, 0, 0x40}},
      {"luminance", 8, {0x40}, false, {0x40, 0x40, 0x40, 255}},
      {"luminance alpha", 9, {0x40, 0x80}, false, {0x40, 0x40, 0x40, 0x80}},
      {"intensity", 10, {0x40}, false, {0x40, 0x40, 0x40, 0x40}},
      {"R G B A bytes", 11, {1, 2, 3, 4}, false, {1, 2, 3, 4}},
  };
  th::Guest& g = th::guest();
  uint32_t palette = g.alloc(1024);
  g.put_u32(palette + 4 * 5, 0x80112233);
  for (const Case& c : cases) {
    fresh();
    uint32_t texels = g.place_bytes(c.texel.data(), c.texel.size());
    uint32_t name = create_texture(c.format, 1, 1, texels, c.palette ? palette : 0);
    ASSERT_TRUE(run(kW3dTextureFilter, {name, GL_NEAREST, GL_NEAREST}));
    ASSERT_TRUE(run(kW3dTextureEnv, {name, 1, 0, 0, 0, 0}));  // replace
    ASSERT_TRUE(run(kW3dSetState, {kW3dStateTexture, 1}));
    // A square over pixels 0..7, every corner sampling the texel's centre.
    std::vector<uint32_t> args = {GL_TRIANGLE_FAN, 0x100, 1, name, 1, 1, 4};
    const float corners[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    for (const auto& corner : corners) {
      w3dt::Record rec;
      rec.x = corner[0];
      rec.y = corner[1];
      rec.u = 0.5f;
      rec.v = 0.5f;
      w3dt::append_record(args, rec);
    }
    ASSERT_TRUE(run(kW3dPrimitive, args));
    Rgba p = rt::pixel_at(4, 4);
    EXPECT_TRUE(rt::close_to(p, c.want, 0)) << c.what << ": " << p << " want " << c.want;
  }
}

TEST_F(W3dTextures, CreationSetsUnpackStateDefaultsAndTheResult) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  uint32_t texels = th::guest().alloc(16);
  uint32_t name = 0;
  ASSERT_TRUE(run(kW3dCreateTexture, {6, 2, 2, texels, 0}, &name));
  ASSERT_NE(name, 0u);
  EXPECT_EQ(gl_int(GL_UNPACK_SWAP_BYTES), 1);
  EXPECT_EQ(gl_int(GL_UNPACK_ALIGNMENT), 1);
  EXPECT_EQ(r().bound_texture, name);
  EXPECT_EQ(gl_tex_int(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(gl_tex_int(GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(gl_tex_int(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(gl_tex_int(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  const TextureRecord& rec = r().textures.at(name);
  EXPECT_TRUE(rec.defined);
  EXPECT_FALSE(rec.mipmap_filter);
  EXPECT_EQ(rec.width, 2);

  uint32_t bytes = 0;
  ASSERT_TRUE(run(kW3dCreateTexture, {4, 2, 2, texels, 0}, &bytes));
  EXPECT_EQ(gl_int(GL_UNPACK_SWAP_BYTES), 0);

  // A format outside the table still makes a texture and returns its name.
  uint32_t odd = 0;
  ASSERT_TRUE(run(kW3dCreateTexture, {12, 2, 2, texels, 0}, &odd));
  EXPECT_NE(odd, 0u);
  EXPECT_NE(odd, name);
  EXPECT_EQ(r().textures.count(odd), 1u);
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(W3dTextures, PalettesStayWithTheirTexture) {
  th::Guest& g = th::guest();
  uint32_t palette = g.alloc(1024);
  for (uint32_t i = 0; i < 256; ++i) g.put_u32(palette + 4 * i, 0xFF000000 | i * 0x010101);
  uint32_t indices = g.alloc(4);
  g.put_bytes(indices, "\x01\x02\x03\x04", 4);
  uint32_t name = create_texture(1, 2, 2, indices, palette);
  EXPECT_EQ(texels_of(name, 4), (std::vector<uint32_t>{0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404}));
  ASSERT_EQ(r().textures.at(name).palette.size(), 256u);

  // An update without a palette address expands through the stored one.
  uint32_t more = g.alloc(4);
  g.put_bytes(more, "\x07\x09", 2);
  ASSERT_TRUE(run(kW3dUpdateTexture, {name, 1, 0, 1, 2, 1, more, 0, 0}));
  EXPECT_EQ(texels_of(name, 4), (std::vector<uint32_t>{0xFF010101, 0xFF020202, 0xFF070707, 0xFF090909}));

  // A new palette on update replaces the stored one; rows may be strided.
  uint32_t other = g.alloc(1024);
  g.put_u32(other + 4 * 9, 0x12345678);
  uint32_t strided = g.alloc(8);
  g.put_bytes(strided, "\x09\x00\x00\x09", 4);
  ASSERT_TRUE(run(kW3dUpdateTexture, {name, 1, 1, 0, 1, 2, strided, 3, other}));
  EXPECT_EQ(texels_of(name, 4), (std::vector<uint32_t>{0xFF010101, 0x12345678, 0xFF070707, 0x12345678}));
  EXPECT_EQ(r().textures.at(name).palette[9], 0x12345678u);
}

TEST_F(W3dTextures, SubImagesWithRowLengths) {
  th::Guest& g = th::guest();
  // A source 16 texels wide, 2 rows: texel (x, y) = 0xFF00YYXX.
  uint32_t source = g.alloc(16 * 2 * 4);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 16; ++x) g.put_u32(source + 4 * (16 * y + x), 0xFF000000 | y << 8 | x);
  uint32_t blank = g.alloc(8 * 2 * 4);
  uint32_t name = create_texture(6, 8, 2, blank);

  ASSERT_TRUE(run(kW3dUpdateTexture, {name, 6, 0, 0, 8, 2, source, 64, 0}));
  std::vector<uint32_t> got = texels_of(name, 16);
  EXPECT_EQ(got[0], 0xFF000000u);
  EXPECT_EQ(got[7], 0xFF000007u);
  EXPECT_EQ(got[8], 0xFF000100u);  // row 1 starts 16 texels on
  EXPECT_EQ(got[15], 0xFF000107u);
  EXPECT_EQ(gl_int(GL_UNPACK_ROW_LENGTH), 0);

  // A row length that is no whole number of texels: packed rows.
  ASSERT_TRUE(run(kW3dUpdateTexture, {name, 6, 0, 0, 8, 2, source, 30, 0}));
  got = texels_of(name, 16);
  EXPECT_EQ(got[8], 0xFF000008u);
  EXPECT_EQ(gl_int(GL_UNPACK_ROW_LENGTH), 0);

  // A sub-rectangle lands at its offset.
  ASSERT_TRUE(run(kW3dUpdateTexture, {name, 6, 5, 1, 1, 1, source + 4 * 15, 0, 0}));
  EXPECT_EQ(texels_of(name, 16)[13], 0xFF00000Fu);
}

// Rows shorter than the sub-image is wide overlap. The texels come out as
// from the same rows laid side by side, in every format, the byte-swapped
// ones included, and the unpack state is the usual one afterwards.
TEST_F(W3dTextures, SubImagesWithRowsShorterThanTheWidth) {
  th::Guest& g = th::guest();
  const uint32_t width = 5, height = 3, row_texels = 2;
  const uint32_t texel_bytes[] = {0, 1, 2, 2, 3, 2, 4, 1, 1, 2, 1, 4};  // by format
  for (uint32_t format : {2u, 3u, 5u, 6u, 9u, 11u}) {
    const uint32_t b = texel_bytes[format];
    const uint32_t span = ((height - 1) * row_texels + width) * b;
    uint32_t overlapping_rows = g.alloc(span), laid_out = g.alloc(width * height * b);
    for (uint32_t i = 0; i < span; ++i) g.put_u8(overlapping_rows + i, uint8_t(0x35 * i + 0x17));
    for (uint32_t y = 0; y < height; ++y)
      g.put_bytes(laid_out + y * width * b, g.host(overlapping_rows + y * row_texels * b), width * b);
    uint32_t blank = g.alloc(width * height * 4);
    uint32_t name = create_texture(format, width, height, blank);
    uint32_t reference = create_texture(format, width, height, blank);
    const std::vector<uint32_t> before = texels_of(name, width * height);

    {
      th::ImportPatch patch("opengl32.dll", "glTexSubImage2D", reinterpret_cast<void*>(&OverlapWatch::upload));
      OverlapWatch::real = reinterpret_cast<decltype(&glTexSubImage2D)>(patch.original());
      OverlapWatch::swapped_overlapping_uploads = 0;
      ASSERT_TRUE(run(0x8015, {name, format, 0, 0, width, height, overlapping_rows, row_texels * b, 0}));
      EXPECT_EQ(OverlapWatch::swapped_overlapping_uploads, 0) << format;
    }
    EXPECT_EQ(gl_int(GL_UNPACK_ROW_LENGTH), 0) << format;
    EXPECT_EQ(gl_int(GL_UNPACK_SWAP_BYTES), format == 9 || format == 11 ? 0 : 1) << format;
    ASSERT_TRUE(run(0x8015, {reference, format, 0, 0, width, height, laid_out, 0, 0}));
    std::vector<uint32_t> got = texels_of(name, width * height);
    EXPECT_NE(got, before) << format;
    EXPECT_EQ(got, texels_of(reference, width * height)) << format;
  }
}

// GL reads (height - 1) rows of the row length and then a whole width: a
// sub-image whose last texel is the last backed byte is uploaded, one whose
// rows of the row length end there, but whose last row does not, is not.
TEST_F(W3dTextures, RowsShorterThanTheWidthAreBackedToTheLastTexel) {
  th::Guest& g = th::guest();
  const uint32_t end = g.main_end();
  const uint32_t whole = 14 * 88 + 23 * 4;  // 23 x 15 texels, rows 88 bytes apart
  struct Case {
    uint32_t format;
    uint32_t last_texel;  // as texels_of reads it
  };
  for (Case c : {Case{11, 0x44112233}, Case{6, 0x11223344}}) {
    uint32_t name = create_texture(c.format, 23, 15, 0);
    g.put_u32(end - 4, 0x11223344);
    const std::vector<uint32_t> before = texels_of(name, 23 * 15);
    ASSERT_TRUE(run(0x8015, {name, c.format, 0, 0, 23, 15, end - 15 * 88, 88, 0}));
    EXPECT_EQ(texels_of(name, 23 * 15), before) << c.format;
    ASSERT_TRUE(run(0x8015, {name, c.format, 0, 0, 23, 15, end - whole, 88, 0}));
    EXPECT_EQ(texels_of(name, 23 * 15).back(), c.last_texel) << c.format;
  }
}

// GL reads a non-palette image through one pointer: only an image that is
// backed and contiguous to its last byte is handed over.
TEST_F(W3dTextures, ImagesNotFullyBackedUploadNothing) {
  th::Guest& g = th::guest();
  uint32_t ones = g.alloc(16);
  for (int i = 0; i < 4; ++i) g.put_u32(ones + 4 * i, 0x11111111);
  uint32_t name = create_texture(6, 2, 2, ones);
  const std::vector<uint32_t> before = texels_of(name, 4);
  ASSERT_EQ(before[3], 0x11111111u);

  uint32_t end = g.main_end();
  uint32_t seam = th::kSplitBase + th::kSplitSize;
  struct Case {
    const char* what;
    uint32_t address;
  };
  const Case cases[] = {
      {"runs past the end of memory", end - 12},
      {"straddles two host blocks", seam - 8},
      {"address 0", 0},
      {"unbacked", 0x00001000},
      {"wraps the address space", 0xFFFFFFF8},
  };
  for (const Case& c : cases) {
    if (c.address >= 0x1000 && g.host(c.address)) g.put_u32(c.address, 0x22222222);
    ASSERT_TRUE(run(kW3dUpdateTexture, {name, 6, 0, 0, 2, 2, c.address, 0, 0}));

    EXPECT_EQ(texels_of(name, 4), before) << c.what;
  }

  // An image ending exactly at the end of memory is read whole, rows of a
  // given row length included.
  for (int i = 0; i < 6; ++i) g.put_u32(end - 24 + 4 * i, 0x30000000 + i);
  ASSERT_TRUE(run(kW3dUpdateTexture, {name, 6, 0, 0, 2, 2, end - 24, 12, 0}));
  EXPECT_EQ(texels_of(name, 4),
            (std::vector<uint32_t>{0x30000000, 0x30000001, 0x30000003, 0x30000004}));
  ASSERT_TRUE(run(kW3dUpdateTexture, {name, 6, 0, 0, 2, 2, end - 20, 12, 0}));  // 4 bytes short
  EXPECT_EQ(texels_of(name, 4)[3], 0x30000004u);

  // A creation from memory that does not back the image gets its size only.
  uint32_t sized = create_texture(6, 4, 4, end - 60);
  EXPECT_TRUE(r().textures.at(sized).defined);
  EXPECT_EQ(r().textures.at(sized).width, 4);
}

// Unpack settings that the GL pass-through left on the context neither move
// nor stretch what the texture commands read, and are there again after.
TEST_F(W3dTextures, LeftoverUnpackSettingsAreSetAside) {
  th::Guest& g = th::guest();
  uint32_t texels = g.alloc(16);
  for (int i = 0; i < 4; ++i) g.put_u32(texels + 4 * i, 0x44000000 + i);
  uint32_t palette = g.alloc(1024);
  g.put_u32(palette + 4, 0x55555555);
  uint32_t indices = g.alloc(4);
  g.put_bytes(indices, "\x01\x01\x01\x01", 4);
  const GLenum settings[3] = {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS};
  const GLint leftover[3] = {1000, 50, 0x100000};
  for (int k = 0; k < 3; ++k) glPixelStorei(settings[k], leftover[k]);

  uint32_t name = create_texture(6, 2, 2, texels);
  EXPECT_EQ(texels_of(name, 4), (std::vector<uint32_t>{0x44000000, 0x44000001, 0x44000002, 0x44000003}));
  ASSERT_TRUE(run(kW3dUpdateTexture, {name, 6, 1, 1, 1, 1, texels, 8, 0}));
  EXPECT_EQ(texels_of(name, 4)[3], 0x44000000u);
  uint32_t indexed = create_texture(1, 2, 2, indices, palette);
  ASSERT_TRUE(run(kW3dUpdateTexture, {indexed, 1, 0, 0, 2, 1, indices, 0, 0}));
  EXPECT_EQ(texels_of(indexed, 4), std::vector<uint32_t>(4, 0x55555555));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(gl_int(settings[k]), leftover[k]);
    glPixelStorei(settings[k], 0);
  }
}

// No image larger than GL's largest texture is handed over, in any format:
// nothing is allocated for its expansion, and GL never sees its size.
TEST_F(W3dTextures, ImagesBeyondTheLargestTextureUploadNothing) {
  th::Guest& g = th::guest();
  uint32_t palette = g.alloc(1024);
  uint32_t indices = g.alloc(16);
  int max_size = gl_int(GL_MAX_TEXTURE_SIZE);
  ASSERT_GT(max_size, 0);
  for (uint32_t format : {1u, 6u}) {
    for (uint32_t size : {uint32_t(max_size) + 1, 0x10000000u, 0x7FFFFFFFu}) {
      uint32_t name = create_texture(format, size, 1, indices, palette);
      ASSERT_NE(name, 0u);
      EXPECT_FALSE(r().textures.at(name).defined) << size;
      name = create_texture(format, 1, size, indices, palette);
      EXPECT_FALSE(r().textures.at(name).defined) << size;
      ASSERT_TRUE(run(kW3dUpdateTexture, {name, format, 0, 0, 1, size, indices, 0, 0}));
    }
  }
  // A negative size reaches GL, which refuses it.
  uint32_t name = create_texture(6, 0xFFFFFFFF, 1, indices);
  EXPECT_FALSE(r().textures.at(name).defined);
  EXPECT_EQ(r().textures.at(name).width, -1);
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(W3dTextures, EnvironmentWrapFilterChromaAndDelete) {
  uint32_t name = create_texture(6, 1, 1, 0);
  uint32_t other = create_texture(6, 1, 1, 0);
  uint32_t f[4] = {th::fbits(0.25f), th::fbits(0.5f), th::fbits(0.75f), th::fbits(1.0f)};

  ASSERT_TRUE(run(kW3dTextureEnv, {name, 4, f[0], f[1], f[2], f[3]}));
  EXPECT_EQ(r().env_mode, uint32_t(GL_BLEND));
  EXPECT_EQ(r().env_color[1], 0.5f);
  ASSERT_TRUE(run(kW3dTextureEnv, {other, 3, 0, 0, 0, 0}));
  EXPECT_EQ(r().env_mode, uint32_t(GL_MODULATE));
  EXPECT_EQ(r().env_color[1], 0.5f);  // the colour stays
  for (uint32_t mode : {0u, 5u}) {
    ASSERT_TRUE(run(kW3dTextureEnv, {name, mode, 0, 0, 0, 0}));
    EXPECT_EQ(r().bound_texture, name);
    EXPECT_EQ(r().env_mode, uint32_t(GL_MODULATE));
  }

  ASSERT_TRUE(run(kW3dTextureWrap, {name, 0, GL_CLAMP, f[0], f[1], f[2], f[3]}));
  EXPECT_EQ(gl_tex_int(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(gl_tex_int(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
  EXPECT_FALSE(r().textures.at(name).clamp_s);
  EXPECT_TRUE(r().textures.at(name).clamp_t);
  GLfloat border[4] = {};
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  EXPECT_EQ(border[0], 0.25f);
  EXPECT_EQ(border[3], 1.0f);

  ASSERT_TRUE(run(kW3dTextureFilter, {name, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST}));
  EXPECT_EQ(gl_tex_int(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
  EXPECT_EQ(gl_tex_int(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_TRUE(r().textures.at(name).mipmap_filter);
  EXPECT_FALSE(r().textures.at(name).mag_linear);

  ASSERT_TRUE(run(kW3dChromaKey, {name, 0xFF102030, 0x00405060, 2}));
  const TextureRecord& rec = r().textures.at(name);
  EXPECT_EQ(rec.chroma_mode, 1);
  EXPECT_EQ(rec.chroma_lower[0], 0x10);
  EXPECT_EQ(rec.chroma_lower[2], 0x30);
  EXPECT_EQ(rec.chroma_upper[1], 0x50);
  ASSERT_TRUE(run(kW3dChromaKey, {name, 0, 0, 3}));
  EXPECT_EQ(r().textures.at(name).chroma_mode, 2);
  for (uint32_t mode : {0u, 4u}) {
    ASSERT_TRUE(run(kW3dChromaKey, {name, 0, 0, mode}));
    EXPECT_EQ(r().textures.at(name).chroma_mode, 2);
  }
  ASSERT_TRUE(run(kW3dChromaKey, {name, 0, 0, 1}));
  EXPECT_EQ(r().textures.at(name).chroma_mode, 0);

  ASSERT_TRUE(run(kW3dDeleteTexture, {0}));
  EXPECT_EQ(r().textures.size(), 2u);
  ASSERT_TRUE(run(kW3dDeleteTexture, {name}));
  EXPECT_EQ(r().textures.count(name), 0u);
  EXPECT_EQ(r().bound_texture, 0u);
  EXPECT_FALSE(glIsTexture(name));
}

// GL refuses a sub-image that does not lie inside level 0 of the bound
// texture, and any sub-image of a texture without an image. Such an update
// is refused before a texel is read, swapped or expanded, since a few guest
// bytes can ask for gigabytes of host memory that way. GL's word on the size
// decides; a driver that gives none has no image to update.
TEST_F(W3dTextures, SubImagesGlWouldRefuseReadNoTexels) {
  th::Guest& g = th::guest();
  const uint32_t texels = g.alloc(256);
  for (uint32_t i = 0; i < 64; ++i) g.put_u32(texels + 4 * i, 0x77000000 + i);
  const uint32_t palette = g.alloc(1024);
  const uint32_t blank = g.alloc(48);
  const uint32_t direct = create_texture(6, 4, 3, blank);
  const uint32_t indexed = create_texture(1, 4, 3, blank, palette);
  const uint32_t refused = create_texture(12, 4, 3, blank);  // GL made no image
  while (glGetError() != GL_NO_ERROR) {
  }
  struct Case {
    const char* what;
    uint32_t texture, format;
    int32_t x, y, width, height;
    uint32_t row_bytes;
    bool uploads;
  };
  const Case cases[] = {
      {"inside, to the far corner", direct, 6, 1, 1, 3, 2, 0, true},
      {"empty, at the far corner", direct, 6, 4, 3, 0, 0, 0, true},
      {"one column past the right edge", direct, 6, 2, 0, 3, 1, 0, false},
      {"one row past the bottom", direct, 6, 0, 1, 4, 3, 0, false},
      {"negative x", direct, 6, -1, 0, 1, 1, 0, false},
      {"negative height", direct, 6, 0, 0, 1, -1, 0, false},
      {"x + width beyond 32 bits", direct, 6, 0x7FFFFFFF, 0, 2, 1, 0, false},
      {"swapped rows shorter than the width, wider than the texture", direct, 6, 0, 0, 5, 2, 4, false},
      {"texture 0", 0, 6, 0, 0, 1, 1, 0, false},
      {"texture whose image GL refused", refused, 6, 0, 0, 1, 1, 0, false},
      {"through the stored palette, inside", indexed, 1, 0, 0, 4, 3, 0, true},
      {"through the stored palette, past the edge", indexed, 1, 0, 0, 5, 1, 0, false},
  };
  using Upload = CallCount<&glTexSubImage2D>;
  th::ImportPatch watch("opengl32.dll", "glTexSubImage2D", reinterpret_cast<void*>(&Upload::count));
  Upload::real = reinterpret_cast<decltype(Upload::real)>(watch.original());
  auto attempt = [&](const Case& c) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> before = texels_of(c.texture, 12);
    Upload::calls = 0;
    th::resolve_calls = 0;
    ASSERT_TRUE(run(kW3dUpdateTexture, {c.texture, c.format, uint32_t(c.x), uint32_t(c.y), uint32_t(c.width),
                                        uint32_t(c.height), texels, c.row_bytes, 0}));
    EXPECT_EQ(Upload::calls, c.uploads ? 1 : 0);
    if (c.uploads) return;
    EXPECT_EQ(th::resolve_calls, 0u);
    EXPECT_EQ(texels_of(c.texture, 12), before);
    // The swap setting is still the format's, as after an upload.
    if (c.format == 6) {
      EXPECT_EQ(gl_int(GL_UNPACK_SWAP_BYTES), 1);
    }
  };
  for (const Case& c : cases) attempt(c);

  th::ImportPatch silent("opengl32.dll", "glGetTexLevelParameteriv",
                         reinterpret_cast<void*>(&UnansweredTextureLevels::get));
  Case unanswered = cases[0];
  unanswered.what = "inside, but the driver gives no size";
  unanswered.uploads = false;
  attempt(unanswered);
  while (glGetError() != GL_NO_ERROR) {
  }
}

// How far GL reads an image rests on its row length and alignment. When the
// driver answers neither query, nothing the guest placed is handed over on
// any path: a creation gets its size only, an update uploads nothing. A skip
// it gives no answer for is set to 0 all the same, so that the image is read
// from its first texel.
TEST_F(W3dTextures, UnpackSettingsWithoutAnAnswerHandOverNoTexels) {
  th::Guest& g = th::guest();
  const uint32_t texels = g.alloc(16);
  for (int i = 0; i < 4; ++i) g.put_u32(texels + 4 * i, 0x66000000 + i);
  const uint32_t palette = g.alloc(1024);
  g.put_u32(palette + 4, 0x55555555);
  const uint32_t indices = g.alloc(4);
  g.put_bytes(indices, "\x01\x01\x01\x01", 4);
  const uint32_t direct = create_texture(6, 2, 2, texels);
  const uint32_t indexed = create_texture(1, 2, 2, indices, palette);

  th::ImportPatch define("opengl32.dll", "glTexImage2D", reinterpret_cast<void*>(&ImageWatch::define));
  ImageWatch::real = reinterpret_cast<decltype(ImageWatch::real)>(define.original());
  using Update = CallCount<&glTexSubImage2D>;
  th::ImportPatch update("opengl32.dll", "glTexSubImage2D", reinterpret_cast<void*>(&Update::count));
  Update::real = reinterpret_cast<decltype(Update::real)>(update.original());
  th::ImportPatch query("opengl32.dll", "glGetIntegerv", reinterpret_cast<void*>(&UnansweredIntegers::get));
  UnansweredIntegers::real = reinterpret_cast<decltype(UnansweredIntegers::real)>(query.original());
  for (GLenum pname : {GLenum(GL_UNPACK_ROW_LENGTH), GLenum(GL_UNPACK_ALIGNMENT)}) {
    SCOPED_TRACE(pname == GL_UNPACK_ROW_LENGTH ? "row length" : "alignment");
    UnansweredIntegers::silent = {pname};
    ImageWatch::with_texels = ImageWatch::without_texels = 0;
    Update::calls = 0;
    create_texture(6, 2, 2, texels);
    create_texture(1, 2, 2, indices, palette);
    EXPECT_EQ(ImageWatch::with_texels, 0);
    EXPECT_EQ(ImageWatch::without_texels, 2);
    ASSERT_TRUE(run(kW3dUpdateTexture, {direct, 6, 0, 0, 2, 2, texels, 0, 0}));
    ASSERT_TRUE(run(kW3dUpdateTexture, {direct, 6, 0, 0, 2, 2, texels, 4, 0}));  // rows swapped here
    ASSERT_TRUE(run(kW3dUpdateTexture, {indexed, 1, 0, 0, 2, 2, indices, 0, 0}));
    EXPECT_EQ(Update::calls, 0);
  }

  UnansweredIntegers::silent = {GL_UNPACK_SKIP_PIXELS};
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
  const uint32_t skipped = create_texture(6, 2, 2, texels);
  UnansweredIntegers::silent.clear();
  EXPECT_EQ(texels_of(skipped, 4), (std::vector<uint32_t>{0x66000000, 0x66000001, 0x66000002, 0x66000003}));
  EXPECT_EQ(gl_int(GL_UNPACK_SKIP_PIXELS), 0);
}
