#pragma once

// Which desktop entry (a .desktop file of the freedesktop.org applications
// folders) launches an executable, so that a Linux process is named as its
// launcher names it. Entries are parsed by GLib's GDesktopAppInfo from bytes
// read here, non-blocking and bounded, so a FIFO or a huge file among them is
// passed over. Launchers that run someone else's program (env, shells,
// interpreters) name nothing: their entry is not the process's application.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellucor::kit {

struct DesktopEntry {
    std::string file;  // the .desktop file's path
    std::string name;  // its Name, in the user's language
    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

class DesktopEntryIndex {
  public:
    static constexpr std::size_t entryFileLimit = 256 << 10;
    static constexpr std::size_t entryCountLimit = 8192;

    DesktopEntryIndex() = default;
    // The entries of these applications folders; an earlier folder's entry
    // for an executable wins, as an earlier data folder does for XDG.
    static DesktopEntryIndex fromFolders(const std::vector<std::filesystem::path>& folders);
    // $XDG_DATA_HOME (~/.local/share) and $XDG_DATA_DIRS (/usr/local/share,
    // /usr/share), each with "applications".
    static std::vector<std::filesystem::path> standardFolders();

    // The entry whose Exec runs this executable (an absolute, resolved path).
    std::optional<DesktopEntry> launching(const std::string& executable) const;
    std::size_t size() const { return byExecutable_.size(); }

  private:
    std::map<std::string, DesktopEntry> byExecutable_;
};

}  // namespace pellucor::kit
