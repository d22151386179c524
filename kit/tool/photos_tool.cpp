// `pellucor photos DIR [--slideshow]`: the photos of a folder in the order a
// slideshow takes them, or a slideshow over it, stepped forward a few times.

#include <filesystem>

#include "kit/media/photos/photo_folder.h"
#include "kit/media/photos/photo_slideshow.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "kit/tool/working_folder.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

// The most photos a slideshow run goes through, the first one included.
constexpr int slideshowSteps = 5;
// How many left-out photos the notice names before it gives only a count of the rest.
constexpr std::size_t namedLeftOut = 8;

std::string name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// Without --slideshow the folder is listed once. With it, a subscription prints each photo as the
// show reaches it, while a loop waits for that photo and then steps forward.
int photosCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const bool slideshow = session.options.has("slideshow");
    // An empty folder name is a slip, not the working folder.
    if (arguments.size() != 1 || arguments[0].empty())
        return session.fail("usage: pellucor photos DIR [--slideshow]", exitUsage);
    // A relative name is taken from the working folder, and failing to do so is an error of its
    // own. Later calls use the absolute path, while the message below repeats the name as it was
    // typed.
    const auto absolute = againstWorkingFolder(arguments[0]);
    if (!absolute) return session.fail(absolute.error(), exitFailure);
    const std::string& folder = *absolute;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return session.fail("no folder at " + arguments[0], exitFailure);

    if (!slideshow) {
        const auto photos = PhotoFolder::photos(folder);
        Json list = Json::array();
        std::string text;
        for (const auto& photo : photos) {
            // The JSON carries the name as it is; the text passes it through `outsideField`, so a
            // newline in a file name cannot start a line of its own.
            list.push_back(name(photo));
            text += outsideField(name(photo)) + "\n";
        }
        text += std::to_string(photos.size()) + (photos.size() == 1 ? " photo\n" : " photos\n");
        // What the bound against a file's own size leaves out is named, a
        // few by name: a flat wallpaper of a few hundred bytes, say.
        const auto leftOut = PhotoFolder::heldPastTheirFileSize(PhotoFolder::entries(folder));
        Json leftOutList = Json::array();
        std::string named;
        for (std::size_t index = 0; index < leftOut.size(); ++index) {
            leftOutList.push_back(name(leftOut[index]));
            // Ten left out give eight names and " and 2 more", while the JSON lists all ten.
            if (index < namedLeftOut) named += (named.empty() ? "" : ", ") + outsideField(name(leftOut[index]));
        }
        if (leftOut.size() > namedLeftOut) named += " and " + std::to_string(leftOut.size() - namedLeftOut) + " more";
        // A notice rather than a failure: it is passed with status 0, its result is dropped, and
        // the listing goes on.
        if (!leftOut.empty())
            session.fail("not listed: " + named + " (more pixels than a file of its size may hold)", 0);
        session.print({{"photos", list}, {"leftOut", leftOutList}}, text);
        return 0;
    }

    auto show = PhotoSlideshow::make(PellucorActivity::shared());
    // Frames arrive keyed by show, and this id picks out the one started here.
    const auto id = platform::UUID::random();
    std::optional<long long> shown;
    bool empty = false;
    auto frames = show->frames.subscribe([&](const auto& all) {
        auto found = all.find(id);
        if (found == all.end()) return;
        if (found->second.isEmpty) {
            empty = true;
            return;
        }
        const auto& current = found->second.current;
        // A frame can come before there is a photo, or again for the one already shown; neither
        // prints. While `shown` is empty it equals no id, so the first photo gets through.
        if (!current || current->id == shown) return;
        shown = current->id;
        const auto& size = current->image.intrinsicSize;
        session.print({{"photo", name(current->url.value_or(""))}, {"width", size.width}, {"height", size.height}},
                      "showing " + outsideField(name(current->url.value_or(""))) + " (" +
                          std::to_string(int(size.width)) + "×" + std::to_string(int(size.height)) + ")\n");
    });
    // Started after subscribing, so that the callback is in place for the first frame.
    show->start(id, PhotoSlideshow::Folder{folder, std::nullopt}, PhotoSlideshow::defaultMinutes, 512);
    for (int step = 0; step < slideshowSteps && !empty; ++step) {
        const auto before = shown;
        // Ends when a photo other than the one before is shown and nothing is pending, or when the
        // folder proves empty. Running out of time is not an error: the loop goes on to its next
        // step.
        session.runUntil([&] { return empty || (shown && shown != before && show->pending() == 0); }, 10);
        // The last step does not move on, since nothing would wait for the photo it asks for.
        if (step + 1 < slideshowSteps && show->canGoForward(id)) show->next(id);
    }
    // Printed here and not in the callback, which may see an empty frame more than once.
    if (empty) session.print({{"photo", nullptr}}, "nothing to show\n");
    show->remove(id);
    return 0;
}

}  // namespace pellucor::kit
