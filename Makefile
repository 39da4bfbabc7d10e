# make        build every program into build/bin
# make check  install what is missing, build with sanitizers, run every test
# make demo   install what is missing, build, run the door on the sample BBS
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

.PHONY: all build check demo setup clean bench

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

demo: setup build
	bash demo/run

bench: setup build
	bash bench/run

clean:
	rm -rf build build-check
