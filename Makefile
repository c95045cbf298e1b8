# The two commands of the README: `make run` and `make test`. Each sets up what it needs first.
JOBS    ?= $(shell nproc)
ARGS    ?=
CMAKE   ?= cmake
FUZZ_SECONDS ?= 20

.PHONY: all setup setup-show build build-show run test test-unit test-asan fuzz-build fuzz \
        fuzz-smoke bench package test-package video test-video test-window web test-web \
        serve-web site clean

all: build

setup:
	@scripts/setup.sh test

setup-show:
	@scripts/setup.sh show

# The show, kw3sim and the man pages: a first build of a fresh clone configures without
# the tests, and a tree that has them keeps them (its packages are installed already).
build-show: setup-show
	@[ -f build/CMakeCache.txt ] || \
	    $(CMAKE) -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	@$(CMAKE) --build build -j $(JOBS) --target kw3report kw3sim man content icons

build: setup
	@$(CMAKE) -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	@$(CMAKE) --build build -j $(JOBS)

# The show finds its archives beside the executable, in build/.
run: build-show
	build/kw3report $(ARGS)

test-unit: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan: setup
	@$(CMAKE) -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKW3_SANITIZE=ON >/dev/null
	@$(CMAKE) --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The harnesses link the codecs built with their own instrumentation (cached per machine).
fuzz-build: setup
	@libs=$$(JOBS=$(JOBS) scripts/setup-fuzz.sh | tail -n 1) && \
	    CC=clang CXX=clang++ $(CMAKE) -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	        -DKW3_FUZZ=ON -DKW3_CONTENT=OFF -DKW3_FUZZ_LIBS="$$libs" >/dev/null
	@$(CMAKE) --build build-fuzz -j $(JOBS)

# A short run of every harness: CI's guard against regressions, not a real fuzzing session.
fuzz-smoke: fuzz-build
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

# A long run: make fuzz FUZZ_SECONDS=600 [FUZZ_PARALLEL=4] [FUZZ_FLAGS="-fork=1 -ignore_crashes=1"]
FUZZ_PARALLEL ?= 1
FUZZ_FLAGS ?=
fuzz: fuzz-build
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_FLAGS)

# The Debian package, built as a distribution would: installed under /usr, without tests.
# It sets up only what building the package needs.
package:
	@scripts/setup.sh package
	@$(CMAKE) -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	@$(CMAKE) --build build-package -j $(JOBS)
	@cd build-package && cpack -G DEB >/dev/null && ls -1 $$PWD/kw3report_*.deb

test-package: package
	@scripts/setup.sh package-test
	@scripts/package-test.sh build-package

# make video [VIDEO=show.mp4] [SCRIPT=input.txt] [DATA=folder of a built report]
VIDEO  ?= show.mp4
SCRIPT ?=
DATA   ?=
video: build-show
	@$(CMAKE) --build build -j $(JOBS) --target kw3sim kw3pack
	@scripts/render.sh $(if $(DATA),--data "$(DATA)") $(VIDEO) $(SCRIPT)

test-video: build
	@scripts/render-test.sh

# The show in a real (virtual) X window: Ctrl+C typed into it ends the run the normal way.
test-window: build
	@scripts/window-test.sh build

test: test-unit test-asan fuzz-smoke test-package test-video test-window test-web

# The show in a web page: build-web/site/ is a static folder for any web server. The set-up
# (emscripten, chromium, the libraries built for the browser, cached per machine) runs once.
EMENV = NODE_PATH=/usr/share/nodejs
web: build-show
	@libs=$$(JOBS=$(JOBS) scripts/setup-web.sh | tail -n 1) && \
	    $(EMENV) emcmake $(CMAKE) -S . -B build-web -G Ninja -DKW3_WEB_LIBS="$$libs" \
	        -DKW3_ARCHIVES=$(CURDIR)/build >/dev/null
	@$(EMENV) $(CMAKE) --build build-web -j $(JOBS)

# The page in the machine's headless Chromium. SCREENSHOT=FILE.jpg keeps a picture of it.
test-web: web
	node tests/web/browser_test.mjs build-web/site build/content . $(SCREENSHOT)

# make site DATA=OUT SITE=DIR: a built report's archives as a static web site in DIR.
SITE ?=
site: web
	@[ -n "$(DATA)" ] && [ -n "$(SITE)" ] || { echo "usage: make site DATA=OUT SITE=DIR" >&2; exit 2; }
	@scripts/report-site.sh "$(DATA)" "$(SITE)"

# Serves the page on 127.0.0.1 (PORT=8000 by default) for a browser on this machine;
# ADDRESS=0.0.0.0 lets a phone on the same network in.
PORT ?= 8000
ADDRESS ?= 127.0.0.1
serve-web: web
	node tests/web/server.mjs build-web/site $(PORT) $(ADDRESS)

# Every benchmark runs even when one fails; the failed ones are named and fail the target.
bench: build
	@ran=0; failed=; \
	for b in build/bench/bench_*; do \
	    [ -x "$$b" ] || continue; ran=1; \
	    "$$b" --benchmark_counters_tabular=true || failed="$$failed $${b##*/}"; \
	done; \
	if [ $$ran = 0 ]; then echo "bench: no benchmark in build/bench" >&2; exit 1; fi; \
	if [ -n "$$failed" ]; then echo "bench: failed:$$failed" >&2; exit 1; fi

clean:
	rm -rf build build-asan build-fuzz build-package build-web
