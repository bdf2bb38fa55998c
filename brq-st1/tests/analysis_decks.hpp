// Decks whose analyses have closed-form answers, shared by the EXEC and RESU tests.
#pragma once

#include <string>

namespace brq_st1::testing {

// A plane cantilever of ten bars, L = 1, EI = 1, unit mass per length.
inline const std::string kCantilever =
    "OPTION PLANE\nGENER 11 NOEUD X 0 0.1\nGENER 10 BARRE DE 1 1 A 2 1\nCARA 1 A 10 SX 1 IZ 1E-6\n"
    "CONS 1 A 10 E 1E6 RO 9.81\nAPPUI 1 DX DY RZ\n";
// A pinned column along X, L = 1, EI = 1, in eight bars; case 1 a unit thrust, case 2 a thrust of 3.
inline const std::string kColumn =
    "OPTION PLANE\nGENER 9 NOEUD X 0 0.125\nGENER 8 BARRE DE 1 1 A 2 1\nCARA 1 A 8 SX 1 IZ 1E-3\n"
    "CONS 1 A 8 E 1E3\nAPPUI 1 DX DY\nAPPUI 9 DY\nCHARG 1\nNOEUD 9 FX -1\nFIN\nCHARG 2\nNOEUD 9 FX -3\nFIN\n";

}  // namespace brq_st1::testing
