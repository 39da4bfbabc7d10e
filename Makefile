# make        build every program into build/bin
# make check  install what is missing, build with sanitizers, run every test
# make demo   install what is missing, build, run the door on the sample BBS
# make fuzz   build the libFuzzer targets (clang, build-fuzz/) and run each for a long while
# make install  build, then install under PREFIX (default /usr/local; DESTDIR stages it)
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
PREFIX ?= /usr/local

# Seconds each fuzz target runs: briefly in make check, long in make fuzz.
FUZZ_CHECK_SECONDS ?= 4
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= $(shell n=$(JOBS); [ $$n -gt 6 ] && n=6; echo $$n)
FUZZ_CXX ?= $(shell command -v clang++-14 || command -v clang++)
FUZZ_CC ?= $(shell command -v clang-14 || command -v clang)

.PHONY: all build check demo setup clean bench fuzz fuzz-build install

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS)

setup:
	bash scripts/setup

check: setup
	cmake -S . -B build-check -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
	cmake --build build-check -j $(JOBS)
	cd build-check && ctest --output-on-failure -j $(JOBS) --timeout 300
	$(MAKE) --no-print-directory fuzz-build
	bash tests/fuzz/run $(FUZZ_CHECK_SECONDS) $(FUZZ_JOBS) build-fuzz

fuzz-build:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DBUILD_TESTS=OFF \
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_C_COMPILER=$(FUZZ_CC) >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all

fuzz: setup fuzz-build
	bash tests/fuzz/run $(FUZZ_SECONDS) $(FUZZ_JOBS) build-fuzz

demo: setup build
	bash demo/run

install: build
	cmake --install build --prefix $(PREFIX)

bench: setup build
	bash bench/run

clean:
	rm -rf build build-check build-fuzz
