# Thin wrapper around CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Where `make install` puts the programs and pages; DESTDIR stages them.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup configure build build-only sample run web test test-sanitize install deb bench fuzz clean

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

# The main job: a search in the sample book, written in the console's code
# (CDCODE, else the locale's; UTF-8 when neither names one, as under C).
# The word おんせん is given as its JIS codes, the same bytes in every code.
RUN_WORD = [242A][2473][243B][2473]
run: configure
	@echo "Building the reader and the sample book (log: $(BUILD)/run-build.log) ..."
	@cmake --build $(BUILD) -j $(JOBS) --target yomido sample >$(BUILD)/run-build.log 2>&1 || \
	  { cat $(BUILD)/run-build.log; exit 1; }
	@locale="$${LC_ALL:-$${LC_CTYPE:-$$LANG}}"; \
	case "$$CDCODE:$$locale" in :|:C|:POSIX) export CDCODE=UTF-8;; esac; \
	$(BUILD)/bin/yomido -D$(BUILD)/sample -G$(BUILD)/sample/gaiji.DMP -L8 '$(RUN_WORD)'

# The sample book in a browser, with its own gaiji map: yomido-web serves it
# at WEB_LISTEN until Ctrl-C.
WEB_LISTEN ?= 127.0.0.1:8080
web: configure
	@echo "Building yomido-web and the sample book (the first time takes a few minutes) ..."
	@# Outside this make's own flags, the build's progress shows without the
	@# sub-make's directory lines.
	@env -u MAKEFLAGS -u MAKELEVEL cmake --build $(BUILD) -j $(JOBS) --target yomido-web sample
	@$(BUILD)/bin/yomido-web --listen $(WEB_LISTEN) --gaiji-map $(CURDIR)/samples/SAMPLE.map $(BUILD)/sample

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole test suite once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of its own.
SANITIZE_BUILD ?= build-sanitize
test-sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DYOMIDO_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets (fuzz/), built with clang in a build directory of
# their own, each run for FUZZ_TIME seconds (fuzz/run.sh tells the rest).
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
FUZZ_TIMEOUT ?= 10
FUZZ_TARGETS ?=
fuzz: setup
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DYOMIDO_FUZZ=ON -DYOMIDO_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@FUZZ_TIME=$(FUZZ_TIME) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

# The build without scripts/setup (which installs the tests' browsers too):
# CMake finds what it needs or says what is missing, and CMAKE_FLAGS can
# leave parts out (-DYOMIDO_WEB=OFF -DYOMIDO_EXPORT=OFF -DYOMIDO_TESTS=OFF).
build-only:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The programs to $(DESTDIR)$(PREFIX)/bin, their pages to .../share/man/man1,
# the library to .../lib, .../include/yomido, with its CMake package and
# yomido.pc.
install: build-only
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same: $(BUILD)/yomido_VERSION_ARCH.deb.
deb: build-only
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls $(CURDIR)/$(BUILD)/yomido_*.deb

# Benchmarks (bench/), each reporting its ratios measured in one run.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target bench

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
