#include "platform/common/end_session_signals.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/dialogs.h"
#include "platform/headless.h"

namespace {

// Once a logout or a shutdown has asked the program to end, a box would hold that end up until the
// player answered it: none is shown any more, and each answers as a box closed without a button. The
// end is still handed to the loop once.
TEST(EndSession, NoBoxWaitsForThePlayerOnceTheSessionEnds) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  platform::InstallEndSessionSignals();
  EXPECT_EQ(platform::MessageBox(platform::kNoWindow, "a", "b", platform::kMbYesNo), platform::kIdYes);
  EXPECT_FALSE(platform::EndSessionRequested());

  std::raise(SIGTERM);
  EXPECT_TRUE(platform::EndSessionRequested());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::MessageBox(platform::kNoWindow, "c", "d", platform::kMbYesNo), platform::kIdNo);
  EXPECT_EQ(platform::MessageBox(platform::kNoWindow, "e", "f", platform::kMbOk), platform::kIdOk);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("a box is not shown: e"), std::string::npos);
  EXPECT_EQ(h.dialogs().size(), 1u);

  platform::Message message;
  ASSERT_TRUE(platform::TakeEndSessionMessage(message));
  EXPECT_EQ(message.id, platform::kMsgEndSession);
  EXPECT_EQ(message.wParam, uintptr_t(SIGTERM));
  EXPECT_FALSE(platform::TakeEndSessionMessage(message));
  EXPECT_TRUE(platform::EndSessionRequested()) << "the end stays asked for after its message";

  // A new run starts with no end asked for; the process is left with the signals' own actions.
  platform::InstallEndSessionSignals();
  EXPECT_FALSE(platform::EndSessionRequested());
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
}

}  // namespace
