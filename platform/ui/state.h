#pragma once

// State and bindings. `State<T>` is a member of a view value: the host keeps
// its value under the view's identity, so re-evaluating the body keeps it and
// a new identity starts it afresh. A `Binding<T>` reads and writes a value
// that someone else owns (usually the caller's state or model).
//
// How a state member finds its storage: while a view is in the tree the host
// keeps its copy of the view value at a fixed address and registers that
// address range with the view's storage; a member looks itself up by its own
// address, so it works in `body()` and in the actions made there alike.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/animation.h"

namespace pellucor::platform::ui {

template <typename T>
class Binding {
  public:
    Binding() = default;
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}

    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }

    T get() const { return get_ ? get_() : T{}; }
    T operator*() const { return get(); }
    void set(T value) const {
        if (set_) set_(std::move(value));
    }
    explicit operator bool() const { return static_cast<bool>(get_); }

  private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

namespace detail {

// A view's storage: its state slots by member offset, the subscriptions of
// what its body observed, and how to tell the host it must be evaluated again.
struct ComponentStorage {
    std::unordered_map<std::size_t, std::shared_ptr<void>> slots;
    std::vector<std::shared_ptr<void>> subscriptions;
    std::function<void(std::optional<Animation>)> invalidate;
};

// Registration of a live view value's address range.
void registerComponent(const void* start, std::size_t size, std::shared_ptr<ComponentStorage> storage);
void unregisterComponent(const void* start);
// The storage of the live view holding `address`, and the address's offset in it.
std::shared_ptr<ComponentStorage> findComponent(const void* address, std::size_t& offset);

// The storage of the view whose body is being evaluated.
ComponentStorage* currentStorage();
void setCurrentStorage(ComponentStorage* storage);

// The animation of the enclosing `withAnimation`, if any.
const std::optional<Animation>& transactionAnimation();
bool inTransaction();
// The animation of the last `withAnimation` not yet taken by a host.
std::optional<std::optional<Animation>> takePendingTransaction();

template <typename T>
struct StateBox {
    T value;
    std::weak_ptr<ComponentStorage> storage;

    void changed() {
        if (auto s = storage.lock(); s && s->invalidate) s->invalidate(transactionAnimation());
    }
};

}  // namespace detail

// Runs `body` so that the view changes it causes animate with `animation`
// (none: they don't animate).
void withAnimation(std::optional<Animation> animation, const std::function<void()>& body);
inline void withAnimation(const std::function<void()>& body) { withAnimation(Animation::standard(), body); }

template <typename T>
class State {
  public:
    State() = default;
    State(T initial) : initial_(std::move(initial)) {}
    // A copy of a view in the tree (`[self = *this]` in an action that runs
    // later) shares its state; a copy of a view not in a tree starts unbound.
    State(const State& other) : initial_(other.initial_), box_(other.boundBox()) {}
    State& operator=(const State& other) {
        initial_ = other.initial_;
        box_ = other.boundBox();
        return *this;
    }

    const T& value() const { return box()->value; }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }

    void set(T value) const {
        auto b = box();
        if constexpr (std::equality_comparable<T>) {
            if (b->value == value) return;
        }
        b->value = std::move(value);
        b->changed();
    }

    Binding<T> binding() const {
        auto b = box();
        return Binding<T>([b] { return b->value; },
                          [b](T value) {
                              if constexpr (std::equality_comparable<T>) {
                                  if (b->value == value) return;
                              }
                              b->value = std::move(value);
                              b->changed();
                          });
    }

  private:
    std::shared_ptr<detail::StateBox<T>> boundBox() const {
        if (box_) return box_;
        std::size_t offset = 0;
        if (detail::findComponent(this, offset)) return box();
        return nullptr;
    }

    std::shared_ptr<detail::StateBox<T>> box() const {
        if (box_) return box_;
        std::size_t offset = 0;
        if (auto storage = detail::findComponent(this, offset)) {
            auto& slot = storage->slots[offset];
            if (!slot) {
                auto fresh = std::make_shared<detail::StateBox<T>>();
                fresh->value = initial_;
                fresh->storage = storage;
                slot = fresh;
            }
            box_ = std::static_pointer_cast<detail::StateBox<T>>(slot);
        } else {
            // Not in a tree: a value of its own.
            box_ = std::make_shared<detail::StateBox<T>>();
            box_->value = initial_;
        }
        return box_;
    }

    T initial_{};
    mutable std::shared_ptr<detail::StateBox<T>> box_;
};

// Reads an observable value (anything with `value()` and `subscribe(callback)`,
// such as the foundation's `Published<T>`) and makes the view being evaluated
// a reader of it: a change evaluates that view again, and only it.
template <typename Source>
decltype(auto) observe(const Source& source) {
    if (auto* storage = detail::currentStorage()) {
        auto invalidate = storage->invalidate;
        auto notify = [invalidate](auto&&...) {
            if (invalidate) invalidate(detail::transactionAnimation());
        };
        auto& mutableSource = const_cast<Source&>(source);
        if constexpr (requires { mutableSource.subscribeWillChange(std::function<void()>()); }) {
            // Told before the value changes; the host evaluates the reader later.
            auto subscription = mutableSource.subscribeWillChange(notify);
            storage->subscriptions.push_back(
                std::make_shared<std::decay_t<decltype(subscription)>>(std::move(subscription)));
        } else {
            // A source that replays its value on subscribing: skip that replay.
            auto primed = std::make_shared<bool>(false);
            auto subscription = mutableSource.subscribe([notify, primed](auto&&...) {
                if (*primed) notify();
            });
            *primed = true;
            storage->subscriptions.push_back(
                std::make_shared<std::decay_t<decltype(subscription)>>(std::move(subscription)));
        }
    }
    return source.value();
}

}  // namespace pellucor::platform::ui
