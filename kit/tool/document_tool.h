#pragma once

// What the subcommands over one shared document have in common: the
// document opened as any of the maker's applications opens it, identifiers
// read from the command line, and the printing of its state now and, with
// --watch, after every change another process makes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/shared/shared_document.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

template <typename Value>
std::shared_ptr<SharedDocument<Value>> openToolDocument(std::string_view name) {
    return SharedDocument<Value>::create(std::string(name), Value{});
}

// Prints the value, then with --watch each changed value until interrupted.
template <typename Value>
int showToolDocument(ToolSession& session, SharedDocument<Value>& document,
                     const std::function<void(const Value&)>& print) {
    print(document.value());
    if (!session.options.watch) return 0;
    document.onChange = [&](const Value&, const Value& value) { print(value); };
    session.watch();
    document.onChange = nullptr;
    return 0;
}

std::optional<platform::UUID> toolIdentifier(const std::string& text);
// Seconds given on the command line: a finite number above 0.
std::optional<double> toolSeconds(const std::string& text);

}  // namespace pellucor::kit
