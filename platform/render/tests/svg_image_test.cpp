/*
 * Decodes small SVG texts and checks the outcome: a picture keeps its own size and unpremultiplied
 * colours, while text that yields no usable picture gives an empty result.
 */
#include "platform/render/svg_image.h"

#include <gtest/gtest.h>

namespace pellucor::platform::render {
namespace {

TEST(SvgImage, DecodesAtThePicturesSizeWithStraightColours) {
    auto image = decodeSvgImage(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2"><rect width="2" height="2" fill="#ff0000" opacity="0.5"/></svg>)");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->intrinsicSize, (Size{4, 2}));
    const auto& px = *image->pixels;
    EXPECT_EQ(px[0], 255);  // not premultiplied
    EXPECT_NEAR(px[3], 128, 1);
    // Four bytes to a pixel: index 11 is the alpha of column 2, the first one right of the rect.
    EXPECT_EQ(px[2 * 4 + 3], 0);
}

TEST(SvgImage, TextThatIsNoPictureGivesNone) {
    for (const char* text :
         {"", "not a picture", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\"/>",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"10\"/>"})
        EXPECT_FALSE(decodeSvgImage(text)) << text;
}

}  // namespace
}  // namespace pellucor::platform::render
