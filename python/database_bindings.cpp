// vekgeom.Database: enumeration into geometry records, their faces and triangles, body and face
// pieces, database files.
#include <array>
#include <cerrno>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <pybind11/stl.h>

#include "bodies/body_geometry.h"
#include "database/database_door.h"
#include "frontend/enumeration_input.h"
#include "frontend/messages.h"
#include "python/arrays.h"
#include "python/body.h"
#include "python/enumeration_events.h"
#include "python/errors.h"
#include "python/groups.h"
#include "python/log_forwarding.h"
#include "python/whole_numbers.h"
#include "vek/exports.h"
#include "vek/utils.h"

namespace py = pybind11;

namespace vekpy {

namespace {

using Box = std::array<double, 6>;

// Owns one library database for Python and guards it against use from its own callbacks. Code that
// needs the database goes through Use() or Door(), which refuse while `enumerating_` is set, so a
// new method must not reach for `handle_` directly. It can be neither copied nor moved, since
// Enumerating keeps a reference to it.
class Database {
 public:
  Database() : handle_(InLibrary([] { return VEK_Geometry::Instance(); })) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() {
    // The last reference may free the library's database, so it is dropped through
    // ReleaseInLibrary and not by the member's own destructor.
    if (handle_) ReleaseInLibrary(handle_);
  }

  // The database for a call in the library; refused while it enumerates (from a callback).
  IVEKGeometryDatabase& Use() const {
    // A progress or message callback is Python code that may hold this very object, and the
    // records are half built at that time. The refusal is an exception inside the callback; code 0
    // stands in because no library call was made.
    if (enumerating_)
      throw LibraryError("the database is enumerating: its callbacks cannot use it until the enumeration ends", 0);
    return *handle_;
  }
  vek::DatabaseDoor Door() const {
    // Goes through Use(), so the enumeration guard holds for doors as well. A door is made anew
    // for each call and is not kept.
    vek::DatabaseDoor door(Use());
    if (!door.IsOpen()) throw LibraryError("the database is not this library's", 0);
    return door;
  }
  // Marks the database as enumerating while it lives.
  class Enumerating {
   public:
    // Create this only after Use() and Door() have been called for the enumeration itself, because
    // both refuse from here on.
    explicit Enumerating(Database& db) : db_(db) { db.enumerating_ = true; }
    // Clearing the flag in the destructor covers exceptions too; if it stayed set, the database
    // would refuse every later call.
    ~Enumerating() { db_.enumerating_ = false; }
    Enumerating(const Enumerating&) = delete;
    Enumerating& operator=(const Enumerating&) = delete;

   private:
    Database& db_;
  };

 private:
  shared_ptr<IVEKGeometryDatabase> handle_;
  bool enumerating_ = false;
};

// The two index lists split the records: each index from 0 up to the record count is in exactly
// one of them, in rising order.
struct EnumerationResult {
  std::vector<vek_long> rebuilt;
  std::vector<vek_long> reused;
  std::vector<std::string> messages;
};

// A snapshot of one record, filled by Records() with the GIL held since it has Python members. It
// does not follow the database: a later enumeration leaves an existing Record as it is.
struct Record {
  vek_long index = 0;
  vek_long kind = 0;
  std::string guid;
  py::list bodies;
  py::array_t<vek_long> faceNumbers;
  py::array_t<vek_long> overlapNumbers;
  long long triangles = 0;
  long long overlapTriangles = 0;
  double maxChord = 0.0;
  bool suspect = false;
};

// A face as read; its arrays are made when asked for, over the buffers read.
struct Face {
  vek_long number = 0;
  // The value -1 stays where the library gives no key.
  vek_long key = -1;
  vek_long attribute = -1;
  vek_shared_array<vek_long> linkedNumbers;
  // FaceArray hands out pointers into these buffers, so they must not be reassigned or resized
  // once the Face has been given to Python.
  vek_shared_array<float> positions;
  vek_shared_array<float> normalFloats;
  std::size_t triangleCount = 0;
};

std::string Guid(const GUID& id) { return VEKWideToUtf8(guid_utils::ToString(id)); }

template <class T>
py::array_t<T> IntArray(vek_shared_array<T> values) {
  // The size is taken before the buffer is moved into ArrayOver, because a moved-from buffer no
  // longer tells it.
  const auto n = static_cast<py::ssize_t>(values.size());
  return ArrayOver(std::move(values), {n}, false);
}

// Checks in the order type, length, each number, then the box as a whole, so that the message
// names the first thing wrong. Runs with the GIL held, before the library is entered.
Box DomainOf(const py::handle& domain) {
  const std::string rule = "domain must be six numbers (x0, y0, z0, x1, y1, z1)";
  if (py::isinstance<py::str>(domain) || !py::isinstance<py::sequence>(domain))
    throw py::type_error(rule + ", not " + TypeName(domain));
  const py::sequence values = py::reinterpret_borrow<py::sequence>(domain);
  if (values.size() != 6) throw py::value_error(rule + ", not " + std::to_string(values.size()));
  Box box{};
  for (std::size_t i = 0; i < 6; ++i) {
    const py::object value = values[i];
    // Python's bool passes as a number, so it is excluded by name; otherwise True would quietly
    // become the coordinate 1.0.
    if (!PyNumber_Check(value.ptr()) || py::isinstance<py::bool_>(value))
      throw py::type_error(rule + ": domain[" + std::to_string(i) + "] is " + TypeName(value));
    // A return of -1.0 is both an ordinary coordinate and the sign of an error, so only -1.0
    // together with a pending Python error is a failure. The pending error has to be cleared
    // before another exception is thrown in its place.
    box[i] = PyFloat_AsDouble(value.ptr());
    if (box[i] == -1.0 && PyErr_Occurred()) {
      // An integer beyond any double (10**400), or a number that gives no float.
      PyErr_Clear();
      throw py::value_error("domain must be finite: domain[" + std::to_string(i) + "] is beyond any coordinate");
    }
  }
  int flatAxis = 0;
  // The numbers are now known to be doubles, but infinities, NaN, swapped corners and flat boxes
  // are still possible. For example (0, 0, 5, 10, 10, 5) has no height, so the message ends with
  // "along z".
  switch (vekgeom::DomainFaultOf(box, flatAxis)) {
    case vekgeom::DomainFault::kNotFiniteOrInverted:
      throw py::value_error("domain must be finite with each minimum at most its maximum");
    case vekgeom::DomainFault::kFlat:
      throw py::value_error(std::string("domain must have a volume, not a width of 0 along ") + "xyz"[flatAxis]);
    case vekgeom::DomainFault::kNone:
      break;
  }
  return box;
}

py::object CallableOrNone(const py::object& callback, const char* name) {
  // Checked before the enumeration starts, so a wrong callback fails at once and not at its first
  // call in the middle of long work.
  if (!callback.is_none() && !PyCallable_Check(callback.ptr()))
    throw py::type_error(std::string(name) + " must be callable or None, not " + TypeName(callback));
  return callback;
}

// A record index as given: its 32-bit number (none beyond 32 bits) and its text for messages.
struct RecordIndex {
  // Empty for an index such as 10**12; the text still lets the message show what the caller wrote.
  std::optional<vek_long> number;
  std::string text;
};

RecordIndex RecordIndexOf(const py::handle& record) {
  // Both parts need Python, while the comparison with the record count needs the library. Making
  // them here lets CheckedRecord run later on C++ values alone.
  return {Int32Of(record, "record"), py::str(record).cast<std::string>()};
}

// Must run inside the library block that then uses the index, so that the count it is checked
// against is still the current one.
vek_long CheckedRecord(IVEKGeometryDatabase& db, const RecordIndex& record) {
  vek_long count = 0;
  db.GetGeometryCount(count);
  // Negative indices do not count from the end as in a Python list: record -1 is out of range. In
  // a database of 3 records, 0 to 2 pass and 3 raises IndexError.
  if (!record.number || *record.number < 0 || *record.number >= count)
    throw py::index_error("record " + record.text + " is out of range (the database has " + std::to_string(count) +
                          (count == 1 ? " record)" : " records)"));
  return *record.number;
}

shared_ptr<IVEKTopolFace> KernelFaceOf(IVEKGeometryDatabase& db, vek_long faceNumber) {
  shared_ptr<IVEKTopolFace> face;
  const vek_long result = db.GetFace(faceNumber, face);
  // Covers a null face reported as success, so the callers can pass the result on without a test.
  if (result != VEK_OK || !face) ThrowResult("face " + std::to_string(faceNumber) + " has no kernel face", result);
  return face;
}

void CheckFaceNumber(IVEKGeometryDatabase& db, vek_long faceNumber) {
  // The attribute itself is not wanted: asking for it is the test for whether the number names a
  // face, which gives an IndexError instead of a failure later on.
  vek_long attribute = -1;
  if (db.GetFaceAttribute(faceNumber, attribute) != VEK_OK) ThrowNoFace(std::to_string(faceNumber));
}

// A face number as given; IndexError for one beyond 32 bits, which names no face.
vek_long FaceNumberOf(const py::handle& number) {
  const std::optional<vek_long> face = Int32Of(number, "face number");
  if (!face) ThrowNoFace(py::str(number));
  return *face;
}

// ValueError, naming both places, for a body given twice: the enumeration takes each body once.
void CheckOnce(const std::vector<shared_ptr<IVEKBody>>& bodies) {
  // Maps each GUID to the place where it was first seen; emplace keeps that first place when the
  // id comes again. For bodies {a, b, a} the message says that bodies[2] is bodies[0] again. Since
  // GUIDs are compared, loading one model twice and passing both results is refused as well.
  std::map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::string id = Guid(vek::GuidOf(bodies[i]));
    const auto seen = first.emplace(id, i);
    if (!seen.second)
      throw py::value_error("bodies[" + std::to_string(i) + "] is bodies[" + std::to_string(seen.first->second) +
                            "] again (body " + id + "): each body is given once");
  }
}

EnumerationResult Enumerate(Database& database, const py::object& bodies, const py::object& groups,
                            const py::object& domain, const py::object& progress, const py::object& message) {
  // Everything that reads Python arguments comes first and may raise; the database is not touched
  // until all of it has passed.
  const std::vector<shared_ptr<IVEKBody>> handles = BodiesOf(bodies, "bodies");
  CheckOnce(handles);
  std::vector<vekgeom::GroupSpec> specs;
  // The names are read from the same sequence in the same order as the handles, so a name in a
  // group resolves to an index that fits `handles`.
  if (!groups.is_none()) specs = GroupsOf(groups, BodyNamesOf(bodies));
  Box box{};
  if (!domain.is_none()) box = DomainOf(domain);
  // Collects the messages, the indices of rebuilt records and an exception raised by a callback.
  // It lives outside the library block because all of these are read after it.
  PythonEvents events(CallableOrNone(progress, "progress"), CallableOrNone(message, "message"));
  const bool defaultGroups = groups.is_none(), defaultDomain = domain.is_none();

  const std::pair<vek_long, vek_long> outcome = InLibrary([&] {
    // The door and the database are fetched before the guard is set, since Door() and Use() would
    // otherwise refuse this enumeration too.
    vek::DatabaseDoor door = database.Door();
    IVEKGeometryDatabase& db = database.Use();
    const Database::Enumerating enumerating(database);
    vekgeom::ModelBodies model;
    model.bodies = handles;
    // A body without a kernel body throws here, before the database is given its new input. The
    // kernel bodies are also what the default groups and the default domain are worked out from.
    for (const shared_ptr<IVEKBody>& body : handles) model.kernel.push_back(KernelBodyOf(body));
    if (defaultGroups) {
      specs = vekgeom::DefaultGroups(model);
      // The default group takes solids only, so a model of nothing but sheets would leave it
      // empty. The caller is told to name the bodies instead of getting an empty enumeration.
      if (specs.front().bodies.empty())
        throw py::value_error("the bodies hold no solid to enumerate; name bodies in groups");
    }
    if (defaultDomain) box = vekgeom::DefaultDomain(model).MinMax();
    // The input has to be set before the door enumerates, because Enumerate itself is given only
    // the events.
    db.SetEnumerationInput(vekgeom::MakeEnumerationInput(handles, specs), box.data());
    const vek_long result = door.Enumerate(events);
    // The record count is read in the same library block, so it belongs to this enumeration and
    // not to one that another thread starts afterwards.
    return std::make_pair(result, static_cast<vek_long>(door.RecordCount()));
  });
  // Comes before the test of the result: when a callback's exception stopped the work, the caller
  // gets that exception and not a general "the enumeration failed".
  events.RaiseIfStopped();
  if (outcome.first != VEK_OK) ThrowResult("the enumeration failed", outcome.first);

  EnumerationResult result;
  // With three records of which only record 2 was rebuilt, this gives rebuilt [2] and reused [0,
  // 1].
  for (vek_long i = 0; i < outcome.second; ++i) (events.rebuilt.count(i) ? result.rebuilt : result.reused).push_back(i);
  result.messages = events.messages;
  return result;
}

// The records as GetNextGeometry gives them, walked from the first; the cursor is left there.
py::list Records(const Database& database) {
  // Holds one record in C++ types only. Python lists and arrays cannot be made inside the library
  // block, so the walk fills these and the second loop converts them.
  struct Walked {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faceNumbers, linked;
    vek_long triangles = 0, linkedTriangles = 0, kind = 0;
    GUID id = guid_utils::null_guid();
    double maxDeviation = 0.0;
    bool suspect = false;
  };
  std::vector<Walked> walked = BrieflyInLibrary([&] {
    vek::DatabaseDoor door = database.Door();
    IVEKGeometryDatabase& db = database.Use();
    std::vector<Walked> records(door.RecordCount());
    // GetNextGeometry gives records by a cursor and takes no index. Starting from the first one
    // makes step i the record i, which IsSuspect and the Record's index below depend on.
    door.RewindRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
      Walked& r = records[i];
      db.GetNextGeometry(r.bodies, r.faceNumbers, r.linked, r.triangles, r.linkedTriangles, r.kind, r.id,
                         r.maxDeviation);
      r.suspect = door.IsSuspect(i);
    }
    door.RewindRecords();
    return records;
  });
  py::list records;
  for (std::size_t i = 0; i < walked.size(); ++i) {
    Walked& r = walked[i];
    Record record;
    record.index = static_cast<vek_long>(i);
    record.kind = r.kind;
    record.guid = Guid(r.id);
    // The handles are copied into a vector for BodyList, which gives these bodies no names and
    // leaves out null ones.
    record.bodies = BodyList(std::vector<shared_ptr<IVEKBody>>(r.bodies.begin(), r.bodies.end()));
    // Moving the buffer passes it on to the array without copying the numbers; `r.faceNumbers` is
    // not to be read after this.
    record.faceNumbers = IntArray(std::move(r.faceNumbers));
    record.overlapNumbers = IntArray(std::move(r.linked));
    record.triangles = r.triangles;
    record.overlapTriangles = r.linkedTriangles;
    record.maxChord = r.maxDeviation;
    record.suspect = r.suspect;
    records.append(py::cast(std::move(record)));
  }
  return records;
}

Face ReadFace(const Database& database, const py::object& given) {
  // Converted before the library is entered, as it works on a Python object.
  const vek_long number = FaceNumberOf(given);
  Face face;
  face.number = number;
  BrieflyInLibrary([&] {
    IVEKGeometryDatabase& db = database.Use();
    // Comes first because it doubles as the check that the face exists: an unknown number raises
    // IndexError here and does not reach the reads below.
    if (db.GetFaceAttribute(number, face.attribute) != VEK_OK) ThrowNoFace(std::to_string(number));
    db.GetFaceKeyOfNumber(number, face.key);
    db.GetLinkedFaceNumbers(number, face.linkedNumbers);
    // The tessellation call also returns two axis buffers, which are dropped when the block ends.
    vek_shared_array<float> firstAxes, secondAxes;
    vek_long triangles = 0;
    const vek_long result =
        db.GetFaceTessellation(number, face.positions, face.normalFloats, firstAxes, secondAxes, triangles);
    if (result != VEK_OK) ThrowResult("cannot read the triangles of face " + std::to_string(number), result);
    // A triangle has three corners of three coordinates, so 12 triangles need 108 floats in each
    // buffer. A negative count gives a meaningless size here, which is why the test below looks at
    // the sign first.
    const std::size_t floats = 9 * static_cast<std::size_t>(triangles);
    // The array's shape comes from the count and not from the buffer's length, so a buffer that is
    // too short would let numpy read past its end.
    if (triangles < 0 || face.positions.size() < floats || face.normalFloats.size() < floats)
      ThrowResult("cannot read the triangles of face " + std::to_string(number), VEK_INVALID_ARGUMENT);
    face.triangleCount = static_cast<std::size_t>(triangles);
  });
  return face;
}

// A read-only array over one of a face's buffers, which the Face object keeps alive.
template <class T>
py::object FaceArray(const py::object& self, vek_shared_array<T> Face::*buffer, bool triangles) {
  const Face& face = self.cast<const Face&>();
  const vek_shared_array<T>& values = face.*buffer;
  // Given a null pointer, numpy would allocate memory of its own, so an empty buffer gets the
  // address of this element. The array then has a length of 0 and the element is not read.
  static T empty[1] = {};
  T* data = values.data() != nullptr ? values.data() : empty;
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(values.size())};
  // ReadFace has made sure that the buffer holds 9 floats for each of these triangles. Without
  // `triangles` the array is flat, with one entry per value.
  if (triangles) shape = {static_cast<py::ssize_t>(face.triangleCount), 3, 3};
  // Naming `self` as the base makes the array a view that holds a reference to the Face, so the
  // buffer outlives the caller's last use of the Face itself.
  py::array_t<T> array(shape, data, self);
  // The library may share the buffer, so writing through the array is switched off; a write would
  // change data that others read.
  py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return std::move(array);
}

py::list FaceTriangles(const Database& database, const py::object& numbers, bool normals) {
  struct Read {
    vek_shared_array<float> positions, normals;
    std::size_t triangles = 0;
  };
  // All numbers are converted up front, so the whole list is then read in a single library block.
  // This saves entering the library once per face.
  const std::vector<vek_long> wanted = FaceNumbersOf(numbers);
  std::vector<Read> read = BrieflyInLibrary([&] {
    IVEKGeometryDatabase& db = database.Use();
    std::vector<Read> out(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      vek_long attribute = -1, triangles = 0;
      // One unknown number fails the whole call, and the faces already read are dropped. A number
      // given twice is simply read twice and gets two entries.
      if (db.GetFaceAttribute(wanted[i], attribute) != VEK_OK) ThrowNoFace(std::to_string(wanted[i]));
      vek_shared_array<float> firstAxes, secondAxes;
      const vek_long result =
          db.GetFaceTessellation(wanted[i], out[i].positions, out[i].normals, firstAxes, secondAxes, triangles);
      const std::size_t floats = 9 * static_cast<std::size_t>(triangles);
      // The failed result is reported if there is one; a count that is negative or does not fit
      // the buffers counts as malformed data instead. The check protects the (n, 3, 3) arrays made
      // below.
      if (result != VEK_OK || triangles < 0 || out[i].positions.size() < floats || out[i].normals.size() < floats)
        ThrowResult("cannot read the triangles of face " + std::to_string(wanted[i]),
                    result != VEK_OK ? result : VEK_INVALID_ARGUMENT);
      out[i].triangles = static_cast<std::size_t>(triangles);
    }
    return out;
  });
  py::list arrays;
  for (Read& face : read) {
    // The array takes the buffer over, so `face.positions` is empty afterwards. A face of 12
    // triangles gives shape (12, 3, 3), and one without triangles gives (0, 3, 3).
    py::array_t<float> triangles = TrianglesOver(std::move(face.positions), face.triangles, false);
    if (normals)
      arrays.append(py::make_tuple(triangles, TrianglesOver(std::move(face.normals), face.triangles, false)));
    else arrays.append(triangles);
  }
  return arrays;
}

py::list BodyPieces(const Database& database, const py::object& body, const py::object& given) {
  const RecordIndex record = RecordIndexOf(given);
  // Stays null when the body is None, which asks the library for the pieces of the domain box.
  shared_ptr<IVEKBody> handle;
  if (!body.is_none()) {
    if (!py::isinstance<Body>(body)) throw py::type_error("body must be a vekgeom.Body or None, not " + TypeName(body));
    handle = body.cast<const Body&>().Handle();
  }
  const std::vector<shared_ptr<IVEKBody>> pieces = InLibrary([&] {
    IVEKGeometryDatabase& db = database.Use();
    // Checked in the same block as the query, so a bad index raises IndexError instead of the
    // general failure below.
    const vek_long index = CheckedRecord(db, record);
    vek_shared_array<shared_ptr<IVEKBody>> found;
    const vek_long result = db.GetBodyPieces(handle, index, found);
    if (result != VEK_OK)
      ThrowResult("cannot find the pieces of " +
                      (handle ? "the body " + Guid(vek::GuidOf(handle)) : std::string("the domain")) + " in record " +
                      std::to_string(index),
                  result);
    // The handles are copied into a vector so that BodyList can make the Python objects after the
    // library block has ended.
    return std::vector<shared_ptr<IVEKBody>>(found.begin(), found.end());
  });
  return BodyList(pieces);
}

py::object FacePieces(const Database& database, const py::object& face, const py::object& given, bool split) {
  const vek_long faceNumber = FaceNumberOf(face);
  const RecordIndex index = RecordIndexOf(given);
  std::vector<shared_ptr<IVEKBody>> outside, inside;
  InLibrary([&] {
    IVEKGeometryDatabase& db = database.Use();
    // The face is checked before the record, so when both are wrong the caller hears about the
    // face.
    CheckFaceNumber(db, faceNumber);
    const vek_long record = CheckedRecord(db, index);
    // This kernel face hides the Python argument of the same name for the rest of the block, where
    // the Python object must not be touched.
    const shared_ptr<IVEKTopolFace> face = KernelFaceOf(db, faceNumber);
    vek_shared_array<shared_ptr<IVEKBody>> first, second;
    const vek_long result =
        split ? db.GetFaceBodyPiecesSplit(face, record, first, second) : db.GetFaceBodyPieces(face, record, first);
    if (result != VEK_OK)
      ThrowResult(
          "cannot find the pieces of face " + std::to_string(faceNumber) + " in record " + std::to_string(record),
          result);
    outside.assign(first.begin(), first.end());
    inside.assign(second.begin(), second.end());
  });
  if (!split) return BodyList(outside);
  return py::make_tuple(BodyList(outside), BodyList(inside));
}

}  // namespace

// Registers the result types along with Database. Records and the piece queries hand out Body
// objects, so BindBodies must have registered that class before any of these are called.
void BindDatabase(py::module_& module) {
  py::class_<EnumerationResult>(module, "EnumerationResult", "What one enumeration did.")
      .def_readonly("rebuilt", &EnumerationResult::rebuilt,
                    "Indices of the records that were built, with their face data.")
      .def_readonly("reused", &EnumerationResult::reused,
                    "Indices of the records kept from before, since they still match their groups.")
      .def_readonly("messages", &EnumerationResult::messages, "Every text the enumeration gave, in order.")
      .def("__repr__", [](const EnumerationResult& r) {
        // Uses Python's own list text, which gives for example rebuilt=[2] reused=[0, 1].
        return "<vekgeom.EnumerationResult rebuilt=" + py::repr(py::cast(r.rebuilt)).cast<std::string>() +
               " reused=" + py::repr(py::cast(r.reused)).cast<std::string>() + ">";
      });

  py::class_<Record>(module, "Record", "One geometry record of a database: the bodies built from one group.")
      .def_readonly("index", &Record::index, "The record's position in the database.")
      .def_readonly("kind", &Record::kind, "The kind of its group.")
      .def_readonly("guid", &Record::guid, "The GUID of its group, upper-case without braces.")
      .def_readonly("bodies", &Record::bodies, "The record's bodies (list of Body).")
      .def_property_readonly(
          "volume",
          [](const Record& record) {
            // The handles are taken out of the Python list first, because the summing runs in the
            // library. The volume is not stored, so each access measures the bodies again.
            std::vector<shared_ptr<IVEKBody>> bodies;
            for (const py::handle body : record.bodies) bodies.push_back(body.cast<const Body&>().Handle());
            return InLibrary([&] {
              double volume = 0.0;
              for (const shared_ptr<IVEKBody>& body : bodies) volume += vek::GetBodyVolume(body);
              return volume;
            });
          },
          "The volume of its bodies (areas for sheets).")
      .def_readonly("face_numbers", &Record::faceNumbers, "The numbers of the record's faces (int32 array).")
      .def_readonly("overlap_numbers", &Record::overlapNumbers,
                    "The numbers of the overlap pieces of input faces linked with the record's faces (int32 array).")
      .def_readonly("triangles", &Record::triangles, "The triangles of the record's faces.")
      .def_readonly("overlap_triangles", &Record::overlapTriangles, "The triangles of its overlap pieces.")
      .def_readonly("max_chord", &Record::maxChord, "The largest chord tolerance its faces were tessellated with.")
      .def_readonly("suspect", &Record::suspect,
                    "Whether the kernel found a Boolean that made it to give volumes that cannot be right: its "
                    "bodies and faces may be wrong (the enumeration's messages say so too).")
      .def("__repr__", [](const Record& r) {
        return "<vekgeom.Record " + std::to_string(r.index) + " kind " + std::to_string(r.kind) + ", " +
               std::to_string(r.faceNumbers.size()) + " faces>";
      });

  py::class_<Face>(module, "Face", "One face of a database, record face or overlap piece.")
      .def_readonly("number", &Face::number, "The face number, unique in the database.")
      .def_readonly("key", &Face::key, "The stable face key of the input face it belongs to.")
      .def_readonly("attribute", &Face::attribute, "The face's attribute (-1 where there is none).")
      .def_property_readonly(
          "linked", [](const py::object& self) { return FaceArray(self, &Face::linkedNumbers, false); },
          "The numbers of the faces linked with it (int32 array).")
      .def_property_readonly(
          "triangles", [](const py::object& self) { return FaceArray(self, &Face::positions, true); },
          "The triangles' corners, float32 of shape (n, 3, 3): triangle, corner, x/y/z. Read-only:\n"
          "the array shares the library's buffer (and keeps it alive).")
      .def_property_readonly(
          "normals", [](const py::object& self) { return FaceArray(self, &Face::normalFloats, true); },
          "The unit normals at the corners, like triangles.")
      .def("__repr__", [](const Face& f) {
        return "<vekgeom.Face " + std::to_string(f.number) + " key " + std::to_string(f.key) + ", " +
               std::to_string(f.triangleCount) + " triangles>";
      });

  py::class_<Database>(module, "Database",
                       "The geometry database of one model.\n\n"
                       "enumerate() splits the model's bodies into geometry records, one per group, with\n"
                       "Boolean operations; tessellates every face of every record; and links the record\n"
                       "faces with the overlapping faces of the input bodies under stable face keys. The\n"
                       "result is read through records, face() and the piece queries, and kept with save()\n"
                       "(open_database() reads it back). Enumerating again reuses the leading records whose\n"
                       "groups and bodies did not change.\n\n"
                       "Long work runs without the GIL; one thread at a time uses the library.")
      .def(py::init<>(),
           "Database()\n\n"
           "An empty database.")
      .def("enumerate", &Enumerate, py::arg("bodies"), py::arg("groups") = py::none(), py::arg("domain") = py::none(),
           py::arg("progress") = py::none(), py::arg("message") = py::none(),
           "enumerate(self, bodies: Sequence[Body], groups: list[dict] | None = None, domain: Sequence[float] | None = "
           "None, progress: Callable[[int], object] | None = None, message: Callable[[str], object] | None = None) -> "
           "EnumerationResult\n\n"
           "Enumerates the bodies into geometry records and returns an EnumerationResult.\n\n"
           "bodies: the model's bodies (Body), whose order defines the face keys.\n"
           "groups: a list of dicts, one per record, as in vekgeom's groups files:\n"
           "    {'kind': 0, 'bodies': [0, 1], 'flagged': [2], 'tertiary': [3]}\n"
           "  with indices into bodies or their names (Body.name; a name stands for every body of\n"
           "  that name); kind 0 builds the union of the group's bodies, kind 1 the model (with the\n"
           "  tertiary bodies) without the bodies of this and earlier kind-1 groups; a body is in one\n"
           "  group of a kind. Flagged bodies take part in face building only where a later kind-0\n"
           "  group names them; tertiary bodies are added to every record of another kind and are no\n"
           "  primary bodies. None: one kind-0 group of every solid.\n"
           "domain: (x0, y0, z0, x1, y1, z1); None: the bodies' box enlarged by a tenth of its\n"
           "  diagonal on every side.\n"
           "progress: called with the percentage (0 to 99) of the record being built.\n"
           "message: called with each text of the enumeration.\n\n"
           "An exception raised in a callback (or Ctrl-C) stops the enumeration and is raised here;\n"
           "the database then keeps only its whole records. Raises vekgeom.Error when the\n"
           "enumeration fails, ValueError or TypeError for bad arguments.")
      .def_property_readonly("records", &Records, "The geometry records (list of Record), in order.")
      .def("face", &ReadFace, py::arg("number"),
           "face(self, number: int) -> Face\n\n"
           "The face with this number (IndexError for none).")
      .def("triangles", &FaceTriangles, py::arg("numbers"), py::arg("normals") = false,
           "triangles(self, numbers: Sequence[int], normals: bool = False) -> list[numpy.ndarray]\n\n"
           "The triangles of many faces at once, as Face.triangles gives them (read-only float32 arrays\n"
           "of shape (n, 3, 3) over the library's buffers), one per face number, in order; with\n"
           "normals=True a (triangles, normals) tuple per face. Quicker than face() per face where\n"
           "only the triangles are wanted.")
      .def("body_pieces", &BodyPieces, py::arg("body"), py::arg("record"),
           "body_pieces(self, body: Body | None, record: int) -> list[Body]\n\n"
           "The pieces of the body (a Body, or None for the domain box) that lie in the record's region\n"
           "(list of Body).")
      .def("face_pieces", &FacePieces, py::arg("face"), py::arg("record"), py::arg("split") = false,
           "face_pieces(self, face: int, record: int, split: bool = False) -> list[Body] | tuple[list[Body], "
           "list[Body]]\n\n"
           "The pieces, within the record's region, of face number `face` made a sheet body of its own\n"
           "(list of Body); with split=True a tuple (outside, inside) of the pieces outside and inside\n"
           "the query bodies, of which this module's enumerations have none.")
      .def_property_readonly(
          "bodies",
          [](const Database& database) {
            // The handles are copied while in the library, so the returned list keeps its bodies
            // even when the database is enumerated again.
            const std::vector<shared_ptr<IVEKBody>> bodies = BrieflyInLibrary([&] {
              const CBodyList& primary = database.Door().PrimaryBodies();
              return std::vector<shared_ptr<IVEKBody>>(primary.begin(), primary.end());
            });
            return BodyList(bodies);
          },
          "The primary bodies of the last enumeration (or of the opened file), in face-key order.")
      .def_property_readonly(
          "domain",
          [](const Database& database) {
            const Box box = BrieflyInLibrary([&] { return database.Door().Domain().MinMax(); });
            return py::make_tuple(box[0], box[1], box[2], box[3], box[4], box[5]);
          },
          "The domain box of the last enumeration: (x0, y0, z0, x1, y1, z1).")
      .def(
          "save",
          [](const Database& database, const py::object& path) {
            const std::string file = FileName(path);
            // A folder is no file to replace; the system's word for it is the clearest.
            struct stat status {};
            const std::string what = "cannot save " + vekgeom::Quoted(file);
            // Only a path that exists and is a folder is refused here. When stat fails, for
            // instance because the file is new, the save goes ahead and reports its own error.
            if (::stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
              ThrowSystemError(what, VEK_NOT_AVAILABLE, EISDIR, path);
            int systemError = 0;
            const vek_long result = InLibrary([&] {
              const QuietLibraryLog quiet;  // the failure is raised with its cause
              return database.Door().Save(vekgeom::WidePath(file), systemError);
            });
            if (result == VEK_OK) return;
            // A system error number is preferred, since it lets Python raise the matching OSError
            // with errno and filename. A failure without one, such as a fault in the data, is
            // raised with the library's result alone.
            if (systemError != 0) ThrowSystemError(what, result, systemError, path);
            ThrowResult(what, result);
          },
          py::arg("path"),
          "save(self, path: str | bytes | os.PathLike) -> None\n\n"
          "Writes the database file. The file is replaced whole: a failed save leaves the old one. A\n"
          "file that cannot be written raises vekgeom.Error that is also the OSError of its cause\n"
          "(IsADirectoryError, FileNotFoundError, PermissionError, ...: errno and filename set).");

  module.def(
      "open_database",
      [](const py::object& path) {
        const std::string file = FileName(path);
        // Made outside the block below because its constructor enters the library itself. It is
        // held by pointer since a Database cannot be copied or moved; pybind11 takes the pointer
        // over on return, and a failed opening frees it.
        std::unique_ptr<Database> database(new Database());
        InLibrary([&] {
          bool done = false;
          const vek_long result = database->Use().OpenDatabaseFile(vekgeom::WidePath(file).c_str(), done);
          // Success is reported in two parts, the result and the `done` flag, and both must hold.
          // An OK result without `done` is raised as not available, so a database that was not
          // read is never returned.
          if (result != VEK_OK || !done)
            ThrowResult("cannot open " + vekgeom::Quoted(file), result != VEK_OK ? result : VEK_NOT_AVAILABLE);
        });
        return database;
      },
      py::arg("path"),
      "open_database(path: str | bytes | os.PathLike) -> Database\n\n"
      "A database read from a database file, which stays open (read-only when it may only be read)\n"
      "as its backing file; its bodies are read when a query needs them.");
}

}  // namespace vekpy
