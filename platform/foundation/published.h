#pragma once

// A small publish/subscribe: `Published<T>` holds a value and tells its
// subscribers of every change; `Subject<T>` only passes values on. Both live
// on one thread (the main thread for everything the interface watches) and
// call subscribers synchronously, in the order they subscribed.
//
// A subscription lasts as long as its `Subscription` token: releasing or
// destroying the token ends it, even in the middle of a delivery.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pellucor::platform {

class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }
    bool isActive() const { return cancel_ != nullptr; }

  private:
    std::function<void()> cancel_;
};

// The subscribers of one signal. Delivery walks a snapshot, so subscribing or
// cancelling from inside a subscriber is safe; a subscriber cancelled during
// a delivery is not called after that.
template <typename... Args>
class Signal {
  public:
    Signal() : list_(std::make_shared<List>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription subscribe(std::function<void(const Args&...)> subscriber) {
        auto entry = std::make_shared<Entry>(Entry{std::move(subscriber), true});
        list_->entries.push_back(entry);
        std::weak_ptr<List> weakList = list_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakList, weakEntry] {
            auto entry = weakEntry.lock();
            if (!entry) return;
            entry->active = false;
            if (auto list = weakList.lock()) std::erase(list->entries, entry);
        });
    }

    void send(const Args&... args) const {
        const auto snapshot = list_->entries;
        for (const auto& entry : snapshot) {
            if (entry->active) entry->subscriber(args...);
        }
    }

    size_t subscriberCount() const { return list_->entries.size(); }

  private:
    struct Entry {
        std::function<void(const Args&...)> subscriber;
        bool active;
    };
    struct List {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<List> list_;
};

// Sends every value to the subscribers present at the time; a new subscriber
// hears only later values.
template <typename T>
class Subject {
  public:
    void send(const T& value) const { signal_.send(value); }
    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> subscriber) {
        return signal_.subscribe(std::move(subscriber));
    }
    size_t subscriberCount() const { return signal_.subscriberCount(); }

  private:
    Signal<T> signal_;
};

// A value with subscribers. A new subscriber hears the current value at once,
// then every value set. Before a value is stored, `willChange` subscribers
// hear of it (and can still read the old value).
template <typename T>
class Published {
  public:
    Published() = default;
    explicit Published(T initial) : value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    // Every set is published, equal or not: callers that publish only
    // changes compare first.
    void set(T value) {
        willChange_.send();
        value_ = std::move(value);
        didChange_.send(value_);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> subscriber) {
        auto subscription = didChange_.subscribe(subscriber);
        subscriber(value_);
        return subscription;
    }
    [[nodiscard]] Subscription subscribeWillChange(std::function<void()> subscriber) {
        return willChange_.subscribe(std::move(subscriber));
    }

  private:
    T value_{};
    Signal<> willChange_;
    Signal<T> didChange_;
};

}  // namespace pellucor::platform
