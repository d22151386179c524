// pellucor-documents: shows the shared documents of the maker's applications
// without changing them (nothing is locked, set aside or written).
//
//   pellucor-documents [--namespace W] list        name and revision of each
//   pellucor-documents [--namespace W] show NAME   name, revision and JSON

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "kit/shared/shared_document_file.h"
#include "kit/shared/shared_documents.h"

namespace {

using namespace pellucor::kit;

// Separate codes let a script tell a document that is not stored from a wrong call and from one
// that is stored but does not decode.
constexpr int exitMissing = 1;
constexpr int exitUsage = 2;
constexpr int exitUnreadable = 3;

int usage() {
    std::cerr << "usage: pellucor-documents [--namespace W] list\n"
                 "       pellucor-documents [--namespace W] show NAME\n";
    return exitUsage;
}

// With the error code passed in, a folder that is missing or cannot be opened gives no entries
// instead of throwing, so "list" then prints nothing and still succeeds.
std::vector<std::string> documentNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (!entry.is_regular_file() || !file.ends_with(".json") || file.find(" (unreadable ") != std::string::npos)
            continue;
        // Five is the length of ".json": "notes.json" becomes "notes".
        const std::string name = file.substr(0, file.size() - 5);
        // "show" applies the same check to its argument, so it accepts the names listed here.
        if (SharedDocuments::isValidPathPart(name)) names.push_back(name);
    }
    // Directory iteration has no set order; sorting keeps the output stable.
    std::sort(names.begin(), names.end());
    return names;
}

// None when nothing is stored, else the envelope when it decodes.
std::optional<std::optional<StoredEnvelope>> stored(const std::string& folder, const std::string& name) {
    const auto read = SharedDocumentFile(folder, name).read();
    if (read.found == SharedDocumentFile::Found::nothing) return std::nullopt;
    // Contents that could not be read give a filled outer optional around an empty inner one,
    // which callers can tell apart from nothing stored.
    if (read.found != SharedDocumentFile::Found::contents) return std::optional<StoredEnvelope>();
    return parseEnvelope(read.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The option counts only in first place, and the namespace is set before the folder path is
    // asked for. A lone "--namespace" matches nothing here or below and ends in the usage text.
    if (args.size() >= 2 && args[0] == "--namespace") {
        if (!SharedDocuments::setNamespace(args[1])) {
            std::cerr << "pellucor-documents: \"" << args[1] << "\" is not a namespace name\n";
            return exitUsage;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    const std::string folder = SharedDocuments::folderPath();
    if (args.size() == 1 && args[0] == "list") {
        for (const auto& name : documentNames(folder)) {
            // This folds both kinds of absence into one, so a file that disappears after the
            // folder was listed is also printed as "unreadable".
            const auto envelope = stored(folder, name).value_or(std::nullopt);
            std::cout << name << "\t" << (envelope ? std::to_string(envelope->revision) : "unreadable") << "\n";
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "show") {
        const std::string& name = args[1];
        // The name comes from the command line and becomes part of a file path, so it is checked
        // before stored() uses it.
        if (!SharedDocuments::isValidPathPart(name)) {
            std::cerr << "pellucor-documents: \"" << name << "\" is not a document name\n";
            return exitUsage;
        }
        const auto found = stored(folder, name);
        if (!found) {
            std::cerr << "pellucor-documents: no document \"" << name << "\" in " << folder << "\n";
            return exitMissing;
        }
        const auto& envelope = *found;
        if (!envelope) {
            std::cerr << "pellucor-documents: \"" << name << "\" cannot be read\n";
            return exitUnreadable;
        }
        // The replace handler substitutes U+FFFD for invalid UTF-8 inside texts, where the default
        // handler would throw. The output is indented by two spaces.
        std::cout << "name: " << name << "\nrevision: " << envelope->revision << "\n"
                  << envelope->value.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        return 0;
    }
    return usage();
}
