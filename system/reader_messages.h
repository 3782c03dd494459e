// What the kernel's file readers say about a file they fail on.
#pragma once

#include <string>

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <TCollection_AsciiString.hxx>

namespace VEK_System {

// Keeps the first failure the kernel reports through its default messenger while it lives (the
// STEP reader's "Line 12: Incorrect syntax: unexpected end of file"), so that a failed read can
// say why. Other printers are left as they are.
class ScopedReaderMessages {
 public:
  ScopedReaderMessages() : messenger_(Message::DefaultMessenger()), printer_(new FailurePrinter()) {
    if (!messenger_.IsNull()) messenger_->AddPrinter(printer_);
  }
  ~ScopedReaderMessages() {
    if (!messenger_.IsNull()) messenger_->RemovePrinter(printer_);
  }
  ScopedReaderMessages(const ScopedReaderMessages&) = delete;
  ScopedReaderMessages& operator=(const ScopedReaderMessages&) = delete;

  // The first failure, without the reader's decoration; empty when it reported none.
  const std::string& FirstFailure() const { return printer_->text; }

 private:
  class FailurePrinter : public Message_Printer {
   public:
    mutable std::string text;

   protected:
    void send(const TCollection_AsciiString& message, const Message_Gravity gravity) const override {
      if (gravity < Message_Alarm || !text.empty()) return;
      text = Undecorated(message.ToCString());
    }
  };

  // "**** ERR StepFile : Undefined Parsing: Line 12: ...    ****" -> "line 12: ...".
  static std::string Undecorated(std::string text) {
    const auto trim = [&text](const char* characters) {
      const std::size_t first = text.find_first_not_of(characters);
      text = first == std::string::npos ? std::string()
                                        : text.substr(first, text.find_last_not_of(characters) + 1 - first);
    };
    trim("* \t\r\n");
    for (const std::string prefix : {"ERR StepFile :", "Undefined Parsing:"}) {
      if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
      trim(" \t");
    }
    if (text.compare(0, 5, "Line ") == 0) text[0] = 'l';
    return text;
  }

  Handle(Message_Messenger) messenger_;
  Handle(FailurePrinter) printer_;
};

}  // namespace VEK_System
