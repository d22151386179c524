#pragma once

// A vector of plain values that keeps its first `N` in place and goes to the
// heap only beyond them. Layout asks for a handful of sizes, proposals and
// children per element many times a frame; kept in place they cost no
// allocation.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace pellucor::platform::ui {

template <typename T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>,
                  "kept in place by copying its bytes");

  public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() = default;
    explicit InlineVector(std::size_t count, const T& value = T()) { resize(count, value); }
    InlineVector(const InlineVector& other) { append(other.begin(), other.end()); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return spilled_ ? heap_.data() : inline_; }
    const T* data() const { return spilled_ ? heap_.data() : inline_; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
    std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
    std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
    std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    // Keeps what the heap holds, so a vector cleared and filled again
    // allocates no more.
    void clear() {
        size_ = 0;
        spilled_ = false;
        heap_.clear();
    }
    void push_back(const T& value) {
        if (!spilled_ && size_ < N) {
            inline_[size_++] = value;
            return;
        }
        if (!spilled_) spill();
        heap_.push_back(value);
        ++size_;
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        push_back(T{std::forward<Args>(args)...});
        return back();
    }
    void resize(std::size_t count, const T& value = T()) {
        if (count <= size_) {
            if (spilled_) heap_.resize(count);
            size_ = count;
            return;
        }
        if (!spilled_ && count > N) spill();
        if (spilled_) {
            heap_.resize(count, value);
        } else {
            std::fill(inline_ + size_, inline_ + count, value);
        }
        size_ = count;
    }
    // Removes [first, last), keeping the order of the rest.
    T* erase(T* first, T* last) {
        T* tail = std::copy(last, end(), first);
        resize(std::size_t(tail - begin()));
        return first;
    }

  private:
    void append(const T* first, const T* last) {
        for (; first != last; ++first)
            push_back(*first);
    }
    void spill() {
        heap_.reserve(std::max<std::size_t>(2 * N, size_ + 1));
        heap_.assign(inline_, inline_ + size_);
        spilled_ = true;
    }

    T inline_[N];
    std::vector<T> heap_;
    std::size_t size_ = 0;
    bool spilled_ = false;
};

}  // namespace pellucor::platform::ui
