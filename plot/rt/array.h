// Arrays with explicit bounds per dimension, stored column by column (first
// index fastest), indexed (i, j[, k[, l]]) so that formulas read as written.
// Elements are value-initialised on allocation. Bounds are checked when
// RT_BOUNDS_CHECK is defined (debug and sanitizer builds).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace rt {

struct Bounds {
    int lo = 1;
    int hi = 0;
    Bounds() = default;
    Bounds(int n) : lo(1), hi(n) {}  // NOLINT: (n) means 1..n, as declared
    Bounds(int l, int h) : lo(l), hi(h) {}
    std::int64_t extent() const { return hi >= lo ? std::int64_t(hi) - lo + 1 : 0; }
};

[[noreturn]] void array_bounds_fault(int dim, long index, int lo, int hi);
// Largest element count of one array.
constexpr std::int64_t max_elements = std::int64_t(1) << 40;
// An array of n times ext elements would be too large.
[[noreturn]] void array_size_fault(std::int64_t n, std::int64_t ext);

// Zero-filled memory for large arrays straight from the system, in huge
// pages where it offers them: a full field is then brought in with a few
// hundred page faults instead of hundreds of thousands. Null when none.
constexpr std::size_t big_bytes = std::size_t(4) << 20;
void* big_alloc(std::size_t bytes);
void big_free(void* p, std::size_t bytes);
// The process's own limit on its memory: the lower of its address-space
// and data-size limits (RLIMIT_AS first where they are equal), in bytes
// (0: neither is set), and which of them it is.
struct MemoryLimit {
    std::uint64_t bytes = 0;
    int resource = 0;
};
MemoryLimit memory_limit();
// Big memory made of slices filled one at a time (the layers of a 3-D
// field, most of which a run may leave empty): no huge page spans two
// slices, so that filling one does not bring in part of the next.
void big_slices(void* p, std::size_t bytes, std::size_t slice_bytes);
// Brings in the pages of memory that is about to be written whole, in one
// call instead of one page fault for each small page (a hint: nothing
// changes where the system has no such call).
void prefault(void* p, std::size_t bytes);
// Element storage. Numbers live in zero-filled memory from calloc: the
// pages of a large field are only touched when the field is written, so
// arrays that a run never fills cost no time and no memory. Other element
// types use a vector.
template <class T, bool Plain = std::is_arithmetic_v<T>>
class ArrayStore {
public:
    void assign(std::size_t n) { v_.assign(n, T{}); }
    void slices(std::size_t) {}
    void clear() { v_.clear(); }
    std::size_t size() const { return v_.size(); }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }

private:
    std::vector<T> v_;
};

template <class T>
class ArrayStore<T, true> {
public:
    ArrayStore() = default;
    ArrayStore(const ArrayStore& o) { copy_from(o); }
    ArrayStore& operator=(const ArrayStore& o) {
        if (this != &o) copy_from(o);
        return *this;
    }
    ArrayStore(ArrayStore&& o) noexcept : p_(o.p_), n_(o.n_), big_(o.big_) { o.p_ = nullptr, o.n_ = 0, o.big_ = false; }
    ArrayStore& operator=(ArrayStore&& o) noexcept {
        std::swap(p_, o.p_);
        std::swap(n_, o.n_);
        std::swap(big_, o.big_);
        return *this;
    }
    ~ArrayStore() { clear(); }

    void assign(std::size_t n) {
        clear();
        if (n * sizeof(T) >= big_bytes) {
            p_ = static_cast<T*>(big_alloc(n * sizeof(T)));
            big_ = true;
        } else {
            p_ = static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T)));
        }
        if (!p_) array_size_fault(static_cast<std::int64_t>(n), 1);
        n_ = n;
    }
    // The storage is made of slices of n elements each, filled one at a time.
    void slices(std::size_t n) {
        if (big_) big_slices(p_, n_ * sizeof(T), n * sizeof(T));
    }
    void clear() {
        if (big_)
            big_free(p_, n_ * sizeof(T));
        else
            std::free(p_);
        p_ = nullptr;
        n_ = 0;
        big_ = false;
    }
    std::size_t size() const { return n_; }
    T* data() { return p_; }
    const T* data() const { return p_; }

private:
    void copy_from(const ArrayStore& o) {
        assign(o.n_);
        if (o.n_ > 0) std::memcpy(p_, o.p_, o.n_ * sizeof(T));
    }
    T* p_ = nullptr;
    std::size_t n_ = 0;
    bool big_ = false;
};

// The shape of an R-dimensional array: lower bounds, extents, strides and
// the offset that maps (i, j, ...) to a position in column-major storage.
template <int R>
struct Shape {
    std::array<int, R> lo{};
    std::array<std::int64_t, R> ext{};
    std::array<std::int64_t, R> stride{};
    std::int64_t off = 0;

    // Set from one bound per dimension; the number of elements out.
    std::int64_t set(const Bounds (&bb)[R]) {
        std::int64_t n = 1;
        for (int d = 0; d < R; ++d) {
            lo[d] = bb[d].lo;
            ext[d] = bb[d].extent();
            // An extent is at most 2^32, the count so far at most 2^40: the
            // product cannot overflow 64 bits before it is checked.
            if (ext[d] > 0 && n > max_elements / ext[d]) array_size_fault(n, ext[d]);
            n *= ext[d];
        }
        std::int64_t s = 1;
        off = 0;
        for (int d = 0; d < R; ++d) {
            stride[d] = s;
            off += lo[d] * s;
            s *= ext[d];
        }
        return n;
    }

    template <class... I>
    std::size_t index(I... idx) const {
        static_assert(sizeof...(I) == R, "one index per dimension");
        const long ix[R] = {static_cast<long>(idx)...};
#ifdef RT_BOUNDS_CHECK
        for (int d = 0; d < R; ++d)
            if (ix[d] < lo[d] || ix[d] >= lo[d] + ext[d])
                array_bounds_fault(d + 1, ix[d], lo[d], static_cast<int>(lo[d] + ext[d] - 1));
#endif
        // The first index has stride 1 (column-major storage): written so,
        // the compiler sees that a loop over i walks memory in order.
        std::int64_t p = ix[0] - off;
        for (int d = 1; d < R; ++d) p += ix[d] * stride[d];
        return static_cast<std::size_t>(p);
    }
};

// A window with array bounds onto storage owned elsewhere: a routine that is
// handed a plain pointer and its dimensions indexes it (i, j[, k]) as an
// Array, with the same bounds checks. T may be const.
template <class T, int R>
class View {
    static_assert(R >= 1 && R <= 4, "rank 1 to 4");

public:
    View() = default;
    template <class... B>
    explicit View(T* p, B... b) : p_(p) {
        static_assert(sizeof...(B) == R, "one bound per dimension");
        Bounds bb[R] = {Bounds(b)...};
        shape_.set(bb);
    }

    T* data() const { return p_; }
    int lbound(int d) const { return shape_.lo[d - 1]; }
    int ubound(int d) const { return static_cast<int>(shape_.lo[d - 1] + shape_.ext[d - 1] - 1); }
    std::int64_t extent(int d) const { return shape_.ext[d - 1]; }

    template <class... I>
    T& operator()(I... idx) const { return p_[shape_.index(idx...)]; }
    template <class... I>
    T* ptr(I... idx) const { return p_ + shape_.index(idx...); }

private:
    T* p_ = nullptr;
    Shape<R> shape_;
};

template <class T> using View1 = View<T, 1>;
template <class T> using View2 = View<T, 2>;
template <class T> using View3 = View<T, 3>;

template <class T, int R>
class Array {
    static_assert(R >= 1 && R <= 4, "rank 1 to 4");

public:
    Array() = default;

    template <class... B>
    explicit Array(B... b) { alloc(b...); }

    // Allocate with the given bounds; every element is value-initialised.
    template <class... B>
    void alloc(B... b) {
        static_assert(sizeof...(B) == R, "one bound per dimension");
        Bounds bb[R] = {Bounds(b)...};
        v_.assign(static_cast<std::size_t>(shape_.set(bb)));
        // A field of three or more dimensions is filled a plane at a time.
        if constexpr (R >= 3) v_.slices(static_cast<std::size_t>(shape_.stride[2]));
        allocated_ = true;
    }

    void dealloc() {
        v_.clear();
        allocated_ = false;
        for (int d = 0; d < R; ++d) shape_.ext[d] = 0;
    }

    bool allocated() const { return allocated_; }
    std::int64_t size() const { return static_cast<std::int64_t>(v_.size()); }
    int lbound(int d) const { return shape_.lo[d - 1]; }
    int ubound(int d) const { return static_cast<int>(shape_.lo[d - 1] + shape_.ext[d - 1] - 1); }
    std::int64_t extent(int d) const { return shape_.ext[d - 1]; }

    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }
    T* begin() { return v_.data(); }
    T* end() { return v_.data() + v_.size(); }
    const T* begin() const { return v_.data(); }
    const T* end() const { return v_.data() + v_.size(); }

    void fill(const T& x) { std::fill(begin(), end(), x); }

    template <class... I>
    T& operator()(I... idx) { return v_.data()[shape_.index(idx...)]; }
    template <class... I>
    const T& operator()(I... idx) const { return v_.data()[shape_.index(idx...)]; }

    // Pointer to element (i, j, ...), for handing a column or slab to a
    // routine that takes a plain array.
    template <class... I>
    T* ptr(I... idx) { return v_.data() + shape_.index(idx...); }
    template <class... I>
    const T* ptr(I... idx) const { return v_.data() + shape_.index(idx...); }

private:
    ArrayStore<T> v_;
    Shape<R> shape_;
    bool allocated_ = false;
};

template <class T> using Array1 = Array<T, 1>;
template <class T> using Array2 = Array<T, 2>;
template <class T> using Array3 = Array<T, 3>;
template <class T> using Array4 = Array<T, 4>;

}  // namespace rt
