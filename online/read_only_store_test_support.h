// Installs a read-only copy of the test's store for its lifetime, so every write and batch fails
// the way a full or write-protected disk makes it fail; the writable store comes back after.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

class ReadOnlyStore {
 public:
  explicit ReadOnlyStore(engine::HeadlessApp& app) : app_(app) {
    EXPECT_TRUE(app.prefs().Flush());
    auto opened = engine::PrefsStore::OpenReadOnly(app.dataDir() / engine::kPrefsFileName);
    EXPECT_TRUE(opened) << opened.error();
    if (opened) {
      store_ = std::move(*opened);
      engine::Prefs::Install(store_.get());
    }
  }
  ~ReadOnlyStore() { engine::Prefs::Install(&app_.prefs()); }

 private:
  engine::HeadlessApp& app_;
  std::unique_ptr<engine::PrefsStore> store_;
};
