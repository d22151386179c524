// `pellucor documents [--namespace W] list | show NAME`: the shared documents
// of the maker's applications, read without locking or changing anything.
// The list also names the files the store set aside as undecodable, and says
// why each document it cannot read is so.

#include <climits>

#include <algorithm>
#include <filesystem>

#include "kit/shared/shared_document_file.h"
#include "kit/shared/shared_documents.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

constexpr int exitMissing = 1;
constexpr int exitUnreadable = 3;

struct ListedFile {
    std::string name;
    // The file's own name when it is one the store set aside.
    std::optional<std::string> setAside;
    friend auto operator<=>(const ListedFile&, const ListedFile&) = default;
};

// Every entry named as a document, whatever it is: what the store cannot
// read is listed with its reason.
std::vector<ListedFile> listedFiles(const std::string& folder) {
    constexpr std::string_view setAsideMark = " (unreadable ";
    std::vector<ListedFile> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (!file.ends_with(".json")) continue;
        const auto mark = file.find(setAsideMark);
        const std::string name = file.substr(0, mark == std::string::npos ? file.size() - 5 : mark);
        if (!SharedDocuments::isValidPathPart(name)) continue;
        files.push_back({name, mark == std::string::npos ? std::nullopt : std::optional(file)});
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The envelope, or why it cannot be had; none when nothing is stored.
using StoredOrProblem = platform::Result<StoredEnvelope, std::string>;
std::optional<StoredOrProblem> stored(const std::string& folder, const std::string& name) {
    auto read = SharedDocumentFile(folder, name).read();
    if (read.found == SharedDocumentFile::Found::nothing) return std::nullopt;
    if (read.found != SharedDocumentFile::Found::contents) return StoredOrProblem(platform::fail(read.problem));
    if (auto envelope = parseEnvelope(read.bytes)) return StoredOrProblem(std::move(*envelope));
    return StoredOrProblem(platform::fail(std::string("its file is not a document the store reads")));
}

}  // namespace

int documentsCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (const auto name = session.options.value("namespace"); name && !SharedDocuments::setNamespace(*name))
        return session.fail("\"" + *name + "\" is not a namespace name", exitUsage);
    const std::string folder = SharedDocuments::folderPath();
    if (arguments.size() == 1 && arguments[0] == "list") {
        nlohmann::json list = nlohmann::json::array();
        std::string text;
        for (const auto& [name, setAside] : listedFiles(folder)) {
            if (setAside) {
                list.push_back({{"name", name}, {"revision", nullptr}, {"setAside", *setAside}});
                text += outsideField(name) + "\tset aside as " + outsideField(*setAside) + "\n";
                continue;
            }
            const auto found = stored(folder, name);
            if (!found) continue;  // gone since the listing
            if (!*found) {
                list.push_back({{"name", name}, {"revision", nullptr}, {"unreadable", found->error()}});
                text += outsideField(name) + "\tunreadable: " + found->error() + "\n";
                continue;
            }
            list.push_back({{"name", name}, {"revision", found->value().revision}});
            text += outsideField(name) + "\t" + std::to_string(found->value().revision) + "\n";
        }
        session.print({{"documents", list}}, text.empty() ? "no documents\n" : text);
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "show") {
        const std::string& name = arguments[1];
        if (!SharedDocuments::isValidPathPart(name))
            return session.fail("\"" + outsideField(name) + "\" is not a document name", exitUsage);
        // No file system holds a file of a longer name: it is not there.
        constexpr std::string_view extension = ".json";
        const auto found = name.size() + extension.size() > NAME_MAX ? std::nullopt : stored(folder, name);
        if (!found)
            return session.fail("no document \"" + outsideField(name) + "\" in " + outsideField(folder), exitMissing);
        if (!*found)
            return session.fail("\"" + outsideField(name) + "\" cannot be read: " + found->error(), exitUnreadable);
        const auto& envelope = found->value();
        session.print({{"name", name}, {"revision", envelope.revision}, {"value", envelope.value}},
                      "name: " + outsideField(name) + "\nrevision: " + std::to_string(envelope.revision) + "\n" +
                          envelope.value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        return 0;
    }
    return session.fail("usage: pellucor documents [--namespace W] list | show NAME", exitUsage);
}

}  // namespace pellucor::kit
