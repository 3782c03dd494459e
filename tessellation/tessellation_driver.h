// The adaptive tessellation driver: kernel bodies to triangles, with a chord tolerance that
// coarsens when the kernel fails or yields too many facets.
#pragma once

#include <list>
#include <vector>

#include "object_model/boost_names.h"
#include "vek/tessellation.h"

class CTessData;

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

// One run over a list of bodies or entries: its parameters, its two outputs (a tessellation data
// written as its modes say, and a face collector; either may be null), the running body index and
// the facet numbers of a face, reused for every face. A driver serves one run.
class TessellationDriver {
 public:
  // Facet counts above these make a try coarser (the second one in fine mode after the first try).
  static constexpr int kMaxFacets = 200000;
  static constexpr int kMaxFineFacets = 400000;
  static constexpr int kMaxTries = 5;

  // Data that is not a CTessData is left as it is.
  TessellationDriver(const TessellationParameters& parameters, IVEKTessData* data, CBodyTesselation* collector);

  // Every body into the outputs. Always true: failed bodies contribute no triangles.
  bool TessellateBodyList(const std::list<shared_ptr<IVEKTopolBody>>& bodies);
  // Every entry's body into the outputs, the data's face records with the entry's identifiers; null
  // entries are passed over uncounted. Always true.
  bool TessellateEntryList(const std::list<BodyEntry*>& entries);

  // The run's starting chord tolerance, from the model size, fine mode and the tolerance setting.
  void ComputeChordTolerance();
  // The parameters as the run left them: the chord tolerance is the one the last body ended with.
  const TessellationParameters& Parameters() const { return parameters_; }

 private:
  // What one kernel tessellation of a body came to.
  enum class TryOutcome { kAccepted, kRetry, kRetryCoarser, kGiveUp };

  // Where the current body's facets go, read from the outputs' modes as the body starts.
  struct BodyOutputs {
    const BodyEntry* entry = nullptr;  // gives its identifiers to the data's face records
    bool bodyBuffers = false;          // the data's body-level buffers (face mode 0)
    bool faceRecords = false;          // a data record per face (face mode 2)
    bool dataNormals = false;          // the data keeps normals (tessellation mode 2)
    int facetNormals = 0;              // the data's facet-normals setting
    int dataNormalStride = 3;          // floats of normal data per vertex in the data's buffers
    bool collectorNormals = false;
  };

  // The one loop of both lists: a list of bodies or of entries.
  template <class List>
  bool TessellateList(const List& list);
  bool Cancelled() const;
  bool SettingInMode(int mode) const;
  void ChooseNormalStride();
  BodyOutputs OutputsFor(const BodyEntry* entry) const;
  // One body; false only when the monitor cancels before it.
  bool TessellateBody(const shared_ptr<IVEKTopolBody>& body, const BodyEntry* entry);
  // Up to five kernel tessellations; true with the accepted tessellator, or true after recording the
  // tolerance in a setting of mode 1 (tessellator released); false when no try was accepted.
  bool AdaptiveTessellate(const shared_ptr<IVEKTopolBody>& body, bool withNormals,
                          shared_ptr<IVEKTopolTessellator>& tessellator, int& facetCount);
  TryOutcome TryTessellate(const shared_ptr<IVEKTopolBody>& body, bool withNormals, int attempt,
                           shared_ptr<IVEKTopolTessellator>& tessellator, int& facetCount) const;
  // The facet count above which the try with this number is made coarser; 0 when every count is
  // accepted (a fixed tolerance, or the last try).
  int CoarseningLimit(int attempt) const;
  // Makes the facet count the larger of the body's count and the sum of its faces' counts.
  static void CheckFacetCounts(const shared_ptr<IVEKTopolBody>& body,
                               const shared_ptr<IVEKTopolTessellator>& tessellator, int& facetCount);
  void ReserveTriangles(int triangleCount);
  void CollectFaces(const shared_ptr<IVEKTopolBody>& body, const shared_ptr<IVEKTopolTessellator>& tessellator);
  void CollectFace(const shared_ptr<IVEKTopolFace>& face, const shared_ptr<IVEKTopolTessellator>& tessellator,
                   int faceIndex);

  TessellationParameters parameters_;
  CTessData* const data_;
  CBodyTesselation* const collector_;
  BodyOutputs body_;
  // Counts the bodies that were not cancelled.
  int bodyIndex_ = 0;
  std::vector<int> scratch_;
};
