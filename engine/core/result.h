// Failure results for code at a boundary (files, archives, JSON, network): nothing throws across a
// subsystem boundary, so these carry either a value or a short error text.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine {

struct Status {
  bool ok = true;
  std::string error;

  static Status Ok() { return {}; }
  static Status Fail(std::string e) { return {false, std::move(e)}; }
  explicit operator bool() const { return ok; }
};

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result Fail(std::string error) {
    Result r;
    r.error_ = std::move(error);
    return r;
  }
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace engine
