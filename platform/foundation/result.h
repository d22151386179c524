/*
 * Carries either a value or an error back to the caller. `fail` wraps an error in a `Failure`,
 * which converts to a `Result` of whatever value type the function returns, so `return fail(e);`
 * needs no template arguments. Callers test `ok()` first and then read `value()` or `error()`;
 * reading the wrong one trips an assertion.
 */
#pragma once

// A value or a typed error, for operations that report failure to their
// caller instead of throwing across a module boundary.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace pellucor::platform {

template <typename E>
struct Failure {
    E error;
};

// Decay stores the error by value, and turns a string literal into a `const char*` from which
// `Result` can build a `std::string`.
template <typename E>
Failure<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

template <typename T, typename E>
class Result {
  public:
    // Picking the alternative by index lets `T` and `E` be the same type.
    Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
    Result(Failure<F> failure) : storage_(std::in_place_index<1>, E(std::move(failure.error))) {}

    bool ok() const { return storage_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(storage_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(storage_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(storage_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const {
        assert(!ok());
        return std::get<1>(storage_);
    }

    template <typename U>
    T valueOr(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

  private:
    std::variant<T, E> storage_;
};

// A result with no value: success, or an error.
template <typename E>
class Result<void, E> {
  public:
    Result() = default;
    template <typename F>
    Result(Failure<F> failure) : error_(E(std::move(failure.error))), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const {
        assert(failed_);
        return error_;
    }

  private:
    // Present even on success, so `E` must be default-constructible here.
    E error_{};
    bool failed_ = false;
};

}  // namespace pellucor::platform
