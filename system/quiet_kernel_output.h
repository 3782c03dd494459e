// Silence of the kernel's file readers and writers.
#pragma once

#include <iostream>

#include <Message.hxx>
#include <Message_Messenger.hxx>

namespace VEK_System {

// Keeps OCCT's readers and writers from printing to the console while a model file is read or
// written (through the default messenger or straight to std::cout): the callers report their own
// one-line errors, and a host's standard output stays its own.
class ScopedQuietKernelOutput {
 public:
  ScopedQuietKernelOutput()
      : messenger_(Message::DefaultMessenger()),
        coutState_(std::cout.rdstate()),
        coutBuffer_(std::cout.rdbuf(nullptr)) {
    if (messenger_.IsNull()) return;
    savedPrinters_ = messenger_->Printers();
    messenger_->ChangePrinters().Clear();
  }
  ~ScopedQuietKernelOutput() {
    std::cout.rdbuf(coutBuffer_);
    std::cout.clear(coutState_);
    if (!messenger_.IsNull()) messenger_->ChangePrinters() = savedPrinters_;
  }
  ScopedQuietKernelOutput(const ScopedQuietKernelOutput&) = delete;
  ScopedQuietKernelOutput& operator=(const ScopedQuietKernelOutput&) = delete;

 private:
  Handle(Message_Messenger) messenger_;
  Message_SequenceOfPrinters savedPrinters_;
  std::ios::iostate coutState_;
  std::streambuf* coutBuffer_;
};

}  // namespace VEK_System
