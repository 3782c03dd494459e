// Where a database's triangle blocks live: an unnamed temporary file made on first need, or the
// database file that was opened, which the deferred bodies read from it share.
#pragma once

#include <iostream>
#include <string>

#include <boost/shared_ptr.hpp>

#include "files/shared_file.h"

namespace vek {

class BackingFile {
 public:
  // The file's stream; a temporary file is made on first need. A stream that fails every
  // operation when there is no file and none can be made.
  std::iostream& Stream();
  // The opened file, or null.
  platform::SharedFile* File() const { return file_.get(); }
  // The opened file's ownership, shared with the bodies read from it.
  const boost::shared_ptr<platform::SharedFile>& Shared() const { return file_; }
  bool IsOpen() const { return static_cast<bool>(file_); }
  // Whether triangle blocks can be appended (false for a database file opened read-only).
  bool IsWritable() const { return !file_ || file_->IsWritable(); }
  // Whether the file is a temporary one of this database rather than an opened database file.
  bool IsTemporary() const { return temporary_; }
  // The opened database file's path; empty for a temporary file.
  const std::wstring& Name() const { return name_; }

  // Takes an opened database file.
  void Attach(const boost::shared_ptr<platform::SharedFile>& file, const std::wstring& name);
  // Lets go of the file: it closes with its last holder, and a temporary one vanishes then.
  void Close();

 private:
  boost::shared_ptr<platform::SharedFile> file_;
  std::wstring name_;
  bool temporary_ = false;
  std::iostream noFile_{nullptr};
};

}  // namespace vek
