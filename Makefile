# The two commands of the README: `make run` and `make test`. Both set up first.
JOBS    ?= $(shell nproc)
ARGS    ?=
CMAKE   ?= cmake
FUZZ_SECONDS ?= 20

.PHONY: all setup build run test test-unit test-asan fuzz-build fuzz fuzz-smoke bench clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@$(CMAKE) -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMAKE) --build build -j $(JOBS)

# The show runs where its archives are, so it starts inside build/.
run: build
	cd build && ./kw3report $(ARGS)

test-unit: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan: setup
	@$(CMAKE) -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKW3_SANITIZE=ON >/dev/null
	@$(CMAKE) --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

fuzz-build: setup
	@CC=clang CXX=clang++ $(CMAKE) -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKW3_FUZZ=ON -DKW3_CONTENT=OFF >/dev/null
	@$(CMAKE) --build build-fuzz -j $(JOBS)

# A short run of every harness: CI's guard against regressions, not a real fuzzing session.
fuzz-smoke: fuzz-build
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

# A long run: make fuzz FUZZ_SECONDS=600
fuzz: fuzz-build
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

test: test-unit test-asan fuzz-smoke

bench: build
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_counters_tabular=true; done; true

clean:
	rm -rf build build-asan build-fuzz
