// A law or code parameter that must be finite and > 0 (LawParameter naming it).
#pragma once

namespace brq_rc {
void require_positive(double value, const char* name);
}
