// The proportions of the screens the General pages draw.

#include "app/settings/pages/page_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace pellucor {
namespace {

// Feeds first displays of several shapes to pagePictureAspect, with a tall second one that must
// not affect the result.
TEST(PagePictureAspect, FirstDisplayKeptWithinHalfAndThree) {
    auto withFirst = [](Rect frame) {
        MosaqState state;
        MosaqDisplay first;
        first.frame = frame;
        MosaqDisplay second;
        second.frame = Rect(0, 0, 1000, 3000);
        state.displays = {first, second};
        return pagePictureAspect(state);
    };
    EXPECT_EQ(pagePictureAspect(MosaqState{}), 1.6);
    EXPECT_DOUBLE_EQ(withFirst(Rect(0, 0, 1512, 982)), 1512.0 / 982);
    // 1000 / 3000 is about 0.33, raised to 0.5; below, 5000 / 1000 = 5 is lowered to 3. A zero
    // height or an infinite width gives 1.6.
    EXPECT_EQ(withFirst(Rect(0, 0, 1000, 3000)), 0.5);
    EXPECT_EQ(withFirst(Rect(0, 0, 5000, 1000)), 3);
    EXPECT_EQ(withFirst(Rect(0, 0, 1000, 0)), 1.6);
    EXPECT_EQ(withFirst(Rect(0, 0, std::numeric_limits<double>::infinity(), 900)), 1.6);
}

}  // namespace
}  // namespace pellucor
