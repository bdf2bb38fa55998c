// The display text of the IoError a call throws ("JSON error: …", "model error: …"), or
// "no error", so that tables of cases compare whole messages.
#pragma once

#include <string>

#include "brq_io/io_error.hpp"

template <typename Body>
std::string io_failure(Body&& body) {
  try {
    body();
  } catch (const brq_io::IoError& e) {
    return e.what();
  }
  return "no error";
}
