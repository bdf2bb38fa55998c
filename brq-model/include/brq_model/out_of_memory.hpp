// An allocation that failed, with the name of what was being built, so that the host can say
// more than "out of memory".
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace brq_model {

// Derives from std::bad_alloc: every handler of a failed allocation also sees this one.
class OutOfMemory : public std::bad_alloc {
 public:
  explicit OutOfMemory(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Runs `build`; a failed allocation inside it (std::bad_alloc, or std::length_error for a size
// beyond a container's range) leaves as OutOfMemory "out of memory building <what>".
template <typename Build>
auto building(std::string_view what, Build&& build) -> decltype(build()) {
  try {
    return build();
  } catch (const OutOfMemory&) {
    throw;  // already named by an inner step
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  throw OutOfMemory("out of memory building " + std::string(what));
}

}  // namespace brq_model
