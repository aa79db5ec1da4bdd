// Shared set-up of the update tests: two authorities made for the run (the client trusts only
// the first), a server certificate from each, and a folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tls_test_server.h"
#include "update/feed_fetch.h"

namespace vt::test {

struct TestPki {
  TestCertificate trusted = TestCertificate::authority("Vistane test CA");
  TestCertificate foreign = TestCertificate::authority("Someone else's CA");
  TestCertificate server = trusted.issue_server();
  TestCertificate foreign_server = foreign.issue_server();
  TestCertificate other_name_server = trusted.issue_server("DNS:download.vistane.app");
};

inline const TestPki& test_pki() {
  static const TestPki pki;
  return pki;
}

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "update" / info->test_suite_name() /
           info->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ca_file_ = dir_ / "ca.pem";
    test_pki().trusted.write_pem(ca_file_);
  }

  // The feed address of a test server, trusting only the test run's own authority, never
  // through a proxy.
  FeedEndpoint endpoint(const std::string& host) const {
    FeedEndpoint e;
    e.host = host;
    e.ca_file = ca_file_;
    e.use_proxy = false;
    e.timeouts.connect_ms = 5000;
    e.timeouts.read_s = 1;
    e.timeouts.total_ms = 10000;
    return e;
  }

  std::filesystem::path dir_;
  std::filesystem::path ca_file_;
};

}  // namespace vt::test
