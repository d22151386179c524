/*
 * Gives preference tests a fresh folder, storage and simulated desktop, plus helpers that read and
 * write stored values behind the preferences' back. Both sides share one storage object, so a test
 * can plant a value before make() or inspect what the preferences wrote. Derived fixtures that
 * override SetUp must call this one first.
 */
#pragma once

// Preferences over a domain of their own in a temporary folder, with the
// simulated login item reset.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/mosaq_preferences.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::testing {

class PreferencesTest : public ::testing::Test {
  protected:
    static constexpr const char* domain = "app.ostermere.mosaq";

    void SetUp() override {
        char pattern[] = "/tmp/mosaq-prefs-XXXXXX";
        folder = mkdtemp(pattern);
        storage = std::make_shared<platform::PreferencesStorage>(folder);
        desktop = &platform::Desktop::reset();
    }
    void TearDown() override {
        // The writer must be done before its folder goes.
        storage->flush();
        std::filesystem::remove_all(folder);
    }

    platform::UserDefaults defaults() { return platform::UserDefaults(storage, domain); }
    // Each call builds a new object over the same storage, so a second one starts from what the
    // first has stored.
    std::unique_ptr<MosaqPreferences> make() { return std::make_unique<MosaqPreferences>(defaults()); }
    platform::PropertyDictionary stored() { return storage->copyDomain(domain); }

    // Stores the text as raw bytes, the form storedText() reads back, not as a string value.
    void storeText(const std::string& key, const std::string& text) {
        defaults().set(key, platform::PropertyValue(platform::Data(text.begin(), text.end())));
    }
    std::optional<std::string> storedText(const std::string& key) {
        auto data = defaults().data(key);
        if (!data) return std::nullopt;
        return std::string(data->begin(), data->end());
    }
    // A missing key gives a null JSON value, while text that is not JSON makes the parse throw and
    // fail the test.
    nlohmann::json storedJson(const std::string& key) {
        auto text = storedText(key);
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }

    std::string folder;
    std::shared_ptr<platform::PreferencesStorage> storage;
    // Not owned: points at the desktop that reset() hands out.
    platform::Desktop* desktop = nullptr;
};

}  // namespace pellucor::testing
