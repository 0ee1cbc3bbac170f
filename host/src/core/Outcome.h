#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zentavo {

// A readable failure text, passed back as a value instead of thrown across layers.
struct Failure {
  std::string text;
};

template <class T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}            // NOLINT(google-explicit-constructor)
  Outcome(Failure failure) : state_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const std::string& error() const { return std::get<Failure>(state_).text; }

 private:
  std::variant<T, Failure> state_;
};

struct Done {};
using Status = Outcome<Done>;

[[nodiscard]] inline Status success() { return Done{}; }
inline Failure fail(std::string text) { return Failure{std::move(text)}; }

}  // namespace zentavo
