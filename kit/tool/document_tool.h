#pragma once

// What the subcommands over one shared document have in common: the
// document opened as any of the maker's applications opens it, a change
// made through the store (its refusal a failure, an undecodable file it
// set aside said once), identifiers read from the command line, and the
// printing of its state now and, with --watch, after every change another
// process makes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/shared/shared_document.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

// On standard error, once: where the document's undecodable files went.
template <typename Value>
void tellSetAside(ToolSession& session, SharedDocument<Value>& document) {
    for (const auto& path : document.takeSetAside())
        session.fail(document.name() + " could not be read and was set aside as " + path, 0);
}

template <typename Value>
std::shared_ptr<SharedDocument<Value>> openToolDocument(ToolSession& session, std::string_view name) {
    auto document = SharedDocument<Value>::create(std::string(name), Value{});
    tellSetAside(session, *document);
    return document;
}

// A look at a document whose file is there but cannot be read fails with
// the store's reason ("pellucor: todos cannot be read: its file is a
// symbolic link") rather than showing the document as empty.
template <typename Value>
std::optional<int> unreadableToolDocument(ToolSession& session, const SharedDocument<Value>& document) {
    if (!document.unreadable()) return std::nullopt;
    return session.fail(document.name() + " cannot be read: " + *document.unreadable(), exitFailure);
}

// The store's refusal printed ("pellucor: timers not changed: …"), as the
// status to exit with; none when the change went through or had nothing to
// change.
std::optional<int> refusedToolChange(ToolSession& session, const SharedDocumentOutcome& outcome);

template <typename Value>
std::optional<int> changeToolDocument(ToolSession& session, SharedDocument<Value>& document,
                                      const std::function<void(Value&)>& transform) {
    const auto outcome = document.update(transform);
    tellSetAside(session, document);
    return refusedToolChange(session, outcome);
}

// Prints the value, then with --watch each changed value until interrupted.
template <typename Value>
int showToolDocument(ToolSession& session, SharedDocument<Value>& document,
                     const std::function<void(const Value&)>& print) {
    if (auto failed = unreadableToolDocument(session, document)) return *failed;
    print(document.value());
    if (!session.options.watch) return 0;
    document.onChange = [&](const Value&, const Value& value) {
        tellSetAside(session, document);
        print(value);
    };
    session.watch();
    document.onChange = nullptr;
    return 0;
}

// "WHAT was not changed: the preferences in FOLDER cannot be written: WHY",
// for a change the standard preferences would not keep.
std::string unwrittenPreferences(const std::string& what);
// "the preferences in FOLDER cannot be read: WHY", once a read of the
// standard preferences found a file there it could not read (too large, no
// regular file): what they hold is then not what the tool would show.
// Called before any write of the run, when a failure can only be the read's.
// (A change need not: its refusal already names the read's reason.)
std::optional<std::string> unreadPreferences();

std::optional<platform::UUID> toolIdentifier(const std::string& text);
// Seconds given on the command line: a finite number above 0.
std::optional<double> toolSeconds(const std::string& text);

}  // namespace pellucor::kit
