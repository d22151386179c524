/*
 * Checks that a listing asks its callback about a file again only when something about that file
 * has changed. The callback records each name it is asked about, and the single test edits one
 * temporary folder step by step. Every step builds on the files and remembered answers left by the
 * one before, so their order matters.
 */
#include "kit/media/photos/photo_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/media/photos/photo_folder.h"
#include "photo_test_folder.h"

namespace pellucor::kit {
namespace {

TEST(PhotoListingTest, OnlyWhatChangedIsProbedAgain) {
    testing::PhotoTestFolder photos;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        photos.junk(name);
    const std::string real = photos.png("z.png");
    std::vector<std::string> probed;
    PhotoListing listing([&](const std::string& path) -> bool {
        probed.push_back(std::filesystem::path(path).filename());
        return PhotoFolder::canShow(path);
    });
    const auto list = [&] {
        // Cleared on each call, so `probed` holds just what this one listing asked about.
        probed.clear();
        std::vector<std::string> names;
        for (const auto& path : listing.photos(photos.path()))
            names.push_back(std::filesystem::path(path).filename());
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(list(), Names{"z.png"});
    EXPECT_EQ(probed, (Names{"a.jpg", "b.jpg", "c.jpg", "z.png"}));
    EXPECT_EQ(list(), Names{"z.png"});
    EXPECT_EQ(probed, Names{});
    // Rewritten in place: its size and time tell.
    photos.png("b.jpg");
    EXPECT_EQ(list(), (Names{"b.jpg", "z.png"}));
    EXPECT_EQ(probed, Names{"b.jpg"});
    // Added, removed and renamed: the folder's time tells.
    photos.png("d.png");
    std::filesystem::remove(photos.path() + "/a.jpg");
    std::filesystem::rename(photos.path() + "/c.jpg", photos.path() + "/e.jpg");
    EXPECT_EQ(list(), (Names{"b.jpg", "d.png", "z.png"}));
    // The renamed file counts as new under its new name, while removing a.jpg causes no probe.
    EXPECT_EQ(probed, (Names{"d.png", "e.jpg"}));
    // A file replaced by another of the same size: its identity tells.
    const std::string twin = photos.path() + "/twin";
    // The copy is made and renamed between two listings, so the name "twin" never appears in a
    // result.
    std::filesystem::copy_file(photos.path() + "/d.png", twin);
    std::filesystem::rename(twin, photos.path() + "/d.png");
    EXPECT_EQ(list(), (Names{"b.jpg", "d.png", "z.png"}));
    EXPECT_EQ(probed, Names{"d.png"});
}

}  // namespace
}  // namespace pellucor::kit
