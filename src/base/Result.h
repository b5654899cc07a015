#pragma once
// Result<T>: a value or an error message, for operations that fail on outside input.
// Status is Result<void>. Both are [[nodiscard]]: a caller either handles the error or passes it
// on.

#include <string>
#include <utility>
#include <variant>

// Xlib names its status type with a macro, which would also replace base::Status. When X came
// first, the macro becomes the same type under a typedef, which stays out of base's way.
#ifdef Status
#undef Status
typedef int Status;
#endif

namespace base {

/// The reason an operation failed, as a text fit to show the user, and the system's error
/// number when the system gave one (0 otherwise), for messages that give the system's own text.
struct Error {
  std::string message;
  int code = 0;
};

/// Builds an Error; `return fail("cannot open ", path);` reads well at a call site.
template <class... Parts>
[[nodiscard]] Error fail(Parts&&... parts) {
  std::string text;
  (text.append(std::forward<Parts>(parts)), ...);
  return Error{std::move(text)};
}

/// The same with the system's error number.
template <class... Parts>
[[nodiscard]] Error failCode(int code, Parts&&... parts) {
  Error e = fail(std::forward<Parts>(parts)...);
  e.code = code;
  return e;
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }
  const std::string& message() const { return error().message; }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  [[nodiscard]] bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }
  const std::string& message() const { return error_.message; }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace base
