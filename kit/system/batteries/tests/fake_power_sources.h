/*
 * Answers power-source queries from public fields that a test sets, each read returning what its
 * field holds at that moment. Setting a field tells no one, so a test edits the field first and
 * then calls change() to run the registered handler. The closure inside the returned subscription
 * owns that handler, and the fake only observes it.
 */
#pragma once

// Power sources a test sets by hand; `change()` plays the change notice.

#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/power_sources.h"

namespace pellucor::kit::testing {

class FakePowerSources : public platform::PowerSources {
  public:
    // Starts as an empty snapshot, not as none: the sources can be read but list nothing.
    std::optional<platform::PowerSourcesSnapshot> info = platform::PowerSourcesSnapshot{};
    std::optional<platform::PowerSourcesSnapshot> accessories;
    std::optional<platform::PropertyValue> adapter;
    mutable int adapterReads = 0;

    std::optional<platform::PowerSourcesSnapshot> copyInfo() const override { return info; }
    std::optional<platform::PowerSourcesSnapshot> copyAccessories() const override { return accessories; }
    std::optional<platform::PropertyValue> externalPowerAdapterDetails() const override {
        ++adapterReads;
        return adapter;
    }
    std::optional<platform::Subscription> notifyOnChange(std::function<void()> changed) override {
        auto handler = std::make_shared<std::function<void()>>(std::move(changed));
        handler_ = handler;
        // Cancelling empties the shared function, so isNotifying() turns false even while a copy
        // of the pointer survives.
        return platform::Subscription([handler] { *handler = nullptr; });
    }

    bool isNotifying() const {
        auto handler = handler_.lock();
        return handler && *handler;
    }
    void change() const {
        if (auto handler = handler_.lock(); handler && *handler) (*handler)();
    }

    // One internal battery described by `description`.
    void setBattery(platform::PropertyDictionary description, std::optional<std::string> providingType = std::nullopt) {
        info =
            platform::PowerSourcesSnapshot{std::move(providingType), {platform::PropertyValue(std::move(description))}};
    }

  private:
    // Weak, so the fake never keeps a handler alive by itself; a later registration replaces the
    // earlier one here.
    std::weak_ptr<std::function<void()>> handler_;
};

}  // namespace pellucor::kit::testing
