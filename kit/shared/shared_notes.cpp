/*
 * Reads, writes and edits the list of quick notes, and derives titles and display order from it.
 * fromJson builds the list leniently, setText and apply merge single changes into it, and toJson
 * writes it back with numeric dates whichever form was read. For a note already in the list both
 * merges ask storedWins first, and a winning change with blank text deletes the note. Callers pass
 * in the present time.
 */
#include "kit/shared/shared_notes.h"

#include "kit/shared/shared_documents.h"
#include "kit/shared/text_rules.h"
#include "layout/unicode_text.h"

#include <algorithm>

namespace pellucor::kit {

namespace {

// A refused date counts as missing, so decodeNote fills it from the note's other date. In the text
// form a fraction of a second is enough for refusal: "2024-01-01T10:00:00.5Z" gives none.
std::optional<platform::Date> noteDate(const Json& value, SharedNotes::DateForm form) {
    if (form == SharedNotes::DateForm::seconds) return dateFromJson(value);
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (text.find('.') != std::string::npos) return std::nullopt;  // to the second
    return platform::Date::fromISO8601(text);
}

std::optional<QuickNote> decodeNote(const Json& json, SharedNotes::DateForm form) {
    if (!json.is_object()) return std::nullopt;
    auto id = uuidFromJson(member(json, "id"));
    if (!id) return std::nullopt;
    const auto created = noteDate(member(json, "created"), form);
    const auto modified = noteDate(member(json, "modified"), form);
    QuickNote note;
    note.id = *id;
    note.text = stringFromJson(member(json, "text")).value_or("");
    // Each date falls back to the other one: with only modified at 500, created is 500 as well.
    // With neither, the distant past lets an edit of any later date win over the note.
    note.created = created.value_or(modified.value_or(platform::Date::distantPast()));
    note.modified = modified.value_or(created.value_or(platform::Date::distantPast()));
    note.pinned = booleanFromJson(member(json, "pinned")).value_or(false);
    return note;
}

// The newline characters lines are split at ("\r\n" counts once).
size_t newlineLength(std::string_view text, size_t at) {
    static constexpr std::string_view multiByte[] = {"\u0085", "\u2028", "\u2029"};
    const char c = text[at];
    // The result is a length in bytes, 0 for no newline, and the caller skips that many. substr
    // stops at the end of the text, so a final "\r" compares unequal to "\r\n" and counts 1.
    if (c == '\r') return text.substr(at, 2) == "\r\n" ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    for (const auto newline : multiByte)
        if (text.substr(at, newline.size()) == newline) return newline.size();
    return 0;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        if (const size_t length = newlineLength(text, i)) {
            result.emplace_back(text.substr(start, i - start));
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // What follows the last newline is a line even when empty: "a\n" gives "a" and "", and an
    // empty text gives one empty line.
    result.emplace_back(text.substr(start));
    return result;
}

}  // namespace

bool QuickNote::isBlank(std::string_view text) { return isBlankText(text); }
bool QuickNote::isBlank() const { return isBlank(text); }

bool operator==(const QuickNote& a, const QuickNote& b) {
    return a.id == b.id && canonicallyEqual(a.text, b.text) && a.created == b.created && a.modified == b.modified &&
           a.pinned == b.pinned;
}

// Blank lines before the title and between title and body are skipped. "\n Milk \n\neggs\nbread"
// gives the title "Milk" and the body "eggs\nbread"; a text of blank lines gives two empty
// strings.
QuickNote::TitleAndBody QuickNote::titleAndBody() const {
    const auto all = lines(text);
    size_t titleLine = 0;
    while (titleLine < all.size() && trimmedSpacesAndTabs(all[titleLine]).empty())
        ++titleLine;
    if (titleLine == all.size()) return {};
    TitleAndBody result{trimmedSpacesAndTabs(all[titleLine]), ""};
    size_t first = titleLine + 1;
    while (first < all.size() && trimmedSpacesAndTabs(all[first]).empty())
        ++first;
    std::string body;
    // Lines are joined with "\n" whatever newline separated them, so the body can differ in bytes
    // from the stored text.
    for (size_t i = first; i < all.size(); ++i)
        body += (i == first ? "" : "\n") + all[i];
    result.body = trimmedWhitespaceAndNewlines(body);
    return result;
}

// A plain file path, despite the name. Asking for it also makes the shared folder.
std::string SharedNotes::fileURL() { return SharedDocuments::folder() + "/" + std::string(documentName) + ".json"; }

std::optional<SharedNotes> SharedNotes::fromJson(const Json& json, DateForm dates) {
    if (!json.is_object()) return std::nullopt;
    SharedNotes value;
    value.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    std::set<platform::UUID> seen;
    const Json& notes = member(json, "notes");
    // A missing or wrongly typed list leaves the document empty instead of unreadable.
    if (notes.is_array()) {
        for (const auto& element : notes) {
            auto note = decodeNote(element, dates);
            if (note && seen.insert(note->id).second) value.notes.push_back(std::move(*note));
        }
    }
    return value;
}

Json SharedNotes::toJson() const {
    Json notesJson = Json::array();
    for (const auto& note : notes)
        notesJson.push_back({{"id", note.id.uuidString()},
                             {"text", note.text},
                             {"created", dateJson(note.created)},
                             {"modified", dateJson(note.modified)},
                             {"pinned", note.pinned}});
    return {{"version", version}, {"notes", notesJson}};
}

// The pointer leads into the vector, so adding or removing notes can leave it dangling. Null means
// no such note.
const QuickNote* SharedNotes::note(const platform::UUID& id) const {
    auto found = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& note) { return note.id == id; });
    return found == notes.end() ? nullptr : &*found;
}

bool SharedNotes::storedWins(platform::Date stored, platform::Date incoming, platform::Date now) {
    // On equal dates the incoming change wins. A stored date beyond now is not believed, or one
    // fast clock would block edits until that time: stored 200, incoming 150, now 180 lets the
    // incoming change through.
    return stored > incoming && stored <= now;
}

void SharedNotes::setText(const std::string& text, const platform::UUID& id, platform::Date editedAt,
                          platform::Date now) {
    auto found = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& note) { return note.id == id; });
    if (found == notes.end()) {
        // An edit to an unknown id creates the note, so an edit arriving after a removal brings it
        // back.
        if (!QuickNote::isBlank(text)) notes.emplace_back(id, text, editedAt, editedAt, false);
        return;
    }
    if (storedWins(found->modified, editedAt, now)) return;
    // Clearing the text deletes the note. Text that is canonically equal changes neither text nor
    // date, so saving without an edit does not make the note look newer to other applications.
    if (QuickNote::isBlank(text)) {
        notes.erase(found);
    } else if (!canonicallyEqual(found->text, text)) {
        found->text = text;
        found->modified = editedAt;
    }
}

void SharedNotes::apply(const QuickNote& incoming, platform::Date now) {
    auto found =
        std::find_if(notes.begin(), notes.end(), [&](const QuickNote& note) { return note.id == incoming.id; });
    if (found == notes.end()) {
        if (!incoming.isBlank()) notes.push_back(incoming);
        return;
    }
    if (storedWins(found->modified, incoming.modified, now)) {
        // A pin has no date of its own, so it is taken over even when the stored text is newer.
        found->pinned = incoming.pinned;
    } else if (incoming.isBlank()) {
        notes.erase(found);
    } else {
        // The created date stays the stored one. Unlike setText, this takes the incoming date even
        // when the text is the same.
        found->text = incoming.text;
        found->modified = incoming.modified;
        found->pinned = incoming.pinned;
    }
}

void SharedNotes::remove(const platform::UUID& id) {
    std::erase_if(notes, [&](const QuickNote& note) { return note.id == id; });
}

std::vector<QuickNote> SharedNotes::displayed() const {
    std::vector<QuickNote> shown;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(shown),
                 [](const QuickNote& n) { return !n.isBlank(); });
    std::stable_sort(shown.begin(), shown.end(), [](const QuickNote& a, const QuickNote& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.modified != b.modified) return a.modified > b.modified;
        // The id settles the last tie, so the same notes held in a different list order are still
        // shown in one sequence.
        return a.id.uuidString() < b.id.uuidString();
    });
    return shown;
}

}  // namespace pellucor::kit
