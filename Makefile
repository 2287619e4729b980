# Thin wrapper around CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Where `make install` puts the programs and pages; DESTDIR stages them.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup configure build run test install bench clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The main job: a search in the sample book (until it exists: the usage text).
run: build
	@$(BUILD)/bin/yomido

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The programs to $(DESTDIR)$(PREFIX)/bin, their pages to .../share/man/man1.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Benchmarks (bench/), each reporting its ratios measured in one run.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target bench

clean:
	rm -rf $(BUILD)
