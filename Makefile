# Two commands on a fresh Debian machine: `make run` and `make test`.
# Both install what is missing first.

PACKAGES := g++ cmake ninja-build make libgtest-dev qt6-base-dev xvfb xauth \
            clang libclang-rt-14-dev valgrind libbenchmark-dev libexpat1-dev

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

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

RUNDIR := $(BUILD)/run

run: build
	@mkdir -p $(RUNDIR)/samples
	@cp -f data/samples/*.xml $(RUNDIR)/samples/ 2>/dev/null || true
	@cp -f data/*.rtf data/*.ico $(RUNDIR)/ 2>/dev/null || true
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: start it as 'cd $(RUNDIR) && xvfb-run ../fenwold'."; \
	  exit 1; \
	fi
	cd $(RUNDIR) && ../fenwold

clean:
	rm -rf $(BUILD)
