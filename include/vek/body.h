// IVEKBody: an identified solid of the kernel.
#pragma once

#include "vek/kernel.h"

class VEK_INTERFACE IVEKBody : public IVEKUnknown {
 public:
  // Copies the body's GUID; never loads a deferred body. Always 0.
  virtual vek_long GetGUID(GUID& id) = 0;
  // A new body with the same GUID: a kernel copy for a loaded body, a deferred twin otherwise.
  virtual vek_long Copy(boost::shared_ptr<IVEKBody>& copy) = 0;
  // The kernel body, loading a deferred body first; 3 and a null handle when there is none.
  virtual vek_long GetTopolBody(boost::shared_ptr<IVEKTopolBody>& body) = 0;
  // The body record (24-byte header, then the kernel's bytes).
  virtual vek_long SaveToArray(vek_shared_array<char>& data) = 0;
  virtual ~IVEKBody() = default;
};
