# Two commands on a fresh Debian machine: `make run` and `make test`.
# Both install what is missing first.

# fonts-liberation2 and fonts-dejavu-core hold the faces that stand for the
# layouts' Windows fonts (platform/layoutfonts.h); locales the sources of the
# locales that the tests compile for themselves; fonts-noto-cjk the CJK faces
# a Chinese, Japanese or Korean desktop draws its texts in, for the tests'
# Chinese run; libcurl4-openssl-dev the http client of the fetch, zlib1g-dev
# the inflating of compressed http answers.
PACKAGES := g++ cmake ninja-build make libgtest-dev qt6-base-dev xvfb xauth \
            clang libclang-rt-14-dev valgrind libbenchmark-dev libexpat1-dev fonts-liberation2 fonts-dejavu-core \
            locales fonts-noto-cjk libcurl4-openssl-dev zlib1g-dev
# Needed by `make bench` only: the reference parser it measures against.
BENCH_PACKAGES := libpugixml-dev

BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build test run fuzz bench soak clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  elif command -v sudo >/dev/null 2>&1; then \
	    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing packages. As root, run:"; \
	    echo "  apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

# Everything: the program, every test and the fuzz replays.
build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

RUNDIR := $(BUILD)/run

# Only the program and what it needs; the tests are built by `make test`.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target fenwold
	@mkdir -p $(RUNDIR)/samples
	@cp -f data/samples/*.xml $(RUNDIR)/samples/ 2>/dev/null || true
	@cp -f data/*.rtf data/*.ico $(RUNDIR)/ 2>/dev/null || true
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: Fenwold needs a graphical session; without one, 'xvfb-run make run' starts it on a virtual screen."; \
	  exit 1; \
	fi
	cd $(RUNDIR) && ../fenwold

# libFuzzer targets built with clang in their own folder; each runs for
# FUZZ_SECONDS over a copy of its seed corpus (new inputs land in fuzz/out/<name>,
# findings in fuzz/out/<name>-crash-*), with fuzz/<name>.dict if there is one;
# the first finding stops the run.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 600

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFENWOLD_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@for t in $$(cat $(FUZZ_BUILD)/fuzz/targets.txt); do \
	  mkdir -p fuzz/out/$$t && cp -n fuzz/corpus/$$t/* fuzz/out/$$t/ 2>/dev/null; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  dict=""; [ -f fuzz/$$t.dict ] && dict="-dict=fuzz/$$t.dict"; \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$dict \
	    -artifact_prefix=fuzz/out/$$t- fuzz/out/$$t || exit 1; \
	done

# The benchmarks, in Release in their own folder: each figure with its
# reference from the same run, the ratio and the target (BENCH_FLAGS go to
# Google Benchmark, e.g. --benchmark_filter=Parser).
BENCH_BUILD ?= build-bench
BENCH_FLAGS ?=

bench: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_PACKAGES)"
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENWOLD_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target fenwold_bench
	$(BENCH_BUILD)/bench/fenwold_bench $(BENCH_FLAGS)

# The long runs: the live-write torture test, the local and the http game
# side by side, SOAK_SECONDS each; beside them SOAK_RELOADS reloads of the
# largest game, which must leave the heap where it was.
SOAK_SECONDS ?= 600
SOAK_RELOADS ?= 10000
# The tests' own home (tests/CMakeLists.txt makes it), never the user's.
TEST_HOME := $(abspath $(BUILD))/test-home

soak: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target ui_torture test_memory
	cd $(BUILD)/tests && export FENWOLD_SOAK_SECONDS=$(SOAK_SECONDS) FENWOLD_SOAK_RELOADS=$(SOAK_RELOADS) \
	  QT_QPA_PLATFORM=offscreen HOME=$(TEST_HOME) XDG_CONFIG_HOME=$(TEST_HOME)/.config \
	  XDG_DATA_HOME=$(TEST_HOME)/.local/share XDG_STATE_HOME=$(TEST_HOME)/.local/state \
	  XDG_CACHE_HOME=$(TEST_HOME)/.cache; \
	./ui_torture --gtest_filter='TortureTest.Local*' & local=$$!; \
	./test_memory & memory=$$!; \
	./ui_torture --gtest_filter='TortureTest.Http*'; http=$$?; \
	wait $$local; l=$$?; wait $$memory; m=$$?; test $$l = 0 && test $$m = 0 && test $$http = 0

clean:
	rm -rf $(BUILD)
