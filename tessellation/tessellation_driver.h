// The adaptive tessellation driver: kernel bodies to triangles, with a chord tolerance that
// coarsens when the kernel fails or yields too many facets.
#pragma once

#include <list>
#include <vector>

#include "object_model/boost_names.h"
#include "vek/tessellation.h"

class CFaceTessData;
class CTessData;

// One facet's three corners as read from the kernel, before it goes into any container.
struct KernelFacet {
  float vertices[9];
  float normals[9];
  float facetNormal[3];  // the plain average of the three vertex normals
};

// The settings of one run over a list of bodies.
struct TessellationParameters {
  ToleranceSetting* toleranceSetting = nullptr;
  ITessellationMonitor* monitor = nullptr;
  double modelSize = 0.0;
  bool fine = false;
  // Handed to the kernel; computed once per list and coarsened in place.
  double chordTolerance = 0.0;
  double percentDivisor = 100.0;
  int normalStride = 3;
  bool tessellatorOptionEnabled = false;
  int tessellatorOptionValue = 0;
};

class TessellationDriver {
 public:
  // Facet counts above these make a try coarser (the second one in fine mode after the first try).
  static constexpr int kMaxFacets = 200000;
  static constexpr int kMaxFineFacets = 400000;
  static constexpr int kMaxTries = 5;

  // Every body into the data (as its modes say) and the collector, either of which may be null.
  // Always true: failed bodies contribute no triangles.
  static bool TessellateBodyList(TessellationParameters& parameters, const std::list<shared_ptr<IVEKTopolBody>>& bodies,
                                 IVEKTessData* data, CBodyTesselation* collector);
  // Every entry's body into the data, each face record with the entry's identifiers. Always true.
  static bool TessellateEntryList(TessellationParameters& parameters, const std::list<BodyEntry*>& entries,
                                  IVEKTessData* data);

  // One body; false only when the monitor cancels before it.
  static bool TessellateBody(TessellationParameters& parameters, const shared_ptr<IVEKTopolBody>& body, CTessData* data,
                             CBodyTesselation* collector, const BodyEntry* entry, int bodyIndex,
                             std::vector<int>& scratch);
  // The facet count above which the try with this number is made coarser; 0 when every count is
  // accepted (a fixed tolerance, or the last try).
  static int CoarseningLimit(const TessellationParameters& parameters, int attempt);
  // What one kernel tessellation of a body came to.
  enum class TryOutcome { kAccepted, kRetry, kRetryCoarser, kGiveUp };
  static TryOutcome TryTessellate(const TessellationParameters& parameters, const shared_ptr<IVEKTopolBody>& body,
                                  bool withNormals, int attempt, shared_ptr<IVEKTopolTessellator>& tessellator,
                                  int& facetCount, int bodyIndex);
  // Up to five kernel tessellations; true with the accepted tessellator, or true after recording the
  // tolerance in a setting of mode 1 (tessellator released); false when no try was accepted.
  static bool AdaptiveTessellate(TessellationParameters& parameters, const shared_ptr<IVEKTopolBody>& body,
                                 bool withNormals, shared_ptr<IVEKTopolTessellator>& tessellator, int& facetCount,
                                 int bodyIndex);
  // Makes the facet count the larger of the body's count and the sum of its faces' counts.
  static void CheckFacetCounts(const shared_ptr<IVEKTopolBody>& body,
                               const shared_ptr<IVEKTopolTessellator>& tessellator, int& facetCount);
  static void ReserveTriangles(TessellationParameters& parameters, CTessData* data, int triangleCount);
  static void CollectFaces(TessellationParameters& parameters, const shared_ptr<IVEKTopolBody>& body,
                           const shared_ptr<IVEKTopolTessellator>& tessellator, CTessData* data,
                           CBodyTesselation* collector, const BodyEntry* entry, int bodyIndex,
                           std::vector<int>& scratch);
  static void CollectFace(TessellationParameters& parameters, const shared_ptr<IVEKTopolFace>& face,
                          const shared_ptr<IVEKTopolTessellator>& tessellator, CTessData* data,
                          CBodyTesselation* collector, const BodyEntry* entry, int bodyIndex, int faceIndex,
                          std::vector<int>& scratch);
  // A face record of face mode 2 for a face of `count` facets, appended to the data; null when the
  // face list cannot grow. A face with a plane normal is planar and gets no normal buffer.
  static CFaceTessData* AddFaceRecord(CTessData& data, const shared_ptr<IVEKTopolFace>& face, const BodyEntry* entry,
                                      int count, const double normal[3]);
  // Reads one facet's corners (and normals when asked); false, after logging a facet that is no
  // triangle, when it has not three corners or a query fails.
  static bool ReadFacet(const shared_ptr<IVEKTopolTessellator>& tessellator, int number, bool withNormals,
                        KernelFacet& facet);
  // Appends a facet to the body-level buffers with normals as the data's modes say.
  static void WriteToBodyBuffers(CTessData& data, const KernelFacet& facet);
  static void ChooseNormalStride(TessellationParameters& parameters, CTessData* data, CBodyTesselation* collector);
  static void ComputeChordTolerance(TessellationParameters& parameters);
};
