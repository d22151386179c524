/*
 * Finds out the model, chip and system name of the machine. Whether the report tool exists picks
 * the path: with it, the JSON it prints goes through parseHardware and the system comes from the
 * platform's version; without it, readMachine reads small text files below a root folder. The
 * parsers work on text alone and answer none for what they cannot use, so the callers keep the
 * defaults they set beforehand. Only readMachine fills in portable, which symbol() trusts before
 * it looks at the model's name.
 */
#include "kit/system/health/mac_about.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "kit/system/batteries/lower_cased.h"
#include "kit/system/health/tool_output.h"
#include "platform/desktop/sysfs_value.h"

namespace pellucor::kit {
namespace {

// A JSON string trimmed of spaces and tabs (line breaks stay); empty is none.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    const auto first = text.find_first_not_of(" \t");
    // This catches an empty text as well as a blank one, so the search from the end below always
    // finds something. "  MacBook Pro  " gives first 2 and last 12, hence 11 characters.
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// os-release is a few hundred bytes; cpuinfo's first processor comes first.
constexpr std::size_t osReleaseLimit = 64 << 10;
constexpr std::size_t cpuinfoLimit = 64 << 10;

// SMBIOS chassis types of portables: portable, laptop, notebook, hand-held,
// sub-notebook, tablet, convertible, detachable.
constexpr std::int64_t portableChassisTypes[] = {8, 9, 10, 11, 14, 30, 31, 32};

// What firmware writes where the maker filled in nothing.
bool isPlaceholder(const std::string& text) {
    static constexpr const char* placeholders[] = {"to be filled by o.e.m.", "system product name",
                                                   "system manufacturer", "default string", "not applicable"};
    // The whole text must match, in any case; the entries above have to stay in lower case for
    // that.
    const auto lower = lowerCased(text);
    return std::ranges::find(placeholders, lower) != std::end(placeholders);
}

// One os-release value: double-quoted (with \", \\, \$ and \` escapes),
// single-quoted or bare; none when a quote is left open.
std::optional<std::string> unquotedShellWord(std::string_view word) {
    // Trailing blanks and a carriage return go first, or a closing quote in front of them would
    // not be the last character and the value would count as left open.
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == '\r'))
        word.remove_suffix(1);
    if (word.empty() || (word.front() != '"' && word.front() != '\'')) return std::string(word);
    const char quote = word.front();
    // A lone quote is both first and last character, so the size has to be checked too.
    if (word.size() < 2 || word.back() != quote) return std::nullopt;
    word = word.substr(1, word.size() - 2);
    if (quote == '\'') return std::string(word);
    std::string out;
    for (std::size_t at = 0; at < word.size(); ++at) {
        // Only a backslash before one of the four characters is dropped; any other stays, so a\b
        // is kept whole. The character after a dropped backslash is copied without being examined,
        // so \\$ becomes \$ and its second backslash escapes nothing.
        if (word[at] == '\\' && at + 1 < word.size() &&
            std::string_view("\"\\$`").find(word[at + 1]) != std::string_view::npos)
            ++at;
        out += word[at];
    }
    return out;
}

}  // namespace

MacAbout MacAbout::read() { return read(reportTool); }

MacAbout MacAbout::read(const std::string& tool, const std::filesystem::path& machineRoot) {
    std::error_code error;
    // A failed check counts as no tool, without an exception. The root matters only on this path:
    // a tool that exists but gives no usable report leaves the model "Mac" and never leads to
    // readMachine.
    if (!std::filesystem::exists(tool, error)) return readMachine(machineRoot);
    MacAbout about;
    about.system = systemText(platform::OperatingSystem::version());
    if (const auto output =
            toolOutput(tool, {"SPHardwareDataType", "-json", "-detailLevel", "mini"}, systemToolTimeout)) {
        auto [model, chip] = parseHardware(*output);
        // A missing model must not overwrite the default; the chip is optional itself and can be
        // moved as it is.
        if (model) about.model = std::move(*model);
        about.chip = std::move(chip);
    }
    return about;
}

MacAbout MacAbout::readMachine(const std::filesystem::path& root) {
    MacAbout about;
    about.model = machineFallbackModel;
    about.system = machineFallbackSystem;
    for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
        if (const auto text = platform::SysfsValue::contents(root / file, osReleaseLimit)) {
            if (auto name = parseOSRelease(*text)) about.system = std::move(*name);
            // The first file that can be read decides, even if it holds no usable name; the second
            // is tried only when the first cannot be read.
            break;
        }
    }
    if (const auto text = platform::SysfsValue::head(root / "proc/cpuinfo", cpuinfoLimit))
        about.chip = parseProcessorModel(*text);
    const auto dmi = root / "sys/class/dmi/id";
    auto vendor = platform::SysfsValue::text(dmi / "sys_vendor");
    auto product = platform::SysfsValue::text(dmi / "product_name");
    // Placeholders become none before the two are joined, so one real value is used alone rather
    // than beside a filler.
    if (vendor && isPlaceholder(*vendor)) vendor.reset();
    if (product && isPlaceholder(*product)) product.reset();
    // A product that already begins with the vendor is not given it twice: "Acme" and "ACME Book
    // 3" give "ACME Book 3", while "Acme" and "Book 3" give "Acme Book 3".
    if (vendor && product)
        about.model = lowerCased(*product).starts_with(lowerCased(*vendor)) ? *product : *vendor + " " + *product;
    else if (product || vendor)
        about.model = product ? *product : *vendor;
    // Without a readable type, portable stays none, which differs from false: symbol() then goes
    // by the model. Type 10 gives true, type 3 false.
    if (const auto chassis = platform::SysfsValue::integer(dmi / "chassis_type"))
        about.portable = std::ranges::find(portableChassisTypes, *chassis) != std::end(portableChassisTypes);
    return about;
}

std::optional<std::string> MacAbout::parseOSRelease(std::string_view text) {
    std::optional<std::string> pretty, name;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = line.substr(0, equals);
        if (key != "PRETTY_NAME" && key != "NAME") continue;
        auto value = unquotedShellWord(line.substr(equals + 1));
        // An empty or unclosed value is passed over rather than stored, so it cannot hide the
        // other key: PRETTY_NAME="open followed by NAME=Arch gives Arch.
        if (!value || value->empty()) continue;
        (key == "NAME" ? name : pretty) = std::move(value);
    }
    return pretty ? pretty : name;
}

std::optional<std::string> MacAbout::parseProcessorModel(std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // x86 says "model name", some ARM kernels "Model".
        if (!line.starts_with("model name") && !line.starts_with("Model")) continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto first = line.find_first_not_of(" \t", colon + 1);
        const auto last = line.find_last_not_of(" \t\r");
        // The second condition covers a line with only a carriage return after the colon: first
        // then points at the return and last at the colon or before it. Such a line is skipped and
        // the search goes on.
        if (first != std::string_view::npos && last >= first) return std::string(line.substr(first, last - first + 1));
    }
    return std::nullopt;
}

std::pair<std::optional<std::string>, std::optional<std::string>> MacAbout::parseHardware(std::string_view bytes) {
    // nlohmann's parser nests without limit; a report is a few levels deep.
    constexpr int depthLimit = 64;
    int depth = 0;
    bool tooDeep = false;
    // The callback refuses content more than 64 levels deep, and the flag stays set so that a
    // partly dropped document is not taken for a whole one. The final false makes malformed text
    // come back as a discarded value instead of an exception.
    const auto parsed = nlohmann::json::parse(
        bytes.begin(), bytes.end(),
        [&](int level, nlohmann::json::parse_event_t, nlohmann::json&) {
            depth = level;
            if (depth > depthLimit) tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep || parsed.is_discarded() || !parsed.is_object()) return {};
    const auto list = parsed.find("SPHardwareDataType");
    if (list == parsed.end() || !list->is_array() || list->empty()) return {};
    // Only the first element is read, but one element that is not an object rejects the whole
    // report.
    for (const auto& element : *list)
        if (!element.is_object()) return {};
    const auto& first = list->front();
    auto chip = textMember(first, "chip_type");
    // A blank or non-string chip_type counts as missing, so cpu_type is used then too.
    if (!chip) chip = textMember(first, "cpu_type");
    return {textMember(first, "machine_name"), std::move(chip)};
}

std::string MacAbout::systemText(platform::OperatingSystemVersion version) {
    auto text = "macOS " + std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion);
    // 14.5.0 reads "macOS 14.5" and 14.5.1 "macOS 14.5.1"; a negative patch is left out like a
    // zero.
    if (version.patchVersion >= 1) text += "." + std::to_string(version.patchVersion);
    return text;
}

std::string MacAbout::symbol() const {
    // A known chassis wins over the name, so a portable whose model matches no rule still gets the
    // laptop symbol.
    if (portable) return *portable ? "laptopcomputer" : "desktopcomputer";
    return symbol(model);
}

std::string MacAbout::symbol(std::string_view model) {
    static constexpr std::array<std::pair<const char*, const char*>, 4> rules{{{"macbook", "laptopcomputer"},
                                                                               {"mac mini", "macmini"},
                                                                               {"mac studio", "macstudio"},
                                                                               {"mac pro", "macpro.gen3"}}};
    const auto lower = lowerCased(model);
    // The first rule found anywhere in the lower-cased model wins. A plain "Mac" or an empty model
    // matches none and gets the desktop symbol.
    for (const auto& [part, name] : rules)
        if (lower.find(part) != std::string::npos) return name;
    return "desktopcomputer";
}

}  // namespace pellucor::kit
