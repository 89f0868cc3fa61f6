# The two everyday commands: `make run` builds and runs the program, `make test` builds and runs
# every test. `make bench` builds and runs the benchmarks, `make package` builds the Debian package.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BENCH_ARGS ?=
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build run test bench package clean

all: build

deps:
	@tools/ensure-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The message file is built beside the program; putting that directory on PATH lets the program
# find it the way an installed copy does.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target survey message_file >/dev/null
	@PATH="$(CURDIR)/$(BUILD):$$PATH" $(BUILD)/survey

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target survey_bench survey
	@$(BUILD)/bench/survey_bench $(BENCH_ARGS)

# The Debian package, built from a fresh install of the tree into build/survey_*.deb.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	@rm -rf $(BUILD)

# Cross builds for aarch64, riscv64 and s390x into build-<arch> (their compilers and qemu-user are
# installed for these two targets only), and their checks under the emulator against build/survey.
.PHONY: cross cross-check
cross:
	@JOBS=$(JOBS) tools/cross.sh build

cross-check: cross build
	@JOBS=$(JOBS) tools/cross.sh check
