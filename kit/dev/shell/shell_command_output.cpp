/*
 * Gathers the bytes a run prints and turns them into readable text. While the run lasts,
 * OutputBuffer keeps the newest bytes; afterwards capped limits them, clean plays back the
 * terminal controls and lastLine picks a one-line summary. The text steps work on Unicode scalars,
 * so bytes are decoded before they reach clean.
 */
#include "kit/dev/shell/shell_command_output.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

#include "kit/shared/text_rules.h"

namespace pellucor::kit {

namespace {

// Unicode scalars of well-formed text (the runner decodes with U+FFFD first).
std::vector<UChar32> scalars(std::string_view text) {
    std::vector<UChar32> result;
    // A scalar takes at least one byte, so the byte count is enough room.
    result.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Moves i past the sequence it reads and gives a negative value for an ill-formed one.
        U8_NEXT(s, i, length, c);
        result.push_back(c < 0 ? 0xFFFD : c);
    }
    return result;
}

void append(std::string& out, UChar32 c) {
    char buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, c, error);
    if (!error) out.append(buffer, static_cast<size_t>(length));
}

bool isLineBreak(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

}  // namespace

void OutputBuffer::append(std::string_view bytes) {
    if (closed) return;
    data.append(bytes);
    // Trimming well below the bound leaves room for 524288 - 266240 = 258048 more bytes, so a
    // chatty command does not shift the whole buffer at each read.
    if (data.size() > bound) {
        data.erase(0, data.size() - keptWhenTrimmed);
        trimmed = true;
    }
}

std::string OutputBuffer::tail(std::size_t count) const {
    std::lock_guard guard(lock);
    return data.size() <= count ? data : data.substr(data.size() - count);
}

ShellCommandOutput::Capped ShellCommandOutput::capped(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) return {std::string(bytes), false};
    std::string_view kept = bytes.substr(bytes.size() - limit);
    // The cut usually falls inside a line, so the rest of that line goes too, if it ends within
    // 4096 bytes. A longer line stays cut in the middle, which keeps one huge line from emptying
    // the result.
    const size_t lineFeed = kept.substr(0, 4096).find('\n');
    if (lineFeed != std::string_view::npos) kept.remove_prefix(lineFeed + 1);
    return {std::string(kept), true};
}

std::string ShellCommandOutput::clean(std::string_view text) {
    const auto input = scalars(text);
    std::string finished;
    std::vector<UChar32> line;
    // A carriage return erases nothing by itself; the next printed character does. So "10%",
    // return, "20%" leaves "20%", while a return directly before a line feed keeps its line.
    bool pendingReturn = false;
    auto flushLine = [&] {
        for (UChar32 c : line)
            append(finished, c);
        line.clear();
    };
    for (size_t i = 0; i < input.size(); ++i) {
        const UChar32 c = input[i];
        if (c == 0x08) {
            // Stops at the start of the line: finished lines are out of reach.
            if (!line.empty()) line.pop_back();
        } else if (c == 0x0A) {
            flushLine();
            finished += '\n';
            pendingReturn = false;
        } else if (c == 0x0D) {
            pendingReturn = true;
        } else if (c == 0x1B) {
            if (i + 1 >= input.size()) break;
            const UChar32 next = input[i + 1];
            if (next == '[') {
                size_t j = i + 2;
                // Skips parameters up to the final byte. For the color sequence ESC [ 31m that is
                // the "m", and the loop's own step then moves past it.
                while (j < input.size() && !(input[j] >= 0x40 && input[j] <= 0x7E))
                    ++j;
                i = j;  // past the end drops the rest
            } else if (next == ']') {
                size_t j = i + 2;
                while (j < input.size() && input[j] != 0x07 &&
                       !(input[j] == 0x1B && j + 1 < input.size() && input[j + 1] == '\\'))
                    ++j;
                // These sequences end with BEL or with ESC and a backslash; the second form is one
                // character longer.
                i = j < input.size() && input[j] == 0x1B ? j + 1 : j;
            } else {
                ++i;
            }
        } else if ((c < 0x20 && c != 0x09) || c == 0x7F) {
            // dropped
        } else {
            if (pendingReturn) line.clear();
            line.push_back(c);
            pendingReturn = false;
        }
    }
    // Text after the last line feed is still waiting in the line buffer.
    flushLine();
    return finished;
}

std::string ShellCommandOutput::lastLine(std::string_view text, std::size_t limit) {
    std::vector<std::string> pieces(1);
    for (UChar32 c : scalars(text)) {
        if (isLineBreak(c))
            pieces.emplace_back();
        else
            append(pieces.back(), c);
    }
    std::string line;
    // Walks back from the end to the first piece with something left after trimming; if all are
    // blank the result is empty.
    for (auto piece = pieces.rbegin(); piece != pieces.rend() && line.empty(); ++piece)
        line = trimmedSpacesAndTabs(*piece);
    auto characters = graphemes(line);
    if (characters.size() <= limit) return line;
    std::string cut;
    // Leaves one place for the ellipsis: a limit of 160 keeps 159 characters. Adding to k instead
    // of subtracting from limit avoids wrapping at 0.
    for (size_t k = 0; k + 1 < limit; ++k)
        cut += characters[k];
    return cut + "\u2026";
}

}  // namespace pellucor::kit
