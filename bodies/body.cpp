// CBody: identity, the registry of wrapped kernel bodies, copying and deferred loading.
#include <map>

#include "bodies/deferred_read_ahead.h"
#include "bodies/topol_body_reader.h"
#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "vek/body_object.h"
#include "vek/utils.h"

namespace {

// One API object per kernel object. Entries hold no ownership: an object
// erases its own entry when it is destroyed. They keep the address of the
// CGeometryObject part, which is still valid while that part is destroyed.
template <class TKernel, class TObject>
std::map<TKernel*, void*> g_registry;

}  // namespace

template <class TObject, class TInterface, class TTopolHandle>
shared_ptr<TObject> CGeometryObject<TObject, TInterface, TTopolHandle>::FindOrCreate(const TTopolHandle& topolBody,
                                                                                     bool& created) {
  using Kernel = typename TTopolHandle::element_type;
  created = false;
  if (!topolBody) return shared_ptr<TObject>();
  auto& registry = g_registry<Kernel, TObject>;
  const auto found = registry.find(topolBody.get());
  if (found != registry.end()) {
    // An object whose last handle is going away is not handed out again.
    auto* registered = static_cast<CGeometryObject*>(found->second);
    shared_ptr<TObject> alive = registered->weak_from_this().lock();
    if (alive) return alive;
  }
  shared_ptr<TObject> object(new TObject, &TObject::DeleteObject);
  object->AttachTopolObject(topolBody);
  created = true;
  return object;
}

template <class TObject, class TInterface, class TTopolHandle>
void CGeometryObject<TObject, TInterface, TTopolHandle>::AttachTopolObject(const TTopolHandle& topolBody) {
  using Kernel = typename TTopolHandle::element_type;
  topolObject = topolBody;
  if (topolObject) g_registry<Kernel, TObject>[topolObject.get()] = static_cast<void*>(this);
}

template <class TObject, class TInterface, class TTopolHandle>
CGeometryObject<TObject, TInterface, TTopolHandle>::~CGeometryObject() {
  using Kernel = typename TTopolHandle::element_type;
  if (!topolObject) return;
  auto& registry = g_registry<Kernel, TObject>;
  const auto found = registry.find(topolObject.get());
  if (found != registry.end() && found->second == static_cast<void*>(this)) registry.erase(found);
  topolObject.reset();
}

template class CGeometryObject<CBody, IVEKBody, shared_ptr<IVEKTopolBody>>;

CBody::CBody() : guid(guid_utils::CreateUUID()) {}

CBody::~CBody() { sourceStream.reset(); }

shared_ptr<CBody> CBody::Wrap(const shared_ptr<IVEKTopolBody>& topolBody, const GUID& id) {
  bool created = false;
  shared_ptr<CBody> body = FindOrCreate(topolBody, created);
  if (created && !guid_utils::is_null(id)) body->guid = id;
  return body;
}

shared_ptr<CBody> CBody::CreateEmpty() { return shared_ptr<CBody>(new CBody, &CBody::DeleteObject); }

bool CBody::IsDeferred() const {
  return !topolObject && sourceStream && blobSize != 0 && blobPosition != std::streampos(-1);
}

vek_long CBody::GetInterface(boost::any& target) { return vek::QueryInterface<IVEKBody>(this, target); }

vek_long CBody::GetGUID(GUID& id) {
  id = guid;
  return VEK_OK;
}

vek_long CBody::Copy(shared_ptr<IVEKBody>& copy) {
  if (topolObject) {
    shared_ptr<IVEKTopolBody> twin;
    const vek_long result = topolObject->Copy(twin);
    if (result != VEK_OK) return result;
    if (!twin) return VEK_OK;
    copy = Wrap(twin, guid);
    return VEK_OK;
  }
  // Deferred (or empty) bodies are copied without loading: the copy reads
  // its own kernel body from the same stream when it is first needed.
  shared_ptr<CBody> twin = CreateEmpty();
  twin->guid = guid;
  twin->blobSize = blobSize;
  twin->blobPosition = blobPosition;
  twin->sourceStream = sourceStream;
  copy = twin;
  return VEK_OK;
}

const shared_ptr<IVEKTopolBody>& CBody::GetTopolObject() {
  if (topolObject || !IsDeferred()) return topolObject;
  vek::ReadAheadFrom(sourceStream, blobPosition);
  sourceStream->clear();
  sourceStream->seekg(blobPosition);
  if (!*sourceStream) return topolObject;
  const shared_ptr<IVEKTopolBody> loaded = vek::ReadTopolBody(blobSize, *sourceStream);
  if (loaded) AttachTopolObject(loaded);
  return topolObject;
}

vek_long CBody::GetTopolBody(shared_ptr<IVEKTopolBody>& body) {
  body = GetTopolObject();
  return body ? VEK_OK : VEK_NOT_AVAILABLE;
}
