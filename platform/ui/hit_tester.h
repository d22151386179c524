#pragma once

// Hit testing on the presented tree: the front-most leaf under a point,
// honouring clips, content shapes, disabled hit testing, leaving elements
// (never hit) and a presented sheet (which takes every event).

#include "platform/ui/element.h"

namespace pellucor::platform::ui {

class HitTester {
  public:
    static const Element* hitTest(const Element* root, Point p);
    // The innermost scroll view or scroll handler whose frame holds `p`,
    // whether or not content is there.
    static const Element* scrollTarget(const Element* root, Point p);

  private:
    static const Element* hit(const Element& e, Point p);
};

}  // namespace pellucor::platform::ui
