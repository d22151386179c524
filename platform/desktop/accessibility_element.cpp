/*
 * Answers accessibility calls on applications and windows from the running applications and the
 * window list. The attribute calls first reject elements of the wrong kind, then wait for the
 * application through reach, and only then let AXAccess read or write. A window element holds a
 * number, an owner and a generation rather than the window's data, so each call looks the window
 * up again and may find it gone. Copies of an element share one state, so a time-out set through
 * one copy applies to the others.
 */
#include "platform/desktop/accessibility_element.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"

namespace pellucor::platform {

namespace detail {
// What an element refers to. The system-wide element leaves app unset, and window and generation
// stay 0 outside window elements.
struct AXElementState {
    enum class Kind { systemWide, application, window };
    Kind kind = Kind::systemWide;
    pid_t pid = 0;
    RunningApplicationPtr app;
    std::uint32_t window = 0;
    int generation = 0;
    // Seconds; 0 means the element has no time-out of its own and follows the default. Atomic, so
    // it can be set while another thread's call reads it.
    std::atomic<double> timeout{0};
};
}  // namespace detail

using State = detail::AXElementState;

namespace {

// The process-wide time-out for elements without their own, changed through the system-wide
// element.
std::atomic<double>& defaultTimeout() {
    static std::atomic<double> seconds{AXElement::defaultMessagingTimeout};
    return seconds;
}

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The text under which a write is recorded; a point of 10 and 20.5 becomes "10,20.5".
std::string valueText(const AXValue& value) {
    using K = AXValue::Kind;
    switch (value.kind) {
        case K::point:
            return number(value.point.x) + "," + number(value.point.y);
        case K::size:
            return number(value.size.width) + "," + number(value.size.height);
        case K::boolean:
            return value.boolean ? "true" : "false";
        case K::number:
            return number(value.number);
        case K::text:
            return value.text;
        default:
            return "?";
    }
}

// Window frames have y up, so the top edge is maxY. With a height of 900 and a frame from y 100 to
// 400, the top-left y is 500.
Point topLeftOrigin(const WindowInfo& w, double height) { return {w.frame.minX(), height - w.frame.maxY()}; }

// The application's own rule for a size: its limits, then its steps.
Size allowedSize(const WindowInfo& w, Size asked) {
    // Steps count from the minimum, or from 0 without one: minimum 100, step 30 and 175 asked give
    // 100 + floor(75 / 30) * 30 = 160. Rounding down comes after the limits, so a step cannot
    // carry the size past the maximum. A maximum or step of 0 or less is ignored.
    auto axis = [](double value, std::optional<double> minimum, std::optional<double> maximum,
                   std::optional<double> step) {
        double base = minimum.value_or(0);
        if (minimum) value = std::max(value, *minimum);
        if (maximum && *maximum > 0) value = std::min(value, *maximum);
        if (step && *step > 0) value = base + std::floor((value - base) / *step) * *step;
        return value;
    };
    // An absent size yields an absent limit for both axes, which axis then skips.
    auto part = [](const std::optional<Size>& s, bool width) -> std::optional<double> {
        if (!s) return std::nullopt;
        return width ? s->width : s->height;
    };
    return {axis(asked.width, part(w.minimumSize, true), part(w.maximumSize, true), part(w.sizeStep, true)),
            axis(asked.height, part(w.minimumSize, false), part(w.maximumSize, false), part(w.sizeStep, false))};
}

}  // namespace

AXValue AXValue::ofError(AXError code) {
    AXValue v;
    v.kind = Kind::error;
    v.errorCode = code;
    return v;
}
// Defines one factory per type that sets the kind together with its matching member. The other
// members keep their defaults, so a reader must check the kind before using a member.
#define PELLUCOR_AX_VALUE_OF(Type, member, k) \
    AXValue AXValue::of(Type value) {         \
        AXValue v;                            \
        v.kind = Kind::k;                     \
        v.member = std::move(value);          \
        return v;                             \
    }
PELLUCOR_AX_VALUE_OF(bool, boolean, boolean)
PELLUCOR_AX_VALUE_OF(double, number, number)
PELLUCOR_AX_VALUE_OF(std::string, text, text)
PELLUCOR_AX_VALUE_OF(Point, point, point)
PELLUCOR_AX_VALUE_OF(Size, size, size)
PELLUCOR_AX_VALUE_OF(AXElement, element, element)
PELLUCOR_AX_VALUE_OF(std::vector<AXValue>, list, list)
#undef PELLUCOR_AX_VALUE_OF

struct AXAccess {
    // A borrowed pointer, valid while some element holds the state, and null for a
    // default-constructed element; callers test it before use.
    static const State* state(const AXElement& e) { return e.state_.get(); }
    static AXElement make(std::shared_ptr<State> s) { return AXElement(std::move(s)); }

    // Looks the default up at each call, so a changed default also reaches existing elements that
    // have no time-out of their own.
    static double timeoutOf(const State& s) {
        double own = s.timeout.load();
        return own > 0 ? own : defaultTimeout().load();
    }

    // Waits for the application as a real call would.
    static AXError reach(const State& s) {
        if (s.kind == State::Kind::systemWide) return AXErrorCode::success;
        // The application can be missing when none was found for the pid. Failing here also keeps
        // read and write from using a null app.
        if (!s.app) return AXErrorCode::cannotComplete;
        switch (s.app->awaitAnswer(timeoutOf(s))) {
            case RunningApplication::Answer::answered:
                return AXErrorCode::success;
            case RunningApplication::Answer::timedOut:
            case RunningApplication::Answer::gone:
                break;
        }
        return AXErrorCode::cannotComplete;
    }

    // Makes a new state each time, and element equality compares state pointers, so elements from
    // two reads of the same window compare unequal.
    static AXElement windowElement(const State& parent, const WindowInfo& w) {
        auto s = std::make_shared<State>();
        s->kind = State::Kind::window;
        s->pid = parent.pid;
        s->app = parent.app;
        s->window = static_cast<std::uint32_t>(w.number);
        // Remembers which generation of the window this element was made for; write and
        // axGetWindow compare it to recognise a stale element.
        s->generation = w.generation;
        // Copied once: a later change to the application element's time-out does not reach window
        // elements already handed out.
        s->timeout = parent.timeout.load();
        return AXElement(std::move(s));
    }

    // The application's windows as its window list gives them: on screen
    // front to back, then the minimised ones.
    static std::vector<WindowInfo> windowsOf(pid_t pid) {
        std::vector<WindowInfo> out;
        for (auto& w : WindowList::current().snapshot(true))
            if (w.ownerPID == pid && !w.delegate && (w.onScreen || w.minimized)) out.push_back(std::move(w));
        return out;
    }

    static AXResult<AXValue> applicationAttribute(const State& s, std::string_view name) {
        if (name == "AXWindows") {
            std::vector<AXValue> list;
            for (const auto& w : windowsOf(s.pid))
                list.push_back(AXValue::of(windowElement(s, w)));
            return {AXErrorCode::success, AXValue::of(std::move(list))};
        }
        // The list runs front to back, so the first window on screen is the frontmost. With only
        // minimised windows there is no value.
        if (name == "AXFocusedWindow") {
            for (const auto& w : windowsOf(s.pid))
                if (w.onScreen) return {AXErrorCode::success, AXValue::of(windowElement(s, w))};
            return {AXErrorCode::noValue, {}};
        }
        if (name == "AXEnhancedUserInterface") {
            if (auto flag = s.app->accessibilityBehaviour().enhancedUserInterface)
                return {AXErrorCode::success, AXValue::of(*flag)};
            return {AXErrorCode::noValue, {}};
        }
        return {AXErrorCode::noValue, {}};
    }

    // Under the window list's lock.
    static AXResult<AXValue> windowAttribute(const WindowInfo& w, std::string_view name, double height) {
        // Tested ahead of the names, so a listed attribute fails even if it is known below. The
        // error value matters: axCopyMultipleAttributeValues uses it to tell a failed attribute
        // from a vanished window.
        if (std::find(w.failingAttributes.begin(), w.failingAttributes.end(), name) != w.failingAttributes.end())
            return {AXErrorCode::failure, AXValue::ofError(AXErrorCode::failure)};
        if (name == "AXRole") return {AXErrorCode::success, AXValue::of(w.role)};
        if (name == "AXSubrole") return {AXErrorCode::success, AXValue::of(w.subrole)};
        if (name == "AXTitle") return {AXErrorCode::success, AXValue::of(w.title)};
        if (name == "AXPosition") return {AXErrorCode::success, AXValue::of(topLeftOrigin(w, height))};
        if (name == "AXSize") return {AXErrorCode::success, AXValue::of(w.frame.size)};
        if (name == "AXMinimized") return {AXErrorCode::success, AXValue::of(w.minimized)};
        if (name == "AXFullScreen") return {AXErrorCode::success, AXValue::of(w.fullScreen)};
        return {AXErrorCode::noValue, AXValue::ofError(AXErrorCode::noValue)};
    }

    static AXResult<AXValue> read(const State& s, std::string_view name) {
        if (s.kind == State::Kind::application) return applicationAttribute(s, name);
        // A failure with a null value stands for a window that is gone, and also remains when the
        // number now belongs to another process.
        AXResult<AXValue> result{AXErrorCode::failure, {}};
        auto& list = WindowList::current();
        // Fetched before withWindow, so the callback does not have to call back into the list.
        double height = list.flipHeight();
        bool found = list.withWindow(static_cast<WindowNumber>(s.window), [&](WindowInfo& w) {
            if (w.ownerPID == s.pid) result = windowAttribute(w, name, height);
        });
        if (!found) return {AXErrorCode::failure, {}};
        return result;
    }

    static AXError write(const State& s, std::string_view name, const AXValue& value) {
        if (s.kind == State::Kind::application) {
            // An application element takes this one attribute, only as a Boolean, and only if the
            // application has the flag at all. Other writes fail and are not recorded.
            if (name != "AXEnhancedUserInterface" || !value.is(AXValue::Kind::boolean)) return AXErrorCode::failure;
            if (!s.app->accessibilityBehaviour().enhancedUserInterface) return AXErrorCode::failure;
            s.app->recordWrite({0, std::string(name), valueText(value)});
            s.app->setEnhancedUserInterface(value.boolean);
            return AXErrorCode::success;
        }
        if (s.kind != State::Kind::window) return AXErrorCode::failure;
        auto& list = WindowList::current();
        double height = list.flipHeight();
        AXError error = AXErrorCode::failure;
        list.withWindow(static_cast<WindowNumber>(s.window), [&](WindowInfo& w) {
            if (w.ownerPID != s.pid) return;
            // Name, value kind and the window's settable flag must all agree; a size written to
            // "AXPosition" fails without being recorded.
            bool position = name == "AXPosition" && value.is(AXValue::Kind::point) && w.positionSettable;
            bool resize = name == "AXSize" && value.is(AXValue::Kind::size) && w.sizeSettable;
            if (!position && !resize) return;
            // Success and the record come before the checks below, so a stale or refused write
            // still reports success. A caller has to read the frame back to learn whether it
            // changed.
            error = AXErrorCode::success;
            s.app->recordWrite({s.window, std::string(name), valueText(value)});
            // A stale element's writes reach an object the application no
            // longer shows; a refusing application keeps its frame.
            if (s.generation != w.generation || w.writeRule == WindowInfo::WriteRule::refuses) return;
            if (position) {
                Point p = value.point;
                // The nudge is added before the flip, so a positive y moves the window further
                // down.
                if (w.writeRule == WindowInfo::WriteRule::nudges) p = {p.x + w.nudge.x, p.y + w.nudge.y};
                // The inverse of topLeftOrigin: height 900, p.y 500 and a frame 300 high give a
                // bottom edge at 900 - 500 - 300 = 100.
                w.frame = Rect(p.x, height - p.y - w.frame.height(), w.frame.width(), w.frame.height());
            } else {
                // The size taken may differ from the one asked. Shrinking a frame from y 100 to
                // 400 to a height of 200 moves its bottom edge to 200.
                Size taken = allowedSize(w, value.size);
                // The top-left corner stays where it is.
                w.frame = Rect(w.frame.minX(), w.frame.maxY() - taken.height, taken.width, taken.height);
            }
        });
        return error;
    }
};

AXElement AXElement::systemWide() {
    auto s = std::make_shared<State>();
    s->kind = State::Kind::systemWide;
    return AXAccess::make(std::move(s));
}

AXElement AXElement::application(pid_t pid) {
    auto s = std::make_shared<State>();
    s->kind = State::Kind::application;
    s->pid = pid;
    // Looked up once, here; the element keeps this result for its lifetime and passes it on to its
    // window elements.
    s->app = Desktop::current().application(pid);
    return AXAccess::make(std::move(s));
}

pid_t AXElement::pid() const { return state_ ? state_->pid : 0; }

AXError AXElement::setMessagingTimeout(double seconds) {
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!state_ || !(seconds >= 0) || !std::isfinite(seconds)) return AXErrorCode::failure;
    // On the system-wide element 0 restores the built-in default; on any other it clears the
    // element's own time-out.
    if (state_->kind == State::Kind::systemWide)
        defaultTimeout() = seconds > 0 ? seconds : defaultMessagingTimeout;
    else
        state_->timeout = seconds;
    return AXErrorCode::success;
}

double AXElement::messagingTimeout() const { return state_ ? AXAccess::timeoutOf(*state_) : 0; }

AXResult<AXValue> axCopyAttributeValue(const AXElement& element, std::string_view attribute) {
    const State* s = AXAccess::state(element);
    if (!s || s->kind == State::Kind::systemWide) return {AXErrorCode::failure, {}};
    // The wait comes before the name is looked at, so even an unknown attribute can take the full
    // time-out on a hung application.
    if (AXError reached = AXAccess::reach(*s); reached != AXErrorCode::success) return {reached, {}};
    auto result = AXAccess::read(*s, attribute);
    // A single read reports the error itself, never an error value.
    if (result.error != AXErrorCode::success) result.value = {};
    return result;
}

AXResult<AXValue> axCopyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes) {
    const State* s = AXAccess::state(element);
    if (!s || s->kind == State::Kind::systemWide) return {AXErrorCode::failure, {}};
    // Waits once for the whole batch. The reads that follow are separate lookups, so a window can
    // disappear between two of them.
    if (AXError reached = AXAccess::reach(*s); reached != AXErrorCode::success) return {reached, {}};
    std::vector<AXValue> values;
    for (const auto& name : attributes) {
        auto one = AXAccess::read(*s, name);
        if (one.error != AXErrorCode::success) {
            // A null value with a failure means the window is gone, which ends the call and drops
            // the values gathered so far. A failed attribute instead fills its own slot, so the
            // values line up with the names by index.
            if (s->kind == State::Kind::window && !one.value.is(AXValue::Kind::error) &&
                one.error == AXErrorCode::failure)
                return {AXErrorCode::failure, {}};  // the window is gone
            values.push_back(AXValue::ofError(one.error));
        } else {
            values.push_back(std::move(one.value));
        }
    }
    return {AXErrorCode::success, AXValue::of(std::move(values))};
}

AXError axSetAttributeValue(const AXElement& element, std::string_view attribute, const AXValue& value) {
    const State* s = AXAccess::state(element);
    if (!s || s->kind == State::Kind::systemWide) return AXErrorCode::failure;
    if (AXError reached = AXAccess::reach(*s); reached != AXErrorCode::success) return reached;
    return AXAccess::write(*s, attribute, value);
}

AXResult<bool> axIsAttributeSettable(const AXElement& element, std::string_view attribute) {
    const State* s = AXAccess::state(element);
    if (!s || s->kind != State::Kind::window) return {AXErrorCode::failure, false};
    if (AXError reached = AXAccess::reach(*s); reached != AXErrorCode::success) return {reached, false};
    AXResult<bool> result{AXErrorCode::failure, false};
    WindowList::current().withWindow(static_cast<WindowNumber>(s->window), [&](WindowInfo& w) {
        if (w.ownerPID != s->pid) return;
        result.error = AXErrorCode::success;
        // Unknown attributes are reported as not settable, with success.
        result.value = (attribute == "AXPosition" && w.positionSettable) || (attribute == "AXSize" && w.sizeSettable);
    });
    return result;
}

AXResult<std::uint32_t> axGetWindow(const AXElement& element) {
    const State* s = AXAccess::state(element);
    if (!s || s->kind != State::Kind::window) return {AXErrorCode::failure, 0};
    // Answered by the accessibility library itself, without asking the application.
    AXResult<std::uint32_t> result{AXErrorCode::failure, 0};
    WindowList::current().withWindow(static_cast<WindowNumber>(s->window), [&](WindowInfo& w) {
        // Reads go by number and owner alone, but here a stale generation fails as well.
        if (w.ownerPID != s->pid || w.generation != s->generation) return;
        result.error = AXErrorCode::success;
        // A window that hides its number answers success with 0, so callers must check the number
        // as well as the error.
        result.value = w.hidesWindowNumber ? 0 : s->window;
    });
    return result;
}

}  // namespace pellucor::platform
