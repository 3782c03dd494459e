#include "enumeration/enumeration.h"

#include <new>

#include "database/database_parts.h"
#include "enumeration/enumeration_driver.h"
#include "object_model/module_log.h"
#include "object_model/result_text.h"
#include "vek/utils.h"

namespace vek {

vek_long RunEnumeration(DatabaseParts& parts, EnumerationEvents& events, const EnumerationOptions& options) {
  if (!IsUsableDomainBox(parts.nextInput.box)) return VEK_INVALID_ARGUMENT;
  vek_long result = VEK_OK;
  try {
    EnumerationDriver(parts, events, options).Run();
  } catch (const EnumerationStopped&) {
    // The caller asked for the stop and knows of it: no error to log or report.
    parts.DiscardIncompleteRecords();
    result = VEK_NOT_AVAILABLE;
  } catch (...) {
    result = VEK_NOT_AVAILABLE;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      result = VEK_NO_STORAGE;
      LogMessage(eVEKLogError, L"Enumeration stopped: out of memory\n");
    } catch (const eVEKErrorCode& code) {
      result = code;
      LogMessage(eVEKLogError, L"Enumeration stopped: %s\n", VEKUtf8ToWide(ResultText(code)).c_str());
    } catch (const std::exception& error) {
      LogMessage(eVEKLogError, L"Enumeration stopped: %s\n", VEKUtf8ToWide(error.what()).c_str());
    } catch (...) {
    }
    // Only whole records stay: the next enumeration rebuilds from the first one left incomplete.
    parts.DiscardIncompleteRecords();
    static const wchar_t kFailure[] = L"Unknown error in CGeometryDB::DoEnumGeometries\n";
    LogMessage(eVEKLogError, L"%s", kFailure);
    try {
      events.Message(kFailure);
    } catch (...) {
      // A message callback that throws gets no second chance.
    }
  }
  return result;
}

}  // namespace vek
