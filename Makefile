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

.PHONY: deps build test test-cpp test-python demo install sanitize bench clean

deps:
	@missing=""; for p in $(APT_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi
	@$(PYTHON) -c "import pytest" 2>/dev/null || $(PYTHON) -m pip install -q pytest

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DBRQ_TESTS=ON -DBRQ_PYTHON=ON $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test-cpp: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-python: build
	@if [ -d $(BUILD)/python ]; then $(PYTHON) -m pytest -q tests/python; \
	else echo "no Python module built yet"; fi

test: test-cpp test-python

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

clean:
	rm -rf $(BUILD) build-asan build-bench
