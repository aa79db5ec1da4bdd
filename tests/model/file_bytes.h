// Whole-file reads for the record and data file tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace vt::testdata
