#pragma once

// Shared by the readers of accessories and connected devices: the one
// spelling of a Bluetooth address, so that an accessory seen by several
// sources (an audio device's identifier "A4-C3-F0-12-34-56:input", a
// registry address with dashes or colons) has one identity.

#include <optional>
#include <string>
#include <string_view>

namespace pellucor::kit::ConnectedDeviceSources {

// Six upper-case hexadecimal pairs joined by ":", from the text's first 17
// characters; none when they hold no address.
std::optional<std::string> normalisedAddress(std::string_view text);

}  // namespace pellucor::kit::ConnectedDeviceSources
