/*
 * Draws the mark in two fills, the first ink for two blocks and the second for the last, and
 * renders that one shared glyph at 18 points.
 */
#include "app/menubar/mosaq_mark.h"

namespace pellucor {

const PellucorGlyph& MosaqMark::glyph() {
    static const PellucorGlyph mark{"Pellucor Mosaq", Rect(6.4, 10, 19.2, 12), [](GlyphContext& c) {
                                        PellucorMark::ink(c);
                                        c.addRoundedRect(Rect(6.4, 10, 8.9, 12), 2.3);
                                        c.addRoundedRect(Rect(16.7, 10, 8.9, 5.35), 1.75);
                                        c.fillPath();
                                        PellucorMark::secondaryInk(c);
                                        // Ends at 16.65 + 5.35 = 22, level with the tall block.
                                        c.addRoundedRect(Rect(16.7, 16.65, 8.9, 5.35), 1.75);
                                        c.fillPath();
                                    }};
    return mark;
}

TemplateImage MosaqMark::statusImage() { return PellucorMark::image(18, glyph()); }

}  // namespace pellucor
