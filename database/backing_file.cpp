#include "database/backing_file.h"

#include "files/platform_files.h"
#include "object_model/module_log.h"

namespace vek {

std::iostream& BackingFile::Stream() {
  if (!file_) {
    const std::wstring directory = platform::TempDirectory();
    int error = 0;
    file_ = platform::SharedFile::CreateTemporary(directory, error);
    if (!file_) {
      LogMessage(eVEKLogError, L"GetTempFileName failed, GetTempPath = %s GetLastError = %d\n", directory.c_str(),
                 error);
      return noFile_;
    }
    name_.clear();
    temporary_ = true;
  }
  return file_->Stream();
}

void BackingFile::Attach(const boost::shared_ptr<platform::SharedFile>& file, const std::wstring& name) {
  Close();
  file_ = file;
  name_ = name;
  temporary_ = false;
}

void BackingFile::Close() {
  // Deferred bodies may still hold the file: it closes with its last holder.
  if (file_) file_->Stream().flush();
  file_.reset();
  temporary_ = false;
}

}  // namespace vek
