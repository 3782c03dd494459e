/*
 * Answers interface requests for the utilities object through the shared query helper.
 */
#include "topology/topol_utils.h"

#include "object_model/interface_query.h"

vek_long CVEKTopolUtils::GetInterface(boost::any& target) { return vek::QueryInterface<IVEKTopolUtils>(this, target); }
