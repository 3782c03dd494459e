// The interface root, the implementation base, result codes and thrown errors.
#pragma once

#include <boost/any.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "vek/guid.h"
#include "vek/platform.h"
#include "vek/shared_array.h"

// Result codes of interface operations.
enum eVEKResult : vek_long {
  VEK_OK = 0,
  VEK_NO_INTERFACE = 2,   // GetInterface: the object does not provide it
  VEK_NOT_AVAILABLE = 3,  // item missing or could not be produced
  VEK_NO_STORAGE = 6,     // an output array got no storage
  VEK_INVALID_ARGUMENT = 11,
  VEK_NO_GEOMETRY = 12,  // the database holds no geometry record
};

// Thrown by value by stream readers and writers.
enum eVEKErrorCode : vek_long {
  eVEKStreamNotGood = 11,  // the stream is no longer good (or a record is malformed)
  eVEKVersionTooNew = 19,  // a stored version is newer than the code supports
};

// Root of every interface handed to the host. GetInterface takes a
// boost::any holding a `boost::shared_ptr<I>*`; on success it stores a handle to
// this object, converted to I, through that pointer and returns 0; otherwise
// it returns 2 and leaves the handle alone. Only exact types match.
class VEK_INTERFACE IVEKUnknown {
 public:
  virtual vek_long GetInterface(boost::any& target) = 0;

 protected:
  ~IVEKUnknown() = default;
};

// Last base of every implementation class: lets an object hand out further
// handles to itself while a handle owns it.
template <class C>
class CVEKAPIBaseClass : public boost::enable_shared_from_this<C> {
 public:
  // The deleter that factories give to the owning handle.
  static void DeleteObject(C* object) { delete object; }
};
