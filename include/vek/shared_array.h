/// \file
/// vek_shared_array<T>: the counted array that crosses every interface.
///
/// Copies share storage and elements. Elements are destroyed when the last
/// copy of the element guard goes; the memory is freed when the last copy of
/// the storage goes. A writer calls detach() before writing so that other
/// copies keep the values they saw.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include <boost/shared_ptr.hpp>

/// A counted array whose copies share storage and elements (see the file's description).
template <class T>
class vek_shared_array {
 public:
  using value_type = T;  ///< the element type

  vek_shared_array() = default;

  /// The number of elements.
  std::size_t size() const { return size_; }
  /// The number of elements the storage holds room for.
  std::size_t capacity() const { return capacity_; }
  /// Whether the array has no elements.
  bool empty() const { return size_ == 0; }
  /// Null for an array that never had storage.
  T* data() const { return storage_.get(); }
  /// No bounds check, as for a plain pointer.
  T& operator[](std::size_t i) const { return storage_.get()[i]; }
  /// The first element.
  T* begin() const { return data(); }
  /// Past the last element.
  T* end() const { return data() + size_; }

  /// Makes the array hold n elements; previous values are not kept. Storage
  /// that another copy still uses is never written: fresh storage is taken.
  void resize(std::size_t n) {
    guard_.reset();
    size_ = 0;
    const bool shared = storage_ && storage_.use_count() != 1;
    if (n != 0 && (n > capacity_ || shared)) {
      storage_.reset(static_cast<T*>(::operator new(n * sizeof(T))), FreeMemory());
      capacity_ = n;
    }
    if (!storage_) return;
    if (std::is_trivially_default_constructible<T>::value) {
      size_ = n;
    } else {
      T* first = storage_.get();
      std::size_t built = 0;
      try {
        for (; built < n; ++built) new (first + built) T();
      } catch (...) {
        DestroyRange(first, built);
        throw;
      }
      size_ = n;
    }
    MakeGuard();
  }

  /// Makes the array hold a copy of the values from first to last, in order (storage as for resize).
  template <class Iterator>
  void assign(Iterator first, Iterator last) {
    resize(static_cast<std::size_t>(std::distance(first, last)));
    std::copy(first, last, data());
  }

  /// Gives this copy storage of its own (with the same elements) when the
  /// storage is shared; otherwise does nothing.
  void detach() {
    if (!storage_ || storage_.use_count() == 1) return;
    const vek_shared_array old = *this;
    storage_.reset();
    guard_.reset();
    size_ = 0;
    capacity_ = 0;
    resize(old.size_);
    if constexpr (std::is_trivially_copyable<T>::value) {
      if (old.size_ != 0) std::memcpy(static_cast<void*>(storage_.get()), old.storage_.get(), old.size_ * sizeof(T));
    } else {
      std::copy(old.storage_.get(), old.storage_.get() + old.size_, storage_.get());
    }
  }

  /// Releases the guard first (elements), then the storage (memory).
  ~vek_shared_array() {
    guard_.reset();
    storage_.reset();
  }
  /// A copy that shares the storage and elements.
  vek_shared_array(const vek_shared_array&) = default;
  /// Shares the other array's storage and elements.
  vek_shared_array& operator=(const vek_shared_array&) = default;

 private:
  struct FreeMemory {
    void operator()(T* p) const { ::operator delete(static_cast<void*>(p)); }
  };
  struct DestroyElements {
    T* first;
    std::size_t count;
    void operator()(char*) const { DestroyRange(first, count); }
  };
  static void DestroyRange(T* first, std::size_t count) {
    if (std::is_trivially_destructible<T>::value) return;
    for (std::size_t i = 0; i < count; ++i) first[i].~T();
  }
  void MakeGuard() { guard_.reset(static_cast<char*>(nullptr), DestroyElements{storage_.get(), size_}); }

  boost::shared_ptr<T> storage_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  boost::shared_ptr<char> guard_;
};
