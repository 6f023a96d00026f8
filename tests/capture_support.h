// Checks of what a present leaves behind: the capture file's bytes and the
// pack state the capture borrows.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include "common/gl.h"

inline std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A capture of one colour: the 54-byte header, then `rows` copies of `row`.
inline void expect_uniform_capture(const std::vector<uint8_t>& bmp, const std::vector<uint8_t>& row,
                                   size_t rows) {
  ASSERT_EQ(bmp.size(), 54 + row.size() * rows);
  for (size_t r = 0; r < rows; ++r) {
    const auto start = bmp.begin() + long(54 + r * row.size());
    EXPECT_EQ(std::vector<uint8_t>(start, start + long(row.size())), row) << "row " << r;
  }
}

using PackState = std::vector<std::pair<GLenum, GLint>>;

inline void expect_pack_state(const PackState& pack) {
  for (const auto& [pname, value] : pack) {
    GLint now = -1;
    glGetIntegerv(pname, &now);
    EXPECT_EQ(now, value) << std::hex << pname;
  }
}

// Sets the pack parameters and GL_FRONT as the read buffer, runs `present`,
// and expects every one of them as it was set.
template <typename Present>
void expect_pack_state_kept(const PackState& pack, Present present) {
  for (const auto& [pname, value] : pack) glPixelStorei(pname, value);
  glReadBuffer(GL_FRONT);
  present();
  expect_pack_state(pack);
  GLint read = -1;
  glGetIntegerv(GL_READ_BUFFER, &read);
  EXPECT_EQ(read, GL_FRONT);
}
