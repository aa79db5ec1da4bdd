// The former install of tests/data/migrate: copying it into a test's folder, and the report
// lines expected of it with the copy's folders in place of "{A}" (appdata) and "{P}" (programs).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vt::testdata {

inline void copy_former_install(const std::filesystem::path& to) {
  std::filesystem::copy(std::filesystem::path(VT_TEST_DATA_DIR) / "migrate" / "former-install", to,
                        std::filesystem::copy_options::recursive);
}

inline std::string with_folders(std::string line, const std::filesystem::path& appdata,
                                const std::filesystem::path& programs) {
  for (auto [mark, folder] :
       {std::pair{"{A}", appdata.string()}, std::pair{"{P}", programs.string()}}) {
    for (auto at = line.find(mark); at != std::string::npos; at = line.find(mark)) {
      line.replace(at, 3, folder);
    }
  }
  return line;
}

// "report-real.txt" or "report-dry.txt", one line each.
inline std::vector<std::string> expected_report(const std::string& name,
                                                const std::filesystem::path& appdata,
                                                const std::filesystem::path& programs) {
  std::ifstream in(std::filesystem::path(VT_TEST_DATA_DIR) / "migrate" / name);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    out.push_back(with_folders(line, appdata, programs));
  return out;
}

}  // namespace vt::testdata
