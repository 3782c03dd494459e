// The bodies a database has met: the model's bodies and every body its Booleans made. It owns
// none of them; the bodies section of the database file holds those still alive.
#pragma once

#include <map>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "object_model/boost_names.h"
#include "vek/body.h"

namespace vek {

class DatabaseArchive;

// Bodies by GUID, as the database file's sections name them.
using BodyMap = std::map<GUID, shared_ptr<IVEKBody>, guid_utils::compare>;

struct KnownBody {
  GUID id;
  boost::weak_ptr<IVEKBody> body;
};

class BodyRegistry {
 public:
  void Register(const shared_ptr<IVEKBody>& body);
  // The first registered body of `id` that is still alive; null when there is none.
  shared_ptr<IVEKBody> FindAlive(const GUID& id) const;
  // How many GUIDs were registered, each once.
  std::size_t DistinctCount() const;
  const std::vector<KnownBody>& Entries() const { return known_; }

  // The bodies section. Writing: every live body once under its current GUID (the first
  // registration wins), collected into `map`. Reading: the file's bodies, registered and mapped;
  // they read their bytes later from the archive's shared stream.
  void Serialize(DatabaseArchive& archive, BodyMap& map);

 private:
  std::vector<KnownBody> known_;
};

}  // namespace vek
