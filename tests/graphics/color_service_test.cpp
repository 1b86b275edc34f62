/*
 * Checks a colour conversion service by filling a source record, setting the tag of a target
 * record and calling Convert, which writes the components that the target's tag asks for. Tags 1
 * to 4 hold bytes and 33 to 36 floats, and the helpers rely on that split to fill and size
 * records. The tests cover conversions between models, copies in place, refused tag pairs and the
 * service that the application's factory returns.
 */
#include "engine/graphics/color_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/foundation/app/app.h"
#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

bool IsFloat(uint8_t tag) { return tag >= ColorTagGrayFloat; }

// The low four bits carry the model, so a byte tag and its float twin agree: 2 and 34 both give 3.
// Everything else falls to 4, which is right for 3, 4, 35 and 36.
int ComponentsOf(uint8_t tag) {
  switch (tag & 0x0F) {
    case 1:
      return 1;
    case 2:
      return 3;
    default:
      return 4;
  }
}

// Starts from a zeroed record, so components left out of `values` are 0. Byte tags truncate each
// value, so NaN and out-of-range inputs belong with float tags.
ColorRecord Record(uint8_t tag, std::vector<double> values) {
  ColorRecord record{};
  record.tag = tag;
  for (size_t i = 0; i < values.size(); ++i) {
    if (IsFloat(tag)) {
      record.SetFloat(static_cast<int>(i), static_cast<float>(values[i]));
    } else {
      record.data[i] = static_cast<uint8_t>(values[i]);
    }
  }
  return record;
}

TEST(ColorServiceTest, ConvertsBetweenModels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    uint8_t from;
    std::vector<double> in;
    uint8_t to;
    std::vector<double> want;
  };
  // Black is taken out first: {55, 105, 155} has its largest channel at 155, so K = 255 - 155 =
  // 100 and C = 255 - 55 - 100 = 100. Going back, 255 - 200 - 100 would be negative and is held at
  // 0. Floats become bytes by truncation: 0.5 × 255 = 127.5 gives 127.
  const Case cases[] = {
      {"white to grey", 2, {255, 255, 255}, 1, {255}},
      {"black to grey", 2, {0, 0, 0}, 1, {0}},
      {"RGB to grey", 2, {100, 150, 200}, 1, {30 + 88 + 22}},
      {"RGBA to grey ignores alpha", 3, {100, 150, 200, 0}, 1, {140}},
      {"grey to RGBA", 1, {77}, 3, {77, 77, 77, 255}},
      {"grey to CMYK", 1, {0}, 4, {0, 0, 0, 255}},
      {"grey to float CMYK", 1, {51}, 36, {0, 0, 0, 0.8}},
      {"red to CMYK", 2, {255, 0, 0}, 4, {0, 255, 255, 0}},
      {"RGB to CMYK shares black", 2, {55, 105, 155}, 4, {100, 50, 0, 100}},
      {"RGB to float CMYK", 2, {0, 255, 255}, 36, {1, 0, 0, 0}},
      {"RGB to float RGBA", 2, {0, 51, 255}, 35, {0, 0.2, 1, 1}},
      {"RGBA drops alpha", 3, {1, 2, 3, 4}, 2, {1, 2, 3}},
      {"RGBA to float RGBA", 3, {0, 51, 255, 102}, 35, {0, 0.2, 1, 0.4}},
      {"CMYK black to RGB", 4, {0, 0, 0, 255}, 2, {0, 0, 0}},
      {"CMYK to RGB never negative", 4, {200, 10, 0, 100}, 2, {0, 145, 155}},
      {"CMYK to grey through RGB", 4, {0, 0, 0, 55}, 1, {200}},
      {"CMYK to float CMYK", 4, {0, 51, 102, 255}, 36, {0, 0.2, 0.4, 1}},
      {"float CMYK to float RGB", 36, {0.5, 0, 0, 0.5}, 34, {0, 0.5, 0.5}},
      {"float CMYK to CMYK", 36, {0.5, 0, 1, 0.2}, 4, {127, 0, 255, 51}},
      {"float CMYK to grey", 36, {0, 0, 0, 1}, 1, {0}},
      {"0.999 truncates to 254", 33, {0.999}, 1, {254}},
      {"float grey to CMYK", 33, {0.2}, 4, {0, 0, 0, 204}},
      {"float grey to float RGBA", 33, {0.3}, 35, {0.3, 0.3, 0.3, 1}},
      {"float white to grey", 34, {1, 1, 1}, 1, {255}},
      {"float RGB to CMYK", 34, {1, 0.5, 0.25}, 4, {0, 127, 191, 0}},
      {"float RGB to float CMYK", 34, {0.25, 0.5, 0.75}, 36, {0.5, 0.25, 0, 0.25}},
      {"float RGBA to RGBA", 35, {1, 0.5, 0, 0.2}, 3, {255, 127, 0, 51}},
      {"float RGBA drops alpha", 35, {0.1, 0.2, 0.3, 0.4}, 34, {0.1, 0.2, 0.3}},
      // Out of range and NaN components are limited before they become bytes.
      {"above one", 34, {7, 1e30, 1.5}, 2, {255, 255, 255}},
      {"below zero", 34, {-0.5, -1e30, 0}, 2, {0, 0, 0}},
      {"NaN", 35, {nan, 0.5, nan, nan}, 3, {0, 127, 0, 0}},
      {"NaN grey", 33, {nan}, 4, {0, 0, 0, 0}},
      {"float components stay unclamped", 33, {1.5}, 34, {1.5, 1.5, 1.5}},
  };
  CColor service;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColorRecord source = Record(c.from, c.in);
    ColorRecord target{};
    // The tag of the target is an input: it selects the form to convert to and must be set before
    // the call.
    target.tag = c.to;
    service.Convert(source, target);
    EXPECT_EQ(target.tag, c.to);
    // Guards the table itself: a row with too few expected values would leave components
    // unchecked.
    ASSERT_EQ(static_cast<int>(c.want.size()), ComponentsOf(c.to));
    for (size_t i = 0; i < c.want.size(); ++i) {
      if (IsFloat(c.to)) {
        EXPECT_NEAR(target.GetFloat(static_cast<int>(i)), c.want[i], 1e-6) << i;
      } else {
        EXPECT_EQ(target.data[i], c.want[i]) << i;
      }
    }
  }
}

TEST(ColorServiceTest, EveryTagCopiesToItselfInPlace) {
  CColor service;
  for (uint8_t tag : {1, 2, 3, 4, 33, 34, 35, 36}) {
    SCOPED_TRACE(int{tag});
    ColorRecord record = Record(
        tag, IsFloat(tag) ? std::vector<double>{0.1, 0.7, 0.3, 0.9} : std::vector<double>{10, 70, 30, 90});
    const ColorRecord before = record;
    // Source and target are the same object, so the conversion must not overwrite a component
    // before reading it. Comparing the whole record also catches changes to bytes that the tag
    // does not use.
    service.Convert(record, record);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  }
}

TEST(ColorServiceTest, UnsupportedPairsRaiseInvalidParam) {
  CColor service;
  struct Case {
    uint8_t from, to;
  };
  // RGBA to CMYK is refused in either depth, though RGBA to RGB and RGB to CMYK both work. The
  // other pairs put an unknown tag on one side.
  const Case cases[] = {{3, 4}, {3, 36}, {35, 4}, {35, 36}, {2, 0}, {2, 255}, {0, 2},
                        {5, 2}, {32, 2}, {37, 1}, {255, 1}, {1, 5}, {33, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.from} << " to " << int{c.to});
    ColorRecord source = Record(c.from, {});
    ColorRecord target{};
    target.tag = c.to;
    EXPECT_EQ(ErrorOf([&] { service.Convert(source, target); }), ErrorInvalidParam);
  }
}

TEST(ColorServiceTest, TheFactoryHandsOutOneService) {
  IColor* service = CApp::Instance()->GetFactory()->GetColorService();
  ASSERT_NE(service, nullptr);
  ColorRecord source = Record(1, {128});
  ColorRecord target{};
  target.tag = ColorTagRGB8;
  service->Convert(source, target);
  EXPECT_EQ(target.data[2], 128);
}

}  // namespace
}  // namespace TQ::Graphics
