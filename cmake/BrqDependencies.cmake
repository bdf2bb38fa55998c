# Third-party libraries, all from Debian packages. Imported targets only; components link what they use.
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(TBB REQUIRED)

# Debian ships no CMake or pkg-config files for CHOLMOD.
find_path(CHOLMOD_INCLUDE_DIR cholmod.h PATH_SUFFIXES suitesparse REQUIRED)
find_library(CHOLMOD_LIBRARY cholmod REQUIRED)
find_library(SUITESPARSECONFIG_LIBRARY suitesparseconfig REQUIRED)
find_library(OPENBLAS_LIBRARY openblas REQUIRED)
find_library(GOMP_LIBRARY NAMES gomp libgomp.so.1 REQUIRED)  # CHOLMOD's OpenMP runtime, configured by brq-solver
if(NOT TARGET brq::cholmod)
  add_library(brq::cholmod INTERFACE IMPORTED)
  target_include_directories(brq::cholmod INTERFACE ${CHOLMOD_INCLUDE_DIR})
  target_link_libraries(brq::cholmod INTERFACE ${CHOLMOD_LIBRARY} ${SUITESPARSECONFIG_LIBRARY} ${OPENBLAS_LIBRARY}
                        ${GOMP_LIBRARY})
endif()
