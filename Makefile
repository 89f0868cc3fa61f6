# The two everyday commands: `make run` builds and runs the program, `make test` builds and runs
# every test. `make bench` builds and runs the benchmarks, `make package` builds the Debian package.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BENCH_ARGS ?=
MAKEFLAGS += --no-print-directory
# What tools/ensure-deps.sh installs and whether the tests are configured: `make run` needs only
# the program's packages, everything else the tests' too. A first `make run` leaves the tests out
# of the tree; one after `make test` keeps the tree as it is.
DEPS = test
TESTING = -DBUILD_TESTING=ON
run: DEPS = program
run: TESTING = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF)

.PHONY: all deps configure build run test bench package clean

all: build

deps:
	@tools/ensure-deps.sh $(DEPS)

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || echo "Configuring $(BUILD)/"
	@cmake -S . -B $(BUILD) $(TESTING) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The message file is built beside the program; putting that directory on PATH lets the program
# find it the way an installed copy does. At a terminal the program's own report and pause end a
# failed run, so make adds no error line of its own; otherwise its exit status fails the make.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target survey message_file
	@PATH="$(CURDIR)/$(BUILD):$$PATH" $(BUILD)/survey || { status=$$?; [ -t 0 ] || exit $$status; }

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
