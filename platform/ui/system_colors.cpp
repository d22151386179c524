/*
 * Builds each colour once, on first use, as a pair of light then dark, and hands out a reference
 * to that same object on later calls.
 */
#include "platform/ui/system_colors.h"

namespace pellucor::platform::ui {

const Color& SystemColors::green() {
    static const Color color = Color::dynamic(Color::hex(0x34C759), Color::hex(0x30D158));
    return color;
}

const Color& SystemColors::secondary() {
    static const Color color = Color::dynamic(Color::black().opacity(0.5), Color::white().opacity(0.55));
    return color;
}

const Color& SystemColors::accent() {
    static const Color color = Color::dynamic(Color::hex(0x007AFF), Color::hex(0x0A84FF));
    return color;
}

}  // namespace pellucor::platform::ui
