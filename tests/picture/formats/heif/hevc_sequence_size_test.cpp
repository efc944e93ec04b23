#include "picture/formats/heif/hevc_sequence_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes.push_back(std::uint8_t(std::stoi(hex.substr(at, 2), nullptr, 16)));
  return bytes;
}

// Sequence parameter sets as x265 writes them (through libheif) for a 4000 x 3000 photo and for a
// 203 x 101 picture, which libheif widens to 204 x 102 for its chroma and x265 pads to whole 8 x 8 blocks.
const std::string kPhoto = "4201010370000003009000000300000300b4a001f42002ee596ea4929ae6e04040c08000000300800000030084";
const std::string kSmallOddSize =
    "4201010408000003009db800000300001ea01a2069dd365ba924a6b9b81010302000000300200000030021";

struct SequenceCase {
  std::string name;
  std::string unit;  // hexadecimal
  std::optional<HevcSequenceSize> size;
};
SKYLOOM_PRINT_CASE_BY_NAME(SequenceCase)

class HevcSequenceSizeTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(HevcSequenceSizeTest, SizeIsReadBeforeDecoding) {
  const std::optional<HevcSequenceSize> size = HevcSequenceSizeOf(FromHex(GetParam().unit));
  ASSERT_EQ(size.has_value(), GetParam().size.has_value());
  if (!size) return;
  EXPECT_EQ(size->coded_width, GetParam().size->coded_width);
  EXPECT_EQ(size->coded_height, GetParam().size->coded_height);
  EXPECT_EQ(size->shown_width, GetParam().size->shown_width);
  EXPECT_EQ(size->shown_height, GetParam().size->shown_height);
}

INSTANTIATE_TEST_SUITE_P(HevcSequenceSize, HevcSequenceSizeTest,
                         ::testing::Values(SequenceCase{"Photo", kPhoto, HevcSequenceSize{4000, 3000, 4000, 3000}},
                                           SequenceCase{"PaddedAndCropped", kSmallOddSize,
                                                        HevcSequenceSize{208, 104, 204, 102}},
                                           SequenceCase{"CutBeforeItsSize", kPhoto.substr(0, 30), std::nullopt},
                                           // The same bytes under a picture parameter set's header.
                                           SequenceCase{"NotASequence", "4401" + kPhoto.substr(4), std::nullopt},
                                           // Of a layer above the base one, which is not decoded.
                                           SequenceCase{"UpperLayer", "4209" + kPhoto.substr(4), std::nullopt}),
                         testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
