// Keeps OCCT's readers and writers from printing to the console while they
// run (through the default messenger or straight to std::cout): the model
// helpers report their own one-line errors, and a caller's standard output
// stays its own.
#pragma once

#include <iostream>

#include <Message.hxx>
#include <Message_Messenger.hxx>

namespace VEK_System {
namespace occt {

class ScopedQuietOcct {
 public:
  ScopedQuietOcct()
      : messenger_(Message::DefaultMessenger()), coutState_(std::cout.rdstate()), coutBuffer_(std::cout.rdbuf(nullptr)) {
    if (messenger_.IsNull()) return;
    savedPrinters_ = messenger_->Printers();
    messenger_->ChangePrinters().Clear();
  }
  ~ScopedQuietOcct() {
    std::cout.rdbuf(coutBuffer_);
    std::cout.clear(coutState_);
    if (!messenger_.IsNull()) messenger_->ChangePrinters() = savedPrinters_;
  }
  ScopedQuietOcct(const ScopedQuietOcct&) = delete;
  ScopedQuietOcct& operator=(const ScopedQuietOcct&) = delete;

 private:
  Handle(Message_Messenger) messenger_;
  Message_SequenceOfPrinters savedPrinters_;
  std::ios::iostate coutState_;
  std::streambuf* coutBuffer_;
};

}  // namespace occt
}  // namespace VEK_System
