// CBody: the module's body object, exported for CBody::Save and CBody::Restore.
#pragma once

#include <ios>
#include <istream>
#include <ostream>

#include "vek/body.h"

#define VEK_GEOMETRY_API VEK_EXPORT

// Base of API objects that wrap a kernel object. The process-wide body
// registry maps each wrapped kernel body to its one API object; an entry
// lives exactly as long as the object holds that kernel body.
template <class TObject, class TInterface, class TTopolHandle>
class VEK_GEOMETRY_API CGeometryObject : public TInterface, public CVEKAPIBaseClass<TObject> {
 public:
  // The wrapped kernel object; CBody loads a deferred body first.
  virtual const TTopolHandle& GetTopolObject() { return topolObject; }

  // The API object of a kernel body: the registered one (created false) or a new one (created true).
  static boost::shared_ptr<TObject> FindOrCreate(const TTopolHandle& topolBody, bool& created);

 protected:
  CGeometryObject() = default;
  ~CGeometryObject() override;
  // Sets topolObject and adds the registry entry when it is not null.
  void AttachTopolObject(const TTopolHandle& topolBody);

  TTopolHandle topolObject;
};

class VEK_GEOMETRY_API CBody : public CGeometryObject<CBody, IVEKBody, boost::shared_ptr<IVEKTopolBody>> {
 public:
  vek_long GetInterface(boost::any& target) override;
  vek_long GetGUID(GUID& id) override;
  vek_long Copy(boost::shared_ptr<IVEKBody>& copy) override;
  vek_long GetTopolBody(boost::shared_ptr<IVEKTopolBody>& body) override;
  vek_long SaveToArray(vek_shared_array<char>& data) override;
  ~CBody() override;
  const boost::shared_ptr<IVEKTopolBody>& GetTopolObject() override;

  // Appends the body record: version 1, GUID, size, then the kernel's bytes. Returns 0, 3 for a
  // body without kernel data (a record of size 0 is still written), or the kernel's code.
  vek_long Save(std::ostream& out);
  // Reads one body record. Immediate: a loaded, registered body or null. Deferred: a body that reads
  // its kernel data from `in` on first use, or null for size 0; it holds `in` without owning it, so
  // the caller keeps the stream open and its bytes in place while such bodies live.
  // Throws eVEKErrorCode 19 for a newer version and 11 for a record cut short or with a bad size.
  static boost::shared_ptr<CBody> Restore(std::istream& in, bool deferred);
  // The same, with deferred bodies that share ownership of `in`: they read their own bytes from it
  // whatever becomes of the stream's other owners.
  static boost::shared_ptr<CBody> Restore(const boost::shared_ptr<std::istream>& in, bool deferred);

  // Wraps a kernel body: the registered body (its GUID unchanged) or a new one that gets `id`
  // (a fresh GUID when `id` is null). Null for a null kernel body.
  static boost::shared_ptr<CBody> Wrap(const boost::shared_ptr<IVEKTopolBody>& topolBody, const GUID& id);
  // A new, unregistered body without kernel body.
  static boost::shared_ptr<CBody> CreateEmpty();

  bool IsLoaded() const { return static_cast<bool>(topolObject); }
  bool IsDeferred() const;

 private:
  friend class CVEKAPIBaseClass<CBody>;
  friend class CGeometryObject<CBody, IVEKBody, boost::shared_ptr<IVEKTopolBody>>;
  CBody();

  GUID guid;
  std::streampos blobPosition = std::streampos(-1);
  boost::shared_ptr<std::istream> sourceStream;  // owned with the stream's other holders, or not at all
  vek_long blobSize = 0;
};
