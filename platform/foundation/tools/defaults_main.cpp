// defaults: reads and writes the user's preferences domains from the shell,
// over the same files as the library (found from $HOME) and under its rules:
// only a bounded regular file is read, never blocking on a FIFO or device.
//
//   defaults read DOMAIN KEY
//   defaults write DOMAIN KEY -bool|-int|-float|-string VALUE
//   defaults delete DOMAIN KEY

#include <charconv>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/property_value.h"
#include "platform/foundation/user_defaults.h"

namespace {

using pellucor::platform::PreferencesStorage;
using pellucor::platform::PropertyValue;
using pellucor::platform::UserDefaults;

// Scripts can tell the two failures apart. 1 means the request was well formed but could not be
// done: no such value, no home folder, or a failed write or output. 2 means the command line
// itself was wrong, a bad domain name or unreadable value included.
constexpr int exitMissing = 1;
constexpr int exitUsage = 2;

int usage() {
    std::cerr << "usage: defaults read DOMAIN KEY\n"
                 "       defaults write DOMAIN KEY -bool|-int|-float|-string VALUE\n"
                 "       defaults delete DOMAIN KEY\n";
    return exitUsage;
}

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 prints as 0.1. That form takes at most 24 characters, so 64 bytes
// cannot run out. No null is written; result.ptr marks the end.
std::string realText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The ranges are spelled out so the locale has no say: any byte of a non-ASCII UTF-8 character
// makes the word not plain. Empty text is not plain either, so it shows as a pair of quotes
// instead of vanishing.
bool plainWord(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// Only the quote and the backslash are escaped: a"b becomes "a\"b". Other bytes, line breaks
// included, pass through unchanged.
std::string quoted(const std::string& text) {
    if (plainWord(text)) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The caller has already indented the line the value starts on; this indents only the lines that
// follow, with depth as the level of the closing bracket. A text that is the whole answer is
// printed raw, so a shell gets its exact characters; inside a container it goes through quoted().
void print(std::ostream& out, const PropertyValue& value, int depth, bool nested) {
    std::string indent(static_cast<size_t>(depth) * 4, ' ');
    // Each case dereferences the accessor matching its kind, so the two must stay paired. There is
    // no default: a new kind needs its own case or it prints nothing.
    switch (value.kind()) {
        case PropertyValue::Kind::boolean:
            // True prints as 1, the same as the integer 1, so the output alone does not tell the
            // two apart.
            out << (*value.asBool() ? 1 : 0);
            break;
        case PropertyValue::Kind::integer:
            out << *value.asInteger();
            break;
        case PropertyValue::Kind::real:
            out << realText(*value.asReal());
            break;
        case PropertyValue::Kind::text:
            out << (nested ? quoted(*value.asString()) : *value.asString());
            break;
        case PropertyValue::Kind::data: {
            static const char digits[] = "0123456789abcdef";
            out << '<';
            // High half first, two digits a byte with no separator: 0xA7 prints as a7.
            for (auto byte : *value.asData())
                out << digits[byte >> 4] << digits[byte & 15];
            out << '>';
            break;
        }
        case PropertyValue::Kind::date:
            out << value.asDate()->iso8601();
            break;
        case PropertyValue::Kind::array: {
            out << "(\n";
            const auto& array = *value.asArray();
            for (size_t i = 0; i < array.size(); ++i) {
                out << indent << "    ";
                print(out, array[i], depth + 1, true);
                // Commas stand between elements only, while a dictionary ends each entry with a
                // semicolon.
                out << (i + 1 < array.size() ? ",\n" : "\n");
            }
            out << indent << ')';
            break;
        }
        case PropertyValue::Kind::dictionary:
            out << "{\n";
            for (const auto& [key, element] : *value.asDictionary()) {
                out << indent << "    " << quoted(key) << " = ";
                print(out, element, depth + 1, true);
                out << ";\n";
            }
            out << indent << '}';
            break;
    }
}

// Read as launch arguments are, so `-bool YES` here and `-key YES` on a
// command line mean the same.
std::optional<PropertyValue> parseValue(std::string_view type, const std::string& text) {
    if (type == "-bool") {
        if (auto value = UserDefaults::booleanFromText(text)) return PropertyValue(*value);
        return std::nullopt;
    }
    if (type == "-int") {
        if (auto value = UserDefaults::integerFromText(text)) return PropertyValue(*value);
        return std::nullopt;
    }
    if (type == "-float") {
        if (auto value = UserDefaults::numberFromText(text)) return PropertyValue(*value);
        return std::nullopt;
    }
    // Any text is accepted here, even empty. An unknown type falls through to the same nullopt as
    // unreadable text, so main reports both alike.
    if (type == "-string") return PropertyValue(text);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // The count includes the program name. This must precede the reads of argv[2] and argv[3]
    // below.
    if (argc < 4) return usage();
    std::string_view command = argv[1];
    std::string domain = argv[2];
    std::string key = argv[3];

    if (!PreferencesStorage::isValidDomainName(domain)) {
        std::cerr << "defaults: not a valid domain name: " << domain << '\n';
        return exitUsage;
    }
    auto folder = PreferencesStorage::folderForHome();
    if (!folder) {
        std::cerr << "defaults: no home folder\n";
        return exitMissing;
    }
    PreferencesStorage storage(*folder);

    if (command == "read" && argc == 4) {
        auto value = storage.copyAppValue(key, domain);
        if (!value) {
            std::cerr << "defaults: no value for " << key << " in " << domain << '\n';
            return exitMissing;
        }
        print(std::cout, *value, 0, false);
        // Flushed here: a write error found only at exit would not change
        // the status.
        std::cout << '\n' << std::flush;
        return std::cout.good() ? 0 : exitMissing;
    }
    if (command == "write" && argc == 6) {
        // Parsed before the storage is touched, so a bad value leaves the old one in place.
        auto value = parseValue(argv[4], argv[5]);
        if (!value) {
            std::cerr << "defaults: cannot read " << argv[5] << " as " << argv[4] << '\n';
            return exitUsage;
        }
        // The storage writes in the background: the status is the one of
        // the write that reached the file.
        if (!storage.setAppValue(key, std::move(*value), domain) || !storage.appSynchronize(domain)) {
            std::cerr << "defaults: could not write " << key << " in " << domain << '\n';
            return exitMissing;
        }
        return 0;
    }
    if (command == "delete" && argc == 4) {
        // Looked up first, so deleting an absent key reports an error instead of succeeding
        // silently.
        if (!storage.copyAppValue(key, domain)) {
            std::cerr << "defaults: no value for " << key << " in " << domain << '\n';
            return exitMissing;
        }
        // A nullopt value removes the key; synchronizing is tried only once the removal was
        // accepted.
        if (!storage.setAppValue(key, std::nullopt, domain) || !storage.appSynchronize(domain)) {
            std::cerr << "defaults: could not delete " << key << " in " << domain << '\n';
            return exitMissing;
        }
        return 0;
    }
    // Reached by an unknown command or by a known one with the wrong number of arguments.
    return usage();
}
