// Requests a local test server received, recorded from its threads and read by the test.
#pragma once

#include <mutex>
#include <vector>

#include "engine/testing/local_test_server.h"

class RequestLog {
 public:
  void Add(const engine::TestRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  engine::TestRequest Last() {
    std::lock_guard lock(mutex_);
    return requests_.back();
  }

 private:
  std::mutex mutex_;
  std::vector<engine::TestRequest> requests_;
};
