/*
 * Takes the process-wide quit flag through clear, set twice and clear again; the closing reset
 * leaves no request behind for later tests.
 */
#include "engine/platform/application.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ApplicationTest, QuitIsARequestTheLoopReadsAndResets) {
  Application::ResetQuitRequest();
  EXPECT_FALSE(Application::QuitRequested());
  Application::Quit();
  Application::Quit();
  EXPECT_TRUE(Application::QuitRequested());
  Application::ResetQuitRequest();
  EXPECT_FALSE(Application::QuitRequested());
}

}  // namespace
}  // namespace engine
