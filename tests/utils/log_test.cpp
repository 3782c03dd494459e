/*
 * Sends lines through the logging call, first into a sink set by the test and then into the
 * default one, and checks what comes out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vek/utils.h"

namespace {

TEST(LogTest, AHostSinkReceivesEveryLineWithSeverityAndCaller) {
  std::vector<std::pair<int, std::wstring>> lines;
  const void* seenCaller = nullptr;
  // The sink that was in place is kept so that it can be put back: the lambda refers to locals of
  // this test.
  const VEKLogSink previous =
      VEKSetLogSink([&](eVEKWrite2LogErrorCodes severity, const wchar_t* text, const void* caller) {
        lines.emplace_back(severity, text);
        seenCaller = caller;
      });
  static const int marker = 0;
  VEKWrite2Log_LPCaller(eVEKLogDiagnostic, L"diagnostic\n", &marker);
  VEKWrite2Log_LPCaller(eVEKLogError, L"failure\n", &marker);
  // Restored ahead of the assertions, because a failing ASSERT_EQ leaves the test at once.
  VEKSetLogSink(previous);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_pair(1, std::wstring(L"diagnostic\n")));
  EXPECT_EQ(lines[1], std::make_pair(2, std::wstring(L"failure\n")));
  EXPECT_EQ(seenCaller, &marker);
}

TEST(LogTest, DefaultSinkWritesFailuresToStderrAndDropsDiagnostics) {
  testing::internal::CaptureStderr();
  VEKWrite2Log_LPCaller(eVEKLogDiagnostic, L"quiet\n", nullptr);
  VEKWrite2Log_LPCaller(eVEKLogError, L"CreateFile failed \u00e9\n", nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "CreateFile failed \xc3\xa9\n");
}

}  // namespace
