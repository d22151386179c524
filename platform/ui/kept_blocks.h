#pragma once

// Blocks of one size kept per thread once freed, for the next object of that
// size. A whole evaluation makes and drops every element and every view node
// of a tree, thousands of objects of a few sizes: taken from here they cost a
// pointer swap instead of a trip through the heap.
//
// A thread frees what it kept when it ends; blocks freed after that (by
// objects that outlive the thread's own objects) go straight to the heap.
// Under the sanitizers nothing is kept, so they see every block freed.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace pellucor::platform::ui {

template <std::size_t Size>
class KeptBlocks {
    static_assert(Size >= sizeof(void*), "a kept block holds the link to the next");

  public:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr std::size_t capacity = 0;
#else
    // A tree or two of the panel's size.
    static constexpr std::size_t capacity = 4096;
#endif

    static void* take() {
        if (Block* block = state.first) {
            state.first = block->next;
            --state.count;
            return block;
        }
        return ::operator new(Size);
    }
    static void give(void* memory) noexcept {
        if (state.count < capacity && !state.released) {
            (void)&release;  // frees the kept blocks at the thread's end
            auto* block = static_cast<Block*>(memory);
            block->next = state.first;
            state.first = block;
            ++state.count;
            return;
        }
        ::operator delete(memory);
    }

  private:
    struct Block {
        Block* next;
    };
    // Plain data: still readable while other objects of the thread are
    // destroyed after `release`.
    struct State {
        Block* first = nullptr;
        std::size_t count = 0;
        bool released = false;
    };
    struct Release {
        ~Release() {
            while (Block* block = state.first) {
                state.first = block->next;
                ::operator delete(block);
            }
            state.count = 0;
            state.released = true;
        }
    };
    static thread_local State state;
    static thread_local Release release;
};

template <std::size_t Size>
thread_local typename KeptBlocks<Size>::State KeptBlocks<Size>::state;
template <std::size_t Size>
thread_local typename KeptBlocks<Size>::Release KeptBlocks<Size>::release;

// An allocator that keeps the blocks of single objects (`std::allocate_shared`)
// and of short arrays (a view node's few children).
template <typename T>
struct KeptBlockAllocator {
    using value_type = T;
    // Arrays up to this many objects are kept.
    static constexpr std::size_t keptCount = 4;

    KeptBlockAllocator() = default;
    template <typename U>
    KeptBlockAllocator(const KeptBlockAllocator<U>&) {}

    T* allocate(std::size_t n) {
        switch (n) {
            case 1:
                return static_cast<T*>(KeptBlocks<blockSize<1>()>::take());
            case 2:
                return static_cast<T*>(KeptBlocks<blockSize<2>()>::take());
            case 3:
                return static_cast<T*>(KeptBlocks<blockSize<3>()>::take());
            case 4:
                return static_cast<T*>(KeptBlocks<blockSize<4>()>::take());
            default:
                return static_cast<T*>(::operator new(n * sizeof(T)));
        }
    }
    // Aggregates (a view node made from its fields) are made with braces
    // where a compiler has no aggregates made with parentheses.
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        void* at = const_cast<void*>(static_cast<const void*>(p));
        if constexpr (std::is_constructible_v<U, Args...>)
            ::new (at) U(std::forward<Args>(args)...);
        else
            ::new (at) U{std::forward<Args>(args)...};
    }
    void deallocate(T* p, std::size_t n) noexcept {
        switch (n) {
            case 1:
                return KeptBlocks<blockSize<1>()>::give(p);
            case 2:
                return KeptBlocks<blockSize<2>()>::give(p);
            case 3:
                return KeptBlocks<blockSize<3>()>::give(p);
            case 4:
                return KeptBlocks<blockSize<4>()>::give(p);
            default:
                ::operator delete(p);
        }
    }
    template <typename U>
    friend bool operator==(const KeptBlockAllocator&, const KeptBlockAllocator<U>&) {
        return true;
    }

  private:
    template <std::size_t Count>
    static constexpr std::size_t blockSize() {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks have the heap's alignment");
        return Count * sizeof(T) < sizeof(void*) ? sizeof(void*) : Count * sizeof(T);
    }
};

}  // namespace pellucor::platform::ui
