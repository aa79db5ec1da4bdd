// Whole-file reads for the tests, and the size a PNG file's header gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace vt::testdata {

// The file's bytes; empty when it cannot be read.
inline std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file of tests/data.
inline std::string test_data(const std::string& name) {
  return file_bytes(std::filesystem::path(VT_TEST_DATA_DIR) / name);
}

// Width and height from a PNG file's header; (0, 0) when it is none.
inline std::pair<std::uint32_t, std::uint32_t> png_size(const std::filesystem::path& file) {
  const std::string bytes = file_bytes(file);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be(16), be(20)};
}

}  // namespace vt::testdata
