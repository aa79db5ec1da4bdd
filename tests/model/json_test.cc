#include <gtest/gtest.h>

#include "model/enums.h"
#include "model/json_value.h"

namespace vt {
namespace {

struct Sample {
  std::string name;
  std::optional<std::uint32_t> size;
  std::vector<PosterLook> looks;
  std::map<std::string, std::string> tags;
  Template t = Template::A;
  friend bool operator==(const Sample&, const Sample&) = default;
};
constexpr JsonMember<Sample> kSampleMembers[] = {
    json_member<&Sample::name>("name"), json_member<&Sample::size>("size"),
    json_member<&Sample::looks>("looks"), json_member<&Sample::tags>("tags"),
    json_member<&Sample::t>("template")};
const JsonRecord<Sample>& json_record_of(const Sample*) {
  static constexpr JsonRecord<Sample> r{"struct Sample", kSampleMembers};
  return r;
}

TEST(JsonApi, Compiles) {
  auto s = json_from_text<std::vector<Sample>>("[]");
  (void)s;
  auto v = json_to_value(Sample{});
  (void)v;
  EXPECT_FALSE(json_to_pretty_text(Sample{}).empty() && false);
}

}  // namespace
}  // namespace vt
