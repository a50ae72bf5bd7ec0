#ifndef RAMULUS_MODEL_AR_H
#define RAMULUS_MODEL_AR_H

/// \file
/// \class ar
/// Reference-counting handles shared by the whole vessel tree model.
///
/// ar<T> holds a plain T* and counts its holders in one process-wide table,
/// arBase::counter, keyed by the held address. Any two handles holding the same
/// address share one count however each of them was made, so the library may
/// hand out a fresh handle wrapped around a raw pointer that other handles
/// already hold. The table is defined once inside the Ramulus library and
/// exported as data, so handle code compiled into callers uses the same table.
///
/// Ownership: an object given to a handle belongs to the set of handles holding
/// its address and is deleted (through its own destructor, virtual or not) when
/// the last of them is destroyed or re-assigned. An object never given to a
/// handle is untouched by the table. Copying a handle never copies the object.
/// The key is the address exactly as the handle holds it, so an object must
/// always be held through the same base class (a walk iterator, for example,
/// is held through its ArbitraryTreeIterator base).
///
/// Error policy: dereferencing an empty handle is not checked. An exception
/// thrown by an object's destructor during release is swallowed and reported
/// with one line on std::cout.
///
/// Threading: the table has no lock; handles are used from one thread at a
/// time.

#include "RamulusExport.h"

#include <cstddef>
#include <functional>
#include <iostream>
#include <map>

/// The holder of the process-wide count table that all handles share.
class RAMULUS_EXPORT arBase
{
public:
  /// Address of a counted object -> number of handles holding that address.
  static std::map<void*, int> counter;

  arBase() = default;
  arBase(const arBase&) = default; ///< Member-wise copy.
  /// Does nothing: handles copy their pointer themselves.
  arBase& operator=(const arBase& other);
};

template <class T>
class ar : public arBase
{
public:
  ar() : ptr(nullptr) {}
  ar(T* p) : ptr(p) { acquire(); } ///< Holds p (counted; null gives an empty handle).
  ar(const ar& other) : arBase(), ptr(other.ptr) { acquire(); } ///< Holds other's object too.
  ~ar() { release(); }

  /// Releases the held object (deleted with its last handle) and holds p.
  ar& operator=(T* p)
  {
    if (p == ptr)
      return *this;
    release();
    ptr = p;
    acquire();
    return *this;
  }
  ar& operator=(const ar& other) { return *this = other.ptr; } ///< As operator=(T*) with other's object.

  T* operator->() const { return ptr; } ///< The held object (not checked).
  T& operator*() const { return *ptr; } ///< The held object (not checked).

  /// The held pointer, for comparisons and for passing on (null when empty).
  /// There is deliberately no implicit conversion to T*: a missing stream
  /// operator would otherwise print the address instead of failing to compile.
  T* get() const { return ptr; }
  T* getPointer() const { return ptr; }                     ///< Same as get().
  bool isNull() const { return ptr == nullptr; }            ///< Whether the handle is empty.
  explicit operator bool() const { return ptr != nullptr; } ///< Whether the handle holds an object.

  /// Handles compare by the held address, never by the object's content.
  bool operator==(const ar& other) const { return ptr == other.ptr; }
  ///@{
  /// Handles compare by the held address, never by the object's content.
  bool operator!=(const ar& other) const { return ptr != other.ptr; }
  bool operator==(T* p) const { return ptr == p; }
  bool operator!=(T* p) const { return ptr != p; }
  bool operator==(std::nullptr_t) const { return ptr == nullptr; }
  bool operator!=(std::nullptr_t) const { return ptr != nullptr; }
  bool operator<(const ar& other) const { return std::less<T*>()(ptr, other.ptr); }
  ///@}

private:
  static void* keyOf(T* p) { return const_cast<void*>(static_cast<const void*>(p)); }

  void acquire()
  {
    if (ptr != nullptr)
      ++counter[keyOf(ptr)];
  }

  /// Drops this handle's count; the handle is empty afterwards.
  void release()
  {
    if (ptr == nullptr)
      return;
    T* doomed = ptr;
    ptr = nullptr;
    void* key = keyOf(doomed);
    if (--counter[key] == 0)
    {
      counter.erase(key);
      try
      {
        delete doomed;
      }
      catch (...)
      {
        std::cout << "konte nicht gel\xF6scht werden" << std::endl;
      }
    }
  }

  T* ptr;
};

#endif
