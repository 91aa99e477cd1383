#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace pellimor {

// An allocator whose containers leave the elements a resize() adds unwritten, for a list of
// plain records that is filled by several threads at once right after: its memory is first
// touched where each thread writes its part, rather than zeroed on one thread beforehand (at
// millions of records, most of the list's making). Only for aggregates of plain fields, which
// storage holds without a constructor run; every element must be written before it is read.
template <typename T> struct UnwrittenAllocator : std::allocator<T> {
    static_assert(std::is_aggregate_v<T> && std::is_trivially_copyable_v<T> &&
                  std::is_trivially_destructible_v<T>);

    using value_type = T;
    template <typename U> struct rebind { using other = UnwrittenAllocator<U>; };

    UnwrittenAllocator() noexcept = default;
    template <typename U> UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}

    // Made without arguments: left as the storage is.
    template <typename U> void construct(U*) noexcept {}
    template <typename U, typename... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const UnwrittenAllocator<T>&, const UnwrittenAllocator<U>&) noexcept {
    return true;
}

} // namespace pellimor
