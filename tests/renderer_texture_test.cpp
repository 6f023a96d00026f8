// Texture records: legacy client formats on a core context, GL_CLAMP, the
// environment modes, chroma keys and lazily generated mipmaps, by pixels;
// and the record rules that update_uniforms relies on.
#include <cstring>
#include <iterator>

#include "renderer_fixture.h"
#include "w3d/renderer_textures.h"

namespace {

using rt::pixel_at;
using rt::Rgba;

// record() uses at(), so a name without a record throws and fails the test instead of inserting an
// empty record.
class RendererTextures : public RendererTest {
 protected:
  // A new texture, bound, with nearest filters so that texels show as they are.
  uint32_t make_texture(int32_t width, int32_t height, uint32_t format, uint32_t type,
                        const void* texels) {
    // The internal format is always GL_RGBA; only the client format and type vary, and they are
    // what the format cases exercise.
    uint32_t name = 0;
    gen_textures(1, &name);
    bind_texture(GL_TEXTURE_2D, name);
    tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format, type, texels);
    return name;
  }
  TextureRecord& record(uint32_t name) { return r().textures.at(name); }
  // The -1 stays when GL reports an error instead of writing a value.
  GLint tex_parameter(GLenum pname) {
    GLint v = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
    return v;
  }
};

TEST_F(RendererTextures, LegacyFormatsSampleAsTheyDid) {
  struct Case {
    const char* what;
    uint32_t format, type;
    uint8_t texel[4];
    Rgba want;
  };
  const uint32_t bgra = 0x40102030;  // host order 0xAARRGGBB
  uint8_t bgra_bytes[4];
  // Copying the word's own bytes makes the texel match on either byte order. GL_BGRA with
  // 8_8_8_8_REV reads the 32-bit value with blue in the low byte, so 0x40102030 is alpha 0x40, red
  // 0x10, green 0x20 and blue 0x30.
  std::memcpy(bgra_bytes, &bgra, 4);
  const Case cases[] = {
      {"rgba", GL_RGBA, GL_UNSIGNED_BYTE, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"alpha", GL_ALPHA, GL_UNSIGNED_BYTE, {77}, {0, 0, 0, 77}},
      {"luminance", GL_LUMINANCE, GL_UNSIGNED_BYTE, {77}, {77, 77, 77, 255}},
      {"luminance alpha", GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, {77, 99}, {77, 77, 77, 99}},
      {"intensity", GL_INTENSITY, GL_UNSIGNED_BYTE, {77}, {77, 77, 77, 77}},
      {"colour index", GL_COLOR_INDEX, GL_UNSIGNED_BYTE, {5}, {0, 0, 0, 0}},
      {"bgra 8888 rev",
       GL_BGRA,
       GL_UNSIGNED_INT_8_8_8_8_REV,
       {bgra_bytes[0], bgra_bytes[1], bgra_bytes[2], bgra_bytes[3]},
       {0x10, 0x20, 0x30, 0x40}},
      {"rgb", GL_RGB, GL_UNSIGNED_BYTE, {1, 2, 3}, {1, 2, 3, 255}},
  };
  renderer_enable(GL_TEXTURE_2D);
  renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  set_color_rgba(1, 1, 1, 1);
  glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  // prepare binds a new texture before each square, and binding draws the pending batch, so each
  // square is drawn with its own texture.
  draw_case_squares(cases, [&](const Case& c) { make_texture(1, 1, c.format, c.type, c.texel); });
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Rgba p = rt::case_square_pixel(i);
    // Tolerance 0: a byte texel must come back unchanged.
    EXPECT_TRUE(rt::close_to(p, c.want, 0)) << c.what << ": " << p;
  }
  // None of the legacy format enums reached GL as an error.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererTextures, SubImagesKeepTheSwizzle) {
  const uint8_t la[4] = {10, 20, 30, 40};
  // Luminance alpha has two channels; alpha is read from green, and the pixels below show the
  // luminance in all three colour channels.
  uint32_t name = make_texture(2, 1, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la);
  EXPECT_EQ(tex_parameter(GL_TEXTURE_SWIZZLE_A), GL_GREEN);
  // Set by hand so the check below shows a level-0 sub-image clearing it, while defined and width
  // are left alone.
  record(name).mipmaps_valid = true;
  const uint8_t update[2] = {200, 250};
  tex_sub_image_2d(GL_TEXTURE_2D, 0, 1, 0, 1, 1, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, update);
  EXPECT_FALSE(record(name).mipmaps_valid);
  EXPECT_TRUE(record(name).defined);
  EXPECT_EQ(record(name).width, 2);

  renderer_enable(GL_TEXTURE_2D);
  renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  rt::draw_rect(0, 0, 100, 10);
  flush_batch();
  // 100 pixels over two texels: x 25 samples texel 0 (L 10, A 20), and x 75 samples the updated
  // texel 1 (200, 250), swizzled the same way.
  EXPECT_TRUE(rt::close_to(pixel_at(25, 5), {10, 10, 10, 20}, 0)) << pixel_at(25, 5);
  EXPECT_TRUE(rt::close_to(pixel_at(75, 5), {200, 200, 200, 250}, 0)) << pixel_at(75, 5);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererTextures, ClampWithNearestMagnificationStopsAtTexelCentres) {
  const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};  // red, green
  const float blue[4] = {0, 0, 1, 1};
  uint32_t name = make_texture(2, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  tex_parameter_fv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, blue);
  // GL_CLAMP is not a core wrap mode: it reaches GL as GL_CLAMP_TO_BORDER and sets both record
  // flags.
  EXPECT_EQ(tex_parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
  EXPECT_TRUE(record(name).clamp_s);
  EXPECT_TRUE(record(name).clamp_t);

  renderer_enable(GL_TEXTURE_2D);
  renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // s from -1 to 3 and t from -1 to 2 across the rectangle: mostly outside.
  rt::draw_rect(0, 0, 400, 30, 0, -1, -1, 3, 2);
  flush_batch();
  // Every sampled pixel is pure red or pure green and none is blue: with nearest magnification,
  // coordinates outside stop at the texel centres and never reach the border.
  for (int x = 2; x < 400; x += 12) {
    for (int y : {1, 15, 28}) {
      Rgba p = pixel_at(x, y);
      EXPECT_EQ(p.b, 0) << "border colour at " << x << ", " << y;
      EXPECT_EQ(p.r + p.g, 255) << x << ", " << y;
    }
  }
  EXPECT_TRUE(rt::close_to(pixel_at(2, 15), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(rt::close_to(pixel_at(398, 15), {0, 255, 0, 255}, 0));

  // Linear magnification clamps to the edges, where the border shows half.
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  rt::draw_rect(0, 100, 400, 130, 0, -1, 0.5f, 3, 0.5f);
  flush_batch();
  // At x = 2 the coordinate lies far to the left; linear sampling at the edge mixes texel 0 and
  // the blue border equally, giving (255 + 0) / 2 ≈ 128 for red and 128 for blue.
  EXPECT_TRUE(rt::close_to(pixel_at(2, 115), {128, 0, 128, 255}, 2)) << pixel_at(2, 115);

  // Any other wrap mode clears the flag and reaches GL as it is.
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  EXPECT_FALSE(record(name).clamp_s);
  EXPECT_EQ(tex_parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
}

// The clamp-range uniform holds the s bounds in components 0 and 2 and the t bounds in 1 and 3;
// ±1e30 means no clamp.
TEST_F(RendererTextures, ClampRangeUniform) {
  auto get_uniform_fv = gl_entry_point_as<PFNGLGETUNIFORMFVPROC>("glGetUniformfv");
  auto get_uniform_iv = gl_entry_point_as<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
  auto clamp_range = [&](float out[4]) {
    get_uniform_fv(r().main_program, r().uniform_locations[kUniformClampRange], out);
  };
  std::vector<uint8_t> texels(64 * 4 * 4, 255);
  uint32_t name = make_texture(64, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  renderer_enable(GL_TEXTURE_2D);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  rt::draw_rect(0, 0, 1, 1);
  flush_batch();
  float range[4];
  clamp_range(range);
  // For width 64 with nearest magnification the s range stops at texel centres: 0.5 / 64 =
  // 0.0078125 and 1 − 0.5 / 64 = 0.9921875. Only s was set to GL_CLAMP, so t stays unclamped.
  EXPECT_EQ(range[0], 0.0078125f);
  EXPECT_EQ(range[2], 0.9921875f);
  EXPECT_EQ(range[1], -1e30f);
  EXPECT_EQ(range[3], 1e30f);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  rt::draw_rect(0, 0, 1, 1);
  flush_batch();
  clamp_range(range);
  // Linear magnification widens the range to the edges 0 and 1.
  EXPECT_EQ(range[0], 0.0f);
  EXPECT_EQ(range[2], 1.0f);

  // A record without an image is not sampled: texturing off, no clamp.
  uint32_t empty = 0;
  // Even with GL_CLAMP set, the draw uploads texturing 0 and no clamp for this imageless record.
  gen_textures(1, &empty);
  bind_texture(GL_TEXTURE_2D, empty);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  rt::draw_rect(0, 0, 1, 1);
  flush_batch();
  GLint texturing = -1;
  get_uniform_iv(r().main_program, r().uniform_locations[kUniformTexturing], &texturing);
  EXPECT_EQ(texturing, 0);
  clamp_range(range);
  EXPECT_EQ(range[0], -1e30f);
  EXPECT_EQ(range[2], 1e30f);
  (void)name;
}

TEST_F(RendererTextures, EnvironmentModes) {
  struct Case {
    int32_t mode;
    Rgba want;
  };
  // t = (200, 100, 50, 128), c = (255, 127.5, 0, 255), env colour blue.
  const Case cases[] = {
      {GL_REPLACE, {200, 100, 50, 128}},
      {GL_MODULATE, {200, 50, 0, 128}},
      {GL_DECAL, {227, 114, 25, 255}},
      {GL_BLEND, {55, 78, 50, 128}},
  };
  // With the t and c above, modulate is t × c / 255 = (200, 50, 0, 128). Decal mixes c and t by
  // t's alpha 128 / 255 ≈ 0.502, so red is 255 × 0.498 + 200 × 0.502 ≈ 227, and alpha is c's 255.
  // Blend moves c towards the blue env colour by t: red is 255 × (1 − 200 / 255) = 55, blue 255 ×
  // 50 / 255 = 50, and alpha c × t = 128.
  const uint8_t texel[4] = {200, 100, 50, 128};
  const float env_colour[4] = {0, 0, 1, 1};
  make_texture(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  renderer_enable(GL_TEXTURE_2D);
  renderer_tex_env_fv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env_colour);
  // Green 0.5 gives the 127.5 used above.
  set_color_rgba(1, 0.5f, 0, 1);
  // One texture serves every square; the mode setter draws the pending batch, so each square keeps
  // the mode it was drawn under.
  draw_case_squares(cases, [](const Case& c) {
    renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, uint32_t(c.mode));
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Rgba p = rt::case_square_pixel(i);
    EXPECT_TRUE(rt::close_to(p, c.want, 2)) << "mode 0x" << std::hex << c.mode << " " << p;
  }
}

TEST_F(RendererTextures, ChromaKeyModes) {
  // Texel 0 lies exactly on the bounds (10, 20, 30), texel 1 outside.
  const uint8_t texels[8] = {10, 20, 30, 255, 200, 0, 0, 255};
  uint32_t name = make_texture(2, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // Both keys give the bounds (10, 20, 30): the low three bytes are red, green and blue and the
  // top byte is dropped, as 0xFF0A141E and 0x000A141E both show.
  set_texture_chroma_key(name, 1, 0xFF0A141E, 0x000A141E);
  const int32_t bound[3] = {10, 20, 30};
  EXPECT_EQ(std::memcmp(record(name).chroma_lower, bound, sizeof bound), 0);
  EXPECT_EQ(std::memcmp(record(name).chroma_upper, bound, sizeof bound), 0);

  renderer_enable(GL_TEXTURE_2D);
  renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  struct Step {
    bool test_on;
    int32_t mode;
    bool left, right;  // which texel survives
  };
  // The bounds are inclusive, since texel 0 lies on them. Mode 1 keeps the texel on the bounds and
  // drops the one outside, mode 2 does the reverse, and mode 0 keeps both; alpha 0 marks a dropped
  // texel.
  const Step steps[] = {
      {false, 1, true, true},  // the key waits for the chroma-key test
      {true, 1, true, false},
      {true, 2, false, true},
      {true, 0, true, true},
  };
  float y = 0;
  // Each step gets its own band 20 pixels down; the chroma setters draw the pending batch, so each
  // band keeps its own key state through the single flush.
  for (const Step& s : steps) {
    renderer_chroma_test(s.test_on);
    set_texture_chroma_key(name, s.mode, 0x0A141E, 0x0A141E);
    rt::draw_rect(0, y, 40, y + 10);
    y += 20;
  }
  flush_batch();
  y = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(pixel_at(5, int(y) + 5).a != 0, s.left) << "mode " << s.mode << " " << s.test_on;
    EXPECT_EQ(pixel_at(35, int(y) + 5).a != 0, s.right) << "mode " << s.mode << " " << s.test_on;
    y += 20;
  }

  // A key for a name without a record still draws the pending batch.
  rt::draw_rect(0, 100, 10, 110);
  // 0x7FFFFFF0 is a name never generated.
  set_texture_chroma_key(0x7FFFFFF0, 1, 0, 0);
  EXPECT_TRUE(r().batch.empty());
}

TEST_F(RendererTextures, MipmapsOncePerLevelZeroChange) {
  // A 2 x 2 red and green checker drawn into one pixel samples level 1,
  // which exists only once generated: the average of the four texels.
  const uint8_t checker[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255};
  // Installed before the texture exists, so every glGenerateMipmap is counted; the calls still
  // reach GL.
  rt::CallCounter calls;
  uint32_t name = make_texture(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, checker);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  EXPECT_TRUE(record(name).mipmap_filter);
  renderer_enable(GL_TEXTURE_2D);
  renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  auto draw = [] {
    rt::draw_rect(0, 0, 1, 1);
    flush_batch();
  };
  draw();
  EXPECT_EQ(calls.generate_mipmap, 1);
  EXPECT_TRUE(record(name).mipmaps_valid);
  // The larger side 2 gives top level log2 2 = 1, and the single pixel reads level 1: two red and
  // two green texels average to (127.5, 127.5, 0, 255), within 2 of the expected value.
  EXPECT_EQ(tex_parameter(GL_TEXTURE_MAX_LEVEL), 1);
  EXPECT_TRUE(rt::close_to(pixel_at(0, 0), {128, 128, 0, 255}, 2)) << pixel_at(0, 0);
  // mipmaps_valid is now set, so there is no second generation.
  draw();
  EXPECT_EQ(calls.generate_mipmap, 1);

  // A filter change alone does not, a level-0 sub-image does.
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  draw();
  EXPECT_EQ(calls.generate_mipmap, 1);
  // A level-0 sub-image clears mipmaps_valid; the two draws after it generate once between them.
  tex_sub_image_2d(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, checker);
  draw();
  draw();
  EXPECT_EQ(calls.generate_mipmap, 2);

  // Sizes: the larger side decides the top level.
  struct Size {
    int32_t w, h;
    GLint max_level;
  };
  std::vector<uint8_t> texels(300 * 200 * 4, 0x80);
  // The top level is floor(log2) of the larger side: 300 gives 8, 1 gives 0 and 17 gives 4. Each
  // new level-0 image regenerates once, so the count becomes 2 + 3 = 5.
  for (const Size& s : {Size{300, 200, 8}, Size{1, 1, 0}, Size{3, 17, 4}}) {
    tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, s.w, s.h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    draw();
    EXPECT_EQ(tex_parameter(GL_TEXTURE_MAX_LEVEL), s.max_level) << s.w << " x " << s.h;
  }
  EXPECT_EQ(calls.generate_mipmap, 5);

  // Without a mipmap filter nothing is generated.
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // Linear minification clears mipmap_filter, so even a new level-0 image generates nothing.
  EXPECT_FALSE(record(name).mipmap_filter);
  tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checker);
  draw();
  EXPECT_EQ(calls.generate_mipmap, 5);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererTextures, RecordRules) {
  uint32_t names[2] = {0, 0};
  gen_textures(2, names);
  ASSERT_EQ(r().textures.size(), 2u);
  {
    // New records start as GL's own textures do, with a mipmapping minification filter and linear
    // magnification, and with no image, no clamp, no key and an empty palette.
    const TextureRecord& t = record(names[0]);
    EXPECT_FALSE(t.defined);
    EXPECT_TRUE(t.mipmap_filter);
    EXPECT_FALSE(t.mipmaps_valid);
    EXPECT_FALSE(t.clamp_s || t.clamp_t);
    EXPECT_TRUE(t.mag_linear);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.chroma_mode, 0);
    EXPECT_TRUE(t.palette.empty());
  }
  bind_texture(GL_TEXTURE_2D, names[0]);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_TRUE(record(names[0]).mipmap_filter);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  EXPECT_FALSE(record(names[0]).mipmap_filter);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  EXPECT_FALSE(record(names[0]).mag_linear);
  // GL_CLAMP is a wrap value only: for another parameter it passes as is.
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_CLAMP);
  EXPECT_FALSE(record(names[0]).clamp_s);
  while (glGetError() != GL_NO_ERROR) {
  }

  // Level 0 of width 0 is no image; level 1 sets the swizzle and nothing else.
  tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, 0, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_FALSE(record(names[0]).defined);
  EXPECT_TRUE(r().uniforms_dirty);
  tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_TRUE(record(names[0]).defined);
  record(names[0]).mipmaps_valid = true;
  // Level 1 with GL_ALPHA updates the swizzle, red read as zero and alpha from red, but leaves
  // width and mipmaps_valid as level 0 set them.
  tex_image_2d(GL_TEXTURE_2D, 1, GL_RGBA, 2, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_EQ(tex_parameter(GL_TEXTURE_SWIZZLE_R), GL_ZERO);
  EXPECT_EQ(tex_parameter(GL_TEXTURE_SWIZZLE_A), GL_RED);
  EXPECT_EQ(record(names[0]).width, 4);
  EXPECT_TRUE(record(names[0]).mipmaps_valid);

  // A name without a record: the GL call is made, no record appears.
  const uint32_t stray = 0x7FFFFF00;
  bind_texture(GL_TEXTURE_2D, stray);
  EXPECT_EQ(r().bound_texture, stray);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  EXPECT_EQ(tex_parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
  tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_EQ(r().textures.size(), 2u);
  EXPECT_EQ(find_texture_palette(stray), nullptr);
  ASSERT_NE(find_texture_palette(names[1]), nullptr);

  // Binding, also the texture already bound, draws the pending batch.
  bind_texture(GL_TEXTURE_2D, names[1]);
  rt::draw_rect(0, 0, 1, 1);
  bind_texture(GL_TEXTURE_2D, names[1]);
  EXPECT_TRUE(r().batch.empty());

  // Deleting another texture keeps the binding; deleting the bound one ends it.
  rt::draw_rect(0, 0, 1, 1);
  // Deleting a name without a record still draws the batch.
  delete_textures(1, &stray);
  EXPECT_TRUE(r().batch.empty());
  delete_textures(1, &names[0]);
  EXPECT_EQ(r().bound_texture, names[1]);
  EXPECT_EQ(r().textures.count(names[0]), 0u);
  delete_textures(1, &names[1]);
  EXPECT_EQ(r().bound_texture, 0u);
  EXPECT_TRUE(r().textures.empty());

  // A name deleted behind the renderer's back keeps its stale record; when
  // GL hands the name out again the record starts afresh.
  uint32_t stale = 0;
  gen_textures(1, &stale);
  record(stale).chroma_mode = 2;
  record(stale).palette.assign(256, 7);
  glDeleteTextures(1, &stale);
  uint32_t again = 0;
  gen_textures(1, &again);
  EXPECT_EQ(record(again).chroma_mode, 0);
  EXPECT_TRUE(record(again).palette.empty());
}

TEST_F(RendererTextures, UniformsFollowTheEffectiveTexturing) {
  rt::CallCounter calls;
  const uint8_t texel[4] = {1, 2, 3, 4};
  make_texture(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  auto draw = [&] {
    // Counts only the calls made by this draw and its flush.
    int before = calls.uniform_calls();
    rt::draw_rect(0, 0, 1, 1);
    flush_batch();
    return calls.uniform_calls() - before;
  };
  renderer_enable(GL_TEXTURE_2D);
  // The first textured draw is expected to make 4 + 11 uniform calls, and an identical second draw
  // none.
  EXPECT_EQ(draw(), 4 + 11);
  EXPECT_EQ(draw(), 0);
  // Unbinding changes the effective texturing and nothing else.
  bind_texture(GL_TEXTURE_2D, 0);
  // Unbinding turns effective texturing off; the test expects 11 calls, not the full 15.
  EXPECT_EQ(draw(), 11);
  EXPECT_EQ(draw(), 0);
}

}  // namespace
