#pragma once

// The shared "notes" document: quick notes, each a free text that can be
// pinned. Edits from several applications merge by one rule: a stored note
// changed later than an incoming change keeps its text, unless its date lies
// in the future. Read leniently: only a value that is no object is
// unreadable; a note without a UUID id is dropped, missing dates are filled
// and a repeated id keeps its first note.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/shared/shared_json.h"
#include "platform/foundation/date.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

struct QuickNote {
    platform::UUID id;
    std::string text;
    platform::Date created;
    platform::Date modified;
    bool pinned = false;

    QuickNote() = default;
    QuickNote(platform::UUID id, std::string text, platform::Date created,
              std::optional<platform::Date> modified = std::nullopt, bool pinned = false)
        : id(id), text(std::move(text)), created(created), modified(modified.value_or(created)), pinned(pinned) {}

    bool isBlank() const;
    static bool isBlank(std::string_view text);

    struct TitleAndBody {
        std::string title;
        std::string body;
        friend bool operator==(const TitleAndBody&, const TitleAndBody&) = default;
    };
    TitleAndBody titleAndBody() const;

    friend bool operator==(const QuickNote& a, const QuickNote& b);
};

class SharedNotes {
  public:
    static constexpr std::string_view documentName = "notes";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::string_view veskDomain = "app.ostermere.vesk";
    static std::string fileURL();

    std::int64_t version = currentVersion;
    std::vector<QuickNote> notes;

    SharedNotes() = default;
    explicit SharedNotes(std::vector<QuickNote> notes) : notes(std::move(notes)) {}

    // How dates are written: the store's numbers, or the older sibling's
    // internet-time texts.
    enum class DateForm { seconds, iso8601 };
    static std::optional<SharedNotes> fromJson(const Json& json, DateForm dates = DateForm::seconds);
    Json toJson() const;
    friend bool operator==(const SharedNotes&, const SharedNotes&) = default;

    const QuickNote* note(const platform::UUID& id) const;
    static bool storedWins(platform::Date stored, platform::Date incoming, platform::Date now);
    void setText(const std::string& text, const platform::UUID& id, platform::Date editedAt, platform::Date now);
    void apply(const QuickNote& incoming, platform::Date now);
    void remove(const platform::UUID& id);
    // Non-blank notes: pinned first, then latest modified, then id text.
    std::vector<QuickNote> displayed() const;

    // The one-time import from the siblings' older notes.
    struct VeskWidget {
        platform::UUID widget;
        std::optional<platform::UUID> note;
        std::string text;
        friend bool operator==(const VeskWidget&, const VeskWidget&) = default;
    };
    static std::vector<VeskWidget> readVeskWidgets(
        std::string_view domain = veskDomain,
        const std::shared_ptr<platform::PreferencesStorage>& storage = platform::PreferencesStorage::shared());
    static std::vector<VeskWidget> veskWidgets(std::string_view data);
    static std::string talmirNotesURL();
    // None when the bytes are not JSON or not an object.
    static std::optional<std::vector<QuickNote>> talmirNotes(std::string_view data);
    static SharedNotes importLegacy(const std::vector<VeskWidget>& widgets, const std::vector<QuickNote>& talmirNotes,
                                    platform::Date now);
    // Links each non-blank widget to one note; returns widget → note.
    std::map<platform::UUID, platform::UUID> importVesk(const std::vector<VeskWidget>& widgets,
                                                        std::set<platform::UUID> claimed, platform::Date now);
    void importTalmir(const std::vector<QuickNote>& incoming);
};

}  // namespace pellucor::kit
