#include "engine/platform/application.h"

#include <atomic>

namespace engine {
namespace {
// Atomic because a worker or signal path may ask to quit while the main thread reads it.
std::atomic<bool> gQuitRequested{false};
}  // namespace

void Application::Quit() { gQuitRequested.store(true); }
bool Application::QuitRequested() { return gQuitRequested.load(); }
void Application::ResetQuitRequest() { gQuitRequested.store(false); }

bool Application::isMobilePlatform() {
#if defined(__ANDROID__)
  return true;
#else
  return false;
#endif
}

std::string_view Application::platformName() {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__linux__)
  return "Linux";
#else
  return "Unknown";
#endif
}

}  // namespace engine
