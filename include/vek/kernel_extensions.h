/// \file
/// Extensions a kernel may offer beyond the interfaces of vek/kernel.h. A kernel object that offers
/// any also derives from IVEKUnknown and answers GetInterface for each; VEKKernelExtension finds
/// them. A kernel without them (or an object that has none) simply gives none: callers keep a way of
/// their own for that case.
#pragma once

#include <boost/any.hpp>
#include <boost/pointer_cast.hpp>

#include "vek/kernel.h"

/// Where the faces of a body made by IVEKTopolBody::Boolean came from. Each result body of a Boolean
/// answers for its own faces. The inputs are the bodies of that call: the target first, then the
/// tools in the order passed. The history is exact: it never names an input face that shares no
/// area with the face, and every input face that shares area with it is named, each at most once.
class VEK_INTERFACE IVEKTopolFaceHistory : public IVEKUnknown {
 public:
  /// For a face of this body: `known` tells whether the history speaks for it. When it does,
  /// `origins` are the faces of the inputs (the very objects of their GetFaces) whose areas the face
  /// came from, ordered by input and then by face, and whole[i] tells whether the whole face came
  /// from origins[i] (it lies inside it) or only a part of it. An unknown face leaves both arrays
  /// empty. Returns 11 for a face that is not one of this body's, 3 (with `known` false) when the
  /// caller no longer holds an input body that the face came from.
  virtual vek_long GetFaceOrigins(const boost::shared_ptr<IVEKTopolFace>& face, bool& known,
                                  vek_shared_array<boost::shared_ptr<IVEKTopolFace>>& origins,
                                  vek_shared_array<bool>& whole) = 0;
  /// Whether the whole of `origin`, one of the face's origins, went into the face: the face holds
  /// all of the input face's area. Returns 11 when `origin` is not an origin of the face or the
  /// face not one of this body's.
  virtual vek_long GetOriginEntire(const boost::shared_ptr<IVEKTopolFace>& face,
                                   const boost::shared_ptr<IVEKTopolFace>& origin, bool& entire) = 0;
  /// The part of a face of this body that came from `origin`, one of the face's origins, as the
  /// kernel's common part of the two faces gives it: new sheet bodies, one for each connected piece
  /// (the face's own area where it came whole from `origin`). Returns 11 when `origin` is not an
  /// origin of the face or the face not one of this body's.
  virtual vek_long MakeFacePart(const boost::shared_ptr<IVEKTopolFace>& face,
                                const boost::shared_ptr<IVEKTopolFace>& origin,
                                vek_shared_array<boost::shared_ptr<IVEKTopolBody>>& parts) = 0;

 protected:
  ~IVEKTopolFaceHistory() = default;
};

/// What the kernel found when it checked the Boolean that made a body. Of a Boolean of solids it
/// checks what the volumes alone tell (a union no smaller than its largest input and no larger than
/// its inputs together; a subtraction no larger than its target, and exactly its target less the
/// tools where they lie well inside a box; a common no larger than either side; no solid turned
/// inside out), and where that fails it runs the Boolean again with a fuzzy tolerance. Where the
/// result still fails, it is kept but every result body of the operation is suspect: it may not be
/// what the operation should give. A body made by a Boolean of a suspect body is suspect too.
class VEK_INTERFACE IVEKTopolBooleanCheck : public IVEKUnknown {
 public:
  /// Whether the body is suspect: made by a Boolean whose result failed the check, or from a
  /// suspect body. Returns 0.
  virtual vek_long GetSuspect(bool& suspect) = 0;

 protected:
  ~IVEKTopolBooleanCheck() = default;
};

/// A bound on the facets of a tessellation that the caller will use: a tessellation with more facets
/// is thrown away and done again more coarsely. A tessellator that offers it may stop as soon as it
/// has made more facets than the limit, which saves the rest of a tessellation that would be thrown
/// away anyway.
class VEK_INTERFACE IVEKTopolFacetLimit : public IVEKUnknown {
 public:
  /// The facets above which the following Tessellate calls may stop; 0 (the default) sets no limit.
  /// A tessellation that stopped still succeeds, but GetFacetCount then gives a count above the limit
  /// (not the whole body's) and no face has facets.
  virtual vek_long SetFacetLimit(int limit) = 0;

 protected:
  ~IVEKTopolFacetLimit() = default;
};

/// Reading the kernel bytes of many bodies ahead at once. A body factory that reads bytes that came
/// from elsewhere apart from the host before RestoreBody builds a body from them (a child process
/// for each, by default: see eVEKKernelReading) can read a batch of such records in one go, so that
/// their RestoreBody calls build the bodies of the records that read well without reading them
/// apart again. Offered by the factory of IVEKProductDependentFunctions::GetTopolBodyFactory.
class VEK_INTERFACE IVEKTopolBodyReadAhead : public IVEKUnknown {
 public:
  /// Reads the records (bytes as RestoreBody takes them) ahead of their RestoreBody calls and
  /// builds nothing. A record that does not read well, or every record when the reading as a
  /// whole fails, is read on its own by its RestoreBody call as without this call.
  virtual vek_long ReadAhead(const vek_shared_array<vek_shared_array<char>>& records) = 0;
  /// Whether ReadAhead reads records apart from the host now; where it does not (records read in
  /// process), there is nothing to gain from gathering records for it.
  virtual vek_long GetReadsApart(bool& apart) = 0;

 protected:
  ~IVEKTopolBodyReadAhead() = default;
};

/// The extension I of a kernel object (a body, a face, a tessellator, ...): null when the object has none.
template <class I, class KernelObject>
boost::shared_ptr<I> VEKKernelExtension(const boost::shared_ptr<KernelObject>& object) {
  boost::shared_ptr<I> extension;
  const boost::shared_ptr<IVEKUnknown> unknown = boost::dynamic_pointer_cast<IVEKUnknown>(object);
  if (!unknown) return extension;
  boost::any target(&extension);
  if (unknown->GetInterface(target) != VEK_OK) extension.reset();
  return extension;
}
