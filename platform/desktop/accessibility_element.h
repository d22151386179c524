#pragma once

// The accessibility interface of the simulated Mac: elements for the
// system, an application and its windows, attribute reads (one at a time or
// several at once), writes, the settable query, a window element's window
// number and the messaging time-out. Calls are answered on the caller's
// thread and really wait while the application is slow or hung, up to the
// element's time-out; the windows they read and write are the window list's.
//
// Points and sizes are in the top-left space (origin at the top left of the
// first display, y down).

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry/geometry.h"

namespace pellucor::platform {

using AXError = std::int32_t;
namespace AXErrorCode {
inline constexpr AXError success = 0;
inline constexpr AXError failure = -25200;
inline constexpr AXError cannotComplete = -25204;
inline constexpr AXError noValue = -25212;
}  // namespace AXErrorCode

namespace detail {
struct AXElementState;
}

class AXElement {
  public:
    AXElement() = default;
    // Its time-out sets the default of every element that has none of its own.
    static AXElement systemWide();
    static AXElement application(pid_t pid);
    static constexpr double defaultMessagingTimeout = 1.0;

    bool isNull() const { return !state_; }
    pid_t pid() const;
    // Seconds a call waits for the application; 0 or less takes the default.
    AXError setMessagingTimeout(double seconds);
    double messagingTimeout() const;

    friend bool operator==(const AXElement& a, const AXElement& b) { return a.state_ == b.state_; }

  private:
    friend struct AXAccess;
    explicit AXElement(std::shared_ptr<detail::AXElementState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::AXElementState> state_;
};

// An attribute value: nothing, an error value (what a several-at-once read
// gives for an attribute that failed), a Boolean, a number, text, a point,
// a size, an element or a list. A plain record rather than a variant: the
// list holds values of its own kind.
struct AXValue {
    enum class Kind { null, error, boolean, number, text, point, size, element, list };
    Kind kind = Kind::null;
    AXError errorCode = 0;
    bool boolean = false;
    double number = 0;
    std::string text;
    Point point;
    Size size;
    AXElement element;
    std::vector<AXValue> list;

    static AXValue ofError(AXError code);
    static AXValue of(bool value);
    static AXValue of(double value);
    static AXValue of(std::string value);
    static AXValue of(Point value);
    static AXValue of(Size value);
    static AXValue of(AXElement value);
    static AXValue of(std::vector<AXValue> value);
    bool is(Kind k) const { return kind == k; }
};

template <class T>
struct AXResult {
    AXError error = AXErrorCode::failure;
    T value{};
};

AXResult<AXValue> axCopyAttributeValue(const AXElement& element, std::string_view attribute);
// Never stops at the first failing attribute: each one that fails is an error value.
AXResult<AXValue> axCopyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes);
AXError axSetAttributeValue(const AXElement& element, std::string_view attribute, const AXValue& value);
AXResult<bool> axIsAttributeSettable(const AXElement& element, std::string_view attribute);
// The window server's number of a window element; 0 with an error otherwise.
AXResult<std::uint32_t> axGetWindow(const AXElement& element);

}  // namespace pellucor::platform
