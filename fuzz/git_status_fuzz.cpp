// git's status output comes from a tool that user settings and repositories
// shape: any bytes (NUL-separated records, text that is not UTF-8, records
// cut short) must parse without fault into a status that keeps its bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/dev/git/repository_standing.h"
#include "kit/dev/git/repository_status_parser.h"
#include "layout/unicode_text.h"

using namespace pellucor;
using namespace pellucor::kit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RepositoryStatus status = RepositoryStatusParser::parse(bytes);
    if (status.changes.size() > RepositoryStatusParser::changeLimit) __builtin_trap();
    if (status.changeCount < static_cast<std::int64_t>(status.changes.size())) __builtin_trap();
    if (status.untrackedCount + status.conflictCount > status.changeCount) __builtin_trap();
    bool conflicts = true;
    for (const auto& change : status.changes) {
        if (change.path.empty() || !isWellFormedUtf8(change.path)) __builtin_trap();
        if (change.original && !isWellFormedUtf8(*change.original)) __builtin_trap();
        // Conflicts come first.
        const bool conflict = change.kind == RepositoryChangeKind::conflicted;
        if (conflict && !conflicts) __builtin_trap();
        conflicts = conflict;
    }
    for (const auto* text : {&status.branch, &status.head, &status.upstream})
        if (*text && !isWellFormedUtf8(**text)) __builtin_trap();
    const RepositoryStanding standing(status, std::nullopt);
    if (!isWellFormedUtf8(standing.text(status.remoteName(), "en_US"))) __builtin_trap();
    return 0;
}
