// The one-time import of quick notes from the siblings' older storage: the
// dock application's note widgets, then the notch application's notes file.

#include "kit/shared/shared_notes.h"

#include "kit/shared/shared_documents.h"
#include "kit/shared/text_rules.h"
#include "kit/shared/vesk_widget_record.h"
#include "layout/unicode_text.h"

#include <algorithm>

namespace pellucor::kit {

std::vector<SharedNotes::VeskWidget> SharedNotes::veskWidgets(std::string_view data) {
    std::vector<VeskWidget> widgets;
    for (const auto& record : VeskWidgetRecord::records(data)) {
        if (record.kind != "note") continue;
        auto option = [&](const char* key) -> std::optional<std::string> {
            auto found = record.options.find(key);
            return found == record.options.end() ? std::nullopt : std::optional(found->second);
        };
        auto note = option("note");
        // A note id that cannot be parsed becomes none, like an absent one, and the widget is
        // kept. importVesk then falls back to the widget's own id.
        widgets.push_back(
            {record.id, note ? platform::UUID::fromString(*note) : std::nullopt, option("text").value_or("")});
    }
    return widgets;
}

std::vector<SharedNotes::VeskWidget> SharedNotes::readVeskWidgets(
    std::string_view domain, const std::shared_ptr<platform::PreferencesStorage>& storage) {
    auto data = VeskWidgetRecord::widgetsData(domain, storage, true);
    return data ? veskWidgets(*data) : std::vector<VeskWidget>{};
}

std::string SharedNotes::talmirNotesURL() {
    return SharedDocuments::applicationSupportFolder() + "/Pellucor Talmir/Notes.json";
}

std::optional<std::vector<QuickNote>> SharedNotes::talmirNotes(std::string_view data) {
    auto json = parseSharedJson(data);
    // fromJson already drops broken and repeated notes, so one bad note does not fail the import.
    // An object without notes gives an empty list, which is different from none.
    auto notes = json ? fromJson(*json, DateForm::iso8601) : std::nullopt;
    if (!notes) return std::nullopt;
    return std::move(notes->notes);
}

SharedNotes SharedNotes::importLegacy(const std::vector<VeskWidget>& widgets, const std::vector<QuickNote>& talmirNotes,
                                      platform::Date now) {
    SharedNotes value;
    // The widgets go first, so a note with the same text in both sources becomes one note under
    // the widget's link, and importTalmir can at most pin it.
    value.importVesk(widgets, {}, now);
    value.importTalmir(talmirNotes);
    return value;
}

// Each widget tries the note with its candidate id, then an unclaimed note with the same text,
// then a new note. The claimed set is this call's own copy and grows with every link, so later
// widgets pass over notes already taken.
std::map<platform::UUID, platform::UUID> SharedNotes::importVesk(const std::vector<VeskWidget>& widgets,
                                                                 std::set<platform::UUID> claimed, platform::Date now) {
    std::map<platform::UUID, platform::UUID> links;
    auto link = [&](const VeskWidget& widget, const platform::UUID& note) {
        links[widget.widget] = note;
        claimed.insert(note);
    };
    for (size_t i = 0; i < widgets.size(); ++i) {
        const auto& widget = widgets[i];
        if (isBlankText(widget.text)) continue;
        // One second less per position keeps the widgets' order when notes are shown newest first:
        // with now at 1000, widgets 0 and 2 get 1000 and 998. A skipped blank widget still uses up
        // its second.
        const platform::Date stamp = now - static_cast<double>(i);
        const std::string trimmed = trimmedWhitespaceAndNewlines(widget.text);
        const platform::UUID candidate = widget.note.value_or(widget.widget);

        auto byID = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& n) { return n.id == candidate; });
        if (byID != notes.end() && !claimed.contains(candidate)) {
            const bool untouched = byID->created == byID->modified;
            // A widget that names its note is linked even when the texts differ, and the note
            // keeps its own text.
            if (canonicallyEqual(trimmedWhitespaceAndNewlines(byID->text), trimmed) || widget.note) {
                link(widget, candidate);
                continue;
            }
            // Equal dates mean no recorded edit since creation, so the widget's text may replace
            // the note's. The max keeps modified from falling before created: created 1000 with
            // stamp 998 stays 1000. A later stamp makes the dates differ, which protects the note
            // from being replaced this way again.
            if (untouched) {
                byID->text = widget.text;
                byID->modified = std::max(byID->created, stamp);
                link(widget, candidate);
                continue;
            }
        }
        auto byText = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& n) {
            return !claimed.contains(n.id) && canonicallyEqual(trimmedWhitespaceAndNewlines(n.text), trimmed);
        });
        if (byText != notes.end()) {
            link(widget, byText->id);
            continue;
        }
        // The candidate id may belong to a claimed note or to an edited one with other text. A
        // random id then keeps ids unique in the list.
        const platform::UUID id = note(candidate) ? platform::UUID::random() : candidate;
        notes.emplace_back(id, widget.text, stamp, stamp, false);
        link(widget, id);
    }
    return links;
}

void SharedNotes::importTalmir(const std::vector<QuickNote>& incoming) {
    for (const auto& note : incoming) {
        if (note.isBlank()) continue;
        const std::string trimmed = trimmedWhitespaceAndNewlines(note.text);
        // The stored text and dates win over the incoming ones, and a pin is added but never taken
        // away. Notes appended earlier in this loop are searched as well, so incoming notes with
        // equal trimmed text collapse into one.
        auto found = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& stored) {
            return stored.id == note.id || canonicallyEqual(trimmedWhitespaceAndNewlines(stored.text), trimmed);
        });
        if (found == notes.end()) {
            notes.push_back(note);
        } else if (note.pinned) {
            found->pinned = true;
        }
    }
}

}  // namespace pellucor::kit
