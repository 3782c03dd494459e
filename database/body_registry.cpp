#include "database/body_registry.h"

#include "bodies/body_record.h"
#include "database/database_archive.h"
#include "object_model/boost_names.h"
#include "vek/body_object.h"

namespace vek {

namespace {

const std::int64_t kMinBodyRecord = kBodyRecordHeaderSize;

}  // namespace

void BodyRegistry::Register(const shared_ptr<IVEKBody>& body) {
  if (!body) return;
  KnownBody known;
  known.id = guid_utils::null_guid();
  body->GetGUID(known.id);
  known.body = body;
  known_.push_back(known);
}

shared_ptr<IVEKBody> BodyRegistry::FindAlive(const GUID& id) const {
  for (const KnownBody& known : known_) {
    if (known.id != id) continue;
    if (const shared_ptr<IVEKBody> alive = known.body.lock()) return alive;
  }
  return shared_ptr<IVEKBody>();
}

std::size_t BodyRegistry::DistinctCount() const {
  set_guid ids;
  for (const KnownBody& known : known_) ids.insert(known.id);
  return ids.size();
}

void BodyRegistry::Serialize(DatabaseArchive& archive, BodyMap& map) {
  archive.Version();
  if (!archive.Reading()) {
    for (const KnownBody& known : known_) {
      const shared_ptr<IVEKBody> body = known.body.lock();
      if (!body) continue;
      GUID id = guid_utils::null_guid();
      body->GetGUID(id);
      map.insert(std::make_pair(id, body));
    }
    vek_long count = static_cast<vek_long>(map.size());
    archive.Int32(count);
    for (const auto& entry : map) {
      CBody* body = dynamic_cast<CBody*>(entry.second.get());
      if (body != nullptr) {
        body->Save(archive.Out());
        continue;
      }
      vek_shared_array<char> record;
      const std::size_t header = static_cast<std::size_t>(kBodyRecordHeaderSize);
      if (entry.second->SaveToArray(record) == VEK_OK && record.size() >= header) {
        archive.Out().write(record.data(), static_cast<std::streamsize>(record.size()));
      } else {
        // A body record without kernel data keeps the file readable.
        WriteBodyRecordHeader(archive.Out(), entry.first, 0);
      }
    }
    return;
  }
  known_.clear();
  vek_long count = 0;
  archive.Count(count, kMinBodyRecord);
  for (vek_long i = 0; i < count; ++i) {
    // The bodies share the opened file: they read their own bytes whatever becomes of the database.
    const shared_ptr<CBody> body =
        archive.Source() ? CBody::Restore(archive.Source(), true) : CBody::Restore(archive.In(), true);
    if (!body) continue;
    GUID id = guid_utils::null_guid();
    body->GetGUID(id);
    if (map.insert(std::make_pair(id, body)).second) Register(body);
  }
}

}  // namespace vek
