// COcctBodyFactory: blocks, restored bodies and the box margin.
#pragma once

#include "object_model/boost_names.h"
#include "vek/kernel.h"
#include "vek/kernel_extensions.h"

namespace VEK_System {

class COcctBodyFactory : public IVEKTopolBodyFactory,
                         public IVEKTopolBodyReadAhead,
                         public CVEKAPIBaseClass<COcctBodyFactory> {
 public:
  vek_long GetInterface(boost::any& target) override;
  // The block's x direction is world X made perpendicular to the axis (world Y
  // when the axis is along X), so the axis (0, 0, 1) gives an axis-aligned block.
  vek_long CreateBlock(const double params[9], shared_ptr<IVEKTopolBody>& body) override;
  // Result 3 and a null body for bytes that are not a saved body.
  vek_long RestoreBody(const vek_shared_array<char>& data, shared_ptr<IVEKTopolBody>& body) override;
  vek_long GetBoxMarginFactor(double& factor) override;
  // Only where records are read in a child process: one child reads the batch's records that
  // this process does not know yet, and those that read well become known.
  vek_long ReadAhead(const vek_shared_array<vek_shared_array<char>>& records) override;
  vek_long GetReadsApart(bool& apart) override;
};

}  // namespace VEK_System
