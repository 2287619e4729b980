# Thin wrapper around CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Where `make install` puts the programs and pages; DESTDIR stages them.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup configure build sample run test install bench clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The sample book (samples/), written by FreePWING into $(BUILD)/sample.
sample: build
	@cmake --build $(BUILD) --target sample

# The main job: a search in the sample book. The reader reads and writes
# Shift-JIS; iconv turns the word into it and the output back to UTF-8.
RUN_WORD = おんせん
run: sample
	@$(BUILD)/bin/yomido -D$(BUILD)/sample -G$(BUILD)/sample/gaiji.DMP -L8 \
	  "$$(printf '%s' '$(RUN_WORD)' | iconv -f UTF-8 -t CP932)" | iconv -f CP932 -t UTF-8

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
