# Two entry points for a fresh Debian 12 machine:
#   make run   – install what is missing, build (release), start the program
#                in the current folder (the contest folder)
#   make test  – install what is missing, build, run every test headless
ROOT      := $(abspath $(dir $(lastword $(MAKEFILE_LIST))))
BUILD     ?= $(ROOT)/build
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CONTEST   ?= $(CURDIR)
# Rebuilds reuse earlier objects when ccache is there; paths below the source
# folder are hashed relative to it, so two checkouts share the cache.
CCACHE    := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(ROOT)

.PHONY: deps build run test bench clean

# The logger's window needs a graphical session: without one, make run says
# so before it installs or builds anything.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
$(error make run needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a terminal of the desktop)
endif
endif

deps:
	@bash $(ROOT)/scripts/setup-deps.sh

build: deps
	@cmake -S $(ROOT) -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd "$(CONTEST)" && "$(BUILD)/src/app/quillborovance"

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

# Every benchmark runs, also after one has missed its target (exit code not
# 0, a crash included); the target fails at the end naming those that missed.
# Their runtime folder is in the build folder, as the tests' are.
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@mkdir -p -m 700 $(BUILD)/bench/runtime
	@missed=""; \
	for b in $$(find $(BUILD)/bench -type f -name 'bench_*' -perm -u+x | sort); do \
	  echo "== $$(basename $$b)"; \
	  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(BUILD)/bench/runtime $$b || missed="$$missed $$(basename $$b)"; \
	done; \
	if [ -n "$$missed" ]; then echo "Benchmarks that missed their target:$$missed"; exit 1; fi; \
	echo "Every benchmark met its target."

clean:
	rm -rf $(BUILD)
