# make test: install what is missing, build, run the C++ and Python tests.
# make demo: install what is missing, build, run the example bridge script.
PYTHON ?= python3
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

APT_PACKAGES := g++ make cmake ninja-build ccache libeigen3-dev libsuitesparse-dev libtbb-dev \
                libopenblas-dev libyaml-cpp-dev nlohmann-json3-dev libgtest-dev

export PYTHONPATH := $(CURDIR)/$(BUILD)/python$(if $(PYTHONPATH),:$(PYTHONPATH))
export CCACHE_DIR ?= $(HOME)/.cache/ccache
# Paths inside the tree are hashed relative to it, so every clone of it shares one compiler cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
# Precompiled headers: the cache may reuse a result when only the header's timestamps changed.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime
export BRQ_BUILD_DIR := $(CURDIR)/$(BUILD)

.PHONY: deps build test test-cpp test-python demo install sanitize bench fuzz fuzz-deps unity-check clean

deps:
	@missing=""; for p in $(APT_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi
	@$(PYTHON) -c "import pytest, xdist, hypothesis, numpy, scipy, jsonschema, meshio, h5py, vtk" 2>/dev/null || \
	  $(PYTHON) -m pip install -q pytest pytest-xdist hypothesis numpy scipy jsonschema meshio h5py vtk

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DBRQ_TESTS=ON -DBRQ_PYTHON=ON $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test-cpp: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The Python tests spread over JOBS worker processes (pytest-xdist); no result depends on it.
test-python: build
	@if [ -d $(BUILD)/python ]; then $(PYTHON) -m pytest -q -n $(JOBS) tests/python; \
	else echo "no Python module built yet"; fi

test: test-cpp test-python

# Unity batches: no source may reach what a neighbour in its batch declares for itself (anonymous
# namespace, static, file-scope alias or using, macro, a header only the neighbour includes).
# Configures a folder of its own (no compile) and scans the batches and compile commands CMake
# wrote there, so any build options stay as they are.
UNITY_CHECK_DIR ?= build-unity-check
unity-check: deps
	@if [ -d $(UNITY_CHECK_DIR) ]; then find $(UNITY_CHECK_DIR) -type d -name Unity -prune -exec rm -rf {} +; fi
	@cmake --log-level=WARNING -S . -B $(UNITY_CHECK_DIR) -G Ninja -DBRQ_TESTS=ON -DBRQ_PYTHON=ON -DBRQ_UNITY=ON >/dev/null
	$(PYTHON) tools/unity_check.py $(UNITY_CHECK_DIR)

demo: build
	$(PYTHON) examples/demo.py

install: deps
	$(PYTHON) -m pip install .

# C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -G Ninja -DBRQ_TESTS=ON -DBRQ_PYTHON=OFF -DBRQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan -j $(JOBS) --output-on-failure

bench: deps
	cmake -S . -B build-bench -G Ninja -DBRQ_BENCH=ON -DBRQ_PYTHON=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS)

# libFuzzer on the ST1 front end, the YAML deck and the stored results under AddressSanitizer and
# UndefinedBehaviorSanitizer. Each target starts from its checked-in corpus in a fresh scratch
# folder with -seed=1, one worker, no corpus reloading and (where the system allows it) no address
# randomisation, so a run is repeatable; FUZZ_RUNS inputs per target on top of the corpus,
# FUZZ_HEAVY_RUNS for the targets that convert or read whole files (CI: 50000 and 20000).
FUZZ_RUNS ?= 1000000
FUZZ_HEAVY_RUNS ?= $(FUZZ_RUNS)
FUZZ_TARGETS := lex eval list front_end convert
FUZZ_IO_TARGETS := deck_yaml stored_results snapshot
FUZZ_HEAVY := convert deck_yaml stored_results snapshot
FUZZ_SAN := -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer
FUZZ_NO_ASLR := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)

fuzz-deps:
	@missing=""; for p in clang-14 libclang-rt-14-dev ninja-build cmake; do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi

fuzz: fuzz-deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DBRQ_FUZZ=ON -DBRQ_PYTHON=OFF \
	  -DBRQ_ONLY="brq-model;brq-elements;brq-cable;brq-assembly;brq-solver;brq-analysis;brq-fiber;brq-fire;brq-output;brq-st1;brq-io" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $(FUZZ_SAN)" -DCMAKE_EXE_LINKER_FLAGS="$(FUZZ_SAN)"
	cmake --build build-fuzz -j $(JOBS)
	@for t in $(FUZZ_TARGETS) $(FUZZ_IO_TARGETS); do \
	  case " $(FUZZ_IO_TARGETS) " in *" $$t "*) dir=brq-io/fuzz; opts="-timeout=5";; \
	    *) dir=brq-st1/fuzz; opts="-timeout=2 -dict=brq-st1/fuzz/st1.dict";; esac; \
	  case " $(FUZZ_HEAVY) " in *" $$t "*) runs=$(FUZZ_HEAVY_RUNS);; *) runs=$(FUZZ_RUNS);; esac; \
	  rm -rf build-fuzz/corpus/$$t; mkdir -p build-fuzz/corpus/$$t; \
	  echo "fuzz_$$t: $$runs runs"; \
	  $(FUZZ_NO_ASLR) ./build-fuzz/$$dir/fuzz_$$t -runs=$$runs -seed=1 -reload=0 $$opts -rss_limit_mb=2048 \
	    -artifact_prefix=build-fuzz/ build-fuzz/corpus/$$t $$dir/corpus/$$t \
	    2>build-fuzz/fuzz_$$t.log || { tail -40 build-fuzz/fuzz_$$t.log; exit 1; }; \
	  grep -E "^Done|DONE" build-fuzz/fuzz_$$t.log | tail -1; \
	done

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz $(UNITY_CHECK_DIR)
